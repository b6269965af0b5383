/*
 * Checks the additional module on a fixture machine, where settings name a program to start and an
 * output file whose values are harvested into the configuration. The free functions are tested
 * first, on small inputs. RunAdditionalModule is then run whole, and the tests look at the
 * configuration's entries and at the list of started programs. The two are judged separately,
 * since a harvest may happen without a start and the other way round. The date is fixed to one
 * Wednesday, so digit 3 in DayOfWeek decides.
 */
#include "agent/modules/additional_module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/fixture/fixture_hardware.h"
#include "tests/support/temp_dir.h"

namespace agent::modules {
namespace {

using shared::ini::ProfileFile;
using shared::text::DateTime;
using Lines = std::vector<std::string>;

constexpr DateTime kWednesday{2024, 1, 3};
// The default short date pattern keeps the leading zero; RecordDate would give "3.01.2024".
constexpr char kWednesdayDate[] = "03.01.2024";

// A fixture machine's programs over a temporary folder: "C:\..." paths lie under
// drives/C, started programs are listed in started.txt.
class AdditionalModule : public ::testing::Test {
 protected:
  // The windows folder has no closing backslash and the temporary folder has one, so expansion is
  // tested with both forms.
  ModuleContext Context(Lines settings, char family = '2') {
    return ModuleContext{.settings_entries = std::move(settings),
                         .address_name = "00A0C9123456",
                         .computer_name = "BUH-01",
                         .temp_folder = "C:\\TEMP\\",
                         .windows_folder = "C:\\WINDOWS",
                         .family_digit = family,
                         .today = kWednesday,
                         .formats = {},
                         .programs = *programs_};
  }

  void PutFile(const std::string& machine_path, const std::string& content) {
    const std::filesystem::path local = programs_->LocalPath(machine_path);
    std::filesystem::create_directories(local.parent_path());
    test_support::WriteBytes(local.string(), content);
  }

  // One line a start, as program|parameters|output folder; the tests take an empty text as proof
  // that nothing ran.
  std::string Started() const { return test_support::ReadBytes(dir_.File("started.txt")); }
  bool LocalFolderExists(const std::string& machine_path) const {
    return std::filesystem::is_directory(programs_->LocalPath(machine_path));
  }

  // Settings of a module that may start on Wednesdays, its program and output in place.
  Lines Settings(const std::string& os, const std::string& days) {
    // Both files are written on every call, so a test that wants the output file missing must
    // remove it after calling this.
    PutFile("C:\\WINDOWS\\inv.exe", "program");
    PutFile("C:\\OUT\\data.ini", "[User]\r\nName=Ivanov\r\n");
    Lines settings = {"OS=" + os,
                      "EXEfile=%WINDIR%inv.exe",
                      "EXEparam=/q %COMPNAME%",
                      "OutputDir=C:\\OUT\\",
                      "OutputFile=data.ini",
                      "Owner=[User]<Name>"};
    if (!days.empty()) settings.push_back("DayOfWeek=" + days);
    return settings;
  }

