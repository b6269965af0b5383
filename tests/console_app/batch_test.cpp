/*
 * Runs the console's command line end to end on throw-away program folders and judges it by its
 * exit status, its two output streams and the files it leaves. BatchFolder lays out the settings
 * and empty tables, adds the common options to a command and hands it to RunBatch. After a run the
 * helpers open the tables directly, so a check does not rest on what the command printed. Tests
 * about nodes first save a tree through a real ConsoleCore, and the report tests load agent files
 * before that, because a report joins the tree with the device table. Output has to be read before
 * the next run through the same folder, which clears it.
 */
#include "console/app/batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "console/archive/console_core.h"
#include "console/archive/tables.h"
#include "console/update/additional_import.h"
#include "platform/api/file_system.h"
#include "shared/text/codepage.h"
#include "tests/support/fake_questions.h"
#include "tests/support/temp_dir.h"

namespace console::app {
using namespace console::update;
namespace {

using shared::text::Ru;

// The clock stands still, so stamps taken from it do not depend on when the tests run.
constexpr shared::text::DateTime kNow{2024, 3, 5, 14, 7, 0, 0};
// ImportFile writes this key into the UNO column and OtherRows is asked for it afterwards, so the
// two uses have to stay the same.
constexpr char kUno[] = "AAAAAAAAAAAA";

// A program folder with its base "BASE" and settings of this version for `users`.
struct BatchFolder {
  // The text of `users` goes unparsed behind the [Users] heading as the last part of the file. A
  // caller may therefore pass more than a user line: "ADMIN=0\r\n[Add_Icons]\r\nCount=1" opens a
  // further section.
  explicit BatchFolder(const std::string& users = "ADMIN=0") {
    std::filesystem::create_directories(base);
    // A fatal ASSERT returns from the function it stands in, which a constructor does not allow,
    // so a failure here is recorded and construction goes on.
    EXPECT_TRUE(archive::CreateEmptyTables(base, kNow).ok());
    Write("ordla.ini", "[Program]\r\nMainProgram=" + program + "ordla " + std::string(archive::kVersion) +
                           "\r\n[Setup]\r\nLogOfMovingSize=10\r\n[Users]\r\n" + users + "\r\n");
  }
  // The name is relative to the program folder and may go deeper, as "in/broken" does; callers
  // make such a subfolder first. A failed write ends this method but not the calling test, which
  // goes on with the failure recorded.
  void Write(const std::string& name, const std::string& text) const {
    ASSERT_TRUE(platform::ReplaceFile(program + name, text).ok());
  }
  // The logon name is what the [Users] lines are matched against, in spite of the different case:
  // "admin" gets the rights given to ADMIN, which is how the tests below switch between full,
  // read-only and no access.
  BatchSystem System() const {
    BatchSystem system;
    // This points into the folder object, so the returned system must not outlive it.
    system.clock = &clock;
    system.environment.logon_name = "admin";
    system.environment.computer_name = "pc1";
    // The lock and the default paths lie inside the temporary folder as well, so a test does not
    // meet the locks or data of another run on the same machine.
    system.environment.lock_folder = program + "lock";
    system.environment.executable_path = program + "ordla";
    system.environment.defaults = archive::PlatformDefaults{program + "ordla.tmp", program + "DATA"};
    system.executable_folder = program;
    return system;
  }
  // Frames the command with the common options: {"log"} becomes --batch log --home <program>. A
  // test that needs other framing, such as its own --home or no --batch, calls RunBatch itself.
  int Run(std::vector<std::string> arguments) {
    // Both streams are emptied first, so afterwards they hold the text of this run alone.
    out.str("");
    err.str("");
    arguments.insert(arguments.begin(), "--batch");
    arguments.push_back("--home");
    arguments.push_back(program);
    return RunBatch(arguments, out, err, System());
  }
  // Reads the table through a separate ArchiveTables once the command is over. An empty result
  // means either that the key has no rows or that the table did not open.
  std::vector<archive::TableRow> OtherRows(const std::string& uno) const {
    archive::ArchiveTables tables(base + archive::kDeviceTableFile, base + archive::kOtherTableFile, clock,
                                  [](const std::string&) {});
    if (!tables.OpenTable(tables.other())) return {};
    return tables.other().Rows(uno);
  }

  // The order of these members matters: `program` is built from `dir` and `base` from `program`,
  // and members are initialised in the order they are declared. The directory also goes last on
  // destruction.
  test_support::TempDir dir;
  std::string program = dir.path().string() + "/";
  std::string base = program + "BASE/";
  shared::FixedClock clock{kNow};
  std::ostringstream out;
  std::ostringstream err;
};

// Makes a tab-separated file with a heading row and one data row, and returns its full path for
// the command line. The tests refer to its columns by the headings UNO and Price.
std::string ImportFile(BatchFolder& folder) {
  folder.Write("in.txt", std::string("UNO\tPrice\r\n") + kUno + "\t100\r\n");
  return folder.program + "in.txt";
}

TEST(RunBatch, HelpListsEveryCommand) {
  BatchFolder folder;
  // Help is asked for alone, after --batch and after a command. The arguments go straight to
  // RunBatch because Run would add --batch and --home to them.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--help"}, {"--batch", "--help"}, {"--batch", "import", "--help"}}) {
    SCOPED_TRACE(arguments.back());
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunBatch(arguments, out, err, folder.System()), kBatchSuccess);
    for (const char* command :
         {"log", "inventory-test", "import", "place", "update", "inventory-write", "create-base"}) {
      // The two leading spaces tie the match to an indented entry of the list. Without them
      // "place" would also be found inside an option such as --replace.
      EXPECT_NE(out.str().find(std::string("  ") + command), std::string::npos) << command;
    }
  }
}

