/*
 * Checks which leftover temporary files the clean-up deletes and which it must leave alone. A file
 * goes only when its name has the temporary's shape, it is a plain file and no living writer holds
 * it. The first test puts look-alikes and a live writer of the same process side by side in one
 * folder. The second forks a real writer, waits on a pipe until its data is written, kills it and
 * cleans up before and after the kill.
 */
#include "platform/api/abandoned_temporaries.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/api/file_system.h"
#include "platform/api/streamed_replace.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using test_support::FolderEntries;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

using Names = std::vector<std::string>;

// The temporary files in a folder, as a killed writer leaves them.
Names Temporaries(const std::filesystem::path& folder) {
  // Filters by name alone, so folders and links with a fitting name are listed too.
  Names names;
  for (const std::string& name : FolderEntries(folder)) {
    if (IsReplacementTemporaryName(name)) names.push_back(name);
  }
  return names;
}

TEST(AbandonedTemporaries, OnlyTemporariesWhoseWriterIsGoneAreRemoved) {
  struct Case {
    std::string name;
    bool removed;
  };
  // The names that fit have a dot, a non-empty name, another dot and exactly six letters or
  // digits. ".bashrc" has six letters after its dot but no second dot, and "..Ab12Cd" has nothing
  // between its two.
  const std::vector<Case> cases = {
      {".device.dbf.Ab12Cd", true},  {".struct.ba_.x9Y8z7", true}, {".Update.log.QWERTY", true},
      {".device.ba_.000000", true},  {"device.dbf", false},        {".device.dbf", false},
      {".device.dbf.Ab12C", false},  {".device.dbf.Ab12Cde", false}, {".device.dbf.Ab-2Cd", false},
      {"device.dbf.Ab12Cd", false},  {"..Ab12Cd", false},          {".bashrc", false},
  };
  TempDir dir;
  // Each file is 100 bytes long, which is the size the clean-up has to report below.
  for (const Case& c : cases) WriteBytes(dir.File(c.name), std::string(100, 'x'));
  // Look-alikes that are no plain files.
  std::filesystem::create_directory(dir.path() / ".folder.Ab12Cd");
  WriteBytes(dir.File("target"), "target");
  // The link's own name fits. Its target is checked afterwards as well, in case the clean-up
  // followed the link.
  std::filesystem::create_symlink(dir.path() / "target", dir.path() / ".link.Ab12Cd");
  // A live writer: its temporary is locked while the pieces are written.
  WriteBytes(dir.File("big.dbf"), "old");
  auto writing = StreamedReplacement::Begin(dir.File("big.dbf"));
  ASSERT_TRUE(writing.ok());
  ASSERT_TRUE(writing->Write("new content"));
  // The last six characters of the temporary's name are not known to the test, so it is found by
  // its prefix among the other temporaries in the folder.
  const Names live_temporary = [&] {
    Names names;
    for (const std::string& name : Temporaries(dir.path())) {
      if (name.starts_with(".big.dbf.")) names.push_back(name);
    }
    return names;
  }();
  ASSERT_EQ(live_temporary.size(), 1u);

  const std::vector<AbandonedTemporary> removed = RemoveAbandonedTemporaries(dir.path().string());

  Names removed_names;
  for (const AbandonedTemporary& r : removed) {
    removed_names.push_back(r.name);
    EXPECT_EQ(r.size, 100u) << r.name;
  }
  // Both lists are sorted before they are compared, so the order in which the folder is read does
  // not matter.
  std::sort(removed_names.begin(), removed_names.end());
  Names expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsReplacementTemporaryName(c.name), c.removed);
    EXPECT_EQ(std::filesystem::exists(dir.path() / c.name), !c.removed);
    if (c.removed) expected.push_back(c.name);
  }
  std::sort(expected.begin(), expected.end());
  // Equal lists also prove that the folder, the link and the live temporary were not reported as
  // removed.
  EXPECT_EQ(removed_names, expected);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / ".folder.Ab12Cd"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / ".link.Ab12Cd"));
  EXPECT_EQ(ReadBytes(dir.File("target")), "target");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / live_temporary.front()));
  // The writer goes on as if nothing happened.
  ASSERT_TRUE(writing->Commit());
  EXPECT_EQ(ReadBytes(dir.File("big.dbf")), "new content");
}

TEST(AbandonedTemporaries, WriterKilledMidWayLeavesOneTheNextCleanUpRemoves) {
  TempDir dir;
  const std::string path = dir.File("device.dbf");
  WriteBytes(path, "the table as it was");
  // The child sends one byte through this pipe once its temporary exists and holds data, so the
  // parent needs no guess about timing.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    ::close(pipe_fds[0]);
    auto replacement = StreamedReplacement::Begin(path);
    // The child leaves through _exit, which skips destructors and so keeps it from deleting the
    // parent's test folder.
    if (!replacement.ok() || !replacement->Write(std::string(1 << 20, 'n'))) ::_exit(1);
    (void)!::write(pipe_fds[1], "w", 1);
    ::pause();  // killed here, mid-way
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  char ready = 0;
  // Blocks until the child is ready. If the child gives up early, the last write end closes with
  // it and read returns 0, so the test fails instead of hanging.
  ASSERT_EQ(::read(pipe_fds[0], &ready, 1), 1);
  ::close(pipe_fds[0]);
  // While the writer lives its temporary stays.
  EXPECT_TRUE(RemoveAbandonedTemporaries(dir.path().string()).empty());
  ASSERT_EQ(Temporaries(dir.path()).size(), 1u);
  ASSERT_EQ(::kill(writer, SIGKILL), 0);
  int status = 0;
  // Once waitpid returns the writer is gone and the kernel has dropped its locks; cleaning up
  // right after kill could still find the temporary held.
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  ASSERT_EQ(Temporaries(dir.path()).size(), 1u);

  const std::vector<AbandonedTemporary> removed = RemoveAbandonedTemporaries(dir.path().string());

  ASSERT_EQ(removed.size(), 1u);
  // 1 << 20 is the 1048576 bytes the child wrote before it sent its byte.
  EXPECT_EQ(removed.front().size, 1u << 20);
  EXPECT_TRUE(Temporaries(dir.path()).empty());
  EXPECT_EQ(ReadBytes(path), "the table as it was");
}

}  // namespace
}  // namespace platform