  // Must stay above programs_: members are initialised in order, and the fixture programs are
  // created from this folder's path.
  test_support::TempDir dir_;
  std::unique_ptr<platform::Programs> programs_ = platform::CreateFixturePrograms(dir_.path().string());
};

// The date lies two days before kWednesday and the owner differs from the Ivanov of the output
// file, so a test can tell old entries from harvested ones.
constexpr char kPrevious[] = "[Additional]\r\nOwner=Petrov\r\nRecord_Date=01.01.2024\r\n";

TEST(WeekdayDigit, CountsMondayAsOne) {
  // 30 December 1899 is day 0, a Saturday. 1 January 1800 is day -36522, for which % 7 gives -3,
  // so the digit cannot come from a plain remainder.
  const std::vector<std::pair<DateTime, char>> cases = {
      {{2024, 1, 1}, '1'}, {{2024, 1, 3}, '3'}, {{2024, 1, 7}, '7'}, {{1899, 12, 30}, '6'}, {{1800, 1, 1}, '3'},
  };
  for (const auto& [day, digit] : cases) {
    SCOPED_TRACE(shared::text::RecordDate(day));
    EXPECT_EQ(WeekdayDigit(day), digit);
  }
}

TEST_F(AdditionalModule, ExpandsEachVariableAtItsFirstOccurrence) {
  // Names match in any letter case, a second %TMP% stays as written and so does one without its
  // closing sign. The last result is 8 + 255 = 263 characters long, so 255 is not a limit on the
  // whole text.
  const ModuleContext context = Context({});
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"%WINDIR%inv.exe", "C:\\WINDOWS\\inv.exe"},
      {"%tmp%out\\", "C:\\TEMP\\out\\"},
      {"%MacAdr%.ini", "00A0C9123456.ini"},
      {"/n %COMPNAME% /m %MACADR%", "/n BUH-01 /m 00A0C9123456"},
      {"%TMP%%TMP%", "C:\\TEMP\\%TMP%"},
      {"%TMP", "%TMP"},
      {"%TMP%" + std::string(300, 'x'), "C:\\TEMP\\" + std::string(255, 'x')},
  };
  for (const auto& [text, expanded] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ExpandVariables(text, context), expanded);
  }
}

