// The real `ordla --batch update` killed at each step of a computer's row replacement
// and of the table's pack, or stopped by the file-size limit, and then run again: an
// independent dBase reader (python3-dbfread) finds every computer with all its rows,
// one generation of them and its whole journal.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "console/archive/console_core.h"
#include "console/archive/tables.h"
#include "shared/text/codepage.h"
#include "shared/text/upper_case.h"
#include "tests/support/fleet/fleet_generator.h"
#include "tests/support/crash_points.h"
#include "tests/support/dbfread_view.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

using shared::text::Ru;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

constexpr shared::text::DateTime kNow{2024, 3, 5, 14, 7, 0, 0};
constexpr int kComputers = 8;

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Returned in CP1251 and upper case, the form the name has as a key under [Users] in ordla.ini and
// in the journal's load entries. A user without a passwd entry or name falls back to "unknown",
// upper-cased in the same way.
std::string ThisUser() {
  const passwd* entry = ::getpwuid(::geteuid());
  return shared::text::UpperCaseConsole(Ru(entry && entry->pw_name ? entry->pw_name : "unknown"));
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

using test_support::HaveDbfread;

// One row as the independent reader gives it (UTF-8, trailing blanks cut).
using Row = test_support::DbfreadRow;

using TableView = test_support::DbfreadView;

class Archive {
 public:
  // Making BASE also makes the program folder above it, which the write of ordla.ini needs. The
  // check is an EXPECT because a googletest ASSERT returns from its function and does not compile
  // in a constructor.
  Archive() {
    std::filesystem::create_directories(base_);
    EXPECT_TRUE(console::archive::CreateEmptyTables(base_, kNow).ok());
    WriteBytes(program_ + "ordla.ini", "[Program]\r\nMainProgram=" + program_ + "ordla " +
                                           std::string(console::archive::kVersion) + "\r\n[Users]\r\nADMIN=0\r\n" +
                                           ThisUser() + "=0\r\n");
  }

  // `environment`: assignments for the run; `wrapper`: a command that runs ordla (a limit).
  test_support::RunResult Ordla(const std::vector<std::string>& arguments, const std::string& environment = "",
                                const std::string& wrapper = "") const {
    // The assignments come first, so the shell puts them in the environment of what follows. The
    // wrapper stands right before the binary, so that its limit holds for ordla: HOME='..'
    // XDG_DATA_HOME='..' prlimit --fsize=N 'ordla' --batch 'update' and so on. Both folders lie in
    // the temporary one, which keeps the runs apart from the user's own settings.
    std::string command = environment + " HOME=" + Quote(dir_.File("home")) +
                          " XDG_DATA_HOME=" + Quote(dir_.File("share")) + " " + wrapper + " " + Quote(ORDLA_BINARY) +
                          " --batch";
    for (const std::string& argument : arguments) command += " " + Quote(argument);
    // The redirection empties ordla.err at the start of each run, so Errors() tells of the latest
    // run only. Standard output comes back in the result instead.
    command += " --home " + Quote(program_) + " </dev/null 2>" + Quote(program_ + "ordla.err");
    return test_support::RunCommand(command);
  }
  std::string Errors() const { return ReadBytes(program_ + "ordla.err"); }
  std::string WorkLog() const { return shared::text::Cp1251ToUtf8(ReadBytes(program_ + "ordla.log")); }
  std::string DeviceTable() const { return base_ + console::archive::kDeviceTableFile; }

  TableView Read() const { return test_support::ReadWithDbfread(DeviceTable()); }

  // Journal entries written the way the console's other commands do (AddToLog), one row each.
  void AddJournalEntries(const std::vector<std::string>& macs) const {
    shared::FixedClock clock{kNow};
    console::archive::ArchiveTables tables(DeviceTable(), base_ + console::archive::kOtherTableFile, clock,
                                           [](const std::string&) {});
    ASSERT_TRUE(tables.OpenTable(tables.device()));
    for (const std::string& mac : macs) ASSERT_TRUE(tables.AddToLog(mac, Ru("Замена диска ") + mac));
  }

  // Additional data of many nodes, every other value empty (the exit's purge removes those).
  void AddOtherRows(int rows) const {
    shared::FixedClock clock{kNow};
    console::archive::ArchiveTables tables(DeviceTable(), base_ + console::archive::kOtherTableFile, clock,
                                           [](const std::string&) {});
    ASSERT_TRUE(tables.OpenTable(tables.other()));
    // The suffix runs from 10 to 99, so 400 rows share 90 nodes. Since 90 is even, a suffix keeps
    // its parity: i = 0 and i = 90 both give 10 with an empty value, i = 1 and i = 91 give 11 with
    // "Model 1" and "Model 91". After the purge 200 of the 400 rows are left.
    for (int i = 0; i < rows; ++i) {
      ASSERT_TRUE(tables.other().AppendRow("0503241407" + std::to_string(10 + i % 90), "Main", "aModel",
                                           i % 2 == 0 ? "" : "Model " + std::to_string(i)));
    }
  }

 private:
  // The initializers run in this order and depend on it: program_ is built from dir_, base_ from
  // program_.
  TempDir dir_;
  std::string program_ = dir_.path().string() + "/program/";
  std::string base_ = program_ + "BASE/";
};

std::vector<test_support::fleet::FleetFile> Fleet(unsigned seed) {
  test_support::fleet::FleetOptions options;
  options.seed = seed;
  options.computers = kComputers;
  options.target_size = 3000;  // signing is slow under the sanitizers
  options.signed_files = false;
  return test_support::fleet::MakeFleet(options);
}

// The same computers with one row more each: a reload of these rewrites every computer.
constexpr char kChangedGroup[] = "Changed_Later";
// The fleet comes by value, so the caller keeps the original contents to compare with or to write
// again. The MACs stay as they are, which makes the second load a reload. The group is added
// straight after the last byte, so the content has to end with a line break.
std::vector<test_support::fleet::FleetFile> Changed(std::vector<test_support::fleet::FleetFile> fleet) {
  for (auto& file : fleet) file.content += std::string("[") + kChangedGroup + "]\r\nAdded=New value\r\n";
  return fleet;
}

// Sorting makes the comparison independent of the order in the table, yet duplicates stay in: a
// row stored twice makes the vectors differ in length, which a set would hide.
std::vector<Row> WithoutJournal(const std::vector<Row>& rows) {
  std::vector<Row> kept;
  for (const Row& row : rows) {
    if (std::get<0>(row) != "_Config_log_") kept.push_back(row);
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

// What the changed file of a computer gives, the rows of its first load known.
std::vector<Row> ChangedRows(std::vector<Row> rows) {
  rows.emplace_back(kChangedGroup, "Added", "New value");
  return WithoutJournal(rows);
}

// Keeps the reader's order, unlike WithoutJournal(), since the tests check the sequence of the
// entries too.
std::vector<std::string> Journal(const std::vector<Row>& rows) {
  std::vector<std::string> texts;
  for (const Row& row : rows) {
    if (std::get<0>(row) == "_Config_log_") texts.push_back(std::get<2>(row));
  }
  return texts;
}

struct CrashCase {
  const char* point;
  // With "table.append.rows_written:4" the fourth computer's rows are written but not yet counted,
  // so three reloads stand. With "table.marks.run:3" passes 1 and 2 belong to the first computer
  // and pass 3 to the second, whose new rows are already in: two. A kill during the pack comes
  // after all eight.
  int reloaded;          // computers whose reload in the killed run counts
  const char* log_line;  // what the next run writes to the work log; empty for nothing
};

TEST(UpdateCrash, KilledReloadOrPackLosesNoComputerNoRowAndNoJournalEntry) {
  SKIP_WITHOUT_CRASH_POINTS();
  if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  // The points pass once per computer (the rows' marks: twice, the loaded rows and the
  // journal entry after them), in the order the folder lists the files.
  const std::vector<CrashCase> cases = {
      {"table.append.rows_written:4", 3, "Восстановлен конец таблицы"},
      {"update.after_append:4", 4, "Прерванная загрузка компьютера"},
      {"table.marks.run:3", 2, "Прерванная загрузка компьютера"},
      {"update.after_delete:4", 4, ""},
      {"table.pack.copy", kComputers, ""},
      {"table.pack.before_commit", kComputers, ""},
      {"table.pack.after_commit", kComputers, ""},
  };
  const auto fleet = Fleet(11);
  TempDir data_dir;
  const std::string data = data_dir.path().string() + "/DATA";
  // The entry as the independent reader gives it, in UTF-8, hence the way back from CP1251. It
  // names the folder just as it was given to update.
  const std::string loaded = "Загружено " + shared::text::Cp1251ToUtf8(ThisUser()) + " из " + data;

  for (const CrashCase& c : cases) {
    SCOPED_TRACE(c.point);
    // The case before left the changed files in the folder, so the original ones are written
    // again; the new archive starts each case from empty tables.
    test_support::fleet::WriteFleet(data, fleet);
    Archive archive;
    const auto first = archive.Ordla({"update", "--no-workdir", data});
    ASSERT_EQ(first.status, 0) << first.output << archive.Errors();
    const TableView loaded_once = archive.Read();
    std::vector<std::string> macs;
    for (const auto& file : fleet) macs.push_back(file.mac);
    // These entries are in no configuration file, so a reload cannot bring them back: it has to
    // carry them over while it replaces the computer's other rows.
    archive.AddJournalEntries(macs);
    // Every computer changed: the reload rewrites the rows of each.
    test_support::fleet::WriteFleet(data, Changed(fleet));

    const auto killed = archive.Ordla({"update", "--no-workdir", data}, std::string("INVENTORY_CRASH_AT=") + c.point);
    // 137 is the shell's 128 + 9 for a child ended by SIGKILL; -1 is accepted too. Status 0 would
    // mean that the run did not stop at the crash point and the case proved nothing.
    ASSERT_TRUE(killed.status == 137 || killed.status == -1) << killed.status << killed.output << archive.Errors();
    const auto again = archive.Ordla({"update", "--no-workdir", data});
    ASSERT_EQ(again.status, 0) << again.output << archive.Errors();
    if (*c.log_line != '\0') {
      EXPECT_TRUE(Contains(archive.WorkLog(), c.log_line)) << archive.WorkLog();
    }

    const TableView view = archive.Read();
    // The header's count has to match the rows the reader meets, live and deleted together. Rows
    // left past the count would make the sum larger.
    EXPECT_EQ(view.yielded + view.deleted, view.count);
    int reloaded = 0;
    for (const std::string& mac : macs) {
      SCOPED_TRACE(mac);
      ASSERT_EQ(view.rows.count(mac), 1u);
      const std::vector<Row>& rows = view.rows.at(mac);
      EXPECT_EQ(WithoutJournal(rows), ChangedRows(loaded_once.rows.at(mac))) << "every row once";
      const std::vector<std::string> journal = Journal(rows);
      // The first load, the entry made by hand, the killed run and the run after it. A computer
      // whose reload was lost in the kill has one load entry less. For "update.after_append:4"
      // four computers must have the long list and the other four the short one.
      const std::vector<std::string> three = {loaded, "Замена диска " + mac, loaded, loaded};
      const std::vector<std::string> two = {loaded, "Замена диска " + mac, loaded};
      EXPECT_TRUE(journal == three || journal == two) << ::testing::PrintToString(journal);
      if (journal == three) ++reloaded;
    }
    EXPECT_EQ(reloaded, c.reloaded);
  }
}

TEST(UpdateCrash, NextOpenResolvesTheTwoGenerationsOfAKilledReload) {
  SKIP_WITHOUT_CRASH_POINTS();
  if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  const auto fleet = Fleet(15);
  TempDir data_dir;
  const std::string data = data_dir.path().string() + "/DATA";
  test_support::fleet::WriteFleet(data, fleet);
  Archive archive;
  ASSERT_EQ(archive.Ordla({"update", "--no-workdir", data}).status, 0) << archive.Errors();
  const TableView once = archive.Read();
  test_support::fleet::WriteFleet(data, Changed(fleet));
  ASSERT_NE(archive.Ordla({"update", "--no-workdir", data}, "INVENTORY_CRASH_AT=update.after_append:3").status, 0);
  // A load gives a computer one File_Name row, so their number is the number of its generations in
  // the table.
  const auto files_of = [](const std::vector<Row>& rows) {
    return std::count_if(rows.begin(), rows.end(), [](const Row& r) { return std::get<0>(r) == "File_Name"; });
  };
  // The reader repairs nothing and shows the file as the kill left it: the third computer's new
  // rows are added and its old ones not yet deleted, so exactly one computer has two generations.
  const TableView doubled = archive.Read();
  EXPECT_EQ(std::count_if(fleet.begin(), fleet.end(),
                          [&](const auto& file) { return files_of(doubled.rows.at(file.mac)) == 2; }),
            1);
  // No update this time: a command that only opens the archive.
  const auto place = archive.Ordla({"place"});
  ASSERT_EQ(place.status, 0) << place.output << archive.Errors();
  EXPECT_TRUE(Contains(archive.WorkLog(), "Прерванная загрузка компьютера ")) << archive.WorkLog();
  const TableView view = archive.Read();
  int changed = 0;
  for (const auto& file : fleet) {
    SCOPED_TRACE(file.mac);
    EXPECT_EQ(files_of(view.rows.at(file.mac)), 1);
    const std::vector<Row> rows = WithoutJournal(view.rows.at(file.mac));
    // The killed run's third computer keeps its newer generation.
    if (rows == ChangedRows(once.rows.at(file.mac))) {
      ++changed;
    } else {
      EXPECT_EQ(rows, WithoutJournal(once.rows.at(file.mac)));
    }
  }
  // The first two reloads were complete and the third was resolved in favour of its new rows. The
  // other five computers still have the rows of their first load.
  EXPECT_EQ(changed, 3);
}

TEST(UpdateCrash, NextOpenCutsTheRowsAKilledAppendLeftPastTheCount) {
  SKIP_WITHOUT_CRASH_POINTS();
  if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  const auto fleet = Fleet(16);
  TempDir data_dir;
  const std::string data = data_dir.path().string() + "/DATA";
  test_support::fleet::WriteFleet(data, fleet);
  Archive archive;
  // The tables start empty here. Two computers are loaded and counted, then the kill comes after
  // the third one's rows are written and before the count takes them in.
  ASSERT_NE(archive.Ordla({"update", "--no-workdir", data}, "INVENTORY_CRASH_AT=table.append.rows_written:3").status,
            0);
  const TableView killed = archive.Read();
  EXPECT_GT(killed.yielded, killed.count) << "a reader that reads to the end sees the rows of the third computer";
  const auto place = archive.Ordla({"place"});
  ASSERT_EQ(place.status, 0) << place.output << archive.Errors();
  EXPECT_TRUE(Contains(archive.WorkLog(), "Восстановлен конец таблицы " + archive.DeviceTable())) << archive.WorkLog();
  const TableView view = archive.Read();
  EXPECT_EQ(view.yielded + view.deleted, view.count);
  EXPECT_EQ(view.rows.size(), 2u) << "the two computers loaded before the kill";
}

TEST(UpdateCrash, WritesPastTheFileSizeLimitFailTheRunAndLeaveOnlyCountedRows) {
  if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  const auto fleet = Fleet(12);
  // Another seed, for computers the archive does not have yet. A MAC common to both fleets would
  // be reloaded, and its rows could then differ from those in `before`.
  const auto more = Fleet(13);
  TempDir data_dir;
  const std::string data = data_dir.path().string() + "/DATA";
  const std::string data2 = data_dir.path().string() + "/MORE";
  test_support::fleet::WriteFleet(data, fleet);
  test_support::fleet::WriteFleet(data2, more);
  Archive archive;
  ASSERT_EQ(archive.Ordla({"update", "--no-workdir", data}).status, 0) << archive.Errors();
  const TableView before = archive.Read();
  // Room for a few more computers' rows, not for the whole second fleet.
  const auto size = std::filesystem::file_size(archive.DeviceTable());
  // The integer division comes first: a table of 80000 bytes gives 80000 / 8 * 3 = 30000 more, so
  // a limit of 110000. The limit holds for each file by itself, not for their sum.
  const auto limit = size + size / kComputers * 3;
  const auto run = archive.Ordla({"update", "--no-workdir", data2}, "", "prlimit --fsize=" + std::to_string(limit));
  // A write past the limit raises SIGXFSZ, which ends a process by default. Status 1 and the
  // message show that the run met the failed write and ended by itself.
  EXPECT_EQ(run.status, 1) << run.output << archive.Errors();
  EXPECT_TRUE(Contains(archive.Errors(), "Cannot write file")) << archive.Errors();

  // Read as the failed run left it, before any open of ours.
  const TableView view = archive.Read();
  EXPECT_EQ(view.yielded + view.deleted, view.count);
  EXPECT_GT(view.count, before.count);
  for (const auto& file : fleet) {
    SCOPED_TRACE(file.mac);
    EXPECT_EQ(WithoutJournal(view.rows.at(file.mac)), WithoutJournal(before.rows.at(file.mac)));
  }
  for (const auto& file : more) {
    if (view.rows.count(file.mac) == 0) continue;
    const auto& rows = view.rows.at(file.mac);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const Row& r) { return std::get<0>(r) == "File_Name"; }), 1)
        << file.mac;
  }
}

