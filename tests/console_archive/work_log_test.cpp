/*
 * Runs the work log against files in a temporary folder with a clock that stands still, so whole
 * files can be compared byte for byte. A log adds its opening line with the first message, holds
 * lines back while a batch is open and adds a closing line on Close. The later tests let two logs
 * share one file and move an oversized file aside through the backup, after which the log starts
 * afresh.
 */
#include "console/archive/work_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/archive/backup.h"
#include "platform/api/file_system.h"
#include "shared/text/codepage.h"
#include "tests/support/temp_dir.h"

namespace console::archive {
namespace {

using shared::text::DateTime;
using shared::text::Ru;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

const DateTime kNow{2026, 12, 1, 9, 5, 3, 0};

TEST(WorkLog, LinesCarryTimeUserAndMessageInCp1251WithCrLf) {
  TempDir dir;
  shared::FixedClock clock(kNow);
  {
    WorkLog log(dir.File("ordla.log"), "IVAN", "PC1", clock);
    ASSERT_TRUE(log.Log(Ru("начал работу")));
    // Close writes the closing line itself. The log is destroyed right after it, and the exact
    // comparison below has room for just one closing line.
    log.Close();
  }
  EXPECT_EQ(ReadBytes(dir.File("ordla.log")), "01.12.2026 09:05:03 --- LOG File is open for PC1\r\n" +
                                                  Ru("01.12.2026 09:05:03 IVAN начал работу\r\n") +
                                                  "01.12.2026 09:05:03 --- LOG File is closed for PC1\r\n");
}

TEST(WorkLog, BatchWritesNothingUntilItEndsThenEveryLineInOrder) {
  TempDir dir;
  shared::FixedClock clock(kNow);
  WorkLog log(dir.File("ordla.log"), "IVAN", "PC1", clock);
  const std::string open_line = "01.12.2026 09:05:03 --- LOG File is open for PC1\r\n";
  {
    // Batches nest: the end of inner leaves "one" and "two" held back, and the end of outer writes
    // them together with "three", the opening line first.
    WorkLog::Batch outer(log);
    ASSERT_TRUE(log.Log("one"));
    {
      WorkLog::Batch inner(log);
      ASSERT_TRUE(log.Log("two"));
    }
    // Only the outermost batch writes.
    EXPECT_EQ(ReadBytes(dir.File("ordla.log")), "");
    ASSERT_TRUE(log.Log("three"));
  }
  EXPECT_EQ(ReadBytes(dir.File("ordla.log")), open_line + "01.12.2026 09:05:03 IVAN one\r\n" +
                                                  "01.12.2026 09:05:03 IVAN two\r\n" +
                                                  "01.12.2026 09:05:03 IVAN three\r\n");
  // With no batch open, a line is in the file as soon as Log returns.
  ASSERT_TRUE(log.Log("after"));
  EXPECT_TRUE(ReadBytes(dir.File("ordla.log")).ends_with("IVAN after\r\n"));
}

TEST(WorkLog, CloseInsideABatchWritesTheGatheredLinesBeforeTheClosingLine) {
  TempDir dir;
  shared::FixedClock clock(kNow);
  WorkLog log(dir.File("ordla.log"), "IVAN", "PC1", clock);
  // Declared after the log, so it is destroyed before it. Here it is still open when Close runs
  // and when the file is read.
  WorkLog::Batch batch(log);
  ASSERT_TRUE(log.Log("gathered"));
  log.Close();
  EXPECT_EQ(ReadBytes(dir.File("ordla.log")),
            "01.12.2026 09:05:03 --- LOG File is open for PC1\r\n"
            "01.12.2026 09:05:03 IVAN gathered\r\n"
            "01.12.2026 09:05:03 --- LOG File is closed for PC1\r\n");
}

TEST(WorkLog, LargeBatchGoesOutBeforeItEnds) {
  TempDir dir;
  shared::FixedClock clock(kNow);
  WorkLog log(dir.File("ordla.log"), "IVAN", "PC1", clock);
  WorkLog::Batch batch(log);
  const std::string line(1000, 'x');
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(log.Log(line));
  // A line takes 20 bytes of time, 5 of user, 1000 of text and 2 of line end, so 100 lines make
  // 102,700 bytes. More than 65,536 of them must be on disk while the batch is still open.
  EXPECT_GT(ReadBytes(dir.File("ordla.log")).size(), 64u * 1024u);
}

TEST(WorkLog, SizeZeroOrLessWritesNoFileAtAll) {
  for (const int size : {0, -1}) {
    SCOPED_TRACE(size);
    TempDir dir;
    shared::FixedClock clock(kNow);
    {
      WorkLog log(dir.File("ordla.log"), "IVAN", "PC1", clock);
      log.SetLimit(size);
      // Log still reports success when the limit turns the file off, so callers needn't treat that
      // as an error.
      ASSERT_TRUE(log.Log("x"));
      log.Close();
    }
    EXPECT_FALSE(platform::FileExists(dir.File("ordla.log")));
  }
}

TEST(WorkLog, KindNameGoesInFrontUnlessTheMessageNamesIt) {
  const LogNode computer{3, "PC1", Ru("Компьютер")};
  const LogNode nameless{3, "PC1", ""};
  struct Case {
    const LogNode* node;
    std::string message, expected;
  };
  // The kind is looked for anywhere in the message and without regard to case, Cyrillic letters
  // included. A null node or an empty kind leaves the message as it is.
  const std::vector<Case> cases = {
      {nullptr, Ru("Удален PC1"), Ru("Удален PC1")},
      {&computer, Ru("Удален PC1"), Ru("Компьютер Удален PC1")},
      {&computer, Ru("удален компьютер PC1"), Ru("удален компьютер PC1")},
      {&computer, Ru("КОМПЬЮТЕР PC1 удален"), Ru("КОМПЬЮТЕР PC1 удален")},
      {&nameless, "x", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shared::text::Cp1251ToUtf8(c.message));
    EXPECT_EQ(WithKindName(c.node, c.message), c.expected);
  }
}

TEST(WorkLog, TwoConsolesAppendWholeLinesToOneLog) {
  TempDir dir;
  shared::FixedClock clock(kNow);
  WorkLog a(dir.File("ordla.log"), "A", "PC1", clock);
  // Both logs exist before the first message, yet the opening line for PC2 comes after "A one": it
  // is written with b's first line, not by the constructor.
  WorkLog b(dir.File("ordla.log"), "B", "PC2", clock);
  ASSERT_TRUE(a.Log("one"));
  ASSERT_TRUE(b.Log("two"));
  ASSERT_TRUE(a.Log("three"));
  const std::string stamp = "01.12.2026 09:05:03 ";
  EXPECT_EQ(ReadBytes(dir.File("ordla.log")), stamp + "--- LOG File is open for PC1\r\n" + stamp + "A one\r\n" + stamp +
                                                  "--- LOG File is open for PC2\r\n" + stamp + "B two\r\n" + stamp +
                                                  "A three\r\n");
}

TEST(WorkLog, RotatesOnlyAboveTheLimit) {
  struct Case {
    std::uint64_t size;
    bool rotated;
  };
  // A file of exactly the limit stays; one byte more moves it to ordla.bak.
  const std::vector<Case> cases = {{kMebibyte, false}, {kMebibyte + 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    TempDir dir;
    const std::string path = dir.File("ordla.log");
    WriteBytes(path, std::string(c.size, 'x'));
    shared::FixedClock clock(kNow);
    WorkLog log(path, "IVAN", "PC1", clock);
    log.SetLimit(1);
    // The backup reports into the very log being rotated. The checks below allow no such line in
    // the file, neither after a move nor when the size is within the limit.
    ArchiveBackup backup(clock, {}, [&](const std::string& line) { ASSERT_TRUE(log.Log(line)); });
    EXPECT_EQ(log.RotateIfLarger(backup), c.rotated);
    EXPECT_EQ(platform::FileExists(dir.File("ordla.bak")), c.rotated);
    if (c.rotated) {
      EXPECT_EQ(platform::FileSize(dir.File("ordla.bak")), c.size);
      EXPECT_FALSE(platform::FileExists(path));
      ASSERT_TRUE(log.Log("next"));
      EXPECT_EQ(ReadBytes(path),
                "01.12.2026 09:05:03 --- LOG File is open for PC1\r\n01.12.2026 09:05:03 IVAN next\r\n");
    } else {
      EXPECT_EQ(platform::FileSize(path), c.size);
    }
  }
}

}  // namespace
}  // namespace console::archive
