#pragma once

// The console's language. The translator finds the language files (".lng") of a
// folder, switches between them, translates windows and their controls, and answers
// numbered message texts. Callers ask for every message by its number together with
// its built-in Russian text, so the console works unchanged without language files.
//
// A language file is read with TuxIniFile (read-only):
//   [Strings] LanguageName=<display name>   (a file without it is not offered)
//   [Strings] <decimal number>=<text>       ("||" stands for CR LF)
//   [<window class>] Self=<caption>[~<hint>]
//   [<window class>] <component name>=<caption>[~<hint>], for page controls, list
//     views and tab controls one such item per page, column or tab, joined by "|".
//
// Everything here runs on the user-interface thread; there is no locking.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/util/strings_files.h"
#include "console/util/tux_ini_file.h"
#include "shared/util/result.h"

namespace console::util {

// One fixed message number with one of its built-in texts, UTF-8 as in the sources.
// A number used at several call sites with different texts has one entry per text.
struct BuiltInEntry {
  int number;
  std::string_view utf8;
};

// The whole built-in table in ascending numbers; texts of one number in the order
// their variants are counted.
std::span<const BuiltInEntry> BuiltInEntries();
// The built-in text (code page 1251) of a number; `variant` picks among the texts of
// a number that serves several call sites. Empty when there is no such entry.
const std::string& BuiltInText(int number, int variant = 0);

// What the translator needs of a window or one of its controls; the window layer
// adapts its widgets to it. Setters a control has no property for are left as no-ops.
class TranslatableComponent {
 public:
  enum class Kind { kForm, kPageControl, kListView, kTabControl, kOther };

  virtual ~TranslatableComponent() = default;

  virtual Kind ComponentKind() const = 0;
  // The window class of a form: the section of its own and its components' entries.
  virtual std::string ClassName() const = 0;
  virtual std::string Name() const = 0;
  virtual int Tag() const = 0;
  // The window class of the owning form; empty for a component without owner.
  virtual std::string OwnerClassName() const = 0;
  // The components a form owns.
  virtual std::vector<TranslatableComponent*> OwnedComponents() { return {}; }

  virtual void SetCaption(const std::string& /*caption*/) {}
  virtual void SetHint(const std::string& /*hint*/) {}
  // Pages, columns or tabs.
  virtual int ItemCount() const { return 0; }
  virtual void SetItemCaption(int /*index*/, const std::string& /*caption*/) {}
  virtual void SetItemHint(int /*index*/, const std::string& /*hint*/) {}
};

class TuxTranslator {
 public:
  using SetLanguageEvent = std::function<void(const std::string& lang, int lang_index)>;
  using LangResOffsetEvent = std::function<void(const std::string& lang, int lang_index, int& lang_res_offset)>;
  // Sees the text found for every window and component; may change it, or set
  // `handled` to take the translation over.
  using UpdateComponentLanguageEvent =
      std::function<void(TranslatableComponent& component, std::string& lang_str, bool& handled)>;
  // The forms on screen, translated again after each language change.
  using FormSource = std::function<std::vector<TranslatableComponent*>()>;
  // The program's built-in string table; empty for numbers it does not hold.
  using ResourceStrings = std::function<std::string(int number)>;

  // Only one translator may exist; a second gives "Only one instance of TuxLanguage
  // is allowed". The language files are searched first in `program_folder`, and a
  // language remembered by SelectLanguage is applied.
  static shared::Result<std::unique_ptr<TuxTranslator>> Create(std::string program_folder);
  // The process-wide translator, or nullptr.
  static TuxTranslator* Instance();

  TuxTranslator(const TuxTranslator&) = delete;
  TuxTranslator& operator=(const TuxTranslator&) = delete;
  ~TuxTranslator();

  // The folder as set; resolved against the program folder, rescanned and one
  // language selected.
  const std::string& Directory() const { return directory_; }
  void SetDirectory(std::string value);
  // Absolute, with a trailing separator.
  const std::string& ResolvedDirectory() const { return resolved_directory_; }

  // Components without an entry of their own are translated through their tag.
  bool UseTag() const { return use_tag_; }
  void SetUseTag(bool value) { use_tag_ = value; }

  void SetOnSetLanguage(SetLanguageEvent event) { on_set_language_ = std::move(event); }
  void SetOnLangResOffset(LangResOffsetEvent event) { on_lang_res_offset_ = std::move(event); }
  void SetOnUpdateComponentLanguage(UpdateComponentLanguageEvent event) { on_update_component_ = std::move(event); }
  void SetFormSource(FormSource source) { form_source_ = std::move(source); }
  void SetResourceStrings(ResourceStrings strings) { resource_strings_ = std::move(strings); }

  // Finds the languages of the resolved folder again and selects one.
  void Rescan();
  // Selects by index into the sorted names; an index out of range is ignored.
  void SetLanguage(int index);
  // Selects by name (without regard to case); an unknown name is ignored.
  void SetLanguageByName(std::string_view name);
  // "Change Language": the next language, after the last the first.
  void SelectNextLanguage();

  int LanguageCount() const { return static_cast<int>(sorted_names_.size()); }
  // Index of the current language in LanguageNames(); -1 when none is selected.
  int LanguageIndex() const { return language_index_; }
  const std::string& Language() const { return language_; }
  // The languages in sorted order, each name once.
  const Lines& LanguageNames() const { return sorted_names_; }
  // Language name and file name (without folder) of each file, in search order.
  const std::vector<std::pair<std::string, std::string>>& LanguageFiles() const { return language_files_; }
  int LangResOffset() const { return lang_res_offset_; }
  bool HasLanguageFile() const { return file_ != nullptr; }
  // The caption of "Change Language" when no language file exists.
  std::string LanguageFilesNotFoundText() const;

  // [Strings] under the decimal number, else the built-in string table at number
  // plus the resource offset; "||" becomes CR LF. Empty when neither has it.
  std::string Text(int number);
  // The form's caption and hint, then every component it owns.
  void TranslateForm(TranslatableComponent& form);
  void TranslateComponent(TranslatableComponent& component);

 private:
  explicit TuxTranslator(std::string program_folder);
  // The text a window or component would get before the event sees it.
  std::string EntryFor(const std::string& section, const std::string& key, int tag);
  void ApplyText(TranslatableComponent& component, const std::string& text);

  std::string program_folder_;
  std::string directory_;
  std::string resolved_directory_;
  bool use_tag_ = true;
  std::vector<std::pair<std::string, std::string>> language_files_;
  Lines sorted_names_;
  std::string language_;
  int language_index_ = -1;
  int lang_res_offset_ = 0;
  std::unique_ptr<TuxIniFile> file_;

  SetLanguageEvent on_set_language_;
  LangResOffsetEvent on_lang_res_offset_;
  UpdateComponentLanguageEvent on_update_component_;
  FormSource form_source_;
  ResourceStrings resource_strings_;
};

// The console's lookup: the current language's Text(number) when at least one
// language exists and the text is not empty, otherwise `default_text`.
std::string Translate(int number, std::string_view default_text);
// The same with the number's first built-in text as the default.
std::string Translate(int number);
// Captions translated from `base` upwards in the order of the list.
Lines TranslateList(int base, const Lines& defaults);
// Selects at once when the translator exists; otherwise the index is remembered for
// the next translator, whose scans select it while it is in range.
void SelectLanguage(int index);

}  // namespace console::util
