/*
 * Runs the backup of an archive file in a temporary folder under a fixed clock and checks which
 * copies exist afterwards and what they hold. BackupRun plays a series of days: Change writes the
 * file and sets its time, Start backs it up with a new ArchiveBackup, so only the files on disk
 * link one start to the next. The SubBackup tests call the single copy step directly, for the
 * cases a whole run doesn't single out.
 */
#include "console/archive/backup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/api/file_system.h"
#include "platform/api/file_times.h"
#include "shared/text/codepage.h"
#include "tests/support/temp_dir.h"

namespace console::archive {
namespace {

using shared::text::DateTime;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

// All days lie in one month; the hour separates several events on the same day.
DateTime Day(int day, int hour = 9) { return DateTime{2026, 3, day, hour, 0, 0, 0}; }

// One file of the archive started on day after day; the content changes when told.
class BackupRun {
 public:
  explicit BackupRun(int backup_count, std::string name = "device.dbf")
      : file_(dir_.File(name)), count_(backup_count) {}

  // The time is set after writing, since the write stamps the file with the real time, which has
  // nothing to do with the test's days. A failed ASSERT leaves only this method, not the calling
  // test.
  void Change(int day, const std::string& content, int hour = 9) {
    WriteBytes(file_, content);
    ASSERT_TRUE(platform::SetFileTimeOf(file_, platform::FileTimeFromLocal(Day(day, hour))));
  }
  // Clock and backup are created anew, as on a program start. By default this is 10 o'clock, an
  // hour after the default change. log_ keeps growing over all starts, so a test interested in
  // later lines has to clear it first.
  void Start(int day, int hour = 10) {
    shared::FixedClock clock(Day(day, hour));
    ArchiveBackup backup(clock, {count_, true}, [this](const std::string& line) { log_.push_back(line); });
    backup.Backup(file_);
  }
  std::string Copy(const std::string& ext) const { return ChangeFileExt(file_, ext); }
  bool Has(const std::string& ext) const { return platform::FileExists(Copy(ext)); }
  std::string Content(const std::string& ext) const { return ReadBytes(Copy(ext)); }