TEST(RunBatch, BadArgumentsExitTwoWithoutTouchingTheFolder) {
  // The cases cover a missing command, an unknown one, too many or too few operands, options that
  // belong to another command (place --purge, log --out), options that exclude each other (--trim
  // 5 with --no-trim) and bad values. A trim of 100 is refused here, while the update test below
  // runs with 5.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"log", "--bogus"},
      {"log", "a", "b"},
      {"place", "extra"},
      {"place", "--replace"},
      {"import"},
      {"import", "in.txt"},
      {"import", "in.txt", "--index", "UNO"},
      {"import", "in.txt", "--index", "UNO", "--map", "no-equals"},
      {"import", "in.txt", "--map", "Price=x"},
      {"update"},
      {"inventory-write"},
      {"update", "--trim", "100", "in"},
      {"update", "--trim", "x", "in"},
      {"update", "--trim", "5", "--no-trim", "in"},
      {"place", "--purge"},
      {"inventory-write", "--place", "in"},
      {"export"},
      {"export", "hosts"},
      {"export", "bogus", "--out", "x"},
      {"export", "hosts", "static-ip", "--out", "x"},
      {"export", "hosts", "--out"},
      {"log", "--out", "x"},
  };
  for (const auto& arguments : cases) {
    // A new folder for each case, so that a log left by one could not be blamed on the next.
    BatchFolder folder;
    SCOPED_TRACE(arguments.empty() ? std::string("(none)") : arguments.front());
    EXPECT_EQ(folder.Run(arguments), kBatchBadArguments);
    EXPECT_FALSE(folder.err.str().empty());
    // No work log may appear: bad arguments are turned down before the run writes its first line
    // there.
    EXPECT_FALSE(platform::FileExists(folder.program + std::string(archive::kLogFileName)));
  }
}

TEST(RunBatch, LogPrintsTheShownLinesAsUtf8) {
  BatchFolder folder;
  // The log on disk is in code page 1251 with CRLF line ends, while the output expected below is
  // UTF-8 with plain line feeds.
  folder.Write("ordla.log", Ru("05.03.2024 14:07:00 ADMIN начал работу\r\n05.03.2024 14:08:00 ADMIN закончил\r\n"));
  EXPECT_EQ(folder.Run({"log"}), kBatchSuccess);
  // The comparison is exact, so it also shows that the run prints no line of its own among those
  // of the log.
  EXPECT_EQ(folder.out.str(),
            "05.03.2024 14:07:00 ADMIN начал работу\n05.03.2024 14:08:00 ADMIN закончил\n");
  // The filter arrives in code page 1251 and ignores case for Cyrillic letters too: the upper-case
  // word finds the lower-case one in the second line, and the first line drops out.
  EXPECT_EQ(folder.Run({"log", Ru("ЗАКОНЧИЛ")}), kBatchSuccess);
  EXPECT_EQ(folder.out.str(), "05.03.2024 14:08:00 ADMIN закончил\n");
}

TEST(RunBatch, ImportAddsTheMappedValues) {
  BatchFolder folder;
  const std::string file = ImportFile(folder);
  // A field has two names here: the label is what the command line maps to, and the field's name,
  // shortened by CutName, is what the table stores. Taking the first field of the list keeps the
  // test free of a fixed name.
  const AdditionalField& field = AdditionalFields().front();
  ASSERT_EQ(folder.Run({"import", file, "--index", "UNO", "--map", "Price=" + field.label, "--header"}),
            kBatchSuccess)
      << folder.err.str();
  // With --header the heading row is not taken for data, so the two rows of the file give one
  // added value.
  EXPECT_NE(folder.out.str().find("added: 1"), std::string::npos) << folder.out.str();
  bool found = false;
  for (const archive::TableRow& row : folder.OtherRows(kUno)) {
    found = found || (row.name == archive::CutName(field.name) && row.text == "100");
  }
  EXPECT_TRUE(found);
}

TEST(RunBatch, ImportOfAnUnknownColumnOrLabelFails) {
  // These arguments are well formed and prove wrong only against the file's headings or the list
  // of fields. That is why the run ends with kBatchFailure and not with the status for bad
  // arguments.
  const std::vector<std::vector<std::string>> cases = {
      {"--index", "Nope", "--map", "Price=" + AdditionalFields().front().label},
      {"--index", "UNO", "--map", "Price=no such label"},
  };
  for (const auto& options : cases) {
    BatchFolder folder;
    // Positions 1 and 3 hold the index column and the mapping, the two values in which the cases
    // differ.
    SCOPED_TRACE(options[1] + " " + options[3]);
    std::vector<std::string> arguments = {"import", ImportFile(folder)};
    arguments.insert(arguments.end(), options.begin(), options.end());
    EXPECT_EQ(folder.Run(arguments), kBatchFailure);
    EXPECT_TRUE(folder.OtherRows(kUno).empty());
  }
}

