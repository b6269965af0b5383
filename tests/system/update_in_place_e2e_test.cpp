// A reload of a computer whose rows would not change keeps them where they stand and
// appends only its journal entry. What any reader of the table sees must be exactly
// what a rewrite of every row gives: the rows of a fresh load of the same files, and
// the journal carried over, trimmed, with the new entry. The real console loads the
// files; python3-dbfread reads the table.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "console/archive/console_core.h"
#include "console/archive/tables.h"
#include "shared/text/codepage.h"
#include "tests/support/crash_points.h"
#include "tests/support/fleet/fleet_generator.h"
#include "tests/support/dbfread_view.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

using shared::text::Ru;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;
using test_support::fleet::FleetFile;

constexpr shared::text::DateTime kNow{2024, 3, 5, 14, 7, 0, 0};

std::string Quote(const std::string& text) { return "'" + text + "'"; }

using test_support::HaveDbfread;

using Row = test_support::DbfreadRow;

using TableView = test_support::DbfreadView;

class Archive {
 public:
  explicit Archive(const std::string& path) : program_(path + "/"), base_(program_ + "BASE/") {
    std::filesystem::create_directories(base_);
    EXPECT_TRUE(console::archive::CreateEmptyTables(base_, kNow).ok());
    const passwd* entry = ::getpwuid(::geteuid());
    const std::string user = Ru(entry && entry->pw_name ? entry->pw_name : "unknown");
    std::string upper;
    for (char c : user) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    WriteBytes(program_ + "ordla.ini",
               "[Program]\r\nMainProgram=" + program_ + "ordla " + std::string(console::archive::kVersion) +
                   "\r\n[Setup]\r\nWorkDir=" + program_ + "work\r\n[Users]\r\nADMIN=0\r\n" + upper + "=0\r\n");
    std::filesystem::create_directories(program_ + "work");
  }

  void Update(const std::string& folder, const std::vector<std::string>& options) const {
    std::string command = "HOME=" + Quote(program_ + "home") + " XDG_DATA_HOME=" + Quote(program_ + "share") + " " +
                          Quote(ORDLA_BINARY) + " --batch update";
    for (const std::string& option : options) command += " " + Quote(option);
    command += " " + Quote(folder) + " --home " + Quote(program_) + " </dev/null 2>" + Quote(program_ + "ordla.err");
    const test_support::RunResult run = test_support::RunCommand(command);
    ASSERT_EQ(run.status, 0) << run.output << ReadBytes(program_ + "ordla.err");
  }

  void WriteBase(const std::string& name, const std::string& content) const { WriteBytes(base_ + name, content); }

  TableView Read() const { return test_support::ReadWithDbfread(base_ + "device.dbf"); }

 private:
  std::string program_;
  std::string base_;
};

bool IsJournal(const Row& row) { return std::get<0>(row) == "_Config_log_"; }

std::vector<Row> Sorted(std::vector<Row> rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::vector<Row> NotJournal(const std::vector<Row>& rows) {
  std::vector<Row> out;
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(out), [](const Row& r) { return !IsJournal(r); });
  return Sorted(out);
}

std::vector<Row> JournalOf(const std::vector<Row>& rows) {
  std::vector<Row> out;
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(out), IsJournal);
  return out;
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

void WriteFolder(const std::string& folder, const std::vector<FleetFile>& files) {
  std::filesystem::remove_all(folder);
  test_support::fleet::WriteFleet(folder, files);
}

// The vendor list of the computers' adapters (MAC_Hint rows, "Net Unknown" devices).
std::string VendorList(const std::vector<FleetFile>& files, const std::string& maker) {
  std::string list;
  for (const FleetFile& file : files) list += file.mac.substr(0, 6) + " " + maker + "\r\n";
  return list;
}

struct InPlaceCase {
  const char* what;
  bool workdir;       // the copy into the work folder (the default)
  int trim;           // journal entries kept by the last run; -1 for no trimming
  bool vendors;       // a vendor list in the base folder
  bool subject_kept;  // the first computer's rows stay where they were
  // Turns the files of the first load into those of the last (the first computer's).
  std::function<void(std::vector<FleetFile>& files, const Archive& archive)> change;
};