  // dir_ must stay ahead of file_, whose initializer asks it for the path.
  TempDir dir_;
  std::string file_;
  int count_;
  std::vector<std::string> log_;
};

// Only a dot in the last part of the path starts an extension: /b.d/struct has none, so .bak is
// appended and the folder name is left alone.
TEST(ChangeFileExt, ReplacesOrAppendsTheExtension) {
  struct Case {
    std::string file, ext, expected;
  };
  const std::vector<Case> cases = {
      {"/b/device.dbf", ".bak", "/b/device.bak"}, {"/b/struct", ".ba_", "/b/struct.ba_"},
      {"/b/device.bak", ".ba1", "/b/device.ba1"}, {"/b.d/struct", ".bak", "/b.d/struct.bak"},
      {"/b/ordla.log", ".ba_", "/b/ordla.ba_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(ChangeFileExt(c.file, c.ext), c.expected);
  }
}

// The copy is first made as .ba_ and then renamed to .bak, which accounts for the two log lines
// and for .ba_ being gone at the end. The copy takes over the time of the source.
TEST(Backup, FirstStartMakesBakWithTheFilesTimeAndNoTransientCopy) {
  BackupRun run(2);
  run.Change(1, "v1");
  run.Start(1);
  EXPECT_EQ(run.Content(".bak"), "v1");
  EXPECT_FALSE(run.Has(".ba_"));
  EXPECT_FALSE(run.Has(".ba1"));
  EXPECT_EQ(platform::FileTimeOf(run.Copy(".bak")), platform::FileTimeOf(run.file_));
  ASSERT_EQ(run.log_.size(), 2u);
  EXPECT_EQ(run.log_[0],
            shared::text::Ru("Резервная копия ") + run.file_ + shared::text::Ru(" как ") + run.Copy(".ba_"));
  EXPECT_EQ(run.log_[1], shared::text::Ru("Резервная копия ") + ": " + run.Copy(".ba_") +
                             shared::text::Ru(" переименован в ") + run.Copy(".bak"));
}

TEST(Backup, UnchangedFileIsNotCopiedAgain) {
  BackupRun run(2);
  run.Change(1, "v1");
  run.Start(1);
  // Drops the two lines of the first start, so that any line left at the end comes from the starts
  // without a change.
  run.log_.clear();
  run.Start(2);
  run.Start(3);
  EXPECT_TRUE(run.log_.empty());
  EXPECT_FALSE(run.Has(".ba1"));
}

// With a count of 1 each changed start replaces .bak, and the earlier content is not kept
// anywhere.
TEST(Backup, CountOneNeverMakesGenerations) {
  BackupRun run(1);
  for (int day = 1; day <= 4; ++day) {
    run.Change(day, "v" + std::to_string(day));
    run.Start(day);
  }
  EXPECT_EQ(run.Content(".bak"), "v4");
  EXPECT_FALSE(run.Has(".ba1"));
  EXPECT_FALSE(run.Has(".ba2"));
}

TEST(Backup, CountNineKeepsNineGenerationsNewestFirst) {
  BackupRun run(9);
  for (int day = 1; day <= 12; ++day) {
    run.Change(day, "v" + std::to_string(day));
    run.Start(day);
  }
  EXPECT_EQ(run.Content(".bak"), "v12");
  for (int n = 1; n <= 9; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(run.Content(".ba" + std::to_string(n)), "v" + std::to_string(12 - n));
  }
  EXPECT_FALSE(run.Has(".ba10"));
}

// On day 2 the first start moves day1-later to .ba1 and puts day2-a in .bak; the second only
// replaces .bak. So day2-a survives in no copy, and .ba1 keeps the last state of the day before.
TEST(Backup, GenerationsShiftOnlyOnTheFirstChangedStartOfALaterDay) {
  BackupRun run(3);
  run.Change(1, "day1");
  run.Start(1);
  run.Change(1, "day1-later", 11);
  run.Start(1, 12);
  EXPECT_EQ(run.Content(".bak"), "day1-later");
  EXPECT_FALSE(run.Has(".ba1"));  // the same day never shifts

  run.Change(2, "day2-a", 9);
  run.Start(2, 10);
  run.Change(2, "day2-b", 11);
  run.Start(2, 12);
  EXPECT_EQ(run.Content(".bak"), "day2-b");
  EXPECT_EQ(run.Content(".ba1"), "day1-later");
  EXPECT_FALSE(run.Has(".ba2"));  // a second shift that day would have pushed day1 on
}

TEST(SubBackup, MissingSourceMakesNothing) {
  TempDir dir;
  shared::FixedClock clock(Day(1));
  ArchiveBackup backup(clock, {}, [](const std::string&) {});
  EXPECT_FALSE(backup.SubBackup(dir.File("none.dbf"), ".bak", false));
  EXPECT_FALSE(platform::FileExists(dir.File("none.bak")));
}

// With the last argument true, a target whose time falls on the clock's day is left alone: written
// at 8 on day 5, it still blocks the copy at 18. On day 6 the same call replaces it.
TEST(SubBackup, DailyCopyLeavesATargetWrittenToday) {
  TempDir dir;
  const std::string file = dir.File("image");
  WriteBytes(file, "new");
  WriteBytes(dir.File("image.ba_"), "old");
  ASSERT_TRUE(platform::SetFileTimeOf(dir.File("image.ba_"), platform::FileTimeFromLocal(Day(5, 8))));
  shared::FixedClock clock(Day(5, 18));
  ArchiveBackup backup(clock, {}, [](const std::string&) {});
  EXPECT_FALSE(backup.SubBackup(file, ".ba_", true));
  EXPECT_EQ(ReadBytes(dir.File("image.ba_")), "old");
  clock.Set(Day(6));
  EXPECT_TRUE(backup.SubBackup(file, ".ba_", true));
  EXPECT_EQ(ReadBytes(dir.File("image.ba_")), "new");
}

// The folder name contains .ba as well. Source and target are both read back, to show that the
// extension was changed in the file name and the table itself left untouched.
TEST(SubBackup, FolderNamedLikeABackupStillCopiesTheTable) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "my.backups");
  const std::string file = dir.File("my.backups/device.dbf");
  WriteBytes(file, "rows");
  shared::FixedClock clock(Day(1));
  ArchiveBackup backup(clock, {}, [](const std::string&) {});
  EXPECT_TRUE(backup.SubBackup(file, ".ba_", false));
  EXPECT_EQ(ReadBytes(file), "rows");
  EXPECT_EQ(ReadBytes(dir.File("my.backups/device.ba_")), "rows");
}

// The error goes to the log and to failures() in both rounds; show decides only whether warnings()
// receives the text too.
TEST(SubBackup, FailureIsLoggedAndShownOnlyWhenConfigured) {
  for (const bool show : {true, false}) {
    SCOPED_TRACE(show);
    TempDir dir;
    const std::string file = dir.File("struct");
    WriteBytes(file, "tree");
    // A folder under the target's name can be neither removed nor replaced.
    std::filesystem::create_directories(dir.path() / "struct.bak" / "x");
    shared::FixedClock clock(Day(1));
    std::vector<std::string> log;
    ArchiveBackup backup(clock, {2, show}, [&](const std::string& line) { log.push_back(line); });
    EXPECT_FALSE(backup.SubBackup(file, ".bak", false));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], shared::text::Ru("Ошибка создания ") + dir.File("struct.bak") +
                          ": Cannot replace file (Is a directory)");
    const std::string warning = "Backup warning :\r\n" + shared::text::Ru("Ошибка создания резервной копии") +
                                shared::text::Ru("\r\nИз ") + file + shared::text::Ru("\r\nВ ") +
                                dir.File("struct.bak") + "\r\nCannot replace file (Is a directory)";
    // Shown or not, the failure is there for a run without a window to report.
    EXPECT_EQ(backup.failures(), std::vector<std::string>{warning});
    EXPECT_EQ(backup.warnings(), show ? std::vector<std::string>{warning} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace console::archive