TEST(RunBatch, ReadOnlyUserMayNotImport) {
  // The value behind the user name sets the access: 0 may write, 1 may read but not change, and 2
  // does not get past the start.
  BatchFolder folder("ADMIN=1");
  const std::string file = ImportFile(folder);
  EXPECT_EQ(folder.Run({"import", file, "--index", "UNO", "--map", "Price=" + AdditionalFields().front().label}),
            kBatchFailure);
  EXPECT_NE(folder.err.str().find("may not be changed"), std::string::npos) << folder.err.str();
  EXPECT_TRUE(folder.OtherRows(kUno).empty());
}

TEST(RunBatch, UserWithoutAccessDoesNotStart) {
  BatchFolder folder("ADMIN=2");
  EXPECT_EQ(folder.Run({"inventory-test"}), kBatchFailure);
  EXPECT_FALSE(folder.err.str().empty());
}

TEST(RunBatch, InventoryTestAndPlaceRunOnAFreshBase) {
  // A base of empty tables, with no computers loaded, is a normal state for both commands and not
  // an error.
  for (const char* command : {"inventory-test", "place"}) {
    SCOPED_TRACE(command);
    BatchFolder folder;
    EXPECT_EQ(folder.Run({command}), kBatchSuccess) << folder.err.str();
  }
}

// A folder of two agent files (one with a Cyrillic user) and one without a MAC.
std::string UpdateFolder(BatchFolder& folder) {
  const std::string in = folder.program + "in";
  std::filesystem::create_directories(in);
  // The file's name is the same as the MAC address inside it, and the table rows are later looked
  // up by that address. The 512 Mb given here is the figure that the report tests expect to find
  // again.
  folder.Write("in/000102030405", Ru("[Info]\r\nParam_0=mevrix.exe\r\nMAC_Addr=000102030405\r\nComputer_Name=PC-A\r\n"
                                     "Param_1=Иванов\r\n[Computer]\r\nMemory_in_Mb=512\r\n"));
  folder.Write("in/000102030406", "[Info]\r\nParam_0=mevrix.exe\r\nMAC_Addr=000102030406\r\n");
  // Without MAC_Addr this file is counted as read but gives no configuration, so an update reports
  // 3 files and 2 configurations.
  folder.Write("in/broken", "[Info]\r\nParam_0=mevrix.exe\r\n");
  return in;
}

// The counterpart of OtherRows for the device table, keyed by MAC address. It too returns nothing
// when the table does not open.
std::vector<archive::TableRow> DeviceRows(const BatchFolder& folder, const std::string& mac) {
  archive::ArchiveTables tables(folder.base + archive::kDeviceTableFile, folder.base + archive::kOtherTableFile,
                                folder.clock, [](const std::string&) {});
  if (!tables.OpenTable(tables.device())) return {};
  return tables.device().Rows(mac);
}

TEST(RunBatch, UpdateLoadsTheFolderAndKeepsTheCopyOptionsOfTheSettings) {
  BatchFolder folder;
  const std::string in = UpdateFolder(folder);
  ASSERT_EQ(folder.Run({"update", "--no-workdir", "--trim", "5", in}), kBatchSuccess) << folder.err.str();
  const std::string out = folder.out.str();
  EXPECT_NE(out.find("folders: 1, files: 3, configurations: 2, new: 2"), std::string::npos) << out;
  // The file without an address is reported by its name, with a question mark where the MAC
  // address would stand, and the run still ends as a success.
  EXPECT_NE(out.find("Ошибочный MAC-адрес : \"?\", ->broken"), std::string::npos) << out;
  EXPECT_NE(out.find("====<< END >>===="), std::string::npos) << out;
  EXPECT_TRUE(platform::FileExists(folder.program + "Update.log"));
  bool memory = false;
  for (const archive::TableRow& row : DeviceRows(folder, "000102030405"))
    memory = memory || (row.group == "Computer" && row.name == "Memory_in_Mb" && row.text == "512");
  EXPECT_TRUE(memory);
  EXPECT_FALSE(DeviceRows(folder, "000102030406").empty());
  // The option --no-workdir holds for this run alone. Had it been written back to the settings,
  // UseWorkDir=0 would stand there and change later runs.
  const std::string settings_after = platform::ReadWholeFile(folder.program + "ordla.ini").value();
  EXPECT_EQ(settings_after.find("UseWorkDir=0"), std::string::npos) << settings_after;
}