TEST(UpdateInPlace, ReaderSeesExactlyTheRowsOfAFullRewrite) {
  if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  const std::vector<InPlaceCase> cases = {
      {"unchanged, copied into the work folder", true, -1, false, true, [](auto&, const Archive&) {}},
      {"unchanged, read in place", false, -1, false, true, [](auto&, const Archive&) {}},
      {"one value changed", true, -1, false, false,
       [](auto& files, const Archive&) { Replace(files[0].content, "Memory_in_Mb=", "Memory_in_Mb=1"); }},
      {"a section added", false, -1, false, false,
       [](auto& files, const Archive&) { files[0].content += "[Added_Later]\r\nKey_1=Some value\r\n"; }},
      {"trimming drops the oldest entries", true, 2, false, true, [](auto&, const Archive&) {}},
      {"trimming to nothing", false, 0, false, true, [](auto&, const Archive&) {}},
      {"motherboard and vendor rows, unchanged", true, -1, true, true, [](auto&, const Archive&) {}},
      {"vendor list changed, file unchanged", true, -1, true, false,
       [](auto& files, const Archive& archive) { archive.WriteBase("maclist", VendorList(files, "Other Maker")); }},
      {"attention lines renumbered", false, -1, false, false,
       [](auto& files, const Archive&) {
         Replace(files[0].content, "[Config_changes]\r\n", "[Config_changes]\r\nFirst=Memory check\r\n");
       }},
      {"file name changed", true, -1, false, false, [](auto& files, const Archive&) { files[0].name += "_new"; }},
  };

  test_support::fleet::FleetOptions options;
  options.seed = 21;
  options.computers = 3;
  options.target_size = 3000;
  options.signed_files = false;
  std::vector<FleetFile> first = test_support::fleet::MakeFleet(options);
  // A BIOS text that names its board gives a MotherBoard row without code files.
  for (FleetFile& file : first) {
    const size_t at = file.content.find("\r\nBIOS=");
    ASSERT_NE(at, std::string::npos);
    file.content.insert(at + 7, "ASUS P4P800 ");
  }

  for (const InPlaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string data = dir.path().string() + "/DATA";
    const Archive archive(dir.path().string() + "/program");
    if (c.vendors) archive.WriteBase("maclist", VendorList(first, "Intel Corp "));
    std::vector<std::string> run_options;
    if (!c.workdir) run_options.push_back("--no-workdir");
    // Three loads before the last: a journal of three entries to carry over or trim.
    WriteFolder(data, first);
    for (int i = 0; i < 3; ++i) archive.Update(data, run_options);
    const TableView before = archive.Read();

    std::vector<FleetFile> last = first;
    c.change(last, archive);
    WriteFolder(data, last);
    if (c.trim >= 0) {
      run_options.push_back("--trim");
      run_options.push_back(std::to_string(c.trim));
    } else {
      run_options.push_back("--no-trim");
    }
    archive.Update(data, run_options);
    const TableView after = archive.Read();

    // What a rewrite writes apart from the journal: the rows of a fresh load.
    const Archive fresh(dir.path().string() + "/fresh");
    if (c.vendors) fresh.WriteBase("maclist", ReadBytes(dir.path().string() + "/program/BASE/maclist"));
    fresh.Update(data, {"--no-workdir"});
    const TableView reference = fresh.Read();

    for (size_t i = 0; i < first.size(); ++i) {
      const std::string& mac = first[i].mac;
      SCOPED_TRACE(mac);
      ASSERT_EQ(after.rows.count(mac), 1u);
      const std::vector<Row>& rows = after.rows.at(mac);
      EXPECT_EQ(NotJournal(rows), NotJournal(reference.rows.at(mac)));
      std::vector<Row> journal = JournalOf(before.rows.at(mac));
      if (c.trim >= 0 && journal.size() > static_cast<size_t>(c.trim)) {
        journal.erase(journal.begin(), journal.end() - c.trim);
      }
      const std::vector<Row> now = JournalOf(rows);
      ASSERT_FALSE(now.empty());
      journal.push_back(now.back());
      EXPECT_EQ(now, journal) << "the journal carried over, then the new entry";
      EXPECT_TRUE(std::get<2>(now.back()).starts_with("Загружено ")) << std::get<2>(now.back());
    }
    // Kept computers add their one journal row and nothing else, and mark only the
    // entries the trimming drops; a rewritten one adds all its rows.
    const int dropped = c.trim >= 0 ? 3 - std::min(3, c.trim) : 0;
    if (c.subject_kept) {
      EXPECT_EQ(after.count, before.count + static_cast<int>(first.size()));
      EXPECT_EQ(after.deleted, dropped * static_cast<int>(first.size()));
    } else if (after.deleted > 0) {
      EXPECT_GT(after.count, before.count + static_cast<int>(first.size()));
    }
  }
}

}  // namespace

