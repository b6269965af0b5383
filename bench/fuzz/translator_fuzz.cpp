// Puts two language files made from the input into a folder, starts the translator
// over it and translates numbered texts and a window with controls of every kind,
// checking what the console relies on: the language list is sorted and holds each
// name once, every switch lands on a language of the list, "||" never survives in a
// text, and a control gets captions only for the items it has.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/fuzz/fuzz_support.h"
#include "console/util/translator.h"
#include "console/util/tux_ini_file.h"
#include "shared/text/numbers.h"
#include "shared/text/upper_case.h"

namespace {

using console::util::Lines;
using console::util::TranslatableComponent;
using console::util::TuxIniFile;
using console::util::TuxTranslator;

// Plays a form or control for the translator. Captions and hints are discarded, so their wording
// is not checked; what is tested is that item calls stay within the item count.
class Component final : public TranslatableComponent {
 public:
  Component(Kind kind, std::string class_name, std::string name, int tag, std::string owner, int items)
      : kind_(kind), class_name_(std::move(class_name)), name_(std::move(name)), tag_(tag),
        owner_(std::move(owner)), items_(items) {}

  Kind ComponentKind() const override { return kind_; }
  std::string ClassName() const override { return class_name_; }
  std::string Name() const override { return name_; }
  int Tag() const override { return tag_; }
  std::string OwnerClassName() const override { return owner_; }
  // The raw pointers are borrowed: owned_ keeps the children, so they are valid only while this
  // component lives and owned_ keeps them.
  std::vector<TranslatableComponent*> OwnedComponents() override {
    std::vector<TranslatableComponent*> owned;
    for (auto& c : owned_) owned.push_back(c.get());
    return owned;
  }
  void SetCaption(const std::string&) override {}
  void SetHint(const std::string&) override {}
  int ItemCount() const override { return items_; }
  // With items_ at 0, a call with any index fails here; with 3, only 0 to 2 pass.
  void SetItemCaption(int index, const std::string&) override { FUZZ_CHECK(index >= 0 && index < items_); }
  void SetItemHint(int index, const std::string&) override { FUZZ_CHECK(index >= 0 && index < items_); }

  std::vector<std::unique_ptr<Component>> owned_;

 private:
  Kind kind_;
  std::string class_name_;
  std::string name_;
  int tag_;
  std::string owner_;
  int items_;
};

void CheckText(const std::string& text) { FUZZ_CHECK(text.find("||") == std::string::npos); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz::Picker picker(input);
  const std::vector<std::string_view> parts = fuzz::Parts(input, 2);
  // Clearing comes first because second.LNG is written only for a non-empty part; a copy left by
  // an earlier input would otherwise still be in the folder.
  fuzz::ClearScratch();
  fuzz::WriteScratch("first.lng", parts[0]);
  if (!parts[1].empty()) fuzz::WriteScratch("second.LNG", parts[1]);

  // What the files hold, read the way the translator reads them.
  auto view = TuxIniFile::Create("", false);
  FUZZ_CHECK(view.ok());
  (*view)->LoadFromText(parts[0]);
  // Only the first part is viewed, so section, key and number picks below come from first.lng and
  // never from the second file.
  Lines sections;
  (*view)->ReadSections(sections);
  std::vector<int> numbers = {0, 1, 13, 1049, 1050, -1};
  Lines names;
  (*view)->ReadSection("Strings", names);
  for (const std::string& name : names) {
    // Numeric names from the file join the fixed numbers, so lookups also reach texts the input
    // defines; names that do not parse are skipped.
    if (auto number = shared::text::ParseInteger(name)) numbers.push_back(*number);
  }

  auto created = TuxTranslator::Create(fuzz::ScratchFolder().string());
  FUZZ_CHECK(created.ok());
  TuxTranslator& translator = **created;
  // Multiples of 7 get a resource text that itself holds "||", the others an empty one: of the
  // fixed numbers, 0 and 1050 get the text, while 1, 13, 1049 and -1 do not.
  translator.SetResourceStrings([](int number) { return number % 7 == 0 ? std::string("res||x") : std::string(); });

  Component form(TranslatableComponent::Kind::kForm, sections.empty() ? "TForm1" : picker.PickFrom(sections), "Form",
                 static_cast<int>(picker.Below(20)), "", 0);
  const TranslatableComponent::Kind kinds[] = {
      TranslatableComponent::Kind::kPageControl, TranslatableComponent::Kind::kListView,
      TranslatableComponent::Kind::kTabControl, TranslatableComponent::Kind::kOther};
  // Child names come from the form's own section when it has keys, so that translations can match.
  // Tags run from -5 to 2994 and item counts from 0 to 4.
  for (int i = 0; i < 6; ++i) {
    Lines keys;
    (*view)->ReadSection(form.ClassName(), keys);
    form.owned_.push_back(std::make_unique<Component>(
        kinds[picker.Below(4)], "TControl", keys.empty() ? picker.Fragment() : picker.PickFrom(keys),
        static_cast<int>(picker.Below(3000)) - 5, picker.OneIn(4) ? std::string() : form.ClassName(),
        static_cast<int>(picker.Below(5))));
  }
  translator.SetFormSource([&form] { return std::vector<TranslatableComponent*>{&form}; });

  const Lines& languages = translator.LanguageNames();
  // At most two files were written, and there may be fewer names than files, since names must be
  // unique.
  FUZZ_CHECK(languages.size() <= 2 && languages.size() <= translator.LanguageFiles().size());
  for (size_t i = 1; i < languages.size(); ++i) {
    // A strict comparison of folded names checks order and uniqueness at once: "abc" next to "ABC"
    // fails.
    FUZZ_CHECK(shared::text::FoldCase(languages[i - 1]) < shared::text::FoldCase(languages[i]));
  }
  // Checks run before each switch, so three rounds cover the starting language and the results of
  // two switches, enough to step past the end of a two-name list.
  for (int round = 0; round < 3; ++round) {
    if (languages.empty()) {
      FUZZ_CHECK(translator.LanguageIndex() == -1 && !translator.HasLanguageFile());
    } else {
      FUZZ_CHECK(translator.LanguageIndex() >= 0 && translator.LanguageIndex() < translator.LanguageCount());
      FUZZ_CHECK(shared::text::EqualNoCase(translator.Language(), languages[translator.LanguageIndex()]));
    }
    for (int number : numbers) {
      CheckText(translator.Text(number));
      CheckText(console::util::Translate(number));
    }
    translator.TranslateForm(form);
    translator.SelectNextLanguage();
  }
  if (!languages.empty()) translator.SetLanguageByName(picker.PickFrom(languages));
  // The index runs from -1 to 2, so it also tries values outside the list: -1, and 2 when there
  // are two languages.
  translator.SetLanguage(static_cast<int>(picker.Below(4)) - 1);
  (void)console::util::TranslateList(static_cast<int>(picker.Below(2000)), {"a", "b", "c"});
  return 0;
}
