// The daily backup of the real console killed at each of its steps: the next start
// finds a whole .bak (or the one before it), the tables untouched and no half-written
// copy under a name of the archive; then it makes the backup the kill interrupted.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/archive/dbf/dbf_table.h"
#include "console/archive/run_state.h"
#include "console/archive/tables.h"
#include "platform/api/file_times.h"
#include "shared/text/codepage.h"
#include "shared/text/upper_case.h"
#include "tests/support/crash_points.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

using shared::text::Ru;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

constexpr shared::text::DateTime kCreated{2024, 3, 5, 14, 7, 0, 0};
// The last generation is above the copy's piece of 1 MiB, so that a kill after the
// first piece leaves a copy half written.
constexpr int kSmallGeneration = 100;
constexpr int kLargeGeneration = 4000;

std::string Quote(const std::string& text) { return "'" + text + "'"; }

std::string ThisUser() {
  const passwd* entry = ::getpwuid(::geteuid());
  return shared::text::UpperCaseConsole(Ru(entry && entry->pw_name ? entry->pw_name : "unknown"));
}

platform::FileTime DaysAgo(int days) {
  return platform::FileTime{static_cast<std::int64_t>(::time(nullptr)) - days * 86400, 0};
}

class BackupConsole {
 public:
  BackupConsole() {
    std::filesystem::create_directories(base_);
    std::filesystem::create_directories(home_);
    EXPECT_TRUE(console::archive::CreateEmptyTables(base_, kCreated).ok());
    WriteBytes(program_ + "ordla.ini", "[Program]\r\nMainProgram=" + program_ + "ordla " +
                                           std::string(console::archive::kVersion) + "\r\n[Users]\r\n" + ThisUser() +
                                           "=0\r\n");
  }

  // One start of the real console (it makes the daily backup) that changes nothing.
  int Start(const std::string& crash_at = {}) const {
    std::string command = "HOME=" + Quote(home_) + " XDG_DATA_HOME=" + Quote(home_ + "/share") + " ";
    if (!crash_at.empty()) command += "INVENTORY_CRASH_AT=" + Quote(crash_at) + " ";
    command += Quote(ORDLA_BINARY) + " --batch inventory-test --home " + Quote(program_) + " </dev/null 2>" +
               Quote(program_ + "ordla.err");
    return test_support::RunCommand(command).status;
  }

  // A new generation of the device table: `rows` more rows, modified `days_ago`.
  void AddRows(const std::string& mark, int rows, int days_ago) const {
    auto table = console::archive::dbf::DbfTable::Open(Table("device.dbf"));
    ASSERT_TRUE(table.ok()) << table.error().Text();
    std::vector<std::string> values;
    for (int i = 0; i < rows; ++i) {
      char mac[13];
      std::snprintf(mac, sizeof mac, "00A0C9%06d", i % 40);
      values.insert(values.end(), {mac, "Windows_Soft", "Soft" + std::to_string(i),
                                   mark + " installed program number " + std::to_string(i)});
    }
    const std::vector<std::string_view> views(values.begin(), values.end());
    ASSERT_TRUE(table->AppendMany(views, 4).ok());
    ASSERT_TRUE(platform::SetFileTimeOf(Table("device.dbf"), DaysAgo(days_ago)).ok());
  }

  std::string Table(const std::string& name) const { return base_ + name; }
  std::string Content(const std::string& name) const { return ReadBytes(Table(name)); }
  bool Has(const std::string& name) const { return std::filesystem::exists(Table(name)); }
  const std::string& base() const { return base_; }

 private:
  TempDir dir_;
  std::string program_ = dir_.path().string() + "/program/";
  std::string base_ = program_ + "BASE/";
  std::string home_ = dir_.path().string() + "/home";
};

// The rows an independent dBase reader sees; -1 when it cannot read the file.
int RowsSeenByDbfread(const std::string& path) {
  const test_support::RunResult run = test_support::RunCommand(
      "/usr/bin/python3 -c 'import dbfread, sys; print(len(list(dbfread.DBF(sys.argv[1], encoding=\"cp866\"))))' " +
      Quote(path) + " 2>/dev/null");
  if (run.status != 0) return -1;
  return std::stoi(run.output);
}

class BackupCrash : public ::testing::TestWithParam<const char*> {};

TEST_P(BackupCrash, KillLeavesWholeBackupsAndTheNextStartCompletesThem) {
  SKIP_WITHOUT_CRASH_POINTS();
  const bool have_dbfread = std::system("/usr/bin/python3 -c 'import dbfread' > /dev/null 2>&1") == 0;
  const std::string point = GetParam();
  BackupConsole console;
  // Two earlier days of work: device.bak holds generation 1, device.ba1 generation 0.
  console.AddRows("v0", kSmallGeneration, 3);
  ASSERT_EQ(console.Start(), 0);
  const std::string v0 = console.Content("device.dbf");
  console.AddRows("v1", kSmallGeneration, 2);
  ASSERT_EQ(console.Start(), 0);
  const std::string v1 = console.Content("device.dbf");
  ASSERT_EQ(console.Content("device.bak"), v1);
  ASSERT_EQ(console.Content("device.ba1"), v0);

  console.AddRows("v2", kLargeGeneration, 0);
  ASSERT_GT(console.Content("device.dbf").size(), 1u << 20);
  const std::string v2 = console.Content("device.dbf");
  const std::string other = console.Content("other.dbf");
  const int killed = console.Start(point);
  ASSERT_TRUE(killed == -1 || killed == 128 + SIGKILL) << "the console was not killed: " << killed;

  // What the kill left: the tables as they were, every visible copy whole.
  EXPECT_EQ(console.Content("device.dbf"), v2);
  EXPECT_EQ(console.Content("other.dbf"), other);
  const std::set<std::string> generations = {v0, v1, v2};
  for (const auto& entry : std::filesystem::directory_iterator(console.base())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".") || !name.starts_with("device.")) continue;
    SCOPED_TRACE(name);
    EXPECT_TRUE(generations.count(console.Content(name)) == 1) << "a partial copy under a visible name";
  }
  EXPECT_TRUE(console.Content("device.bak") == v1 || console.Content("device.ba1") == v1)
      << "the previous backup is gone";

  // The next start finishes the day's backup.
  ASSERT_EQ(console.Start(), 0);
  EXPECT_EQ(console.Content("device.dbf"), v2);
  EXPECT_EQ(console.Content("device.bak"), v2);
  EXPECT_EQ(platform::FileTimeOf(console.Table("device.bak")), platform::FileTimeOf(console.Table("device.dbf")));
  EXPECT_EQ(console.Content("device.ba1"), v1);
  EXPECT_EQ(console.Content("device.ba2"), v0);
  EXPECT_FALSE(console.Has("device.ba_"));
  if (have_dbfread) {
    EXPECT_EQ(RowsSeenByDbfread(console.Table("device.bak")), 2 * kSmallGeneration + kLargeGeneration);
  }
}

// Each point dies at its first pass, which is in the device table's backup (the first
// file of the daily backup); the points of Backup in their order.
INSTANTIATE_TEST_SUITE_P(EveryStep, BackupCrash,
                         ::testing::Values("copy.after_piece:1", "backup.after_copy:1", "backup.in_shift:1",
                                           "backup.before_bak:1"));

}  // namespace