TEST(RunBatch, ExportWritesEachListAndFailsWhereTheFileCannotBeWritten) {
  BatchFolder folder;
  const std::string in = folder.program + "in";
  std::filesystem::create_directories(in);
  // The spellings differ on purpose of the check: Computer_Name is PC-A in capitals, while the
  // host part of IP_Addr is pc-a. The expected texts show by their case which of the two a list
  // takes its name from.
  folder.Write("in/000102030405", "[Info]\r\nParam_0=mevrix.exe\r\nMAC_Addr=000102030405\r\nComputer_Name=PC-A\r\n"
                                  "IP_Addr=192.168.0.10 Host: pc-a\r\n[Windows_Devices]\r\n"
                                  "Win_Device_0=Net [1]IPAddress 192.168.0.10\r\n");
  // This computer has an address from DHCP and no IP_Addr line, so it must be missing from all
  // three lists.
  folder.Write("in/000102030406", "[Info]\r\nParam_0=mevrix.exe\r\nMAC_Addr=000102030406\r\nComputer_Name=PC-B\r\n"
                                  "[Windows_Devices]\r\nWin_Device_0=Net [1]DhcpIPAddress 192.168.0.50\r\n");
  ASSERT_EQ(folder.Run({"update", "--no-workdir", in}), kBatchSuccess) << folder.err.str();
  struct Case {
    std::string kind;
    std::string text;
  };
  // The whole text of each file is compared, so an extra line for PC-B would fail the case. The
  // hosts and mac-ip lists show pc-a, the static-ip list shows PC-A.
  const std::vector<Case> cases = {
      {"hosts", "# Local hosts\r\n192.168.0.10\tpc-a\r\n"},
      {"mac-ip", "# MAC IP Host\r\n000102030405\t192.168.0.10\tpc-a\r\n"},
      {"static-ip", "# Static IP-address\r\n192.168.0.10\tPC-A\t000102030405\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string out = folder.program + c.kind + ".txt";
    ASSERT_EQ(folder.Run({"export", c.kind, "--out", out}), kBatchSuccess) << folder.err.str();
    EXPECT_EQ(platform::ReadWholeFile(out).value(), c.text);
  }
  // Missing folders on the way to the output file are not made. The arguments are in order, so
  // this counts as a failure of the run.
  EXPECT_EQ(folder.Run({"export", "hosts", "--out", folder.program + "no/such/folder/hosts"}), kBatchFailure);
  EXPECT_NE(folder.err.str().find("cannot write"), std::string::npos) << folder.err.str();
}

TEST(RunBatch, UpdateAnswersThePurgeQuestionByItsOption) {
  for (bool purge : {false, true}) {
    SCOPED_TRACE(purge);
    BatchFolder folder;
    const std::string in = UpdateFolder(folder);
    // The first update gives the two agent files their nodes, so that in the second one only the
    // row added by hand belongs to no node.
    ASSERT_EQ(folder.Run({"update", "--no-workdir", in}), kBatchSuccess) << folder.err.str();
    // A computer of the table whose node is gone: only the purge removes its rows.
    archive::ArchiveTables tables(folder.base + archive::kDeviceTableFile, folder.base + archive::kOtherTableFile,
                                  folder.clock, [](const std::string&) {});
    ASSERT_TRUE(tables.OpenTable(tables.device()));
    ASSERT_TRUE(tables.device().AppendRow("0000DEADBEEF", "Info", "MAC_Addr", "0000DEADBEEF").ok());
    // The test lets go of the table before the next run opens the same file.
    tables.device().Close();
    std::vector<std::string> arguments = {"update", "--no-workdir", in};
    // Inserted behind the command, this gives update --purge --no-workdir in; without it the rows
    // have to stay.
    if (purge) arguments.insert(arguments.begin() + 1, "--purge");
    ASSERT_EQ(folder.Run(arguments), kBatchSuccess) << folder.err.str();
    EXPECT_EQ(DeviceRows(folder, "0000DEADBEEF").empty(), purge);
    // The loaded computer still has its node, so its rows survive the purge as well.
    EXPECT_FALSE(DeviceRows(folder, "000102030405").empty());
  }
}

TEST(RunBatch, ReadOnlyUserMayNotUpdate) {
  BatchFolder folder("ADMIN=1");
  const std::string in = UpdateFolder(folder);
  EXPECT_EQ(folder.Run({"update", "--no-workdir", in}), kBatchFailure);
  // The refusal has to come before any row is written, not merely show in the status.
  EXPECT_TRUE(DeviceRows(folder, "000102030405").empty());
}

TEST(RunBatch, InventoryWriteStoresTheNodeTextOfEachLoadedComputer) {
  BatchFolder folder;
  const std::string in = UpdateFolder(folder);
  // The inventory text is written for computers the archive knows, so the folder has to be loaded
  // first.
  ASSERT_EQ(folder.Run({"update", "--no-workdir", in}), kBatchSuccess) << folder.err.str();
  ASSERT_EQ(folder.Run({"inventory-write", in}), kBatchSuccess) << folder.err.str();
  const std::string file = platform::ReadWholeFile(folder.program + "in/000102030405").value();
  // The agent file made by UpdateFolder has no such line, so finding one shows that the command
  // rewrote the file in place.
  EXPECT_NE(file.find("InventoryNumber="), std::string::npos) << file;
  EXPECT_TRUE(platform::FileExists(folder.program + "inventory.log"));
}

TEST(RunBatch, CreateBaseWritesTheEmptyPairOnceAndTheConsoleStartsOnIt) {
  BatchFolder folder;
  // The fixture has already made a base, which has to go before create-base can be tried.
  std::filesystem::remove_all(folder.base);
  ASSERT_EQ(folder.Run({"create-base"}), kBatchSuccess) << folder.err.str();
  EXPECT_TRUE(platform::FileExists(folder.base + archive::kDeviceTableFile));
  EXPECT_TRUE(platform::FileExists(folder.base + archive::kOtherTableFile));
  // A second call refuses and does not put empty tables over existing ones, which would lose the
  // archive.
  EXPECT_EQ(folder.Run({"create-base"}), kBatchFailure);
  EXPECT_NE(folder.err.str().find("exists already"), std::string::npos) << folder.err.str();
  const std::string in = UpdateFolder(folder);
  EXPECT_EQ(folder.Run({"update", "--no-workdir", in}), kBatchSuccess) << folder.err.str();
  EXPECT_FALSE(DeviceRows(folder, "000102030405").empty());
}

TEST(RunBatch, InventoryWriteOverAnEmptyFolderReportsIt) {
  BatchFolder folder;
  const std::string empty = folder.program + "empty";
  std::filesystem::create_directories(empty);
  // A folder with nothing in it is reported on the normal output, and the status stays a success.
  EXPECT_EQ(folder.Run({"inventory-write", empty}), kBatchSuccess) << folder.err.str();
  EXPECT_NE(folder.out.str().find("Неверный каталог " + empty), std::string::npos) << folder.out.str();
}

TEST(RunBatch, CommandsThatNeedAnArchiveStopAtOnceWithoutOne) {
  const std::vector<std::vector<std::string>> cases = {
      {"update", "in"}, {"place"}, {"inventory-test"}, {"inventory-write", "in"},
      {"import", "in.txt", "--index", "UNO", "--map", "Price=x"},
  };
  // A missing base folder and one without tables must be treated alike, although the folder exists
  // in the second case.
  for (const bool base_exists : {false, true}) {
    for (const auto& arguments : cases) {
      SCOPED_TRACE(arguments.front() + (base_exists ? " (empty base folder)" : " (no base folder)"));
      BatchFolder folder;
      std::filesystem::remove_all(folder.base);
      if (base_exists) std::filesystem::create_directories(folder.base);
      // Counts everything below the program folder. The same count after the run shows that no
      // log, lock or base folder was left behind.
      const auto before = std::distance(std::filesystem::recursive_directory_iterator(folder.program),
                                        std::filesystem::recursive_directory_iterator());
      // The files named in the arguments do not exist either, yet the single error line speaks of
      // the base: the archive is checked before the input is looked at.
      EXPECT_EQ(folder.Run(arguments), kBatchBadArguments);
      EXPECT_EQ(folder.out.str(), "");
      const std::string err = folder.err.str();
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_NE(err.find(folder.base), std::string::npos) << err;
      EXPECT_NE(err.find("ordla --batch create-base"), std::string::npos) << err;
      EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(folder.program),
                              std::filesystem::recursive_directory_iterator()),
                before);
    }
  }
}

