/*
 * Checks how a hardware report written by another program becomes an ini file in the agent's own
 * layout. Rules are text lines: GetStrings expands the right side against the source report,
 * WriteStrings stores the values under the key on the left, and ConversionState carries the
 * section and running number from one rule to the next. FixMacAddr then brings the address into
 * its final form. The first tests run these steps on files held in memory; the fixture after them
 * runs CheckIniFormat on real files in a temporary directory and looks at the returned path, the
 * target and the log.
 */
#include "console/update/foreign_format.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shared/text/codepage.h"
#include "tests/support/failing_writer.h"
#include "tests/support/temp_dir.h"

namespace console::update {
namespace {

using console::util::Lines;
using console::util::TuxIniFile;
using shared::text::Ru;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

// Loads the file from text, so a case needs no path on disk. The check inside is EXPECT because
// gtest's ASSERT macros return void and cannot stand in a function that returns a value.
std::unique_ptr<TuxIniFile> InMemory(const std::string& text) {
  auto file = TuxIniFile::Create("", false);
  EXPECT_TRUE(file.ok());
  (*file)->LoadFromText(text);
  return std::move(*file);
}

// Gives the file as lines in section order, with an empty line closing each section; that is why
// the expected lists below end in "".
Lines Content(TuxIniFile& file) {
  Lines lines;
  file.GetStrings(lines);
  return lines;
}

// The cases rely on its gaps: Name3 is absent between Name2 and Name4, Other has index 0 alone, A
// occurs in both sections with different values, and no key stands before the first section.
const char kSource[] =
    "[Sec]\r\nA=one\r\nB=two\r\nName1=first\r\nName2=second\r\nName4=fourth\r\n"
    "Item0=i0\r\nItem1=i1\r\nItem2=i2\r\nOther0=o0\r\n"
    "[Two]\r\nA=other\r\nHost=ws-01\r\n";

TEST(GetStrings, ReadsTemplatesIntoValues) {
  struct Case {
    std::string rule;
    std::vector<std::string> expected;
  };
  // A template yields no line when none of its keys has a value, however much literal text it
  // holds. With a counter the keys are read at rising numbers until a round finds no counted key:
  // <Item{1}> gives i1 and i2, then stops at Item3. That last round still yields a line if another
  // key has a value, hence the final " on ws-01" and "=one". The first "=" splits the rule, so the
  // one between <Item{0}> and <A> is literal text.
  const std::vector<Case> cases = {
      {"[T]K=[Sec]<A> / <B>", {"one / two"}},
      {"[T]K=[Sec]<A> / <Missing>", {"one / "}},
      {"[T]K=[Sec]<Missing> / <Gone>", {}},
      {"[T]K=only literal text", {}},
      {"[T]K=", {}},
      {"[Sec]<A> MB", {"one MB"}},  // no "=": all template
      {"[T]K=[Sec]<A", {"one"}},    // a key open at the end still reads
      {"[T]K=[Sec]<A>[Two]<A>", {"oneother"}},
      {"[T]K=<A>", {}},  // no section named: the nameless one, absent here
      {"[T]K=[Sec]<Item{0}>", {"i0", "i1", "i2"}},
      {"[T]K=[Sec]<Item{1}>", {"i1", "i2"}},
      {"[T]K=[Sec]<Name{x}>", {"first", "second"}},  // not a number: starts at 1, stops at the gap
      {"[T]K=[Sec]<Name{}>", {"first", "second"}},
      {"[T]K=[Sec]<Item{0}>-<Other{0}>", {"i0-o0", "i1-", "i2-"}},
      {"[T]K=[Sec]<Name{1}>[Two] on <Host>", {"first on ws-01", "second on ws-01", " on ws-01"}},
      {"[T]K=[Sec]<Item{0}>=<A>", {"i0=one", "i1=one", "i2=one", "=one"}},
  };
  auto source = InMemory(kSource);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(GetStrings(c.rule, *source), c.expected);
  }
}

TEST(WriteStrings, NumbersValuesBySectionAndRunningIndex) {
  struct Step {
    std::string rule;
    std::vector<std::string> values;
  };
  struct Case {
    std::string name;
    std::vector<Step> steps;
    Lines expected;
  };
  // A lone value gets its key unnumbered unless a number is already running: a and b take D_0 and
  // D_1, so a following c becomes D_2, while two lone values both write K and the second wins. A
  // counter in the key sets the number, even backwards, as K5, K6 and then K3 show. Going back to
  // [A] after [B] starts afresh, so e lands in plain L.
  const std::vector<Case> cases = {
      {"single value without index", {{"[Info]MAC_Addr=x", {"00-a0"}}}, {"[Info]", "MAC_Addr=00-a0", ""}},
      {"several values numbered from 0", {{"[Dev]D_=x", {"a", "b"}}}, {"[Dev]", "D_0=a", "D_1=b", ""}},
      {"angle brackets name the section", {{"<Dev>D_=x", {"a"}}}, {"[Dev]", "D_=a", ""}},
      {"consecutive rules number on",
       {{"[Dev]D_=x", {"a", "b"}}, {"[Dev]D_=y", {"c"}}},
       {"[Dev]", "D_0=a", "D_1=b", "D_2=c", ""}},
      {"no section: the previous rule's",
       {{"[Dev]D_=x", {"a", "b"}}, {"E_=y", {"c"}}},
       {"[Dev]", "D_0=a", "D_1=b", "E_2=c", ""}},
      {"no section before any rule", {{"K=x", {"v"}}}, {"[Error]", "K=v", ""}},
      {"section change resets the index",
       {{"[A]K=x", {"a", "b"}}, {"[B]K=x", {"c", "d"}}, {"[A]L=x", {"e"}}},
       {"[A]", "K0=a", "K1=b", "L=e", "", "[B]", "K0=c", "K1=d", ""}},
      {"counter in the key sets the index",
       {{"[A]K{5}=x", {"a", "b"}}, {"[A]K{3}=x", {"c"}}},
       {"[A]", "K5=a", "K6=b", "K3=c", ""}},
      {"rule without values leaves the index",
       {{"[A]K=x", {"a", "b"}}, {"[A]L=x", {}}, {"[A]M=x", {"c"}}},
       {"[A]", "K0=a", "K1=b", "M2=c", ""}},
      {"single values of one section overwrite", {{"[A]K=x", {"a"}}, {"[A]K=y", {"b"}}}, {"[A]", "K=b", ""}},
      {"empty key does not erase the section",
       {{"[A]K=x", {"a", "b"}}, {"[B]=x", {"c"}}, {"[A]=x", {"d"}}},
       {"[A]", "K0=a", "K1=b", ""}},
      {"unclosed section bracket writes nothing",
       {{"[A]K=x", {"a"}}, {"[B K_=x", {"one]", "two]"}}, {"L=x", {"b]"}}},
       {"[A]", "K=a", "L=b]", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = InMemory("");
    // One state serves the steps of a case, because section and number pass from rule to rule
    // through it; a new one per case keeps the cases apart. A rule with an unclosed section
    // bracket does not move the section: after "[B K_" the value b] still goes to [A], and a "]"
    // inside a value is not taken for the missing bracket.
    ConversionState state;
    for (const Step& step : c.steps) WriteStrings(step.rule, *target, step.values, state);
    EXPECT_EQ(Content(*target), c.expected);
  }
}

// The caller owns the state, so numbering goes on even into a different file: a and b leave the
// number at 2, and c is stored as D_2 in the second file. A caller that wants numbering to start
// again has to pass a fresh state or change the section.
TEST(ConversionState, KeepsTheIndexAcrossConversionsUntilTheSectionChanges) {
  ConversionState state;
  EXPECT_EQ(state.Section(), "Error");
  auto first = InMemory("");
  WriteStrings("[Dev]D_=x", *first, {"a", "b"}, state);
  auto second = InMemory("");
  WriteStrings("[Dev]D_=x", *second, {"c"}, state);
  EXPECT_EQ(Content(*second), (Lines{"[Dev]", "D_2=c", ""}));
  // Switching to another section leaves the number empty rather than zero; that is what lets a
  // lone value there keep its plain key.
  state.Target("Other");
  EXPECT_FALSE(state.Index().has_value());
}

TEST(FixMacAddr, NormalisesTheAddress) {
  struct Case {
    std::string file;
    std::string expected;
  };
  // Dashes go, letters turn upper case and zeros fill the left side up to twelve characters: a0-c9
  // becomes A0C9 behind eight zeros. A missing key is treated as BAD_MAC, seven characters, so
  // five zeros precede it. An address of fourteen characters stays that long, since nothing is
  // cut.
  const std::vector<Case> cases = {
      {"[Info]\r\nMAC_Addr=00-a0-c9-01-02-03\r\n", "00A0C9010203"},
      {"[Info]\r\nOther=1\r\n", "00000BAD_MAC"},
      {"", "00000BAD_MAC"},
      {"[Info]\r\nMAC_Addr=a0-c9\r\n", "00000000A0C9"},
      {"[Info]\r\nMAC_Addr=00A0C9010203FF\r\n", "00A0C9010203FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto file = InMemory(c.file);
    FixMacAddr(*file);
    EXPECT_EQ(file->ReadString("Info", "MAC_Addr", ""), c.expected);
  }
}

// A rule may bring blanks or quotes into the address; the converted file is read again
// by the update, which must find twelve characters.
TEST(FixMacAddr, PadsTheAddressAsTheConvertedFileReadsIt) {
  struct Case {
    std::string written;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"7-zit ", "000000007ZIT"},
      {"\t00-a0\x01", "0000000000A0"},
      {"\"0011223344\"", "000011223344"},
      {" '\"a0-c9\"' ", "00000000A0C9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    auto file = InMemory("");
    file->WriteString("Info", "MAC_Addr", c.written);
    FixMacAddr(*file);
    // Writing the lines out and loading them again shows what a later reader gets, as reading
    // drops outer blanks and quotes. If the blank in "7-zit " counted towards the twelve, one zero
    // too few would be added and the reread address would have eleven characters.
    std::string text;
    for (const std::string& line : Content(*file)) text += line + "\r\n";
    EXPECT_EQ(InMemory(text)->ReadString("Info", "MAC_Addr", ""), c.expected);
  }
}

// Rules are grouped by program, and the one under [Other] must not be applied to an AIDA32 report.
// The last rule names no section and so continues [Current_Config]: Device1 and Device2 become
// Device_0 and Device_1, and Extra follows as Device_2.
const char kRules[] =
    "[Other]\r\n[X]Y=[Z]<W>\r\n"
    "[aida32]\r\n"
    "[Info]Param_0=[Summary AIDA32 ]<Computer Name> aida32\r\n"
    "[Info]MAC_Addr=[Network AIDA32 ]<Primary MAC>\r\n"
    "[Computer]Memory_in_Mb=[Summary AIDA32 ]<Memory>\r\n"
    "[Computer]Owner=[Summary AIDA32 ]<User>\r\n"
    "[Current_Config]Device_=[Devices AIDA32 ]<Device{1}>\r\n"
    "Device_=[Devices AIDA32 ]<Extra>\r\n";

std::string AidaReport() {
  return "[Summary AIDA32 ]\r\nComputer Name=WS-01\r\nMemory=512 MB\r\nUser=" + Ru("Иванов") +
         "\r\n[Network AIDA32 ]\r\nPrimary MAC=00-a0-c9-01-02-03\r\n"
         "[Devices AIDA32 ]\r\nDevice1=Realtek\r\nDevice2=ATI Radeon\r\nExtra=Floppy\r\n";
}

// The rule file, the work directory and the root folder lie in separate directories, so the
// returned path tells which target was used. state_ lasts for a whole test and is shared by its
// Check calls.
class CheckIniFormatTest : public ::testing::Test {
 protected:
  CheckIniFormatTest() {
    std::filesystem::create_directories(dir_.path() / "base");
    std::filesystem::create_directories(dir_.path() / "work");
    std::filesystem::create_directories(dir_.path() / "root");
    WriteBytes(dir_.File("base/cfg_conv"), kRules);
    ctx_.base_folder = dir_.File("base");
    ctx_.use_work_dir = true;
    ctx_.work_dir = dir_.File("work");
    ctx_.root_folder = dir_.File("root");
    ctx_.log = [this](const std::string& line) { log_.push_back(line); };
  }

  std::string Check(const std::string& path) { return CheckIniFormat(path, ctx_, state_); }

  TempDir dir_;
  ForeignFormatContext ctx_;
  ConversionState state_;
  std::vector<std::string> log_;
};

TEST_F(CheckIniFormatTest, ReturnsThePathOfFilesThatNeedNoConversion) {
  struct Case {
    std::string name;
    std::string content;
  };
  // Appended to the agent files so that they carry the AIDA32 mark too: the agent's own keys must
  // win over the mark, or a file already in the right layout would be converted.
  const std::string aida = "[Summary AIDA32 ]\r\nMemory=512 MB\r\n";
  const std::vector<Case> cases = {
      {"agent file by Param_0", "[Info]\r\nParam_0=C:\\mevrix.exe /SMART\r\n" + aida},
      {"agent file by address and memory",
       "[Info]\r\nMAC_Addr=00A0C9010203\r\n[Computer]\r\nMemory_in_Mb=512\r\n" + aida},
      {"foreign file of another program", "[Summary EVEREST ]\r\nMemory=512 MB\r\n"},
      {"no blank after the mark", "[Summary AIDA32]\r\nMemory=512 MB\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.File("report");
    WriteBytes(path, c.content);
    EXPECT_EQ(Check(path), path);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "work" / "ordlatmp.ini"));
  }
  EXPECT_TRUE(log_.empty());
}

TEST_F(CheckIniFormatTest, ConvertsAnAidaReportIntoAConfigurationFile) {
  const std::string path = dir_.File("report");
  WriteBytes(path, AidaReport());
  // Stands for a target left by an earlier run; its [Old] section must not show up in the result.
  WriteBytes(dir_.File("work/ordlatmp.ini"), "[Old]\r\nStale=1\r\n");

  const std::string converted = Check(path);

  EXPECT_EQ(converted, dir_.File("work/ordlatmp.ini"));
  EXPECT_TRUE(log_.empty());
  auto file = TuxIniFile::Create(converted, true);
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(Content(**file), (Lines{"[Info]", "Param_0=WS-01 aida32", "MAC_Addr=00A0C9010203", "", "[Computer]",
                                    "Memory_in_Mb=512 MB", "Owner=" + Ru("Иванов"), "", "[Current_Config]",
                                    "Device_0=Realtek", "Device_1=ATI Radeon", "Device_2=Floppy", ""}));
  // The result has both MAC_Addr and Memory_in_Mb, the pair that marks an agent file, so a second
  // check returns it unconverted.
  EXPECT_EQ(Check(converted), converted);
}

TEST_F(CheckIniFormatTest, AnAlreadyLoadedSourceGivesWhatItsPathGives) {
  struct Case {
    std::string name;
    std::string content;
    bool converted;
  };
  const std::vector<Case> cases = {
      {"aida32 report", AidaReport(), true},
      {"agent file", "[Info]\r\nMAC_Addr=00A0C9010203\r\n[Computer]\r\nMemory_in_Mb=512\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.File("report");
    WriteBytes(path, c.content);
    const std::string by_path = Check(path);
    const std::string by_path_content = c.converted ? ReadBytes(dir_.File("work/ordlatmp.ini")) : "";
    // With the target removed, the bytes compared below can only come from the second call.
    // remove() returns false without throwing when no file is there, as happens for the agent
    // file.
    std::filesystem::remove(dir_.path() / "work" / "ordlatmp.ini");
    auto source = TuxIniFile::Create(path, true);
    ASSERT_TRUE(source.ok());
    ConversionState state;
    EXPECT_EQ(CheckIniFormat(path, **source, ctx_, state), by_path);
    EXPECT_EQ(by_path != path, c.converted);
    if (c.converted) {
      EXPECT_EQ(ReadBytes(dir_.File("work/ordlatmp.ini")), by_path_content);
    }
  }
  EXPECT_TRUE(log_.empty());
}

TEST_F(CheckIniFormatTest, WritesIntoTheRootFolderWithoutTheCopyOption) {
  ctx_.use_work_dir = false;
  const std::string path = dir_.File("report");
  WriteBytes(path, AidaReport());
  EXPECT_EQ(Check(path), dir_.File("root/ordlatmp.ini"));
}

TEST_F(CheckIniFormatTest, ReportsThatAreMissingTheRightKeysStillConvert) {
  // Memory alone, or Param_0 naming another program, does not make an agent file.
  const std::string path = dir_.File("report");
  // The address has no Memory_in_Mb beside it, so the file does not pass as the agent's. Nor is
  // that address carried over: the target receives what the rules produce, and without a [Network
  // AIDA32 ] section that leaves the BAD_MAC filler.
  WriteBytes(path, "[Info]\r\nMAC_Addr=00-A0\r\nParam_0=C:\\MEVRIX.EXE\r\n[Summary AIDA32 ]\r\nMemory=1 MB\r\n");
  const std::string converted = Check(path);
  ASSERT_EQ(converted, dir_.File("work/ordlatmp.ini"));
  auto file = TuxIniFile::Create(converted, true);
  ASSERT_TRUE(file.ok());
  EXPECT_EQ((*file)->ReadString("Info", "MAC_Addr", ""), "00000BAD_MAC");
  EXPECT_EQ((*file)->ReadString("Computer", "Memory_in_Mb", ""), "1 MB");
}

TEST_F(CheckIniFormatTest, EachConversionReplacesTheWholeTarget) {
  const std::string first = dir_.File("first");
  const std::string second = dir_.File("second");
  WriteBytes(first, AidaReport());
  WriteBytes(second, "[Summary AIDA32 ]\r\nMemory=256 MB\r\n");
  ASSERT_EQ(Check(first), dir_.File("work/ordlatmp.ini"));
  const std::string converted = Check(second);
  ASSERT_EQ(converted, dir_.File("work/ordlatmp.ini"));
  auto file = TuxIniFile::Create(converted, true);
  ASSERT_TRUE(file.ok());
  // The [Info] rules find no value and create nothing, so [Computer] comes first and the address
  // fix adds [Info] behind it. The Owner and Device_ lines of the first report are gone.
  EXPECT_EQ(Content(**file), (Lines{"[Computer]", "Memory_in_Mb=256 MB", "", "[Info]", "MAC_Addr=00000BAD_MAC", ""}));
}

TEST_F(CheckIniFormatTest, LeavesTheFileUnconvertedWhenTheRulesAreMissing) {
  const std::string path = dir_.File("report");
  WriteBytes(path, AidaReport());
  std::filesystem::remove(dir_.path() / "base" / "cfg_conv");
  EXPECT_EQ(Check(path), path);
  EXPECT_EQ(log_, (std::vector<std::string>{"Unknown format in Ini-file " + path}));
}

TEST_F(CheckIniFormatTest, LeavesTheFileUnconvertedWithoutRules) {
  const std::string path = dir_.File("report");
  WriteBytes(path, AidaReport());
  // An empty group for the program is treated differently from a missing rule file: the path comes
  // back with no log line. The rule under [Other] does not count for this report.
  WriteBytes(dir_.File("base/cfg_conv"), "[Other]\r\n[X]Y=[Z]<W>\r\n[aida32]\r\n");
  EXPECT_EQ(Check(path), path);
  EXPECT_TRUE(log_.empty());
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "work" / "ordlatmp.ini"));
}

TEST_F(CheckIniFormatTest, ReturnsAMissingPathAsItIs) {
  EXPECT_EQ(Check(dir_.File("absent")), dir_.File("absent"));
  EXPECT_TRUE(log_.empty());
}

TEST_F(CheckIniFormatTest, LogsAndReadsTheSourceWhenTheTargetCannotBeSaved) {
  const std::string path = dir_.File("report");
  WriteBytes(path, AidaReport());
  WriteBytes(dir_.File("work/ordlatmp.ini"), "[Old]\r\nStale=1\r\n");
  std::string converted;
  {
    // The limit ends with this block, so it covers the conversion alone. A failed save must not
    // harm what is there: the old target keeps its bytes, the failure is logged, and the caller
    // gets the source path to read instead.
    test_support::FileSizeLimit limit(8);
    converted = Check(path);
  }
  EXPECT_EQ(converted, path);
  EXPECT_EQ(log_, (std::vector<std::string>{"Error closing Ini-file ! " + dir_.File("work/ordlatmp.ini")}));
  EXPECT_EQ(ReadBytes(dir_.File("work/ordlatmp.ini")), "[Old]\r\nStale=1\r\n");
}

}  // namespace
}  // namespace console::update
