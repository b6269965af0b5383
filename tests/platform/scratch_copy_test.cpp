/*
 * Checks that CopyScratchFile produces an exact copy over an older one, and that its failures give
 * the expected message without touching a linked file or leaving a partial copy. Each case builds
 * its own temporary folder, and the write failure is produced by a file size limit.
 */
#include "platform/api/scratch_copy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/failing_writer.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using test_support::FolderEntries;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

// Adding i / 7 breaks the 256-byte repeat of i * 131, so shifted or repeated blocks show up: byte
// 0 is 0, but byte 256 is 36.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return bytes;
}

TEST(CopyScratchFile, GivesEveryByteOverAnyOlderCopyAndLeavesNothingElse) {
  constexpr size_t kMiB = 1024 * 1024;
  for (const size_t size : {size_t{0}, size_t{1}, size_t{15000}, kMiB + 3}) {
    SCOPED_TRACE(size);
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "work");
    const std::string content = Pattern(size);
    WriteBytes(dir.File("pc.ini"), content);
    // The older copy is longer than any source, so leftover bytes would show.
    WriteBytes(dir.File("work/pc.ini"), std::string(3 * kMiB, 'x'));
    ASSERT_TRUE(CopyScratchFile(dir.File("pc.ini"), dir.File("work/pc.ini")).ok());
    // Comparing inside EXPECT_TRUE avoids printing a megabyte on failure.
    EXPECT_TRUE(ReadBytes(dir.File("work/pc.ini")) == content);
    EXPECT_TRUE(ReadBytes(dir.File("pc.ini")) == content) << "the original stays as it was";
    EXPECT_EQ(FolderEntries(dir.path() / "work"), std::vector<std::string>{"pc.ini"});
  }
}

TEST(CopyScratchFile, FailuresSayWhyAndNeverWriteThroughALink) {
  struct Case {
    std::string name;
    std::string from;
    std::string message;
    rlim_t write_limit = RLIM_INFINITY;
  };
  const std::vector<Case> cases = {
      {"no source", "missing.ini", "Cannot open file (No such file or directory)"},
      {"source is a folder", "folder", "Cannot read file (not a plain file)"},
      {"a link stands under the copy's name", "pc.ini", "Cannot create file (Too many levels of symbolic links)"},
      {"write fails part way", "pc.ini", "Cannot write file (File too large)", 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "folder");
    std::filesystem::create_directories(dir.path() / "work");
    WriteBytes(dir.File("pc.ini"), Pattern(64 * 1024));
    WriteBytes(dir.File("victim"), "kept");
    // The setup depends on the start of the case name, so renaming that row would drop the link.
    if (c.name.starts_with("a link")) std::filesystem::create_symlink(dir.File("victim"), dir.File("work/copy.ini"));
    // The lambda ends the limit right after the copy. With 4096 of 65536 bytes allowed, writing
    // starts and then fails.
    const shared::Status copied = [&] {
      const test_support::FileSizeLimit limit(c.write_limit);
      return CopyScratchFile(dir.File(c.from), dir.File("work/copy.ini"));
    }();
    ASSERT_FALSE(copied.ok());
    EXPECT_EQ(copied.error().message, c.message);
    EXPECT_EQ(ReadBytes(dir.File("victim")), "kept");
    if (c.write_limit != RLIM_INFINITY) {
      EXPECT_FALSE(std::filesystem::exists(dir.File("work/copy.ini"))) << "a partial copy was left";
    }
  }
}

}  // namespace
}  // namespace platform