// An older version left its settings in the base folder, naming another base: the
// start-up moves them and finds the tables there.
TEST(RunBatch, SettingsLeftInTheBaseFolderNameTheArchive) {
  BatchFolder folder;
  const std::string data = folder.program + "DATA/";
  std::filesystem::create_directories(data);
  ASSERT_TRUE(archive::CreateEmptyTables(data, kNow).ok());
  // With its tables gone, BASE cannot serve as the archive, so the run succeeds only if it follows
  // the path to DATA.
  std::filesystem::remove(folder.base + archive::kDeviceTableFile);
  std::filesystem::remove(folder.base + archive::kOtherTableFile);
  // The rename takes the settings out of the program folder; the next line then replaces their
  // content.
  std::filesystem::rename(folder.program + "ordla.ini", folder.base + "ordla.ini");
  folder.Write("BASE/ordla.ini", "[Setup]\r\nPath=" + data + "\r\n[Users]\r\nADMIN=0\r\n");
  EXPECT_EQ(folder.Run({"inventory-test"}), kBatchSuccess) << folder.err.str();
  EXPECT_TRUE(platform::FileExists(folder.program + "ordla.ini"));
}

// The folders of a relative --home are made below the current folder, as short as
// their names may be.
TEST(RunBatch, CreateBaseMakesTheFoldersOfAnyHome) {
  BatchFolder folder;
  const std::filesystem::path work = folder.dir.path() / "work";
  std::filesystem::create_directories(work);
  // The current folder belongs to the whole process. The destructor puts it back even when an
  // ASSERT leaves the test early, and because `cwd` is declared after `folder` this happens before
  // the temporary directory is removed.
  struct Cwd {
    // Initialised before the constructor's body runs, so it holds the folder as it was before the
    // change.
    std::filesystem::path saved = std::filesystem::current_path();
    explicit Cwd(const std::filesystem::path& to) { std::filesystem::current_path(to); }
    ~Cwd() { std::filesystem::current_path(saved); }
  } cwd(work);
  for (const std::string& home : {std::string("a"), std::string("ab"), std::string("./x"), (work / "abs").string()}) {
    SCOPED_TRACE(home);
    std::ostringstream out;
    std::ostringstream err;
    // Called directly, since Run would add a --home of its own.
    ASSERT_EQ(RunBatch({"--batch", "create-base", "--home", home}, out, err, folder.System()), kBatchSuccess)
        << err.str();
    // A relative home is expected below the current folder: "a" leads to work/a/BASE, while the
    // absolute one is taken as it stands.
    const std::filesystem::path base = std::filesystem::path(home).is_absolute() ? std::filesystem::path(home) : work / home;
    EXPECT_TRUE(platform::FileExists((base / "BASE" / archive::kDeviceTableFile).string()));
    EXPECT_TRUE(platform::FileExists((base / "BASE" / archive::kOtherTableFile).string()));
  }
}

// The console writes a base inside its program folder as "./BASE/": create-base reads it
// as the start-up does, relative to the program folder rather than the current one.
TEST(RunBatch, CreateBaseFindsARelativeBaseInTheProgramFolder) {
  BatchFolder folder;
  std::filesystem::remove_all(folder.base);
  // These settings hold a path and nothing else, neither a version nor users, and create-base has
  // to manage with that.
  folder.Write("ordla.ini", "[Setup]\r\nPath=./DATA/\r\n");
  ASSERT_EQ(folder.Run({"create-base"}), kBatchSuccess) << folder.err.str();
  EXPECT_TRUE(platform::FileExists(folder.program + "DATA/" + archive::kDeviceTableFile));
  EXPECT_TRUE(platform::FileExists(folder.program + "DATA/" + archive::kOtherTableFile));
}

