/*
 * Checks that StreamedReplacement collects pieces apart from the target path and puts them there
 * on Commit. Each test works in its own temporary folder and compares both the target's bytes and
 * the folder's listing, so a temporary file left behind shows as an extra name. The last test
 * covers the exclusion between a replacement and a HeldFile on one path, which works in both
 * directions.
 */
#include "platform/api/streamed_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/api/file_system.h"
#include "tests/support/failing_writer.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using test_support::FileSizeLimit;
using test_support::FolderEntries;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

using Names = std::vector<std::string>;

TEST(StreamedReplacement, CommitPutsThePiecesAndPatchesUnderThePath) {
  struct Case {
    std::string name;
    bool existing;
  };
  for (const Case& c : std::vector<Case>{{"over an old file", true}, {"as a new file", false}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("device.dbf");
    // The old text is longer than the 13 new bytes, so a tail left from overwriting in place would
    // show.
    if (c.existing) WriteBytes(path, "old content that is longer than the new one");
    auto replacement = StreamedReplacement::Begin(path);
    ASSERT_TRUE(replacement.ok());
    ASSERT_TRUE(replacement->Write("header."));
    // The length is given because the text holds a zero byte: four letters, the zero and \xC0 make
    // 6.
    ASSERT_TRUE(replacement->Write(std::string("rows\0\xC0", 6)));
    // Offset 1 counts from the start of the whole output, not of the last piece: "header." becomes
    // "hEAder.".
    ASSERT_TRUE(replacement->WriteAt(1, "EA"));
    if (c.existing) {
      EXPECT_EQ(ReadBytes(path), "old content that is longer than the new one");
    }
    ASSERT_TRUE(replacement->Commit());
    EXPECT_EQ(ReadBytes(path), std::string("hEAder.rows\0\xC0", 13));
    EXPECT_EQ(FolderEntries(dir.path()), Names{"device.dbf"});
    // Commit ends the replacement, so a later piece is refused.
    EXPECT_FALSE(replacement->Write("late").ok());
  }
}

TEST(StreamedReplacement, DroppedOrFailedReplacementLeavesTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.File("device.dbf");
  WriteBytes(path, "old");
  {
    // This one leaves its scope without Commit, which must drop the new bytes.
    auto dropped = StreamedReplacement::Begin(path);
    ASSERT_TRUE(dropped.ok());
    ASSERT_TRUE(dropped->Write("new"));
  }
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(FolderEntries(dir.path()), Names{"device.dbf"});
  {
    auto failing = StreamedReplacement::Begin(path);
    ASSERT_TRUE(failing.ok());
    // Running as root, permissions would not stop the writer; the size limit does.
    const FileSizeLimit limit(1024);
    // 4096 bytes pass the limit of 1024, so the write fails. The limit is declared after the
    // replacement and is therefore lifted before the replacement is destroyed.
    EXPECT_FALSE(failing->Write(std::string(4096, 'x')).ok());
  }
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(FolderEntries(dir.path()), Names{"device.dbf"});
}

TEST(StreamedReplacement, KeepsThePermissionsOfTheOldFile) {
  TempDir dir;
  const std::string path = dir.File("device.dbf");
  WriteBytes(path, "old");
  // With the common umask of 022 a new file gets at most 0644, so 0640 afterwards shows that the
  // mode was carried over.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  auto replacement = StreamedReplacement::Begin(path);
  ASSERT_TRUE(replacement.ok());
  ASSERT_TRUE(replacement->Write("new"));
  ASSERT_TRUE(replacement->Commit());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(StreamedReplacement, RefusedWhileAHeldFileHoldsThePath) {
  TempDir dir;
  const std::string path = dir.File("device.dbf");
  WriteBytes(path, "old");
  {
    auto held = HeldFile::Acquire(path);
    ASSERT_TRUE(held.ok());
    EXPECT_FALSE(StreamedReplacement::Begin(path).ok());
  }
  // The hold ended with its scope, so the same call now succeeds.
  auto replacement = StreamedReplacement::Begin(path);
  ASSERT_TRUE(replacement.ok());
  // No hold starts while the replacement is under way.
  EXPECT_FALSE(HeldFile::Acquire(path).ok());
}

}  // namespace
}  // namespace platform
