/*
 * Checks ProfileFile, which reads and changes INI text by the rules of the Windows profile
 * functions while leaving untouched lines byte for byte as they were. Most tests go through
 * FromText and Text and need no disk; those on Open, Flush and destruction use a temporary folder.
 * Changes are made in memory, mark the file dirty and reach the disk with Flush or when the object
 * is destroyed. Many tests parse the written text again, since a write must read the same before
 * and after a reload. The last test compares a large section with a simple model over thousands of
 * random steps.
 */
#include "shared/ini/profile_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "console/util/tux_ini_file.h"
#include "shared/text/codepage.h"
#include "shared/text/upper_case.h"
#include "tests/support/failing_writer.h"
#include "tests/support/temp_dir.h"

namespace shared::ini {
namespace {

using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;
using text::Ru;

// One lookup: the file's text, the section and key asked for, and the value expected, which is
// "default" when nothing is found.
struct ReadCase {
  const char* name;
  std::string file;
  std::string section;
  std::string key;
  std::string expected;
};

TEST(ProfileFile, ReadsWithProfileRules) {
  // Longer than the 1023 characters a read returns, so the cut can be seen.
  const std::string long_value(1500, 'x');
  const std::vector<ReadCase> cases = {
      {"section and key ignore Latin case", "[Info]\r\nMAC_Addr=00A0C9123456\r\n", "INFO", "mac_addr", "00A0C9123456"},
      {"Cyrillic case", Ru("[Отдел]\r\nКлюч=1\r\n"), Ru("оТДЕЛ"), Ru("КЛЮЧ"), "1"},
      {"ё folds to Ё", Ru("[Ёлка]\r\nk=v\r\n"), Ru("ёлка"), "K", "v"},
      {"first key wins", "[S]\r\nk=first\r\nK=second\r\n", "S", "k", "first"},
      {"first section wins", "[S]\r\nk=first\r\n[s]\r\nk=second\r\n", "S", "k", "first"},
      {"blanks around key and value", "[S]\r\n  key \t=  some value \t\r\n", "S", "key", "some value"},
      {"blanks inside brackets", "[ S ]\r\nk=v\r\n", "S", "k", "v"},
      {"double quotes removed", "[S]\r\nk=\" padded \"\r\n", "S", "k", " padded "},
      {"single quotes removed", "[S]\r\nk='x'\r\n", "S", "k", "x"},
      {"mismatched quotes stay", "[S]\r\nk=\"x'\r\n", "S", "k", "\"x'"},
      {"lone quote stays", "[S]\r\nk=\"\r\n", "S", "k", "\""},
      {"only the first = separates", "[S]\r\nk=a=b\r\n", "S", "k", "a=b"},
      {"value cut to 1023", "[S]\r\nk=" + long_value + "\r\n", "S", "k", long_value.substr(0, 1023)},
      {"LF line ends", "[S]\nk=v\nx=y\n", "S", "x", "y"},
      {"last line without end", "[S]\r\nk=v", "S", "k", "v"},
      {"missing key gives default", "[S]\r\nk=v\r\n", "S", "other", "default"},
      {"missing section gives default", "[S]\r\nk=v\r\n", "T", "k", "default"},
      {"lines before the first header are no section", "k=v\r\n[S]\r\n", "", "k", "default"},
      {"comment is no entry", "[S]\r\n;k=v\r\n", "S", ";k", "default"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProfileFile file = ProfileFile::FromText(c.file);
    // The fallback is a word no case stores, so a missing entry cannot be taken for an empty
    // value.
    EXPECT_EQ(file.ReadString(c.section, c.key, "default"), c.expected);
  }
}

TEST(ProfileFile, DefaultComesBackWithoutTrailingSpaces) {
  const ProfileFile file = ProfileFile::FromText("[S]\r\nk=v\r\n");
  // The cut to 1023 characters holds for the default as well: 1500 letters and two blanks come
  // back as 1023 letters.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"def  ", "def"},
      {"  padded  ", "  padded"},  // leading blanks stay
      {"tab\t", "tab\t"},          // only spaces go
      {"   ", ""},
      {std::string(1500, 'd') + "  ", std::string(1023, 'd')},
  };
  for (const auto& [default_value, expected] : cases) {
    SCOPED_TRACE(default_value);
    EXPECT_EQ(file.ReadString("S", "missing", default_value), expected);
    // A missing section must treat the default exactly as a missing key does.
    EXPECT_EQ(file.ReadString("T", "k", default_value), expected);
  }
}

// The profile functions take a name alone on its line for that key without a value.
TEST(ProfileFile, NameAloneOnItsLineIsTheKeyWithoutAValue) {
  // The bare "k" comes first and hides "K=hidden". "n=7" stands before the bare "n" and so wins.
  // "[T" has no closing bracket and starts no section, which leaves x=1 in [S].
  ProfileFile file = ProfileFile::FromText("[S]\r\nk\r\nK=hidden\r\nn=7\r\n n \r\n; note\r\n[T\r\nx=1\r\n");
  EXPECT_EQ(file.ReadString("S", "k", "-"), "-");
  EXPECT_EQ(file.ReadInteger("S", "k", 3), 3);
  // A bare name hides later entries but does not itself count as a key.
  EXPECT_FALSE(file.HasKey("S", "k"));
  EXPECT_EQ(file.ReadString("S", "n", "-"), "7");  // behind an entry the bare name is hidden itself
  EXPECT_EQ(file.ReadString("S", "; note", "-"), "-");
  EXPECT_EQ(file.ReadString("S", "[T", "-"), "-");
  EXPECT_EQ(file.ReadKeys("S"), (std::vector<std::string>{"K", "n", "x"}));
  // K is missing here though ReadKeys lists it: looking it up meets the bare "k" first and finds
  // no value.
  EXPECT_EQ(file.ReadEntries("S"), (std::vector<std::string>{"n=7", "x=1"}));
  file.DeleteKey("S", "K");  // the bare name goes first
  // With the bare line gone, the entry behind it becomes visible.
  EXPECT_EQ(file.ReadString("S", "k", "-"), "hidden");
  EXPECT_EQ(file.Text(), "[S]\r\nK=hidden\r\nn=7\r\n n \r\n; note\r\n[T\r\nx=1\r\n");
}

TEST(ProfileFile, ReadsIntegersInDecimalAndHex) {
  const ProfileFile file = ProfileFile::FromText("[S]\r\na=12\r\nb=0x1F\r\nc=-3\r\nd=1F\r\ne=\r\nf=12abc\r\n");
  EXPECT_EQ(file.ReadInteger("S", "a", 7), 12);
  // The prefix makes it hex: 16 + 15 = 31. In "d" the same digits without a prefix are no number,
  // so the default comes back.
  EXPECT_EQ(file.ReadInteger("S", "b", 7), 31);
  EXPECT_EQ(file.ReadInteger("S", "c", 7), -3);
  EXPECT_EQ(file.ReadInteger("S", "d", 7), 7);
  EXPECT_EQ(file.ReadInteger("S", "e", 7), 7);
  EXPECT_EQ(file.ReadInteger("S", "f", 7), 7);
  EXPECT_EQ(file.ReadInteger("S", "missing", 7), 7);
  EXPECT_TRUE(file.ReadBool("S", "a", false));
  // "1F" is no number, so the result is the default and not the truth of a partly read value.
  EXPECT_TRUE(file.ReadBool("S", "d", true));
}

TEST(ProfileFile, WritesInPlaceAndLeavesEveryOtherByte) {
  ProfileFile file = ProfileFile::FromText(
      "; kept comment\r\n[Info]\r\nRecord_Date = old\r\nkept as is  =  x \r\n\r\n[Computer]\r\nCPU=old\r\n");
  // Section and key are found regardless of case. The rewritten line keeps the file's spelling
  // Record_Date, not the caller's, and loses the blanks around "=".
  file.WriteString("info", "RECORD_DATE", "1.03.2004");
  file.WriteString("Computer", "CPU", "new");
  EXPECT_EQ(file.Text(),
            "; kept comment\r\n[Info]\r\nRecord_Date=1.03.2004\r\nkept as is  =  x \r\n\r\n[Computer]\r\nCPU=new\r\n");
}

// What a write leaves must read the same at once and after the file is read again,
// and a write that changes no value must leave the line (and the file) as it stands.
TEST(ProfileFile, WritesLeaveWhatAReloadReads) {
  // A key and what reading it must give, both from the changed object and from a reload of its
  // text.
  struct Read {
    std::string key;
    std::string expected;  // of [S] key, default "-"
  };
  struct Case {
    const char* name;
    std::string file;
    // Applied in this order; some cases write one key twice or build on an earlier write.
    std::vector<std::pair<std::string, std::string>> writes;  // [S] key = value
    std::string text;
    bool dirty;
    std::vector<Read> reads;
  };
  // A write is compared with the stored text, not with what a read returns. For q = 'x', writing
  // 'x' with its quotes changes nothing, while writing x rewrites the line although both read as
  // x. A key "a=b" with value "c" gives the line a=b=c, which reads as key "a" with value "b=c"; a
  // later write to "A" therefore finds that line and replaces it.
  const std::vector<Case> cases = {
      {"the stored value leaves a hand-formatted line as it stands", "[S]\r\nk = v \r\nq  =\t'x'\r\n",
       {{"k", "v"}, {"Q", "'x'"}, {"k", " v "}}, "[S]\r\nk = v \r\nq  =\t'x'\r\n", false, {{"k", "v"}, {"q", "x"}}},
      {"a value that differs from the stored text rewrites the line", "[S]\r\nq = 'x'\r\n", {{"q", "x"}},
       "[S]\r\nq=x\r\n", true, {{"q", "x"}}},
      {"blanks around a written value are not written", "[S]\r\n", {{"k", "  v  "}, {"t", "\t v w \t"}, {"e", "  "}},
       "[S]\r\nk=v\r\nt=v w\r\ne=\r\n", true, {{"k", "v"}, {"t", "v w"}, {"e", ""}}},
      {"a new key goes behind a name alone on its line", "[S]\r\nk=1\r\nbare\r\n; note\r\n", {{"n", "2"}},
       "[S]\r\nk=1\r\nbare\r\nn=2\r\n; note\r\n", true, {{"n", "2"}, {"bare", "-"}}},
      {"a name alone on its line takes the value there", "[S]\r\n k \r\n;K\r\nx=1\r\n", {{"K", "v"}},
       "[S]\r\nk=v\r\n;K\r\nx=1\r\n", true, {{"k", "v"}, {"x", "1"}}},
      {"a key holding = is the text before it", "[S]\r\n", {{"a=b", "c"}}, "[S]\r\na=b=c\r\n", true,
       {{"a", "b=c"}, {"a=b", "-"}}},
      {"a key holding = behind the same key", "[S]\r\na=old\r\n", {{"a=b", "c"}, {"a=b", "d"}},
       "[S]\r\na=old\r\na=b=c\r\na=b=d\r\n", true, {{"a", "old"}, {"a=b", "-"}}},
      {"a key holding = is found by its part before it", "[S]\r\n", {{"a=b", "c"}, {"A", "new"}},
       "[S]\r\na=new\r\n", true, {{"a", "new"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileFile file = ProfileFile::FromText(c.file);
    for (const auto& [key, value] : c.writes) file.WriteString("S", key, value);
    EXPECT_EQ(file.Text(), c.text);
    EXPECT_EQ(file.dirty(), c.dirty);
    // Parsing the text afresh shows whether the object's state in memory agrees with what it would
    // save.
    const ProfileFile reloaded = ProfileFile::FromText(file.Text());
    for (const Read& read : c.reads) {
      EXPECT_EQ(file.ReadString("S", read.key, "-"), read.expected) << read.key;
      EXPECT_EQ(reloaded.ReadString("S", read.key, "-"), read.expected) << read.key;
    }
    // Key and entry listings must agree as well, not just single reads.
    EXPECT_EQ(file.ReadKeys("S"), reloaded.ReadKeys("S"));
    EXPECT_EQ(file.ReadEntries("S"), reloaded.ReadEntries("S"));
  }
}

TEST(ProfileFile, AppendsNewKeyAtEndOfSectionAndNewSectionAtEnd) {
  ProfileFile file = ProfileFile::FromText("[A]\r\na1=1\r\n\r\n[B]\r\nb1=1\r\n");
  file.WriteString("A", "a2", "2");
  // [C] does not exist and is created at the end of the file. The next write goes to [B], which is
  // then no longer last, so its key must be inserted in the middle.
  file.WriteString("C", "c1", "3");
  file.WriteString("B", "b2", "4");
  // The new key goes after the last entry, so the blank separator line stays between sections.
  EXPECT_EQ(file.Text(), "[A]\r\na1=1\r\na2=2\r\n\r\n[B]\r\nb1=1\r\nb2=4\r\n[C]\r\nc1=3\r\n");
}

TEST(ProfileFile, RepeatedKeyChangesOnlyTheFirstAndIsListedOnce) {
  ProfileFile file = ProfileFile::FromText("[S]\r\nk=1\r\nK=2\r\nempty=\r\nother=3\r\n");
  // The write changes the first of the two lines and leaves K=2 alone, since a read finds the
  // first.
  file.WriteString("S", "k", "changed");
  EXPECT_EQ(file.Text(), "[S]\r\nk=changed\r\nK=2\r\nempty=\r\nother=3\r\n");
  // The key listing gives names as they stand in the file, so both spellings appear.
  EXPECT_EQ(file.ReadKeys("S"), (std::vector<std::string>{"k", "K", "empty", "other"}));
  // An empty value hides an entry from the entry listing but not from the key listing.
  EXPECT_EQ(file.ReadEntries("S"), (std::vector<std::string>{"k=changed", "other=3"}));
}

TEST(ProfileFile, ListsSectionsInFileOrder) {
  // x=1 stands before the first header and belongs to no section. [B] and [b] are one name for
  // lookup but are listed separately.
  const ProfileFile file = ProfileFile::FromText("x=1\r\n[B]\r\n[A]\r\nk=v\r\n[b]\r\n");
  EXPECT_EQ(file.ReadSections(), (std::vector<std::string>{"B", "A", "b"}));
  EXPECT_TRUE(file.ReadKeys("missing").empty());
  // [A] follows [B] at once, so [B] exists without entries.
  EXPECT_TRUE(file.ReadEntries("B").empty());
}

TEST(ProfileFile, ListingIsCutToTheBufferLikeTheProfileFunctions) {
  ProfileFile file = ProfileFile::FromText("");
  for (int i = 0; i < 5; ++i) file.WriteString("S", "key" + std::to_string(i), "v");  // 4 characters + zero each
  struct Case {
    size_t buffer;
    std::vector<std::string> expected;
  };
  // With 25 bytes, four names with their zeros take 20; of the 5 left, two are kept for the
  // closing zeros and three hold "key". With 22 just the two zeros fit behind the fourth name.
  // With 2 there is room for the zeros alone.
  const std::vector<Case> cases = {
      {26, {"key0", "key1", "key2", "key3", "key4"}},  // 5 * 5 + final zero
      {25, {"key0", "key1", "key2", "key3", "key"}},   // the last name is cut, two zeros end the buffer
      {22, {"key0", "key1", "key2", "key3"}},          // nothing of the fifth name fits
      {3, {"k"}},
      {2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.buffer);
    EXPECT_EQ(file.ReadKeys("S", c.buffer), c.expected);
  }
  // A section list of 8192 bytes holds 1024 names of 7 characters at most.
  ProfileFile big = ProfileFile::FromText("");
  // Numbers from 100000 up give all 1500 names the same length of 7, so the arithmetic below is
  // exact.
  for (int i = 0; i < 1500; ++i) big.WriteString("S" + std::to_string(100000 + i), "k", "v");
  EXPECT_EQ(big.ReadSections(kListingBufferBytes).size(), 1024u);
  // 1023 whole names take 8184 bytes. Of the 8 left, two go to the closing zeros and six hold the
  // start of S101023.
  EXPECT_EQ(big.ReadSections(kListingBufferBytes).back(), "S10102");  // cut short by the buffer
}

TEST(ProfileFile, EraseSectionRemovesEverySameNamedSectionAndDeleteKeyTheFirstEntry) {
  ProfileFile file = ProfileFile::FromText("[A]\r\nk=1\r\nk=2\r\n[Gone]\r\nx=1\r\n[B]\r\n[gone]\r\ny=2\r\n");
  // Both [Gone] and [gone] disappear with their entries, since erasing compares names without case
  // and does not stop at the first.
  file.EraseSection("GONE");
  // One call removes k=1 and leaves k=2, which a read of k would find from then on.
  file.DeleteKey("A", "K");
  file.DeleteKey("A", "missing");
  // Deleting a missing key, or a key of a missing section, must leave the text unchanged.
  file.DeleteKey("missing", "k");
  EXPECT_EQ(file.Text(), "[A]\r\nk=2\r\n[B]\r\n");
}

TEST(ProfileFile, LineBreaksInWrittenValuesCannotSplitTheEntry) {
  ProfileFile file = ProfileFile::FromText("");
  // CR and LF each become one blank, so the value stays on its line. Written as they are, they
  // would start a new section when the file is read again.
  file.WriteString("S", "k", "line one\r\n[Injected]\r\nx=1");
  const ProfileFile reread = ProfileFile::FromText(file.Text());
  EXPECT_EQ(reread.ReadSections(), std::vector<std::string>{"S"});
  EXPECT_EQ(reread.ReadString("S", "k", ""), "line one  [Injected]  x=1");
}

TEST(ProfileFile, LongValueIsWrittenWholeButReadBackCut) {
  ProfileFile file = ProfileFile::FromText("");
  // 2000 characters are more than a read returns. The limit applies to reading, so writing must
  // not shorten the value.
  const std::string value(2000, 'v');
  file.WriteString("S", "k", value);
  EXPECT_NE(file.Text().find(value), std::string::npos);
  EXPECT_EQ(file.ReadString("S", "k", "").size(), kMaxValueLength);
}

TEST(ProfileFile, FileIsCreatedByTheFirstFlushAfterAWrite) {
  TempDir dir;
  const std::string path = dir.File("00A0C9123456");
  // Opening a path that does not exist is no error; it gives an empty file in memory.
  auto file = ProfileFile::Open(path);
  ASSERT_TRUE(file.ok());
  // Nothing is pending yet, so this flush succeeds without creating the file.
  ASSERT_TRUE(file->Flush().ok());
  EXPECT_FALSE(std::filesystem::exists(path));
  file->WriteString("Info", "Record_Date", "write test");
  ASSERT_TRUE(file->Flush().ok());
  EXPECT_EQ(ReadBytes(path), "[Info]\r\nRecord_Date=write test\r\n");
  // A successful flush clears the mark, so a later one has nothing to do.
  EXPECT_FALSE(file->dirty());
}

TEST(ProfileFile, ManyWritesReachTheDiskOnlyOnFlushOrDestruction) {
  TempDir dir;
  const std::string path = dir.File("cfg");
  WriteBytes(path, "[S]\r\nk=old\r\n");
  {
    auto file = ProfileFile::Open(path);
    ASSERT_TRUE(file.ok());
    // These keys are k0 to k599, and none of them is the plain "k" that the file already holds.
    for (int i = 0; i < 600; ++i) file->WriteString("S", "k" + std::to_string(i), "v");
    file->WriteString("S", "k", "new");
    // After 601 writes the disk still has the old text; the object writes when the scope ends.
    EXPECT_EQ(ReadBytes(path), "[S]\r\nk=old\r\n");
  }
  EXPECT_EQ(ProfileFile::Open(path)->ReadString("S", "k", ""), "new");
  // The 600 new keys and the old k.
  EXPECT_EQ(ProfileFile::Open(path)->ReadKeys("S").size(), 601u);
}

TEST(ProfileFile, UnchangedValuesDoNotRewriteTheFile) {
  ProfileFile file = ProfileFile::FromText("[S]\r\nk=v\r\n");
  // The value equals the stored one, so the object must stay clean and no rewrite follows.
  file.WriteString("S", "k", "v");
  EXPECT_FALSE(file.dirty());
  file.WriteString("S", "k", "w");
  EXPECT_TRUE(file.dirty());
}

TEST(ProfileFile, ReadOnlyFileIsNeverWritten) {
  TempDir dir;
  const std::string path = dir.File("cfg");
  // The LF line ends are deliberate: any rewrite, even of the same value, could show in the byte
  // comparison below.
  WriteBytes(path, "[S]\nk=v\n");
  {
    auto file = ProfileFile::Open(path, ProfileFile::Mode::kReadOnly);
    ASSERT_TRUE(file.ok());
    file->WriteString("S", "k", "changed");
    // In read-only mode a write still changes what this object reads.
    EXPECT_EQ(file->ReadString("S", "k", ""), "changed");
    // Flush reports success although it writes nothing. The scope ends right after, so the final
    // comparison covers destruction too.
    EXPECT_TRUE(file->Flush().ok());
  }
  EXPECT_EQ(ReadBytes(path), "[S]\nk=v\n");
}

TEST(ProfileFile, FailedFlushKeepsTheOldFileAndThePendingChanges) {
  TempDir dir;
  const std::string path = dir.File("cfg");
  const std::string old_content = "[S]\r\nk=old\r\n";
  WriteBytes(path, old_content);
  auto file = ProfileFile::Open(path);
  ASSERT_TRUE(file.ok());
  // 5000 characters cannot be saved under the limit of 1000 bytes set below.
  file->WriteString("S", "big", std::string(5000, 'x'));
  {
    test_support::FileSizeLimit limit(1000);
    const Status flushed = file->Flush();
    EXPECT_FALSE(flushed.ok());
    // The error names the profile file the caller opened, not some temporary path.
    EXPECT_EQ(flushed.error().where, path);
  }
  EXPECT_EQ(ReadBytes(path), old_content);
  // The folder listing shows that the failed attempt left no temporary file.
  EXPECT_EQ(test_support::FolderEntries(dir.path()), std::vector<std::string>{"cfg"});
  // The changes stay pending, so the same object can save them once the limit is lifted with its
  // scope.
  EXPECT_TRUE(file->dirty());
  EXPECT_TRUE(file->Flush().ok());
  // The value was saved in full, but a read returns no more than kMaxValueLength characters.
  EXPECT_EQ(ProfileFile::Open(path)->ReadString("S", "big", "").size(), kMaxValueLength);
}

TEST(ProfileFile, FlushIsRefusedWhileTheConsoleHoldsTheFile) {
  TempDir dir;
  const std::string path = dir.File("cfg");
  WriteBytes(path, "[S]\r\nk=old\r\n");
  // TuxIniFile stands for the other program here; while it exists it holds the path.
  auto holder = console::util::TuxIniFile::Create(path, false);
  ASSERT_TRUE(holder.ok());
  auto file = ProfileFile::Open(path);
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file->ReadString("S", "k", ""), "old");  // reading is never blocked
  file->WriteString("S", "k", "new");
  EXPECT_FALSE(file->Flush().ok());
  // Destroying the holder frees the path. The refused change is still pending, so the second flush
  // writes it.
  holder->reset();
  EXPECT_TRUE(file->Flush().ok());
  EXPECT_EQ(ReadBytes(path), "[S]\r\nk=new\r\n");
}

// Editors that save UTF-8 put a byte-order mark before the first line; it must neither
// hide the first header nor be lost when the file is written back.
TEST(ProfileFile, ByteOrderMarkIsSkippedOnReadingAndKeptOnWriting) {
  // The three bytes of U+FEFF in UTF-8.
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> sections;
    std::string first_value;  // [Info] k
    std::string saved;        // after [Info] added=1 is written and flushed
  };
  // A mark counts at the very start of the file only. In the last case it stands before "k" on the
  // second line and becomes part of the key's name, so a lookup of "k" finds nothing and gives the
  // empty default.
  const std::vector<Case> cases = {
      {"mark and section", bom + "[Info]\r\nk=v\r\n", {"Info"}, "v", bom + "[Info]\r\nk=v\r\nadded=1\r\n"},
      {"mark and a key before any section", bom + "k=before\r\n[Info]\r\nk=v\r\n", {"Info"}, "v",
       bom + "k=before\r\n[Info]\r\nk=v\r\nadded=1\r\n"},
      {"mark only", bom, {}, "", bom + "[Info]\r\nadded=1\r\n"},
      {"no mark", "[Info]\r\nk=v\r\n", {"Info"}, "v", "[Info]\r\nk=v\r\nadded=1\r\n"},
      {"mark not at the start is text", "[Info]\r\n" + bom + "k=v\r\n", {"Info"}, "",
       "[Info]\r\n" + bom + "k=v\r\nadded=1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProfileFile parsed = ProfileFile::FromText(c.file);
    EXPECT_EQ(parsed.ReadSections(), c.sections);
    EXPECT_EQ(parsed.ReadString("Info", "k", ""), c.first_value);
    EXPECT_EQ(parsed.Text(), c.file);  // a round trip keeps every byte

    // Besides parsing in memory, each case goes through a real file, since the mark must survive
    // Open and Flush as well.
    TempDir dir;
    const std::string path = dir.File("cfg");
    WriteBytes(path, c.file);
    {
      auto file = ProfileFile::Open(path);
      ASSERT_TRUE(file.ok());
      file->WriteString("Info", "added", "1");
      ASSERT_TRUE(file->Flush().ok());
    }
    EXPECT_EQ(ReadBytes(path), c.saved);
    // Reading the saved file once more shows that the key added behind the mark can be found.
    EXPECT_EQ(ProfileFile::Open(path)->ReadString("Info", "added", ""), "1");
  }
}

// A file with the mark is UTF-8; the programs read it in 1251 and write UTF-8 into it,
// and a line they do not touch keeps its bytes even when 1251 cannot hold them.
TEST(ProfileFile, FileWithByteOrderMarkIsReadAndWrittenAsUtf8) {
  const std::string bom = "\xEF\xBB\xBF";
  // Three bytes that form one valid UTF-8 character, which reads as a single "?".
  const std::string cjk = "\xE4\xB8\xAD";  // a character 1251 has not
  struct Case {
    const char* name;
    std::string file;
    // Checked before any write, because a write may change a name, as the third case does.
    std::vector<std::pair<std::string, std::string>> reads;   // [Info] key, value
    std::vector<std::pair<std::string, std::string>> writes;  // [Info] key = value
    std::string saved;
  };
  // In the third case the Chinese name reads as "?", so the line is found under that key and not
  // under its own bytes. Writing it stores the name as read, and the saved line starts with "?".
  // In the fourth case the bytes E4 E0 are no valid UTF-8, so the line is taken as 1251 text and
  // left alone, while the new line is written behind it.
  const std::vector<Case> cases = {
      {"UTF-8 names and values read in 1251", bom + "[\xD0\x9E\xD1\x82\xD0\xB4\xD0\xB5\xD0\xBB]\r\n"
       "\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87=\xD0\xB4\xD0\xB0\r\n[Info]\r\nk=v\r\n",
       {{"k", "v"}}, {{"added", Ru("ё")}},
       bom + "[\xD0\x9E\xD1\x82\xD0\xB4\xD0\xB5\xD0\xBB]\r\n\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87=\xD0\xB4\xD0\xB0\r\n"
       "[Info]\r\nk=v\r\nadded=\xD1\x91\r\n"},
      {"a character 1251 has not reads as ? and its line stays", bom + "[Info]\r\nc=" + cjk + "\r\nk=v\r\n",
       {{"c", "?"}}, {{"k", Ru("да")}}, bom + "[Info]\r\nc=" + cjk + "\r\nk=\xD0\xB4\xD0\xB0\r\n"},
      {"a rewritten line is UTF-8 as a whole", bom + "[Info]\r\n" + cjk + "=1\r\n", {{cjk, "-"}, {"?", "1"}},
       {{"?", Ru("я")}}, bom + "[Info]\r\n?=\xD1\x8F\r\n"},
      {"a 1251 line in a marked file reads as it stands and stays", bom + "[Info]\r\nk=" + Ru("да") + "\r\n",
       {{"k", Ru("да")}}, {{"n", "1"}}, bom + "[Info]\r\nk=" + Ru("да") + "\r\nn=1\r\n"},
      {"a new section after the mark", bom, {}, {{Ru("Имя"), Ru("Иванов")}},
       bom + "[Info]\r\n\xD0\x98\xD0\xBC\xD1\x8F=\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileFile file = ProfileFile::FromText(c.file);
    // Before any write the text must come back unchanged, even where 1251 cannot hold a character.
    EXPECT_EQ(file.Text(), c.file);
    for (const auto& [key, value] : c.reads) EXPECT_EQ(file.ReadString("Info", key, "-"), value) << key;
    for (const auto& [key, value] : c.writes) file.WriteString("Info", key, value);
    EXPECT_EQ(file.Text(), c.saved);
    const ProfileFile reloaded = ProfileFile::FromText(file.Text());
    // The written values must come back in 1251 after the way through UTF-8.
    for (const auto& [key, value] : c.writes) EXPECT_EQ(reloaded.ReadString("Info", key, "-"), value) << key;
  }
  // Section names are converted for the caller too, not just keys and values.
  EXPECT_EQ(ProfileFile::FromText(cases[0].file).ReadSections(), (std::vector<std::string>{Ru("Отдел"), "Info"}));
  // Lookup without case works on the converted names, so Cyrillic letters in a UTF-8 file fold as
  // they do in a 1251 file.
  EXPECT_EQ(ProfileFile::FromText(cases[0].file).ReadString(Ru("оТДЕЛ"), Ru("ключ"), "-"), Ru("да"));
}

TEST(ProfileFile, OpeningAFolderIsAnError) {
  TempDir dir;
  // A folder must give an error and not pass for a missing file, which would open as empty.
  EXPECT_FALSE(ProfileFile::Open(dir.path().string()).ok());
}

TEST(ProfileFile, SurvivesHostileInput) {
  // The fixed seed makes the garbage the same on every run.
  std::mt19937 random(7);
  std::string garbage(200000, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  // The NUL case gives its length of 16, since a C string would end at the first zero. The big
  // text repeats at most 97 different section names, so it also covers many sections of one name.
  const std::vector<std::pair<const char*, std::string>> inputs = {
      {"binary garbage", garbage},
      {"NUL bytes", std::string("[S]\0\r\nk=a\0b\r\n\0\0\0", 16)},
      {"100000-character line", "[S]\r\nk=" + std::string(100000, 'y')},
      {"brackets only", "[\r\n]\r\n[]\r\n[[]]\r\n=\r\n==\r\n"},
      {"10 MB of short lines", [] {
         std::string big;
         while (big.size() < 10 * 1024 * 1024) big += "[S" + std::to_string(big.size() % 97) + "]\r\nkey=value\r\n";
         return big;
       }()},
  };
  for (const auto& [name, input] : inputs) {
    SCOPED_TRACE(name);
    ProfileFile file = ProfileFile::FromText(input);
    // Taken once before the write below, which may add a section.
    const std::vector<std::string> sections = file.ReadSections();
    // Every listing and read on the first sections; all of them would make the test quadratic.
    for (size_t i = 0; i < sections.size() && i < 200; ++i) {
      for (const std::string& key : file.ReadKeys(sections[i])) (void)file.ReadString(sections[i], key, "");
      (void)file.ReadEntries(sections[i]);
    }
    file.WriteString("S", "k", "v");
    // Whatever the input was, a value written into it must be found again after a reload.
    EXPECT_EQ(ProfileFile::FromText(file.Text()).ReadString("S", "k", ""), "v");
  }
  // The NUL byte is kept as a character of the value.
  EXPECT_EQ(ProfileFile::FromText(inputs[1].second).ReadString("S", "k", ""), std::string("a\0b", 3));
}

}  // namespace
}  // namespace shared::ini

namespace shared::ini {
namespace {

// The watchdog keeps one key per watched file in one section of garvel.ini, so big
// sections are searched through a table: every write, delete and read must still
// find what a search line by line finds.
TEST(ProfileFile, BigSectionReadsAndWritesAsASmallOneDoes) {
  // One line of the model: the key in the spelling the file should keep, and its value.
  struct Entry {
    std::string key, value;
  };
  // The model holds the entries of [Big] in file order, so it predicts both single reads and the
  // final text.
  std::vector<Entry> model;
  // The neighbours hold k1 and k2, names that [Big] also uses, so a search running over a
  // section's border would give a wrong value or change the wrong line.
  std::string text = "[Before]\r\nk1=other\r\n[Big]\r\n";
  for (int n = 0; n < 80; ++n) {
    model.push_back({"k" + std::to_string(n), "v" + std::to_string(n)});
    text += model.back().key + "=" + model.back().value + "\r\n";
  }
  model.push_back({"K7", "repeat"});  // a repeated key stays hidden behind the first
  text += "K7=repeat\r\n; the end\r\n\r\n[After]\r\nk2=after\r\n";
  ProfileFile file = ProfileFile::FromText(text);

  // A search from the front that ignores case, which is the rule the file must follow. With
  // duplicates it gives the first.
  auto find = [&](const std::string& key) {
    return std::find_if(model.begin(), model.end(), [&](const Entry& e) { return text::EqualNoCase(e.key, key); });
  };
  std::mt19937 random(5);
  for (int step = 0; step < 3000; ++step) {
    // Of the 400 numbers 80 exist at the start, so steps often meet missing keys. The capital is
    // random too, which makes lookups cross the stored spelling.
    std::string key = (random() % 2 ? "k" : "K") + std::to_string(random() % 400);
    const unsigned action = random() % 10;
    // Of ten actions 0 to 3 write, 4 deletes and the rest only read.
    if (action < 4) {
      // The step number makes each written value unique, so a stale value cannot pass for the new
      // one.
      const std::string value = "w" + std::to_string(step);
      file.WriteString("big", key, value);
      // An existing key keeps its place and spelling and takes the new value; a new one goes
      // behind the last entry with the spelling it was written in.
      if (auto it = find(key); it != model.end())
        it->value = value;
      else
        model.push_back({key, value});
    } else if (action < 5) {
      file.DeleteKey("BIG", key);
      // One entry goes per call. After the first deletion of k7 the hidden "K7" line becomes the
      // visible one, in the model as in the file.
      if (auto it = find(key); it != model.end()) model.erase(it);
    }
    // Searched again, because the change above may have moved the model's entries and made the
    // earlier iterator invalid.
    const auto it = find(key);
    ASSERT_EQ(file.ReadString("Big", key, "-"), it == model.end() ? "-" : it->value) << step << " " << key;
  }
  std::string expected = "[Before]\r\nk1=other\r\n[Big]\r\n";
  // The whole text is rebuilt from the model, so order, spelling and the hidden duplicate are
  // checked, not just the values that were read.
  for (const Entry& e : model) expected += e.key + "=" + e.value + "\r\n";
  // The comment and the blank line must still follow the last entry, although new keys were added
  // at the end of the section.
  expected += "; the end\r\n\r\n[After]\r\nk2=after\r\n";
  EXPECT_EQ(file.Text(), expected);
  // Both neighbours still have their own values after all the writes and deletions in between.
  EXPECT_EQ(file.ReadString("Before", "k1", "-"), "other");
  EXPECT_EQ(file.ReadString("After", "K2", "-"), "after");
}

}  // namespace
}  // namespace shared::ini