// Turns a pause asked for by the core into no wait at all.
struct NoSleep : archive::tree::Sleeper {
  void Sleep(int) override {}
};

// A console run over the folder that lets `build` change the tree and saves it.
void SaveTree(BatchFolder& folder, const std::function<void(archive::tree::TreeModel&)>& build) {
  // The steps follow a session at the window: start, first activation, change, close. An ASSERT
  // that fails here ends the helper and not the calling test.
  NoSleep sleeper;
  test_support::FakeQuestions questions(true);
  archive::ConsoleCore core(folder.program, folder.clock, sleeper, questions, folder.System().environment);
  ASSERT_TRUE(core.StartUp().go_on);
  ASSERT_TRUE(core.FirstActivation().go_on);
  build(core.model());
  // The change was made straight on the model, so the flag that marks the tree as changed is set
  // by hand before Close.
  core.state().tree_changed = true;
  const archive::CoreOutcome closed = core.Close();
  // Messages are in code page 1251 and are converted for the test output; the list may be empty,
  // so that is asked before taking its first entry.
  EXPECT_FALSE(closed.failed) << (closed.messages.empty() ? "" : shared::text::Cp1251ToUtf8(closed.messages.front()));
}

// The tree "Отдел\Иванов\PC" saved by a console run over the folder.
void SaveEmployeeWithComputer(BatchFolder& folder) {
  SaveTree(folder, [](archive::tree::TreeModel& model) {
    // AddChild returns the new node, which then serves as the parent of the next; kNoNode puts a
    // node at the top. The names joined by backslashes form the path that the commands take.
    const auto dept = model.AddChild(archive::tree::kNoNode, Ru("Отдел"), archive::tree::kKindDepartment);
    const auto employee = model.AddChild(dept, Ru("Иванов"), archive::tree::kKindEmployee);
    model.AddChild(employee, "PC", archive::tree::kKindComputer);
  });
}

TEST(RunBatch, AdditionalSetWritesOwnFieldsAndGetShowsWhatIsInherited) {
  BatchFolder folder;
  SaveEmployeeWithComputer(folder);
  ASSERT_EQ(folder.Run({"additional", "set", Ru("Отдел\\Иванов"), "aRoom=305", Ru("aFIO=Иванов И.И.")}), kBatchSuccess)
      << folder.err.str();
  ASSERT_EQ(folder.Run({"additional", "set", Ru("Отдел\\Иванов\\PC"), "aModel=Dell", "File_1=/docs/pc.pdf"}),
            kBatchSuccess)
      << folder.err.str();
  // Each write leaves its line in the work log, as a write from the window does.
  const auto log = platform::ReadWholeFile(folder.program + std::string(archive::kLogFileName));
  ASSERT_TRUE(log.ok());
  EXPECT_NE(log->find(Ru("Изменение доп.данных для PC")), std::string::npos);
  ASSERT_EQ(folder.Run({"additional", "get", Ru("Отдел\\Иванов\\PC")}), kBatchSuccess) << folder.err.str();
  // The computer's own values are shown bare, and those of the employee above it carry the name of
  // the node they come from. The fields appear in an order of their own, not in that of the set
  // commands.
  EXPECT_EQ(folder.out.str().substr(folder.out.str().find("aModel")),
            "aModel=Dell\naRoom=305 (inherited from Иванов)\naFIO=Иванов И.И. (inherited from Иванов)\n"
            "File_1=/docs/pc.pdf\n");
  // Clearing a field removes its row.
  ASSERT_EQ(folder.Run({"additional", "set", Ru("Отдел\\Иванов\\PC"), "aModel="}), kBatchSuccess);
  ASSERT_EQ(folder.Run({"additional", "get", Ru("Отдел\\Иванов\\PC")}), kBatchSuccess);
  EXPECT_EQ(folder.out.str().find("aModel"), std::string::npos) << folder.out.str();
}

TEST(RunBatch, AdditionalRefusesWhatItCannotDo) {
  struct Case {
    std::string users;
    std::vector<std::string> arguments;
    int exit;
  };
  // A node or field that does not exist is a failure of the run, while a missing assignment or an
  // unknown verb is a matter of bad arguments. A read-only user is refused set but may still use
  // get.
  const std::vector<Case> cases = {
      {"ADMIN=0", {"additional", "get", Ru("Отдел\\Петров")}, kBatchFailure},
      {"ADMIN=0", {"additional", "set", Ru("Отдел\\Иванов"), "aNope=1"}, kBatchFailure},
      {"ADMIN=0", {"additional", "set", Ru("Отдел\\Иванов")}, kBatchBadArguments},
      {"ADMIN=0", {"additional", "put", Ru("Отдел")}, kBatchBadArguments},
      {"ADMIN=1", {"additional", "set", Ru("Отдел\\Иванов"), "aRoom=1"}, kBatchFailure},
      {"ADMIN=1", {"additional", "get", Ru("Отдел\\Иванов")}, kBatchSuccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.users + " " + c.arguments[1] + " " + c.arguments[2]);
    BatchFolder folder;
    SaveEmployeeWithComputer(folder);
    // The rights are lowered after the tree has been saved, so the helper works with full access
    // and only the command under test meets the restricted user.
    if (c.users != "ADMIN=0") {
      folder.Write("ordla.ini", "[Program]\r\nMainProgram=" + folder.program + "ordla " +
                                    std::string(archive::kVersion) + "\r\n[Users]\r\n" + c.users + "\r\n");
    }
    EXPECT_EQ(folder.Run(c.arguments), c.exit) << folder.err.str();
  }
}

}  // namespace
}  // namespace console::app

