/*
 * Checks how an ini file held in memory is normalised, looked up, changed and written back to
 * disk. Most cases load text into an instance that has no file and compare the lines it gives
 * back; those lines follow file order, with an empty string closing each section. The disk cases
 * go through a temporary folder instead and follow a writer from opening to saving, because a
 * writable instance holds its file against other writers until it is destroyed or renamed. Several
 * tests depend on that lifetime: a block closes the instance before the bytes are read or the path
 * is opened again.
 */
#include "console/util/tux_ini_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"
#include "tests/support/failing_writer.h"
#include "tests/support/temp_dir.h"

namespace console::util {
namespace {

using shared::text::Ru;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

// An empty path gives an instance without a file behind it, so text can be loaded and changed
// without touching the disk.
std::unique_ptr<TuxIniFile> InMemory(std::string_view text) {
  auto file = TuxIniFile::Create("", false);
  EXPECT_TRUE(file.ok());
  (*file)->LoadFromText(text);
  return std::move(*file);
}

Lines StringsOf(TuxIniFile& file) {
  Lines lines;
  file.GetStrings(lines);
  return lines;
}

// Fails the test and returns null when the file cannot be opened, so callers that use the result
// afterwards assert on it first. The error text is asked for only when there is an error. The
// returned pointer also carries the hold on the file: a writer keeps it for as long as the pointer
// lives.
std::unique_ptr<TuxIniFile> Open(const std::string& path, bool read_only) {
  auto file = TuxIniFile::Create(path, read_only);
  EXPECT_TRUE(file.ok()) << (file.ok() ? "" : file.error().Text());
  return file.ok() ? std::move(*file) : nullptr;
}

TEST(TuxIniFile, NormalisesEachLineInItsOrder) {
  struct Case {
    const char* line;
    const char* stored;  // nullptr: the line is dropped
  };
  // Quotes go only as a matching pair around the whole value, so a lone quote or a mixed pair
  // stays. Trailing blanks are cut before the quotes are looked at: the line a= "b" followed by a
  // blank still ends as a=b. Control characters at the end count as blanks, and the name is split
  // off at the first "=", which leaves a==b whole.
  const std::vector<Case> cases = {
      {"a = b", "a=b"},
      {"a\t=\t b", "a=b"},
      {"a=b   \t", "a=b"},
      {"a=b\x01\x02", "a=b"},
      {"a=\"b c\"", "a=b c"},
      {"a='b'", "a=b"},
      {"a=\"\"", "a="},
      {"a=\"", "a=\""},
      {"a=\"b'", "a=\"b'"},
      {"a= \"b\" ", "a=b"},
      {"=x", "=x"},
      {" = x", "= x"},  // blanks after "=" stay once "=" has become the first character
      {"a==b", "a==b"},
      {"novalue", nullptr},
      {";a=b", nullptr},
      {"\x1A", nullptr},
      {"   ", nullptr},
      {"  [Other]", nullptr},  // not a header: it does not begin with "["
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto file = InMemory(std::string("[S]\r\n") + c.line + "\r\n");
    // A dropped line leaves [S] without entries, and a section without entries is not listed at
    // all, so the expected result is empty rather than a bare header.
    const Lines expected = c.stored ? Lines{"[S]", c.stored, ""} : Lines{};
    EXPECT_EQ(StringsOf(*file), expected);
  }
}

TEST(TuxIniFile, SaveAndReloadKeepEveryLineInItsSection) {
  struct Case {
    const char* name;
    std::string text;
    Lines expected;
  };
  // A line is a header when it begins with "[" and ends with "]" after normalising, even if it
  // holds "=". In the last case [a=']' loses its quotes and becomes [a=], so it opens a section of
  // its own; [S] is then left empty and disappears, and t=2 belongs to [a=].
  const std::vector<Case> cases = {
      {"header with trailing blanks", "[A]\r\nx=1\r\n[B] \t\r\ny=2\r\n", {"[A]", "x=1", "", "[B]", "y=2", ""}},
      {"line that reads as a header once saved", "[S]\r\ns=1\r\n[a=b] \r\nt=2\r\n",
       {"[S]", "s=1", "", "[a=b]", "t=2", ""}},
      {"header left by removed quotes", "[S]\r\n[a=']'\r\nt=2\r\n", {"[a=]", "t=2", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = InMemory(c.text);
    EXPECT_EQ(StringsOf(*file), c.expected);
    std::string saved;
    for (const std::string& line : c.expected) WriteTextLine(saved, line);
    // Loading the saved lines must give the same lines again. If a line changed its meaning
    // between the two loads, each save would move entries into other sections.
    EXPECT_EQ(StringsOf(*InMemory(saved)), c.expected);
  }
}

TEST(TuxIniFile, EntryThatWouldReadAsAHeaderIsNotWritten) {
  // A converted report's rule made the name "[Info]MAC_Addr1" with a value ending in
  // "]": saved, the line opened a section and took MAC_Addr out of [Info].
  auto file = InMemory("[Info]\r\nMAC_Addr=00A0C9010203\r\n");
  // Joined with "=", this name and value would begin with "[" and end with "]", which is the form
  // of a header, so the write leaves no line behind.
  file->WriteString("Info", "[Info]MAC_Addr1", "Owner=[Summary AIDA32 ]");
  // The blanks after "]" do not rescue the entry: they would be trimmed, and the line would again
  // end in "]".
  file->WriteString("Info", "[Info]Other", "x] \t");
  // Beginning with "[" alone is harmless. This line ends in "value", cannot be taken for a header
  // and is stored.
  file->WriteString("Info", "[Kept", "value");
  EXPECT_EQ(StringsOf(*file), (Lines{"[Info]", "MAC_Addr=00A0C9010203", "[Kept=value", ""}));
  EXPECT_EQ(file->ReadString("Info", "MAC_Addr", ""), "00A0C9010203");
}

TEST(TuxIniFile, NameWithLineBreakIsFoundAsItIsStored) {
  auto file = InMemory("");
  // The line break is stored as a blank, since a raw one would split the entry in two. The second
  // write has to convert the name the same way before searching; otherwise it would miss "a b" and
  // append a second line.
  file->WriteString("S", "a\rb", "1");
  file->WriteString("S", "a\rb", "2");
  EXPECT_EQ(StringsOf(*file), (Lines{"[S]", "a b=2", ""}));
}

TEST(TuxIniFile, SavingDropsWhatLoadingNormalisedAway) {
  TempDir dir;
  const std::string path = dir.File("lang.lng");
  // Only two sections survive. The entry before the first header, the comment, the blank line and
  // the line without "=" are dropped, [Empty] has nothing to write, and [MAIN] repeats [Main] in
  // other capitals. [ Main ] is a different name because blanks inside the brackets count.
  WriteBytes(path,
             "before=first header\r\n"
             "; comment\r\n"
             "[Main]\r\n"
             "\r\n"
             "  Name  =  \"Value\"  \r\n"
             "no equals sign\r\n"
             "[Empty]\r\n"
             "[MAIN]\r\n"
             "dropped=with its duplicate section\r\n"
             "[ Main ]\r\n"
             "spaced=kept apart\r\n");
  {
    // No UpdateFile call follows: the instance is destroyed at the end of the block, and that
    // writes the pending change. The bytes can therefore be compared only after the block.
    auto file = Open(path, false);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->Modified());  // the duplicate section was dropped
    EXPECT_EQ(file->ReadString("Main", "  name", ""), "Value");  // blanks before the name stay
    EXPECT_EQ(file->ReadString("Main", "spaced", "none"), "none");
    EXPECT_EQ(file->ReadString(" main ", "spaced", "none"), "kept apart");
  }
  EXPECT_EQ(ReadBytes(path), "[Main]\r\n  Name=Value\r\n\r\n[ Main ]\r\nspaced=kept apart\r\n\r\n");
}

// Editors that save UTF-8 put a byte-order mark before the first line. Read as part of
// the first header, it would hide that section, and a writable instance would then
// save the file without it.
TEST(TuxIniFile, ByteOrderMarkIsSkippedOnLoadingAndKeptOnSaving) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string file;
    Lines sections;
    std::string first_value;  // [Info] k
    std::string saved;        // after [Info] added=1 is written and saved
    std::string normalised;   // after "added" is deleted again and saved
  };
  // The second case shows that the mark is not taken for part of the first line: k=before is still
  // an entry ahead of any header and is dropped as usual. In the third case, deleting the only
  // entry leaves no section to write, so the file shrinks to the mark alone.
  const std::vector<Case> cases = {
      {"mark and section", bom + "[Info]\r\nk=v\r\n\r\n", {"Info"}, "v",
       bom + "[Info]\r\nk=v\r\nadded=1\r\n\r\n", bom + "[Info]\r\nk=v\r\n\r\n"},
      {"mark and a key before any section", bom + "k=before\r\n[Info]\r\nk=v\r\n", {"Info"}, "v",
       bom + "[Info]\r\nk=v\r\nadded=1\r\n\r\n", bom + "[Info]\r\nk=v\r\n\r\n"},
      {"mark only", bom, {}, "", bom + "[Info]\r\nadded=1\r\n\r\n", bom},
      {"no mark", "[Info]\r\nk=v\r\n\r\n", {"Info"}, "v", "[Info]\r\nk=v\r\nadded=1\r\n\r\n",
       "[Info]\r\nk=v\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Lines sections;
    InMemory(c.file)->ReadSections(sections);
    EXPECT_EQ(sections, c.sections);
    EXPECT_EQ(InMemory(c.file)->ReadString("Info", "k", ""), c.first_value);

    TempDir dir;
    const std::string path = dir.File("cfg");
    WriteBytes(path, c.file);
    {
      // Each writer gets its own block because the first must release the file before the second
      // can open it. The second one loads a file the first has saved, so the mark is checked
      // across two full rounds.
      auto writer = Open(path, false);
      ASSERT_TRUE(writer);
      EXPECT_EQ(writer->ReadString("Info", "k", ""), c.first_value);
      writer->WriteString("Info", "added", "1");
      ASSERT_TRUE(writer->UpdateFile().ok());
    }
    EXPECT_EQ(ReadBytes(path), c.saved);
    {
      auto writer = Open(path, false);
      ASSERT_TRUE(writer);
      writer->DeleteKey("Info", "added");
      ASSERT_TRUE(writer->UpdateFile().ok());
    }
    EXPECT_EQ(ReadBytes(path), c.normalised);
  }
}

TEST(TuxIniFile, DuplicateSectionHookMayKeepTheLaterOne) {
  TempDir dir;
  const std::string path = dir.File("cfg");
  WriteBytes(path, "[A]\r\nk=early\r\n[B]\r\nb=1\r\n[a]\r\nk=late\r\n");
  // Opened without a path so that the hook is in place before anything is loaded; the Rename below
  // then loads the file. A path given here would be read before the hook could be set.
  auto file = Open("", false);
  std::string seen;
  file->SetOnDuplicateSection([&](const std::string& name, const Lines& earlier, const Lines& later) {
    seen = name + ":" + earlier.front() + "/" + later.front();
    // False drops the earlier section and keeps the later one with its own spelling and place,
    // which is why the list below reads B, a instead of A, B.
    return false;
  });
  ASSERT_TRUE(file->Rename(path).ok());
  EXPECT_EQ(seen, "a:k=early/k=late");
  Lines sections;
  file->ReadSections(sections);
  EXPECT_EQ(sections, (Lines{"B", "a"}));
  // Compare the test of dropped lines above: without a hook, a dropped duplicate leaves the
  // instance modified.
  EXPECT_FALSE(file->Modified());
}

TEST(TuxIniFile, ReadsIntegersInDecimalAndHex) {
  // Hex needs a prefix, either 0x in any case or $: 1F is 1 * 16 + 15 = 31. Without the prefix, 1F
  // is not a decimal number, so d gives the default, as do the empty value g and a name that is
  // absent.
  auto file = InMemory("[S]\r\na=0x1F\r\nb=0X1f\r\nc=$1F\r\nd=1F\r\ne=42\r\nf=-7\r\ng=\r\n");
  const std::vector<std::pair<const char*, int>> cases = {{"a", 31}, {"b", 31}, {"c", 31}, {"d", -1},
                                                          {"e", 42}, {"f", -7}, {"g", -1}, {"missing", -1}};
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(file->ReadInteger("S", name, -1), expected);
  }
  EXPECT_TRUE(file->ReadBool("S", "e", false));
  EXPECT_FALSE(file->ReadBool("S", "d", false));
}

TEST(TuxIniFile, ModifiedOnlyWhenALineReallyChanges) {
  auto file = InMemory("[Info]\r\nInventoryNumber=12\r\n");
  // The section is found whatever its capitals, and the resulting line equals the stored one, so
  // nothing changes. Deleting what is not there does not count as a change either.
  file->WriteString("INFO", "InventoryNumber", "12");
  file->DeleteKey("Info", "missing");
  file->EraseSection("missing");
  EXPECT_FALSE(file->Modified());
  // The line is compared as text: a name in other capitals is a change.
  file->WriteString("Info", "inventorynumber", "12");
  EXPECT_TRUE(file->Modified());
  EXPECT_EQ(StringsOf(*file), (Lines{"[Info]", "inventorynumber=12", ""}));
}

TEST(TuxIniFile, WriteStringAppendsReplacesAndErases) {
  auto file = InMemory("[A]\r\nx=1\r\nX=2\r\n[B]\r\ny=1\r\n");
  // Names match without regard to case and the first match wins, so x=1 is replaced and X=2 stays
  // untouched behind it.
  file->WriteString("a", "x", "changed");
  file->WriteString("A", "new", "v");
  file->WriteString("C", "c", "3");
  file->WriteString("B", "", "");  // an empty name erases the section
  EXPECT_EQ(StringsOf(*file), (Lines{"[A]", "x=changed", "X=2", "new=v", "", "[C]", "c=3", ""}));
  file->DeleteKey("A", "X");
  EXPECT_EQ(file->ReadString("A", "x", ""), "2");  // the first "x" was deleted, the second is found now
}

TEST(TuxIniFile, ListsSectionsNamesAndValues) {
  auto file = InMemory("[S]\r\nb=2\r\na=1\r\nB=3\r\n[T]\r\n=empty name\r\n");
  // The three calls treat a list that already has entries differently: ReadSection appends to it,
  // ReadSections replaces it, and ReadSectionValues merges into it by name.
  Lines names{"kept"};
  file->ReadSection("s", names);
  EXPECT_EQ(names, (Lines{"kept", "b", "a", "B"}));
  Lines sections{"replaced"};
  file->ReadSections(sections);
  EXPECT_EQ(sections, (Lines{"S", "T"}));
  Lines values{"A=old", "other=x"};
  // Traced line by line: b=2 is appended, a=1 takes the place of A=old, and B=3 then replaces the
  // b=2 just added. The result has one line per name, and for a repeated name the last line wins,
  // unlike ReadString, where the first does.
  file->ReadSectionValues("S", values);
  EXPECT_EQ(values, (Lines{"a=1", "other=x", "B=3"}));
  Lines all;
  file->GetStrings(all);
  EXPECT_EQ(all, (Lines{"[S]", "b=2", "a=1", "B=3", "", "[T]", "=empty name", ""}));
}

TEST(TuxIniFile, SectionPairsGiveEveryNameItsReadStringValue) {
  auto file = InMemory(Ru("[S]\r\nb=2\r\na=1\r\nB=3\r\nc=x=y\r\n=none\r\n=again\r\n[Т]\r\nЯ=1\r\nя=2\r\n"));
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::string section;
    Pairs expected;
  };
  // A repeated name is listed each time it occurs, but always with the value of its first line: B
  // gives 2 although its own line says 3. The same holds for the empty name and for Cyrillic
  // letters in another case. A value keeps any further "=", so c gives x=y.
  const std::vector<Case> cases = {
      {"s", {{"b", "2"}, {"a", "1"}, {"B", "2"}, {"c", "x=y"}, {"", "none"}, {"", "none"}}},
      {Ru("т"), {{Ru("Я"), "1"}, {Ru("я"), "1"}}},
      {"missing", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    const Pairs pairs = file->ReadSectionPairs(c.section);
    EXPECT_EQ(pairs, c.expected);
    for (const auto& [name, value] : pairs) EXPECT_EQ(value, file->ReadString(c.section, name, "?"));
    // The views must hold the same pairs; they are turned into strings here only to be compared
    // with the same expectation.
    const auto views = file->ReadSectionViews(c.section);
    EXPECT_EQ(Pairs(views.begin(), views.end()), c.expected);
  }
}

TEST(TuxIniFile, SectionPairsOfALongSectionMatchReadStringForEveryName) {
  // Hundreds of names, some repeated in another case, many sharing their beginnings.
  std::string text = "[Big]\r\n";
  for (int i = 0; i < 600; ++i) text += "Device_" + std::to_string(i) + "=v" + std::to_string(i) + "\r\n";
  // Every seventh name comes again in capitals with another value: i runs 0, 7, ... 595, which
  // makes 595 / 7 + 1 = 86 extra lines.
  for (int i = 0; i < 600; i += 7) text += "DEVICE_" + std::to_string(i) + "=late" + std::to_string(i) + "\r\n";
  auto file = InMemory(text);
  const auto pairs = file->ReadSectionPairs("Big");
  ASSERT_EQ(pairs.size(), 600u + 86u);
  for (const auto& [name, value] : pairs) {
    SCOPED_TRACE(name);
    EXPECT_EQ(value, file->ReadString("Big", name, "?"));
    // The first lines have values starting with v and the repeats start with "late", so this fails
    // as soon as a later line wins.
    EXPECT_EQ(value[0], 'v');
  }
}

TEST(TuxIniFile, LongSectionsFindTheFirstLineOfANameAcrossChanges) {
  std::string text = "[Long]\r\n";
  for (int i = 0; i < 40; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  text += "K5=later\r\n[Other]\r\nk5=other\r\n";
  auto file = InMemory(text);
  struct Step {
    const char* what;
    std::function<void()> change;
    std::string k5;
    std::string k40;
  };
  // The steps act on one file in turn, and each expects the state the previous one left, so their
  // order matters. Deleting the first k5 uncovers K5=later at the end of the section, and the last
  // step then replaces that same line. Reading [Other] in between must not disturb what is found
  // in [Long].
  const std::vector<Step> steps = {
      {"as loaded", [] {}, "5", "?"},
      {"other section read between", [&] { EXPECT_EQ(file->ReadString("other", "K5", "?"), "other"); }, "5", "?"},
      {"first line deleted", [&] { file->DeleteKey("Long", "k5"); }, "later", "?"},
      {"line appended", [&] { file->WriteString("Long", "k40", "new"); }, "later", "new"},
      {"value replaced", [&] { file->WriteString("Long", "k5", "third"); }, "third", "new"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    EXPECT_EQ(file->ReadString("long", "K5", "?"), step.k5);
    EXPECT_EQ(file->ReadString("Long", "k40", "?"), step.k40);
    EXPECT_EQ(file->ReadString("Long", "k39", "?"), "39");
    // A lookup compares the name only. Text that equals the whole stored line is still not a name.
    EXPECT_EQ(file->ReadString("Long", "k39=39", "?"), "?");
  }
}

// A conversion writes thousands of numbered names into one section: each write once
// looked through every line before it.
TEST(TuxIniFile, ManyWritesIntoOneSectionKeepOneLinePerName) {
  auto file = InMemory("[Soft]\r\nfirst=1\r\n");
  constexpr int kNames = 20000;
  for (int i = 0; i < kNames; ++i) file->WriteString("Soft", "S_" + std::to_string(i), "v" + std::to_string(i));
  file->WriteString("soft", "s_7", "changed");    // another spelling replaces the line
  file->WriteString("Soft", "FIRST", "again");    // so does a line from the file
  file->WriteString("Soft", "a=b", "x");          // a name with "=" never matches,
  file->WriteString("Soft", "a=b", "y");          // so it is appended each time
  file->WriteString("Other", "S_1", "elsewhere");
  const Lines lines = StringsOf(*file);
  // [Soft] has its header, the line first, the 20000 names, two a=b lines and the closing empty
  // string, that is kNames + 5. [Other] adds a header, one entry and its closing string, 3 more.
  ASSERT_EQ(lines.size(), static_cast<size_t>(kNames) + 8);
  EXPECT_EQ(lines[1], "FIRST=again");
  // Index 0 is the header and 1 the line first, so S_i stands at 2 + i. A replaced line keeps its
  // place.
  EXPECT_EQ(lines[2 + 7], "s_7=changed");
  EXPECT_EQ(lines[2 + kNames], "a=b=x");
  EXPECT_EQ(lines[3 + kNames], "a=b=y");
  // Stored lines split at their first "=", so the line written for the name a=b reads back as the
  // name a with the value b=x.
  EXPECT_EQ(file->ReadString("Soft", "a", "?"), "b=x");
  for (int i = 0; i < kNames; i += 997) {
    EXPECT_EQ(file->ReadString("SOFT", "s_" + std::to_string(i), "?"), i == 7 ? "changed" : "v" + std::to_string(i));
  }
  EXPECT_EQ(file->ReadString("Other", "S_1", "?"), "elsewhere");
}

TEST(TuxIniFile, EmptyWriteSavesAndEmptySectionsAreNotWritten) {
  TempDir dir;
  const std::string path = dir.File("sub/dir/cfg");
  // Neither the folder nor the file exists yet. Opening succeeds all the same, and the folders are
  // made when the file is saved.
  auto file = Open(path, false);
  file->WriteString("Empty", "k", "v");
  file->DeleteKey("Empty", "k");
  file->WriteString("Full", "k", "v");
  // Three empty arguments mean "save now", so the file is on disk while the instance is still
  // open. [Empty] lost its only entry and is left out.
  file->WriteString("", "", "");
  EXPECT_FALSE(file->Modified());
  EXPECT_EQ(ReadBytes(path), "[Full]\r\nk=v\r\n\r\n");
}

TEST(TuxIniFile, LineFeedOnlyFileReadsLineByLine) {
  // The last line has no line end and must still be read.
  auto file = InMemory("[Info]\nMAC_Addr=00A0C9123456\n\n[Computer]\nCPU=Intel");
  EXPECT_EQ(file->ReadString("Info", "MAC_Addr", ""), "00A0C9123456");
  EXPECT_EQ(file->ReadString("Computer", "CPU", ""), "Intel");
}

TEST(TuxIniFile, CyrillicNamesAreFoundWithoutRegardToCase) {
  auto file = InMemory(Ru("[Отдел кадров]\r\nСотрудник=Иванов\r\n"));
  EXPECT_EQ(file->ReadString(Ru("ОТДЕЛ КАДРОВ"), Ru("сотрудник"), ""), Ru("Иванов"));
}

TEST(TuxIniFile, SectionListLookupStartsWhereTheLastOneHit) {
  TSectionList list;
  list.Add("A");
  list.Add("B");
  // The list itself accepts a name that differs only in case. Which of the two is found depends on
  // where the search starts: the hit on B at 1 moves the start past the first A.
  list.Add("a");
  EXPECT_EQ(list.IndexOf("a"), 0);
  EXPECT_EQ(list.IndexOf("b"), 1);
  EXPECT_EQ(list.IndexOf("A"), 2);  // starts at B, so the later "a" comes first
  EXPECT_EQ(list.IndexOf("A"), 2);
  EXPECT_EQ(list.IndexOf("missing"), -1);
  list.Delete(1);
  EXPECT_EQ(list.IndexOf("A"), 0);  // deleting returned the position to the start
}

TEST(TuxIniFile, SecondWriterFailsAndReadersNeverBlock) {
  TempDir dir;
  const std::string path = dir.File("00A0C9123456");
  WriteBytes(path, "[Info]\r\nInventoryNumber=1\r\n");
  auto writer = Open(path, false);
  ASSERT_TRUE(writer);

  // A second writer gets an error at once instead of waiting for the first.
  auto second = TuxIniFile::Create(path, false);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().Text(), "Cannot open file " + path);

  auto reader = Open(path, true);
  ASSERT_TRUE(reader);
  writer->WriteString("Info", "InventoryNumber", "2");
  ASSERT_TRUE(writer->UpdateFile().ok());
  EXPECT_FALSE(TuxIniFile::Create(path, false).ok());  // the hold moved to the rewritten file
  EXPECT_EQ(Open(path, true)->ReadString("Info", "InventoryNumber", ""), "2");
  // The reader works on what it loaded when it was opened, so a later save by the writer does not
  // reach it.
  EXPECT_EQ(reader->ReadString("Info", "InventoryNumber", ""), "1");

  writer.reset();
  EXPECT_TRUE(Open(path, false));
}

TEST(TuxIniFile, FileCreatedOnSaveIsHeldFromThenOn) {
  TempDir dir;
  const std::string path = dir.File("new");
  auto writer = Open(path, false);
  // There was no file to hold when the writer was opened; the hold begins with the save that
  // creates it.
  writer->WriteString("S", "k", "v");
  ASSERT_TRUE(writer->UpdateFile().ok());
  EXPECT_FALSE(TuxIniFile::Create(path, false).ok());
  auto agent = shared::ini::ProfileFile::Open(path);
  agent->WriteString("S", "k", "agent");
  // The hold also counts for ProfileFile: it can open the file, but its changes cannot be written.
  EXPECT_FALSE(agent->Flush().ok());
}

TEST(TuxIniFile, ReadOnlyInstanceIsNeverWritten) {
  TempDir dir;
  const std::string path = dir.File("cfg");
  // The repeated section would leave a writable instance modified right after loading. Here
  // neither that nor the write below may reach the disk, even when the instance is destroyed.
  WriteBytes(path, "[S]\r\nk=v\r\n[s]\r\ndup=1\r\n");
  {
    auto reader = Open(path, true);
    reader->WriteString("S", "k", "changed");
    EXPECT_TRUE(reader->UpdateFile().ok());
    EXPECT_FALSE(reader->Modified());
  }
  EXPECT_EQ(ReadBytes(path), "[S]\r\nk=v\r\n[s]\r\ndup=1\r\n");
}

TEST(TuxIniFile, FailedSaveKeepsTheOldFileAndThePendingChanges) {
  TempDir dir;
  const std::string path = dir.File("cfg");
  WriteBytes(path, "[S]\r\nk=old\r\n");
  auto writer = Open(path, false);
  writer->WriteString("S", "big", std::string(5000, 'x'));
  {
    // The new content is over 5000 bytes and the limit is 1000, so the write breaks off partway.
    // The limit ends with the block, which lets the later save succeed.
    test_support::FileSizeLimit limit(1000);
    EXPECT_FALSE(writer->UpdateFile().ok());
    // Rename has to save the pending changes first. As that fails, it must not go on to load the
    // other file, and the instance keeps its old name.
    EXPECT_FALSE(writer->Rename(dir.File("other")).ok());  // nothing is thrown away
  }
  EXPECT_EQ(ReadBytes(path), "[S]\r\nk=old\r\n");
  // The failed attempt may leave no partial file beside the old one.
  EXPECT_EQ(test_support::FolderEntries(dir.path()), std::vector<std::string>{"cfg"});
  EXPECT_TRUE(writer->Modified());
  EXPECT_EQ(writer->FileName(), path);
  EXPECT_TRUE(writer->UpdateFile().ok());
  EXPECT_EQ(Open(path, true)->ReadString("S", "big", "").size(), 5000u);
}

TEST(TuxIniFile, RenameSavesTheOldFileAndLoadsTheNewOne) {
  TempDir dir;
  WriteBytes(dir.File("second"), "[T]\r\nt=2\r\n");
  auto file = Open(dir.File("first"), false);
  file->WriteString("S", "s", "1");
  // Rename saves the old file, lets it go and then loads the new one, replacing all the sections
  // in memory.
  ASSERT_TRUE(file->Rename(dir.File("second")).ok());
  EXPECT_FALSE(file->Modified());
  EXPECT_EQ(ReadBytes(dir.File("first")), "[S]\r\ns=1\r\n\r\n");
  EXPECT_EQ(file->ReadString("T", "t", ""), "2");
  EXPECT_EQ(file->ReadString("S", "s", "none"), "none");
  EXPECT_TRUE(Open(dir.File("first"), false));  // the old file was let go
}

TEST(TuxIniFile, FileThatCannotBeOpenedIsAnError) {
  TempDir dir;
  for (bool read_only : {true, false}) {
    // A folder stands in for a file that exists but cannot be opened, in both modes. A missing
    // file is different: a writer accepts it and creates it later.
    auto file = TuxIniFile::Create(dir.path().string(), read_only);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().Text(), "Cannot open file " + dir.path().string());
  }
  EXPECT_TRUE(TuxIniFile::Create(dir.File("missing"), false).ok());
}

TEST(TuxIniFile, SurvivesHostileInput) {
  // The fixed seed gives the same garbage on every run, so a failure can be repeated.
  std::mt19937 random(3);
  std::string garbage(200000, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  std::string big;
  while (big.size() < 10 * 1024 * 1024) big += "[S" + std::to_string(big.size() % 89) + "]\r\nkey = 'value'\r\n";
  // The text with NUL bytes is given with its length because a plain C string would end at the
  // first NUL. The 10 MB input uses at most 89 section names, so nearly all of its headers are
  // duplicates.
  const std::vector<std::pair<const char*, std::string>> inputs = {
      {"binary garbage", garbage},
      {"NUL bytes", std::string("[S]\r\nk=a\0b\r\n\0=\0\r\n", 14)},
      {"100000-character line", "[S]\r\nk=" + std::string(100000, 'y')},
      {"brackets only", "[\r\n]\r\n[]\r\n[[]]\r\n=\r\n==\r\n[]=\r\n"},
      {"10 MB", big},
  };
  for (const auto& [name, input] : inputs) {
    SCOPED_TRACE(name);
    auto file = InMemory(input);
    Lines all;
    file->GetStrings(all);
    std::string text;
    for (const std::string& line : all) WriteTextLine(text, line);
    auto reloaded = InMemory(text);
    EXPECT_EQ(StringsOf(*reloaded), all);  // what was normalised once stays as it is
    // After any of these inputs the instance must still take a new entry and find it again.
    file->WriteString("S", "k", "v");
    EXPECT_EQ(file->ReadString("S", "k", ""), "v");
  }
}

}  // namespace
}  // namespace console::util