TEST(UpdateCrash, PackThatRunsOutOfRoomIsReportedAndFailsTheRun) {
  SKIP_WITHOUT_CRASH_POINTS();
  if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  const auto fleet = Fleet(14);
  TempDir data_dir;
  const std::string data = data_dir.path().string() + "/DATA";
  const std::string empty = data_dir.path().string() + "/EMPTY";
  test_support::fleet::WriteFleet(data, fleet);
  std::filesystem::create_directories(empty);
  Archive archive;
  ASSERT_EQ(archive.Ordla({"update", "--no-workdir", data}).status, 0) << archive.Errors();
  // A run killed before its pack leaves the old rows of every computer to pack away.
  test_support::fleet::WriteFleet(data, Changed(fleet));
  // Before the commit the packed copy has not yet taken the table's place, so the file still holds
  // the new rows as well as the old ones marked deleted.
  const auto killed = archive.Ordla({"update", "--no-workdir", data}, "INVENTORY_CRASH_AT=table.pack.before_commit");
  ASSERT_NE(killed.status, 0);
  const TableView unpacked = archive.Read();
  // The packed table needs about half of the file: allow a third.
  const auto limit = std::filesystem::file_size(archive.DeviceTable()) / 3;
  // The empty folder brings nothing to load, yet the run still packs, so the pack is the step that
  // meets the limit. That the table is already larger does not matter: the limit stops writes past
  // it, not files that exist.
  const auto run = archive.Ordla({"update", "--no-workdir", empty}, "", "prlimit --fsize=" + std::to_string(limit));
  EXPECT_EQ(run.status, 1) << run.output << archive.Errors();
  EXPECT_TRUE(Contains(run.output, "Ошибка упаковки " + archive.DeviceTable())) << run.output;
  EXPECT_TRUE(Contains(archive.WorkLog(), "Ошибка упаковки " + archive.DeviceTable())) << archive.WorkLog();
  const TableView view = archive.Read();
  EXPECT_EQ(view.yielded + view.deleted, view.count);
  EXPECT_EQ(view.rows, unpacked.rows) << "the table stays as it was";
}

TEST(UpdateCrash, AdditionalDataPackThatFailsAtTheEndFailsTheUpdate) {
  TempDir data_dir;
  const std::string empty = data_dir.path().string() + "/EMPTY";
  std::filesystem::create_directories(empty);
  Archive archive;
  archive.AddOtherRows(400);
  // The device table has no rows, so this is its bare size plus 20000 bytes. The 200 rows that the
  // purge keeps must need more than that for the pack to fail; fewer rows or a wider margin could
  // let it succeed.
  const auto limit = std::filesystem::file_size(archive.DeviceTable()) + 20000;
  const auto run = archive.Ordla({"update", "--no-workdir", empty}, "", "prlimit --fsize=" + std::to_string(limit));
  EXPECT_EQ(run.status, 1) << run.output << archive.Errors();
  EXPECT_TRUE(Contains(archive.Errors(), "Ошибка упаковки ")) << archive.Errors();
  EXPECT_TRUE(Contains(archive.WorkLog(), "Ошибка упаковки ")) << archive.WorkLog();
}

}  // namespace