namespace console::app {
namespace {

using shared::text::Cp1251ToUtf8;

// "Отдел\Иванов\PC" with its network card, the computer's configuration loaded.
void SaveLoadedComputer(BatchFolder& folder) {
  // The update fills the device table before the tree is built, and the reports need both.
  const std::string in = UpdateFolder(folder);
  ASSERT_EQ(folder.Run({"update", "--no-workdir", in}), kBatchSuccess) << folder.err.str();
  SaveTree(folder, [](archive::tree::TreeModel& model) {
    // The update has put nodes of its own into the tree; clearing them leaves the computer at the
    // one path the tests name.
    model.Clear();
    const auto dept = model.AddChild(archive::tree::kNoNode, Ru("Отдел"), archive::tree::kKindDepartment);
    const auto employee = model.AddChild(dept, Ru("Иванов"), archive::tree::kKindEmployee);
    const auto pc = model.AddChild(employee, "PC", archive::tree::kKindComputer);
    // The card's name is the MAC address the configuration was loaded under, which links the PC to
    // its 512 Mb.
    model.AddChild(pc, "000102030405", archive::tree::kKindMac);
  });
}

// The report takes its arguments in the system's code page, as main passes them.
TEST(RunBatch, ReportWritesTheChosenFormatUnderTheNameGiven) {
  BatchFolder folder;
  SaveLoadedComputer(folder);
  struct Case {
    std::vector<std::string> arguments;
    std::string file;  // the file written
    std::string begins;
    std::string holds;
  };
  const std::string p = folder.program;
  // The extension chooses the format, and a name without one gets .rtf, so "pc" is written as
  // pc.rtf. An empty `begins` or `holds` matches any text, which leaves just the file's existence
  // to be checked.
  const std::vector<Case> cases = {
      {{"report", "passport", "--select", Ru("Отдел\\Иванов\\PC"), "--out", p + "pc.rtf"}, "pc.rtf", "{\\rtf1", ""},
      {{"report", "passport", "--select", Ru("Отдел\\Иванов\\PC"), "--out", p + "pc"}, "pc.rtf", "{\\rtf1", ""},
      {{"report", "passport", "--select", Ru("Отдел\\Иванов\\PC"), "--out", p + "pc.txt"}, "pc.txt", "\r\n",
       Ru("Оперативная память, Мб :\t512\r\n")},
      {{"report", "card", "--select", Ru("Отдел\\Иванов\\PC"), "--out", p + "card.txt"}, "card.txt",
       Ru("Учетная карточка технических средств\r\n"), Ru("Память    \t512 Мб\r\n")},
      {{"report", "svod", "--out", p + "svod.imp"}, "svod.imp", "0\t", Ru("\t;512 Mb - 1 шт.")},
      {{"report", "svod2", "--out", p + "svod2.txt"}, "svod2.txt", Ru("Сводные данные по владельцам\r\n"),
       Ru("Отдел\\Иванов\r\nPC PC-A\\512\r\n")},
      // The tree of programs is saved as indented text whatever type was asked for.
      {{"report", "soft", "--out", p + "soft.rtf"}, "soft.txt", "", ""},
      {{"report", "soft", "--out", p + "soft"}, "soft.txt", "", ""},
      {{"report", "user", "--template", p + "user.rtf", "--out", p + "user.txt"}, "user.txt", "Head ",
       "\r\nPC=512\r\nFoot\r\n"},
  };
  // The part between the detail marks is repeated for the matching nodes and the rest appears
  // once. With one loaded computer the detail line becomes PC=512, between Head and Foot.
  folder.Write("user.rtf",
               "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Head [GET|CurrDate]\\par "
               "<DETAIL_START><A><2> Do not Delete\\par [GET|DevName]=[DEVICE|Computer|Memory_in_Mb]\\par "
               "<DETAIL_END>\\par Foot\\par}");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(folder.Run(c.arguments), kBatchSuccess) << folder.err.str();
    const auto written = platform::ReadWholeFile(p + c.file);
    ASSERT_TRUE(written.ok());
    EXPECT_TRUE(written->starts_with(c.begins)) << Cp1251ToUtf8(written->substr(0, 80));
    EXPECT_NE(written->find(c.holds), std::string::npos) << Cp1251ToUtf8(*written);
    // An extension already given must not be doubled, as in pc.rtf.rtf.
    EXPECT_FALSE(platform::FileExists(p + c.file + ".rtf"));
    // The first two cases write the same pc.rtf; removing it makes the second prove that it wrote
    // the file itself.
    std::filesystem::remove(p + c.file);
  }
  EXPECT_FALSE(platform::FileExists(p + "soft.rtf"));
}

// The type line of a template names the extra kinds by their place after the built-in ones.
TEST(RunBatch, UserReportIncludesNodesOfAnExtraKindTheTemplateNames) {
  // The extra kind is declared through the users text, which ends inside [Add_Icons].
  BatchFolder folder("ADMIN=0\r\n[Add_Icons]\r\nCount=1\r\n1Name=" + Ru("Сейф"));
  folder.Write("safe.ico", "icon");
  // The icon's path is known only once the folder exists. Since [Add_Icons] is the last section, a
  // line appended to the file still falls into it.
  folder.Write("ordla.ini", *platform::ReadWholeFile(folder.program + "ordla.ini") + "1Path=" + folder.program +
                                "safe.ico\r\n");
  // The first run makes the archive's tree files; the test then puts its own tree in.
  ASSERT_EQ(folder.Run({"update", "--no-workdir", UpdateFolder(folder)}), kBatchSuccess) << folder.err.str();
  SaveTree(folder, [](archive::tree::TreeModel& model) {
    model.Clear();
    const auto dept = model.AddChild(archive::tree::kNoNode, Ru("Касса"), archive::tree::kKindDepartment);
    // The extra kind is number 14 in the tree but <13> in the template below. The printer beside
    // it has a kind the template does not name.
    model.AddChild(dept, Ru("Сейф №7"), 14);
    model.AddChild(dept, Ru("Принтер"), 6);
  });
  const std::string p = folder.program;
  folder.Write("safe.rtf",
               "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Head\\par "
               "<DETAIL_START><A><13> Do not Delete\\par [GET|DevNumber]:[GET|DevTyp]\\par <DETAIL_END>\\par}");
  ASSERT_EQ(folder.Run({"report", "user", "--template", p + "safe.rtf", "--out", p + "safe.txt"}), kBatchSuccess)
      << folder.err.str();
  const auto written = platform::ReadWholeFile(p + "safe.txt");
  ASSERT_TRUE(written.ok());
  // The exact text shows that the printer was left out. The 7 comes from the node's name after the
  // number sign, and the type is the name given in 1Name.
  EXPECT_EQ(*written, "Head\r\n7:" + Ru("Сейф") + "\r\n") << Cp1251ToUtf8(*written);
}

TEST(RunBatch, ReportCardShowsTheComputersOwnAdditionalDataLongerThanOneCharacter) {
  BatchFolder folder;
  SaveLoadedComputer(folder);
  // The model is a single character on purpose: INV-7 and SN-1 have to appear on the card, while
  // the line for X must be left out.
  ASSERT_EQ(folder.Run({"additional", "set", Ru("Отдел\\Иванов\\PC"), "aInumber=INV-7", "aModel=X", "aZavNum=SN-1"}),
            kBatchSuccess)
      << folder.err.str();
  ASSERT_EQ(folder.Run({"report", "card", "--select", Ru("Отдел\\Иванов\\PC"), "--out", folder.program + "c.txt"}),
            kBatchSuccess)
      << folder.err.str();
  const std::string card = platform::ReadWholeFile(folder.program + "c.txt").value();
  EXPECT_NE(card.find(Ru("Инвентарн.№\tINV-7\r\nЗаводской №\tSN-1\r\n")), std::string::npos) << Cp1251ToUtf8(card);
  EXPECT_EQ(card.find(Ru("Модель")), std::string::npos) << Cp1251ToUtf8(card);
}

TEST(RunBatch, ReportRefusesWhatItCannotMake) {
  BatchFolder folder;
  SaveLoadedComputer(folder);
  const std::string p = folder.program;
  struct Case {
    std::vector<std::string> arguments;
    int exit;
    std::string says;
  };
  // What can be told from the arguments, the tree or the template ends with the status for bad
  // arguments. The last case is a sound request whose file cannot be written, so it is a failure
  // of the run.
  const std::vector<Case> cases = {
      {{"report", "passport", "--select", Ru("Отдел\\Иванов"), "--out", p + "x.rtf"}, kBatchBadArguments,
       "is not a computer"},
      {{"report", "card", "--select", Ru("Отдел"), "--out", p + "x.rtf"}, kBatchBadArguments, "is not a computer"},
      {{"report", "card", "--select", Ru("Отдел\\Петров"), "--out", p + "x.rtf"}, kBatchBadArguments, "no node"},
      {{"report", "passport", "--out", p + "x.rtf"}, kBatchBadArguments, "needs --select"},
      {{"report", "svod", "--out", p + "x.pdf"}, kBatchBadArguments, "PDF needs the windowed build"},
      {{"report", "svod", "--out", p + "x.doc"}, kBatchBadArguments, "unknown output type"},
      {{"report", "nope", "--out", p + "x.rtf"}, kBatchBadArguments, "unknown report"},
      {{"report", "user", "--out", p + "x.rtf"}, kBatchBadArguments, "needs --template"},
      {{"report", "user", "--template", p + "none.rtf", "--out", p + "x.rtf"}, kBatchBadArguments,
       "cannot be read"},
      {{"report", "svod", "--out", p + "no/such/folder/x.rtf"}, kBatchFailure, "cannot write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    EXPECT_EQ(folder.Run(c.arguments), c.exit);
    EXPECT_NE(folder.err.str().find(c.says), std::string::npos) << folder.err.str();
    // A refused report must not leave a begun output file behind.
    EXPECT_FALSE(platform::FileExists(p + "x.rtf"));
  }
}

}  // namespace
}  // namespace console::app
