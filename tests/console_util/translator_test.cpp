/*
 * Runs TuxTranslator and the free functions around it against language files written into a
 * temporary folder. A test usually writes its .lng files, creates the translator, which scans the
 * folder and selects a language, and then asks for texts by number or has FakeComponent trees
 * translated and compares their captions and hints. The files have to be there before creation,
 * since that is when they are found. Translate and SelectLanguage take no translator argument and
 * depend on the one living instance, so a test must let go of one translator before it makes the
 * next. The last tests check the built-in texts, which need no translator.
 */
#include "console/util/translator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "shared/text/codepage.h"
#include "tests/support/temp_dir.h"

namespace console::util {
namespace {

using shared::text::Cp1251ToUtf8;
using shared::text::Ru;
using test_support::TempDir;
using test_support::WriteBytes;
using Kind = TranslatableComponent::Kind;

// A language file as the administrator's editor saves it: code page 1251, CR LF.
std::string Lng(std::initializer_list<std::string_view> utf8_lines) {
  std::string text;
  for (std::string_view line : utf8_lines) text += Ru(line) + "\r\n";
  return text;
}

// Creates a translator with the test's folder as its program folder. EXPECT_TRUE is used because
// ASSERT_TRUE returns without a value and cannot stand in a function that returns one. On failure
// the error text is reported and the result is null.
std::unique_ptr<TuxTranslator> MakeTranslator(const TempDir& dir) {
  auto translator = TuxTranslator::Create(dir.path().string());
  EXPECT_TRUE(translator.ok()) << (translator.ok() ? "" : translator.error().Text());
  return translator.ok() ? std::move(*translator) : nullptr;
}

// A component whose properties are plain fields: a test sets the name, tag and owner, and
// afterwards reads what the translator wrote. The "old" starting texts tell a property that was
// left alone from one that was set to empty.
struct FakeComponent : TranslatableComponent {
  Kind kind = Kind::kOther;
  std::string class_name;
  std::string name;
  int tag = 0;
  std::string owner_class;
  // Points to controls kept by the test and does not own them, so they must stay alive and in
  // place until the translation is done.
  std::vector<TranslatableComponent*> owned;
  std::string caption = "old caption";
  std::string hint = "old hint";
  std::vector<std::string> item_captions;
  std::vector<std::string> item_hints;

