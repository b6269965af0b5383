/*
 * Checks that copying a file gives the same bytes at sizes around the copy's piece size, keeps or
 * renews the file time as asked, and replaces the target completely or not at all. Each case works
 * in a fresh folder whose list of entries is compared afterwards, so a forgotten temporary file
 * shows up on success as well as on failure.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/api/file_system.h"
#include "platform/api/file_times.h"
#include "tests/support/failing_writer.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using test_support::FolderEntries;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

// The sizes below are built from this value. If the copy's own piece size changes, they no longer
// fall on its edges and this has to follow.
constexpr size_t kPiece = 1024 * 1024;  // what the copy moves at a time

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  // The i / 7 term keeps the bytes from repeating every 256, so a piece written twice or in the
  // wrong place is noticed. Byte 0 is 0, while byte 1048576 is 36: the product's low byte is 0 and
  // 1048576 / 7 = 149796 has the low byte 36.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return bytes;
}

TEST(CopyFile, CopiesEveryByteAroundThePieceSizeAndKeepsTheTimeWhenAsked) {
  // The second number is not zero, so a copy that kept only whole seconds would fail the
  // comparison.
  const FileTime old_time{1234567890, 123456789};
  // Covers no piece at all, a single byte, one byte either side of a full piece, and three full
  // pieces with a short one after them.
  for (const size_t size : {size_t{0}, size_t{1}, kPiece - 1, kPiece, kPiece + 1, 3 * kPiece + 17}) {
    for (const CopyTime time : {CopyTime::kKeep, CopyTime::kNew}) {
      SCOPED_TRACE(std::to_string(size) + (time == CopyTime::kKeep ? " keep" : " new"));
      TempDir dir;
      const std::string content = Pattern(size);
      WriteBytes(dir.File("device.dbf"), content);
      ASSERT_TRUE(SetFileTimeOf(dir.File("device.dbf"), old_time).ok());
      WriteBytes(dir.File("device.ba_"), "an older copy, longer than some of the new ones");
      ASSERT_TRUE(CopyFile(dir.File("device.dbf"), dir.File("device.ba_"), time).ok());
      // Compared inside EXPECT_TRUE, so a mismatch does not print megabytes of content.
      EXPECT_TRUE(ReadBytes(dir.File("device.ba_")) == content);
      if (time == CopyTime::kKeep) {
        EXPECT_EQ(FileTimeOf(dir.File("device.ba_")), old_time);
      } else {
        EXPECT_GT(FileTimeOf(dir.File("device.ba_"))->seconds, old_time.seconds);
      }
      EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"device.ba_", "device.dbf"}));
    }
  }
}

TEST(CopyFile, FailureSaysWhyAndLeavesTheOldTarget) {
  struct Case {
    std::string name;
    std::string from, to;  // relative to the test's folder
    std::string message;
    // Cases that leave this out run without a limit. The last one allows half a piece for a source
    // of a piece and 5 bytes, so the write breaks off part way.
    rlim_t write_limit = RLIM_INFINITY;  // writes past it fail as on a full disk
  };
  const std::vector<Case> cases = {
      {"no source", "missing.dbf", "device.bak", "Cannot open file (No such file or directory)"},
      {"source is a folder", "folder", "device.bak", "Cannot read file (it is a folder)"},
      {"no target folder", "device.dbf", "none/device.bak", "Cannot create temporary file (No such file or directory)"},
      {"target is a folder", "device.dbf", "folder", "Cannot replace file (Is a directory)"},
      {"write fails part way", "device.dbf", "device.bak", "Cannot write file (File too large)", kPiece / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir.File("device.dbf"), Pattern(kPiece + 5));
    WriteBytes(dir.File("device.bak"), "previous backup");
    std::filesystem::create_directories(dir.path() / "folder" / "x");
    const std::vector<std::string> before = FolderEntries(dir.path());
    // The limit lives only inside this lambda and is gone before the checks below run.
    const shared::Status copied = [&] {
      const test_support::FileSizeLimit limit(c.write_limit);
      return CopyFile(dir.File(c.from), dir.File(c.to), CopyTime::kKeep);
    }();
    ASSERT_FALSE(copied.ok());
    EXPECT_EQ(copied.error().message, c.message);
    EXPECT_EQ(ReadBytes(dir.File("device.bak")), "previous backup");
    EXPECT_EQ(FolderEntries(dir.path()), before) << "a temporary file was left";
  }
}

}  // namespace
}  // namespace platform