namespace {

TEST(UpdateInPlace, PackWaitsUntilAQuarterOfTheRowsAreDeleted) {
  if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  test_support::fleet::FleetOptions options;
  options.seed = 22;
  options.computers = 8;
  options.target_size = 3000;
  options.signed_files = false;
  std::vector<FleetFile> files = test_support::fleet::MakeFleet(options);
  TempDir dir;
  const std::string data = dir.path().string() + "/DATA";
  const Archive archive(dir.path().string() + "/program");
  WriteFolder(data, files);
  archive.Update(data, {"--no-workdir"});
  const auto change = [&](size_t count) {
    for (size_t i = 0; i < count; ++i) files[i].content += "[Later_" + std::to_string(i) + "]\r\nKey=Value\r\n";
    WriteFolder(data, files);
    archive.Update(data, {"--no-workdir"});
    return archive.Read();
  };
  // One computer of eight: its old rows stay marked in the file.
  const TableView one = change(1);
  EXPECT_GT(one.deleted, 0);
  EXPECT_LT(one.deleted * 4, one.count);
  // Now more than a quarter of the rows are old ones: the pack removes them all.
  const TableView many = change(3);
  EXPECT_EQ(many.deleted, 0);
  size_t rows = 0;
  for (const auto& [mac, mac_rows] : many.rows) rows += mac_rows.size();
  EXPECT_EQ(static_cast<int>(rows), many.count);
  EXPECT_EQ(many.rows.size(), files.size());
}

}  // namespace

namespace {

TEST(UpdateInPlace, KilledKeptReloadLosesNoRowAndNoJournalEntry) {
  SKIP_WITHOUT_CRASH_POINTS();
  if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  test_support::fleet::FleetOptions options;
  options.seed = 23;
  options.computers = 6;
  options.target_size = 3000;
  options.signed_files = false;
  const std::vector<FleetFile> files = test_support::fleet::MakeFleet(options);
  struct KillCase {
    const char* point;
    // Journal lengths the kill leaves, sorted: 3 for a computer not reached, 2 for one
    // done (the entry kept and the new one), 4 for one whose dropped entries were not
    // marked yet. The reload points pass once per computer in the order of the folder,
    // the marks once per dropped entry (two apart in the file for each computer).
    std::vector<size_t> journals;
  };
  const std::vector<KillCase> cases = {
      {"update.kept.after_append:4", {2, 2, 2, 3, 3, 4}},
      {"update.kept.after_delete:4", {2, 2, 2, 2, 3, 3}},
      {"table.marks.run:4", {2, 2, 3, 3, 3, 3}},
  };
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.point);
    TempDir dir;
    const std::string data = dir.path().string() + "/DATA";
    const std::string program = dir.path().string() + "/program/";
    const Archive archive(dir.path().string() + "/program");
    WriteFolder(data, files);
    for (int i = 0; i < 3; ++i) archive.Update(data, {"--no-workdir", "--no-trim"});
    const TableView loaded = archive.Read();
    const test_support::RunResult killed =
        test_support::RunCommand(std::string("INVENTORY_CRASH_AT=") + c.point + " HOME=" + Quote(program + "home") +
                                 " XDG_DATA_HOME=" + Quote(program + "share") + " " + Quote(ORDLA_BINARY) +
                                 " --batch update --no-workdir --trim 1 " + Quote(data) + " --home " + Quote(program) +
                                 " </dev/null 2>/dev/null");
    ASSERT_TRUE(killed.status == 137 || killed.status == -1) << killed.status << killed.output;
    const TableView left = archive.Read();
    std::vector<size_t> journals;
    for (const FleetFile& file : files) {
      ASSERT_EQ(left.rows.count(file.mac), 1u);
      EXPECT_EQ(NotJournal(left.rows.at(file.mac)), NotJournal(loaded.rows.at(file.mac)));
      journals.push_back(JournalOf(left.rows.at(file.mac)).size());
    }
    std::sort(journals.begin(), journals.end());
    EXPECT_EQ(journals, c.journals);
    archive.Update(data, {"--no-workdir", "--trim", "1"});
    const TableView view = archive.Read();
    for (const FleetFile& file : files) {
      SCOPED_TRACE(file.mac);
      ASSERT_EQ(view.rows.count(file.mac), 1u);
      EXPECT_EQ(NotJournal(view.rows.at(file.mac)), NotJournal(loaded.rows.at(file.mac))) << "every row once";
      const std::vector<Row> journal = JournalOf(view.rows.at(file.mac));
      EXPECT_EQ(journal.size(), 2u) << "the entry the trimming keeps and the new one";
    }
    int live = 0;
    for (const auto& [mac, rows] : view.rows) live += static_cast<int>(rows.size());
    EXPECT_EQ(live + view.deleted, view.count) << "every row the header counts is live or marked";
  }
}

}  // namespace