  Kind ComponentKind() const override { return kind; }
  std::string ClassName() const override { return class_name; }
  std::string Name() const override { return name; }
  int Tag() const override { return tag; }
  std::string OwnerClassName() const override { return owner_class; }
  std::vector<TranslatableComponent*> OwnedComponents() override { return owned; }
  void SetCaption(const std::string& value) override { caption = value; }
  void SetHint(const std::string& value) override { hint = value; }
  // The count comes from item_captions alone. item_hints must have the same length, or SetItemHint
  // would write past its end.
  int ItemCount() const override { return static_cast<int>(item_captions.size()); }
  // The index is not checked, so the translator has to stay between 0 and ItemCount() - 1.
  void SetItemCaption(int index, const std::string& value) override {
    item_captions[static_cast<size_t>(index)] = value;
  }
  void SetItemHint(int index, const std::string& value) override { item_hints[static_cast<size_t>(index)] = value; }
};

// Builds a form without an owner. Its texts are found through class_name: the section [TMain] and
// the key Self for a form of class "TMain".
FakeComponent Form(std::string class_name, int tag = 0) {
  FakeComponent form;
  form.kind = Kind::kForm;
  form.class_name = std::move(class_name);
  form.name = "Form";
  form.tag = tag;
  return form;
}

// Builds a control whose text is looked up in the section named by owner_class under the key given
// by name. Captions and hints of the items get the same length, as the fake relies on that.
FakeComponent Control(std::string owner_class, std::string name, int tag = 0, Kind kind = Kind::kOther, int items = 0) {
  FakeComponent control;
  control.kind = kind;
  control.class_name = "TControl";
  control.name = std::move(name);
  control.tag = tag;
  control.owner_class = std::move(owner_class);
  control.item_captions.assign(static_cast<size_t>(items), "old item");
  control.item_hints.assign(static_cast<size_t>(items), "old item hint");
  return control;
}

TEST(TuxTranslator, SecondInstanceIsRefusedWhileTheFirstLives) {
  TempDir dir;
  auto first = MakeTranslator(dir);
  EXPECT_EQ(TuxTranslator::Instance(), first.get());
  // The refused attempt must not disturb the first translator, which is still the registered one
  // afterwards.
  auto second = TuxTranslator::Create(dir.path().string());
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().message, "Only one instance of TuxLanguage is allowed");
  EXPECT_EQ(TuxTranslator::Instance(), first.get());
  // Destroying the translator clears the instance; without this the third creation would be
  // refused like the second.
  first.reset();
  EXPECT_EQ(TuxTranslator::Instance(), nullptr);
  auto third = MakeTranslator(dir);
  EXPECT_EQ(TuxTranslator::Instance(), third.get());
}

TEST(TuxTranslator, OffersOnlyLngFilesThatNameTheirLanguage) {
  TempDir dir;
  // Of the files below only the first three are offered. The extension may be in either case, but
  // it must be the last one, and a LanguageName that is not empty must stand in [Strings].
  WriteBytes(dir.File("b.lng"), Lng({"[Strings]", "LanguageName=English"}));
  WriteBytes(dir.File("a.lng"), Lng({"[Strings]", "LanguageName=Deutsch"}));
  WriteBytes(dir.File("C.LNG"), Lng({"[Strings]", "LanguageName=Русский"}));
  WriteBytes(dir.File("noname.lng"), Lng({"[Strings]", "1=x"}));
  WriteBytes(dir.File("empty_name.lng"), Lng({"[Strings]", "LanguageName="}));
  WriteBytes(dir.File("other_section.lng"), Lng({"[Other]", "LanguageName=Polski"}));
  WriteBytes(dir.File("commented.lng"), Lng({"[Strings]", ";LanguageName=Polski"}));
  WriteBytes(dir.File("french.txt"), Lng({"[Strings]", "LanguageName=Francais"}));
  WriteBytes(dir.File("italian.lng.bak"), Lng({"[Strings]", "LanguageName=Italiano"}));
  // A folder whose name ends in .lng must be passed over, not opened as a file.
  std::filesystem::create_directory(dir.path() / "folder.lng");
  auto translator = MakeTranslator(dir);

  const Lines sorted = {"Deutsch", "English", Ru("Русский")};
  EXPECT_EQ(translator->LanguageNames(), sorted);
  EXPECT_EQ(translator->LanguageCount(), 3);
  // The pairs stand in byte order of the file names, where the capital "C" comes before "a". The
  // order of LanguageNames differs, so an index into one list does not fit the other.
  const std::vector<std::pair<std::string, std::string>> files = {
      {Ru("Русский"), "C.LNG"}, {"Deutsch", "a.lng"}, {"English", "b.lng"}};
  EXPECT_EQ(translator->LanguageFiles(), files);
  // Without an earlier choice the first of the sorted names is selected, here Deutsch, although
  // its file is second in the file list.
  EXPECT_EQ(translator->Language(), "Deutsch");
  EXPECT_EQ(translator->LanguageIndex(), 0);
}

TEST(TuxTranslator, SameLanguageNameAppearsOnceAndTheFirstFoundFileServesIt) {
  TempDir dir;
  WriteBytes(dir.File("a.lng"), Lng({"[Strings]", "LanguageName=English", "13=Cancel"}));
  WriteBytes(dir.File("b.lng"), Lng({"[Strings]", "LanguageName=ENGLISH", "13=Abort"}));
  WriteBytes(dir.File("c.lng"), Lng({"[Strings]", "LanguageName=Deutsch", "13=Abbrechen"}));
  auto translator = MakeTranslator(dir);
  // "English" and "ENGLISH" count as one language, and the spelling found first is shown. The file
  // list still holds all three files.
  EXPECT_EQ(translator->LanguageNames(), (Lines{"Deutsch", "English"}));
  EXPECT_EQ(translator->LanguageFiles().size(), 3u);
  translator->SetLanguageByName("english");
  EXPECT_EQ(translator->Language(), "English");
  EXPECT_EQ(translator->LanguageIndex(), 1);
  // The text comes from a.lng, the first file with that name; b.lng would give "Abort".
  EXPECT_EQ(translator->Text(13), "Cancel");
}

TEST(TuxTranslator, TextFollowsTheLanguageFileRules) {
  TempDir dir;
  // Blanks around the equals sign do not count, and "||" stands for a line break. Quotes are
  // needed to keep an outer blank, as in 1008; 1044 has none and loses its blank.
  WriteBytes(dir.File("en.lng"), Lng({
                                     "; a comment line",
                                     "[Strings]",
                                     "LanguageName = English",
                                     "13 = Cancel",
                                     "251=Structure data changed !||Load the new data ?",
                                     "1008=\"in \"",
                                     "1009=",
                                     ";1010=Model",
                                     "1044=Файл не найден ",
                                     "[Strings]",
                                     "1075=Exit",
                                     "[TMain]",
                                     "1076=File",
                                 }));
  auto translator = MakeTranslator(dir);
  struct Case {
    int number;
    std::string expected;
  };
  // Missing numbers and entries without a value both give an empty text, so a caller cannot tell
  // 1009 from 1010 by the result.
  const std::vector<Case> cases = {
      {13, "Cancel"}, {251, "Structure data changed !\r\nLoad the new data ?"},
      {1008, "in "},  {1009, ""},
      {1010, ""},     {1044, Ru("Файл не найден")},  // trailing blanks do not survive reading
      {1075, ""},                                    // a repeated [Strings] section is dropped
      {1076, ""},                                    // numbers are read from [Strings] only
      {99999, ""},    {-1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(translator->Text(c.number), c.expected);
  }
}

TEST(Translate, GivesTheDefaultUnlessTheCurrentLanguageHasText) {
  TempDir dir;
  EXPECT_EQ(Translate(13, "Отмена-default"), "Отмена-default");  // no translator at all
  {
    // An empty folder is no error: the translator exists but has no language. The block ends its
    // life here, since a second one could not be created beside it.
    auto translator = MakeTranslator(dir);
    EXPECT_EQ(translator->LanguageCount(), 0);
    EXPECT_FALSE(translator->HasLanguageFile());
    EXPECT_EQ(Translate(13, "dflt"), "dflt");
  }
  WriteBytes(dir.File("en.lng"), Lng({"[Strings]", "LanguageName=English", "13=Cancel", "1009=", "205=Add||new"}));
  auto translator = MakeTranslator(dir);
  struct Case {
    int number;
    const char* fallback;
    const char* expected;
  };
  // An entry that is present but empty, such as 1009, falls back to the default just as a missing
  // one does. This differs from Text, which gives the empty string.
  const std::vector<Case> cases = {
      {13, "dflt", "Cancel"}, {205, "dflt", "Add\r\nnew"}, {1009, "dflt", "dflt"}, {1010, "dflt", "dflt"},
      {1010, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(Translate(c.number, c.fallback), c.expected);
  }
}

TEST(Translate, GivesTheDefaultWhenTheSelectedFileHasGone) {
  TempDir dir;
  WriteBytes(dir.File("en.lng"), Lng({"[Strings]", "LanguageName=English", "13=Cancel"}));
  WriteBytes(dir.File("de.lng"), Lng({"[Strings]", "LanguageName=Deutsch", "13=Abbrechen"}));
  auto translator = MakeTranslator(dir);
  // The file goes after the scan, so the language is still listed and can be selected, but there
  // is nothing to open. Getting "dflt" and not "Abbrechen" also shows that the file of the
  // language before is no longer used.
  std::filesystem::remove(dir.path() / "en.lng");
  translator->SetLanguageByName("English");
  EXPECT_EQ(translator->Language(), "English");
  EXPECT_FALSE(translator->HasLanguageFile());
  EXPECT_EQ(Translate(13, "dflt"), "dflt");
}

TEST(Translate, WithoutDefaultUsesTheBuiltInText) {
  TempDir dir;
  // With no translator the built-in text is the answer, and a number that has none gives an empty
  // string.
  EXPECT_EQ(Translate(13), Ru("Отмена"));
  EXPECT_EQ(Translate(242), "");
  WriteBytes(dir.File("en.lng"), Lng({"[Strings]", "LanguageName=English", "13=Cancel"}));
  auto translator = MakeTranslator(dir);
  EXPECT_EQ(Translate(13), "Cancel");
  // The language file has no 1008, so the built-in text is used even though a language is
  // selected.
  EXPECT_EQ(Translate(1008), Ru("в "));
  // One number can have several built-in texts, counted from 0. The plain call takes variant 0; a
  // caller that needs another passes it as the default.
  EXPECT_EQ(Translate(1008, BuiltInText(1008, 2)), Ru("\r\nВ "));
}

TEST(TranslateList, NumbersTheCaptionsFromTheBaseUpwards) {
  TempDir dir;
  WriteBytes(dir.File("en.lng"), Lng({"[Strings]", "LanguageName=English", "2010=Department", "2012=Computer"}));
  auto translator = MakeTranslator(dir);
  const Lines defaults = {Ru("Отдел"), Ru("Сотрудник"), Ru("Компьютер")};
  // The caption at index i has the number base + i. Index 1 asks for 2011, which the file lacks,
  // so that caption keeps its default while its neighbours are translated.
  EXPECT_EQ(TranslateList(2010, defaults), (Lines{"Department", Ru("Сотрудник"), "Computer"}));
  EXPECT_TRUE(TranslateList(2010, {}).empty());
}

TEST(TuxTranslator, BuiltInStringTableIsConsultedAtTheResourceOffset) {
  TempDir dir;
  WriteBytes(dir.File("en.lng"), Lng({"[Strings]", "LanguageName=English", "5=from file"}));
  WriteBytes(dir.File("de.lng"), Lng({"[Strings]", "LanguageName=Deutsch"}));
  auto translator = MakeTranslator(dir);
  // Texts from this table are treated like those from a file: "a||b" for number 7 comes back with
  // a line break.
  translator->SetResourceStrings(
      [](int number) { return number == 7 ? std::string("a||b") : "res" + std::to_string(number); });
  std::vector<std::pair<std::string, int>> seen;
  // The handler runs at each selection and gets the offset set back to 0, even when the language
  // before had left 100 there. What it writes is added to the number for the table: with English,
  // 6 asks for 106.
  translator->SetOnLangResOffset([&](const std::string& lang, int index, int& offset) {
    seen.emplace_back(lang, index);
    EXPECT_EQ(offset, 0);
    offset = lang == "English" ? 100 : 0;
  });
  EXPECT_EQ(translator->Text(7), "a\r\nb");  // offset 0 before the event was set
  translator->SetLanguageByName("English");
  EXPECT_EQ(translator->LangResOffset(), 100);
  // The file is asked first and with the plain number; the offset counts only for the table.
  EXPECT_EQ(translator->Text(5), "from file");
  EXPECT_EQ(translator->Text(6), "res106");
  translator->SetLanguageByName("Deutsch");
  EXPECT_EQ(translator->LangResOffset(), 0);
  // Deutsch has no entry 5 in its file, so the table answers, now at offset 0.
  EXPECT_EQ(translator->Text(5), "res5");
  // Selecting Deutsch at creation is not in the list, as the handler was set only afterwards.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"English", 1}, {"Deutsch", 0}}));
}

TEST(TuxTranslator, SelectingFiresOnSetLanguageAfterTheFileIsOpen) {
  TempDir dir;
  WriteBytes(dir.File("en.lng"), Lng({"[Strings]", "LanguageName=English", "13=Cancel"}));
  WriteBytes(dir.File("de.lng"), Lng({"[Strings]", "LanguageName=Deutsch", "13=Abbrechen"}));
  auto translator = MakeTranslator(dir);
  std::vector<std::string> seen;
  // Calling Translate inside the handler proves the order: the new file must already be open, or
  // the text would be "dflt" or come from the language before.
  translator->SetOnSetLanguage([&](const std::string& lang, int index) {
    seen.push_back(lang + ":" + std::to_string(index) + ":" + Translate(13, "dflt"));
  });
  translator->SetLanguage(1);
  translator->SetLanguage(2);  // out of range: nothing happens
  translator->SetLanguage(-1);
  // An unknown name is ignored like an index out of range: the language stays and no event fires.
  translator->SetLanguageByName("Polski");
  EXPECT_EQ(translator->Language(), "English");
  translator->SetLanguageByName("DEUTSCH");
  // Only the two calls that found a language are seen. The names are given as listed, not as typed
  // in "DEUTSCH".
  EXPECT_EQ(seen, (std::vector<std::string>{"English:1:Cancel", "Deutsch:0:Abbrechen"}));
}

TEST(TuxTranslator, ChangeLanguageCyclesThroughTheSortedLanguages) {
  struct Case {
    std::vector<std::string> languages;
    std::vector<int> indexes;  // after creation, then after each change
  };
  // Indexes refer to the sorted names, so with English and Deutsch the start at 0 is Deutsch.
  // After the last language the count wraps to 0, a single language follows itself, and with none
  // the index stays at -1.
  const std::vector<Case> cases = {
      {{}, {-1, -1, -1}},
      {{"English"}, {0, 0, 0}},
      {{"English", "Deutsch"}, {0, 1, 0, 1}},
      {{"English", "Deutsch", "Polski"}, {0, 1, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.languages.size());
    TempDir dir;
    for (const std::string& language : c.languages) {
      WriteBytes(dir.File(language + ".lng"), Lng({"[Strings]", "LanguageName=" + language}));
    }
    auto translator = MakeTranslator(dir);
    std::vector<int> indexes = {translator->LanguageIndex()};
    // The first index was taken before any change, so a case with four indexes makes three
    // changes.
    while (indexes.size() < c.indexes.size()) {
      translator->SelectNextLanguage();
      indexes.push_back(translator->LanguageIndex());
    }
    EXPECT_EQ(indexes, c.indexes);
  }
}

TEST(SelectLanguage, IsRememberedUntilTheTranslatorIsCreated) {
  struct Case {
    int remembered;
    std::string expected;
  };
  // The remembered number is an index into the sorted names Deutsch, English, Polski, whatever the
  // order of writing. Numbers outside that range, 7 and -1, end at the first language.
  const std::vector<Case> cases = {{1, "English"}, {2, "Polski"}, {0, "Deutsch"}, {7, "Deutsch"}, {-1, "Deutsch"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remembered);
    TempDir dir;
    for (const char* language : {"Polski", "English", "Deutsch"}) {
      WriteBytes(dir.File(std::string(language) + ".lng"), Lng({"[Strings]", std::string("LanguageName=") + language}));
    }
    // No translator is alive at this point, as the one of the round before ended with its loop
    // body. The choice can therefore only be stored and is used by the creation that follows.
    SelectLanguage(c.remembered);
    auto translator = MakeTranslator(dir);
    EXPECT_EQ(translator->Language(), c.expected);
  }
}

TEST(SelectLanguage, SelectsAtOnceWhenTheTranslatorExists) {
  TempDir dir;
  WriteBytes(dir.File("en.lng"), Lng({"[Strings]", "LanguageName=English"}));
  WriteBytes(dir.File("de.lng"), Lng({"[Strings]", "LanguageName=Deutsch"}));
  {
    // The inner block destroys this translator before the next is made; two at once would be
    // refused.
    auto translator = MakeTranslator(dir);
    SelectLanguage(1);
    EXPECT_EQ(translator->Language(), "English");
  }
  // What the old translator was told is not remembered for the next one.
  auto translator = MakeTranslator(dir);
  EXPECT_EQ(translator->Language(), "Deutsch");
}

TEST(TuxTranslator, DirectoryIsResolvedAgainstTheProgramFolderAndRescanned) {
  TempDir dir;
  const std::string base = dir.path().string();
  // The expected paths are built with the separator of the platform the test runs on.
  const std::string sep(1, platform::PathSeparator());
  std::filesystem::create_directory(dir.path() / "lang");
  std::filesystem::create_directory(dir.path() / "none");
  WriteBytes(dir.File("root.lng"), Lng({"[Strings]", "LanguageName=Root", "13=root"}));
  WriteBytes((dir.path() / "lang" / "en.lng").string(), Lng({"[Strings]", "LanguageName=English", "13=Cancel"}));
  auto translator = MakeTranslator(dir);
  // An empty directory means the program folder itself. The resolved form ends in a separator, so
  // a file name can be appended directly.
  EXPECT_EQ(translator->Directory(), "");
  EXPECT_EQ(translator->ResolvedDirectory(), base + sep);
  EXPECT_EQ(translator->Language(), "Root");

  struct Case {
    std::string directory;
    std::string resolved;
    Lines languages;
    std::string text13;
  };
  // A relative name is added to the program folder and an absolute one is taken as it is. A folder
  // without language files and one that does not exist end alike, with no languages and the
  // default text. The last row returns to the program folder and must find Root again.
  const std::vector<Case> cases = {
      {"lang", base + sep + "lang" + sep, {"English"}, "Cancel"},
      {base + sep + "none", base + sep + "none" + sep, {}, "dflt"},
      {"missing", base + sep + "missing" + sep, {}, "dflt"},
      {"", base + sep, {"Root"}, "root"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    // One translator goes through all the rows, so each call must replace the languages and the
    // open file of the row before.
    translator->SetDirectory(c.directory);
    EXPECT_EQ(translator->Directory(), c.directory);
    EXPECT_EQ(translator->ResolvedDirectory(), c.resolved);
    EXPECT_EQ(translator->LanguageNames(), c.languages);
    EXPECT_EQ(Translate(13, "dflt"), c.text13);
    EXPECT_EQ(translator->HasLanguageFile(), !c.languages.empty());
  }
  translator->SetDirectory("none");
  EXPECT_EQ(translator->LanguageIndex(), -1);
  EXPECT_EQ(translator->Language(), "");
  // The message names the resolved folder, not the short name that was set.
  EXPECT_EQ(translator->LanguageFilesNotFoundText(), base + sep + "none" + sep + "*.lng file(s) not found !");
}

TEST(TuxTranslator, FileInAnotherCodePageIsTakenByteForByte) {
  TempDir dir;
  // Written without Lng, so the bytes stay UTF-8 and are not turned into code page 1251. The
  // translator does not detect this and hands the same bytes back.
  WriteBytes(dir.File("utf8.lng"), "[Strings]\r\nLanguageName=Русский\r\n13=Отмена\r\n");
  auto translator = MakeTranslator(dir);
  ASSERT_EQ(translator->LanguageCount(), 1);
  EXPECT_EQ(translator->Language(), "Русский");  // UTF-8 bytes, not converted
  EXPECT_EQ(translator->Text(13), "Отмена");
  EXPECT_NE(translator->Text(13), Ru("Отмена"));
}

TEST(TuxTranslator, FormGetsCaptionAndHintOfSelfThenItsComponents) {
  TempDir dir;
  // The part before "~" is the caption and the part after it the hint. Self stands for the form,
  // other keys for its components, and the numbers in [Strings] serve components that carry them
  // as a tag.
  WriteBytes(dir.File("en.lng"), Lng({
                                     "[Strings]",
                                     "LanguageName=English",
                                     "205=Add~Add a node",
                                     "206=Move",
                                     "300=Tagged form~tag hint",
                                     "[TMain]",
                                     "Self=Archive~The archive",
                                     "Label1=Model",
                                     "Button1=OK~Accept",
                                     "Button2=",
                                     "Button3=~Only a hint",
                                     "[TOther]",
                                     "Self=Other window",
                                 }));
  auto translator = MakeTranslator(dir);
  struct Case {
    std::string name;
    int tag;
    std::string caption;
    std::string hint;
  };
  // The lookup goes from the component's own entry to the text of its tag, and then gives up
  // without a change. Button1 has both and takes "OK"; Button2 has an empty entry and takes text
  // 205. Only a positive tag is used.
  const std::vector<Case> cases = {
      {"Label1", 0, "Model", ""},             // no "~": the hint is cleared
      {"Button1", 205, "OK", "Accept"},       // an own entry wins over the tag
      {"Button2", 205, "Add", "Add a node"},  // an empty own entry falls back to the tag
      {"Button3", 0, "", "Only a hint"},
      {"Missing", 206, "Move", ""},
      {"Missing", 207, "old caption", "old hint"},  // no text at all changes nothing
      {"Missing", 0, "old caption", "old hint"},
      {"Missing", -205, "old caption", "old hint"},
  };
  std::vector<FakeComponent> controls;
  for (const Case& c : cases) controls.push_back(Control("TMain", c.name, c.tag));
  FakeComponent form = Form("TMain", 300);
  // The addresses are taken in a second loop, when the vector is complete. Taken while it still
  // grew, they could be left pointing at moved elements.
  for (FakeComponent& control : controls) form.owned.push_back(&control);
  translator->TranslateForm(form);
  EXPECT_EQ(form.caption, "Archive");
  EXPECT_EQ(form.hint, "The archive");
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name + " " + std::to_string(cases[i].tag));
    EXPECT_EQ(controls[i].caption, cases[i].caption);
    EXPECT_EQ(controls[i].hint, cases[i].hint);
  }

  // The file has no [TUnknown] section, so the form gets text 300 through its tag.
  FakeComponent tagged = Form("TUnknown", 300);
  translator->TranslateForm(tagged);
  EXPECT_EQ(tagged.caption, "Tagged form");
  EXPECT_EQ(tagged.hint, "tag hint");
  FakeComponent other = Form("TOther", 300);
  translator->TranslateForm(other);
  EXPECT_EQ(other.caption, "Other window");
  // The entry of [TOther] wins over the tag as a whole: it has no hint, and the hint of text 300
  // is not used to fill the gap.
  EXPECT_EQ(other.hint, "");
}

TEST(TuxTranslator, TagsAreIgnoredWithoutUseTag) {
  TempDir dir;
  WriteBytes(dir.File("en.lng"),
             Lng({"[Strings]", "LanguageName=English", "205=Add", "300=Form", "[TMain]", "Own=Mine"}));
  auto translator = MakeTranslator(dir);
  EXPECT_TRUE(translator->UseTag());
  // With tags off only entries found by name count. The form and the first control keep their
  // texts although 300 and 205 exist, while the control with an own entry is still translated.
  translator->SetUseTag(false);
  FakeComponent tagged = Control("TMain", "Button1", 205);
  FakeComponent own = Control("TMain", "Own", 205);
  FakeComponent form = Form("TMain", 300);
  form.owned = {&tagged, &own};
  translator->TranslateForm(form);
  EXPECT_EQ(form.caption, "old caption");
  EXPECT_EQ(tagged.caption, "old caption");
  EXPECT_EQ(own.caption, "Mine");
}

TEST(TuxTranslator, ComponentWithoutOwnerIsLookedUpInStrings) {
  TempDir dir;
  WriteBytes(dir.File("en.lng"), Lng({"[Strings]", "LanguageName=English", "Popup=Menu~Popup hint"}));
  auto translator = MakeTranslator(dir);
  // An empty owner class leaves no section to look in, so the component's name is searched as a
  // key in [Strings].
  FakeComponent loose = Control("", "Popup");
  translator->TranslateComponent(loose);
  EXPECT_EQ(loose.caption, "Menu");
  EXPECT_EQ(loose.hint, "Popup hint");
}

TEST(TuxTranslator, ItemControlsSplitTheirTextAtBars) {
  TempDir dir;
  WriteBytes(dir.File("en.lng"), Lng({
                                     "[Strings]",
                                     "LanguageName=English",
                                     "400=Tagged 1|Tagged 2",
                                     "[TMain]",
                                     "Pages=General~Main data|Extra|History~Old",
                                     "List=Name~x|Value",
                                     "Tabs=One|Two~2|Three|Four",
                                     "Short=Only",
                                 }));
  auto translator = MakeTranslator(dir);
  struct Case {
    std::string name;
    Kind kind;
    int items;
    int tag;
    std::vector<std::string> captions;
    std::vector<std::string> hints;
  };
  // A single "|" parts the items, and only a page control also splits each part at "~"; list views
  // and tab controls show the sign and keep their hints. "Extra" has no hint, so the old one is
  // cleared. Surplus parts such as "Four" are dropped, and items without a part, like the second
  // of "Short", stay as they were.
  const std::vector<Case> cases = {
      {"Pages", Kind::kPageControl, 3, 0, {"General", "Extra", "History"}, {"Main data", "", "Old"}},
      {"List", Kind::kListView, 2, 0, {"Name~x", "Value"}, {"old item hint", "old item hint"}},
      {"Tabs", Kind::kTabControl, 3, 0, {"One", "Two~2", "Three"}, {"old item hint", "old item hint", "old item hint"}},
      {"Short", Kind::kPageControl, 2, 0, {"Only", "old item"}, {"", "old item hint"}},
      {"Tagged", Kind::kTabControl, 2, 400, {"Tagged 1", "Tagged 2"}, {"old item hint", "old item hint"}},
      {"Missing", Kind::kPageControl, 1, 0, {"old item"}, {"old item hint"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeComponent control = Control("TMain", c.name, c.tag, c.kind, c.items);
    translator->TranslateComponent(control);
    EXPECT_EQ(control.item_captions, c.captions);
    EXPECT_EQ(control.item_hints, c.hints);
    // The text belongs to the items; the caption of the control itself must stay untouched.
    EXPECT_EQ(control.caption, "old caption");
  }
}

TEST(TuxTranslator, UpdateEventMayChangeOrTakeOverTheTranslation) {
  TempDir dir;
  WriteBytes(dir.File("en.lng"), Lng({"[Strings]", "LanguageName=English", "[TMain]", "Self=Archive", "Button1=OK",
                                      "Button2=Cancel", "[TTaken]", "Self=Taken"}));
  auto translator = MakeTranslator(dir);
  std::vector<std::string> seen;
  // The handler runs before anything is written and gets the text unsplit, so a "~" it puts in
  // still parts caption and hint. It is called even when no text was found, which lets it fill one
  // in. With handled set, the translator leaves that component alone.
  translator->SetOnUpdateComponentLanguage([&](TranslatableComponent& component, std::string& text, bool& handled) {
    seen.push_back(component.Name() + "=" + text);
    if (component.Name() == "Button1") text = "Changed~by event";
    if (component.Name() == "Button2") handled = true;
    if (component.Name() == "Empty") text = "Filled";
    if (component.ClassName() == "TTaken") handled = true;
  });
  FakeComponent b1 = Control("TMain", "Button1");
  FakeComponent b2 = Control("TMain", "Button2");
  FakeComponent empty = Control("TMain", "Empty");
  FakeComponent form = Form("TMain");
  form.owned = {&b1, &b2, &empty};
  translator->TranslateForm(form);
  EXPECT_EQ(form.caption, "Archive");
  EXPECT_EQ(b1.caption, "Changed");
  EXPECT_EQ(b1.hint, "by event");
  EXPECT_EQ(b2.caption, "old caption");
  EXPECT_EQ(empty.caption, "Filled");
  // The form comes first and its components follow in the order of owned. The texts recorded are
  // those from before the handler changed them.
  EXPECT_EQ(seen, (std::vector<std::string>{"Form=Archive", "Button1=OK", "Button2=Cancel", "Empty="}));

  FakeComponent inner = Control("TTaken", "Button1");
  FakeComponent taken = Form("TTaken");
  taken.owned = {&inner};
  translator->TranslateForm(taken);
  EXPECT_EQ(taken.caption, "old caption");
  EXPECT_EQ(inner.caption, "old caption");  // a handled form's components are left alone
}

TEST(TuxTranslator, FormsOnScreenAreTranslatedAgainOnEachLanguageChange) {
  TempDir dir;
  WriteBytes(dir.File("en.lng"), Lng({"[Strings]", "LanguageName=English", "[TMain]", "Self=Archive", "Button1=OK"}));
  WriteBytes(dir.File("de.lng"), Lng({"[Strings]", "LanguageName=Deutsch", "[TMain]", "Self=Archiv", "Button1=Gut"}));
  auto translator = MakeTranslator(dir);
  FakeComponent button = Control("TMain", "Button1");
  FakeComponent form = Form("TMain");
  form.owned = {&button};
  // The source is asked again at a language change, so it gives the forms that exist at that
  // moment. The null entry checks that a missing form is skipped.
  translator->SetFormSource([&] { return std::vector<TranslatableComponent*>{&form, nullptr}; });
  std::vector<std::string> captions;
  // By the time this handler runs the forms must already show the new language, as it records
  // their captions itself.
  translator->SetOnSetLanguage(
      [&](const std::string&, int) { captions.push_back(form.caption + "/" + button.caption); });
  translator->SelectNextLanguage();
  translator->SelectNextLanguage();
  // Deutsch is selected at creation, so the first change goes to English and the second wraps
  // back.
  EXPECT_EQ(captions, (std::vector<std::string>{"Archive/OK", "Archiv/Gut"}));
}

TEST(BuiltInText, TableIsOrderedAndEveryTextSurvivesCodePage1251) {
  const auto entries = BuiltInEntries();
  ASSERT_FALSE(entries.empty());
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].number);
    if (i > 0) {
      // Equal neighbours are allowed because one number may have several texts. They must stand
      // together, or the variant counted below would be wrong.
      EXPECT_LE(entries[i - 1].number, entries[i].number);
    }
    EXPECT_FALSE(entries[i].utf8.empty());
    int variant = 0;
    // The variant is the number of entries with the same number directly before this one: the
    // third text of 250 has variant 2.
    for (size_t j = i; j > 0 && entries[j - 1].number == entries[i].number; --j) ++variant;
    // Going to code page 1251 and back must give the same text. A character the code page lacks
    // would be lost on the way and show up here.
    EXPECT_EQ(Cp1251ToUtf8(BuiltInText(entries[i].number, variant)), entries[i].utf8);
  }
}

TEST(BuiltInText, KeepsTheTextsAsTheyStand) {
  struct Case {
    int number;
    int variant;
    std::string utf8;
  };
  // Odd spacing, mixed alphabets and blanks at the end belong to the texts and must not be tidied.
  // An unknown number, a variant past the last one and a negative variant all give an empty text.
  const std::vector<Case> cases = {
      {13, 0, "Отмена"},
      {104, 0, "Пломба №"},
      {246, 0, "Не могу загрузить данные!"},
      {246, 1, "Ошибка загрузки данных"},
      {250, 2, "Ошибка создания"},
      {251, 0, "Данные о структуре предприятия обновились !\r\nЖелаете загрузить новые данные ?"},
      {1008, 1, "\r\n в "},
      {1051, 0, "Сбой  при чтении\\обработке "},
      {3007, 0,
       "c"
       "труктуре предприятия"},  // begins with a Latin "c"
      {3163, 0, "Настройка параметров выборки данных для \"Отчеты - Ревизия\""},
      {4150, 1, "Кнопками \"Добавить\"-\"Удалить\"\r\nзаполните перечень каталогов !"},
      {5154, 0, "Обработано файлов конфигураций : "},
      {242, 0, ""},
      {249, 0, ""},
      {14, 0, ""},
      {13, 1, ""},
      {13, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + "/" + std::to_string(c.variant));
    EXPECT_EQ(BuiltInText(c.number, c.variant), Ru(c.utf8));
  }
}

}  // namespace
}  // namespace console::util