// A counted reference such as Model{1} yields one line a number until the values run out, and the
// key keeps its braces because WriteResultLines numbers it later. Values lose their outer blanks,
// a rule that finds no value gives nothing, and setting names such as outputfile are not taken as
// rules.
TEST(HarvestOutput, BuildsLinesFromTemplates) {
  const ProfileFile output = ProfileFile::FromText(
      "[Disks]\r\nModel1=ST340\r\nSize1=40 Gb\r\nModel2=WD800\r\nSize2=80 Gb\r\n"
      "[User]\r\nName= Ivanov \r\nDept=Buh\r\n[Host]\r\nName=PC7\r\n");
  struct Case {
    std::string rule;
    Lines lines;
  };
  const std::vector<Case> cases = {
      {"Disk{1}=[Disks]<Model{1}> <Size{1}>", {"Disk{1}=ST340 40 Gb", "Disk{1}=WD800 80 Gb"}},
      // The other reference keeps a value, so the first number without counted
      // values still gives a line.
      {"Disk{1}=[Host]<Name>: [Disks]<Model{1}>", {"Disk{1}=PC7: ST340", "Disk{1}=PC7: WD800", "Disk{1}=PC7: "}},
      {"Owner=[User]<Name>", {"Owner=Ivanov"}},
      {"Who=[User]<Name>/[Host]<Name>", {"Who=Ivanov/PC7"}},
      {"Second=[Disks]<Model{2}>", {"Second=WD800"}},
      {"Bad=[Disks]<Model{x}>", {"Bad=ST340", "Bad=WD800"}},
      {"Cut=[User]Owner: <Name", {"Cut=Owner: Ivanov"}},
      {"Marks=]>[User]<Dept>]", {"Marks=Buh"}},
      {"NoSection=<Name>", {}},
      {"Missing=Owner [User]<Phone>", {}},
      {"Literal=just text", {}},
      {"File=[User]<Dept>", {"File=Buh"}},
      {"<Info>Owner=[User]<Name>", {"<Info>Owner=Ivanov"}},
      {"outputfile=[User]<Dept>", {}},
      {"DAYOFWEEK=[User]<Dept>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    // The date line comes first even when the rule yields nothing.
    Lines expected = {"<Additional>Record_Date=03.01.2024"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(HarvestOutput(output, {c.rule}, kWednesdayDate), expected);
  }
}

// The template is cut, not the result: [S]<K> takes 6 of the 255 characters, which leaves 249
// dashes. With 252 dashes in front only [S] survives, with 250 dashes [S]<K does.
TEST(HarvestOutput, CutsTemplatesAt255Characters) {
  const ProfileFile output = ProfileFile::FromText("[S]\r\nK=v\r\n");
  EXPECT_EQ(HarvestOutput(output, {"A=[S]<K>" + std::string(300, '-')}, kWednesdayDate).back(),
            "A=v" + std::string(255 - 6, '-'));
  // The reference is cut off, its section selection is all that is left.
  EXPECT_EQ(HarvestOutput(output, {"A=" + std::string(252, '-') + "[S]<K>"}, kWednesdayDate).size(), 1u);
  // A reference that lost its ">" still reads its key.
  EXPECT_EQ(HarvestOutput(output, {"A=" + std::string(250, '-') + "[S]<K>"}, kWednesdayDate).back(),
            "A=" + std::string(250, '-') + "v");
}

// The text has brackets and angle signs but no section line, so both rules miss, and the counted
// one must stop at once.
TEST(HarvestOutput, GivesOnlyRecordDateForFileInNoIniFormat) {
  const ProfileFile output = ProfileFile::FromText("\x7f\x45LF\x01\x02 binary <Name> [User]\r\n");
  EXPECT_EQ(HarvestOutput(output, {"Owner=[User]<Name>", "Disk{1}=[Disks]<Model{1}>"}, kWednesdayDate),
            Lines{"<Additional>Record_Date=03.01.2024"});
}

// The number in braces moves to the end of the key, so A{1}B becomes AB1. Only the first number in
// a section counts: Disk{1}, Disk{1}, Part{5} give 1, 2, 3. A prefix such as <Info> holds for the
// lines after it, and moving to another section starts the numbering afresh.
TEST(WriteResultLines, SelectsSectionsAndNumbersKeys) {
  struct Case {
    std::string name;
    Lines lines;
    std::vector<std::pair<std::string, Lines>> sections;
  };
  const std::vector<Case> cases = {
      {"numbering continues across rules of one section",
       {"Disk{1}=a", "Disk{1}=b", "Part{5}=c"},
       {{"Additional", {"Disk1=a", "Disk2=b", "Part3=c"}}}},
      {"first number starts the numbering", {"Disk{3}=a", "Disk{x}=b"}, {{"Additional", {"Disk3=a", "Disk4=b"}}}},
      {"unreadable first number counts as one", {"Disk{x}=a"}, {{"Additional", {"Disk1=a"}}}},
      {"braces inside the key", {"A{1}B=a"}, {{"Additional", {"AB1=a"}}}},
      {"closing brace too early", {"{1}=a", "{}B=b"}, {{"Additional", {"{1}=a", "{}B=b"}}}},
      {"prefix selects the section for the following lines",
       {"<Info>Owner=Ivanov", "Dept=Buh"},
       {{"Info", {"Owner=Ivanov", "Dept=Buh"}}, {"Additional", {}}}},
      {"a section change unsets the number",
       {"Disk{1}=a", "<Info>Disk{1}=b", "<Additional>Disk{1}=c"},
       {{"Additional", {"Disk1=c"}}, {"Info", {"Disk1=b"}}}},
      {"the same section keeps the number",
       {"<Additional>Disk{1}=a", "<additional>Disk{1}=b"},
       {{"Additional", {"Disk1=a", "Disk2=b"}}}},
      {"one character between brackets selects nothing", {"<I>Owner=x"}, {{"Additional", {"<I>Owner=x"}}}},
      {"value split at the first equals sign", {"Line=a=b"}, {{"Additional", {"Line=a=b"}}}},
      {"value cut at 255 characters",
       {"Long=" + std::string(300, 'v')},
       {{"Additional", {"Long=" + std::string(255, 'v')}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileFile config = ProfileFile::FromText("");
    WriteResultLines(config, c.lines);
    for (const auto& [section, entries] : c.sections) EXPECT_EQ(config.ReadEntries(section), entries) << section;
  }
}

TEST_F(AdditionalModule, HarvestsAndStartsOnListedDay) {
  ProfileFile config = ProfileFile::FromText(kPrevious);
  RunAdditionalModule(config, Context(Settings("2", "135")));
  EXPECT_EQ(config.ReadEntries("Additional"), (Lines{"Record_Date=03.01.2024", "Owner=Ivanov"}));
  EXPECT_EQ(Started(), "C:\\WINDOWS\\inv.exe|/q BUH-01|C:\\OUT\\\r\n");
}

// Every day is listed, so only the family, 1 against OS=2, can hold the module back.
TEST_F(AdditionalModule, WritesPreviousEntriesBackWhenSystemFamilyDiffers) {
  ProfileFile config = ProfileFile::FromText(kPrevious);
  RunAdditionalModule(config, Context(Settings("2", "1234567"), '1'));
  EXPECT_EQ(config.ReadEntries("Additional"), (Lines{"Owner=Petrov", "Record_Date=01.01.2024"}));
  EXPECT_EQ(Started(), "");
}

TEST_F(AdditionalModule, RunsOnAnyFamilyWhenSystemIsZero) {
  ProfileFile config = ProfileFile::FromText(kPrevious);
  RunAdditionalModule(config, Context(Settings("0", "3"), '0'));
  EXPECT_EQ(config.ReadString("Additional", "Owner", ""), "Ivanov");
  EXPECT_NE(Started(), "");
}

// The stored date is already today's, which under ONCE blocks the start but not the harvest.
TEST_F(AdditionalModule, HarvestsWithoutStartingTwiceADayUnderOnce) {
  ProfileFile config = ProfileFile::FromText("[Additional]\r\nOwner=Petrov\r\nRecord_Date=03.01.2024\r\n");
  RunAdditionalModule(config, Context(Settings("2", "135ONCE")));
  EXPECT_EQ(config.ReadEntries("Additional"), (Lines{"Record_Date=03.01.2024", "Owner=Ivanov"}));
  EXPECT_EQ(Started(), "");
}

// Counterpart of the test above: the stored date is 01.01.2024, so ONCE does not hold the start
// back; it is also read in small letters.
TEST_F(AdditionalModule, StartsOnceWhenLastHarvestWasEarlier) {
  ProfileFile config = ProfileFile::FromText(kPrevious);
  RunAdditionalModule(config, Context(Settings("2", "3once")));
  EXPECT_NE(Started(), "");
}

// No entry, a list without 3, and ONCE without a day; the harvest goes on in all three.
TEST_F(AdditionalModule, NeverStartsWithoutListedDay) {
  for (const std::string days : {"", "1245", "ONCE"}) {
    SCOPED_TRACE(days);
    ProfileFile config = ProfileFile::FromText(kPrevious);
    RunAdditionalModule(config, Context(Settings("2", days)));
    EXPECT_EQ(config.ReadString("Additional", "Owner", ""), "Ivanov");
    EXPECT_EQ(Started(), "");
  }
}

// The usual program exists and its entry still follows, so taking a later match would start it and
// fail the test.
TEST_F(AdditionalModule, DoesNotStartMissingProgram) {
  ProfileFile config = ProfileFile::FromText(kPrevious);
  Lines settings = Settings("2", "3");
  settings.insert(settings.begin(), "exefile=C:\\NONE\\inv.exe");  // the first match wins
  RunAdditionalModule(config, Context(settings));
  EXPECT_EQ(config.ReadString("Additional", "Owner", ""), "Ivanov");
  EXPECT_EQ(Started(), "");
}

// Only the parent C:\TEMP exists beforehand. The middle field of the started line is empty because
// there is no EXEparam.
TEST_F(AdditionalModule, CreatesOutputFolderBeforeStart) {
  PutFile("C:\\WINDOWS\\inv.exe", "program");
  std::filesystem::create_directories(programs_->LocalPath("C:\\TEMP"));
  ProfileFile config = ProfileFile::FromText(kPrevious);
  RunAdditionalModule(config, Context({"OS=2", "DayOfWeek=3", "EXEfile=C:\\WINDOWS\\inv.exe",
                                       "OutputDir=%TMP%%MACADR%\\", "OutputFile=out.ini", "Owner=[User]<Name>"}));
  EXPECT_TRUE(LocalFolderExists("C:\\TEMP\\00A0C9123456\\"));
  EXPECT_EQ(Started(), "C:\\WINDOWS\\inv.exe||C:\\TEMP\\00A0C9123456\\\r\n");
  // Without an output file nothing is harvested.
  EXPECT_EQ(config.ReadEntries("Additional"), (Lines{"Owner=Petrov", "Record_Date=01.01.2024"}));
}

// Empty= has no value and is dropped, the rest comes back in alphabetical order, and Info is not
// touched.
TEST_F(AdditionalModule, WritesPreviousEntriesBackSortedWhenOutputFileIsMissing) {
  ProfileFile config = ProfileFile::FromText(
      "[Additional]\r\nzeta=1\r\nRecord_Date=01.01.2024\r\nEmpty=\r\nAlpha=2\r\n[Info]\r\nA=1\r\n");
  const Lines settings = Settings("2", "");
  std::filesystem::remove(programs_->LocalPath("C:\\OUT\\data.ini"));
  RunAdditionalModule(config, Context(settings));
  EXPECT_EQ(config.ReadKeys("Additional"), (Lines{"Alpha", "Record_Date", "zeta"}));
  EXPECT_EQ(config.ReadEntries("Additional"), (Lines{"Alpha=2", "Record_Date=01.01.2024", "zeta=1"}));
  EXPECT_EQ(config.ReadEntries("Info"), Lines{"A=1"});
}

TEST_F(AdditionalModule, WritesPreviousEntriesBackWithoutSettings) {
  ProfileFile config = ProfileFile::FromText(kPrevious);
  RunAdditionalModule(config, Context({}));
  EXPECT_EQ(config.ReadEntries("Additional"), (Lines{"Owner=Petrov", "Record_Date=01.01.2024"}));
}

// Three old disks against two in the output: a Disk3 left behind would show that old entries are
// merged and not replaced. Dept has no prefix and lands in Info because <Info> still holds.
TEST_F(AdditionalModule, HarvestReplacesPreviousEntries) {
  PutFile("C:\\OUT\\data.ini",
          "[Disks]\r\nModel1=ST340\r\nSize1=40\r\nModel2=WD800\r\nSize2=80\r\n[User]\r\nName=Ivanov\r\n");
  ProfileFile config =
      ProfileFile::FromText("[Additional]\r\nDisk1=old\r\nDisk2=old\r\nDisk3=old\r\nRecord_Date=x\r\n");
  RunAdditionalModule(
      config, Context({"OS=0", "OutputDir=C:\\OUT\\", "OutputFile=data.ini", "Disk{1}=[Disks]<Model{1}> <Size{1}>",
                       "<Info>Owner=[User]<Name>", "Dept=[User]<Name>"}));
  EXPECT_EQ(config.ReadEntries("Additional"), (Lines{"Record_Date=03.01.2024", "Disk1=ST340 40", "Disk2=WD800 80"}));
  EXPECT_EQ(config.ReadEntries("Info"), (Lines{"Owner=Ivanov", "Dept=Ivanov"}));
}

TEST_F(AdditionalModule, KeepsOnlyRecordDateFromOutputInNoIniFormat) {
  // The length is given because the text holds NUL bytes; without it the string would end after
  // three characters.
  PutFile("C:\\OUT\\data.ini", std::string("MZ\x90\0\x03\0binary", 12));
  ProfileFile config = ProfileFile::FromText(kPrevious);
  RunAdditionalModule(config, Context({"OS=0", "OutputDir=C:\\OUT\\", "OutputFile=data.ini", "Owner=[User]<Name>"}));
  // The output file exists, so this counts as a harvest: unlike with a missing file, the old
  // entries do not come back.
  EXPECT_EQ(config.ReadEntries("Additional"), Lines{"Record_Date=03.01.2024"});
}

}  // namespace
}  // namespace agent::modules
