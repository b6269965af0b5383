/*
 * Checks how whole files are read, swapped and held for exclusive writing, using real files in a
 * temporary folder made anew for each test. A test prepares the folder, acts through the platform
 * calls, then looks at bytes, permission bits and folder entries by means that bypass those calls.
 * Listing the folder shows whether temporary files were left behind. For holds, a further Acquire
 * on the same path is the probe: it must fail while a HeldFile owns the path and succeed once that
 * owner is gone. Scopes in braces therefore matter, since they decide when a hold or a size limit
 * ends.
 */
#include "platform/api/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shared/text/codepage.h"
#include "tests/support/failing_writer.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using shared::text::Ru;
using test_support::FileSizeLimit;
using test_support::FolderEntries;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

using Names = std::vector<std::string>;

// Bytes a text file would mangle: NUL, CR LF, cp1251 letters.
const std::string kBinary = std::string("a\0b\r\n", 5) + "\xC0\xFF\x98";

// Gives the permission bits with setuid, setgid and sticky; the mask 07777 drops the file type
// that st_mode also carries.
mode_t ModeOf(const std::string& path) {
  struct stat st{};
  // EXPECT, not ASSERT, because ASSERT returns void and this function returns a value. After a
  // failed stat the zeroed struct yields mode 0.
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(FileSystem, ReadWholeFileFailsWhenThereIsNoFileToRead) {
  const TempDir dir;
  // Besides a missing file, the folder itself is tried: Linux lets a folder be opened for reading
  // and only the read fails, so a check of the open alone would miss it.
  for (const std::string& path : {dir.File("missing.ini"), dir.path().string()}) {
    SCOPED_TRACE(path);
    const auto read = ReadWholeFile(path);
    ASSERT_FALSE(read.ok());
    // The error must carry the path exactly as the caller gave it.
    EXPECT_EQ(read.error().where, path);
  }
}

TEST(FileSystem, ReplaceFileCreatesAndReplacesWithoutLeavingTemporaryFiles) {
  const TempDir dir;
  const std::string path = dir.File("tux.ini");
  // Lengths go from 21 bytes to 8 to 0, so each later write is shorter than the one before.
  ASSERT_TRUE(ReplaceFile(path, "first, longer content"));
  EXPECT_EQ(ReadBytes(path), "first, longer content");
  // A shorter content must not leave the tail of the old one.
  ASSERT_TRUE(ReplaceFile(path, kBinary));
  EXPECT_EQ(*ReadWholeFile(path), kBinary);
  ASSERT_TRUE(ReplaceFile(path, ""));
  // An empty file is a successful read of an empty string, not an error.
  EXPECT_EQ(*ReadWholeFile(path), "");
  // Looked at after all three replacements, so a temporary file left by any of them would show up
  // here.
  EXPECT_EQ(FolderEntries(dir.path()), Names{"tux.ini"});
}

TEST(FileSystem, ReplaceFileFailsWhenFolderIsMissing) {
  const TempDir dir;
  EXPECT_FALSE(ReplaceFile(dir.File("no/such/folder/x.ini"), "x"));
  // The missing parents must not be created on the way to the failure.
  EXPECT_TRUE(FolderEntries(dir.path()).empty());
}

TEST(FileSystem, ReplaceFileKeepsPermissionBitsOfTheReplacedFile) {
  const TempDir dir;
  const std::string path = dir.File("tux.ini");
  // 0444 has to stay last: a further round would begin by writing into a read-only file, which an
  // ordinary user may not open for writing. It also shows that the replacement does not depend on
  // write permission for the old file.
  for (mode_t mode : {0600, 0640, 0755, 0444}) {
    SCOPED_TRACE(mode);
    WriteBytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(ReplaceFile(path, "new"));
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(ModeOf(path), mode);
  }
}

TEST(FileSystem, ReplaceFileKeepsOldFileWhenWriteFails) {
  const TempDir dir;
  const std::string path = dir.File("tux.ini");
  WriteBytes(path, "old content");
  // 64 KiB against a limit of 1024 bytes: the write breaks off partway, after some data may
  // already be on disk.
  const std::string big(64 * 1024, 'x');
  Status replaced;
  Status created;
  {
    // Running as root, permissions would not stop the writer; the size limit does.
    const FileSizeLimit limit(1024);
    // Both results are stored and checked after the scope closes, so no assertion has to report
    // while the size limit is in force.
    replaced = ReplaceFile(path, big);
    created = ReplaceFile(dir.File("new.ini"), big);
  }
  EXPECT_FALSE(replaced.ok());
  EXPECT_FALSE(created.ok());
  EXPECT_EQ(ReadBytes(path), "old content");
  // One entry proves two things: no temporary file remains, and the failed creation left no
  // partial new.ini.
  EXPECT_EQ(FolderEntries(dir.path()), Names{"tux.ini"});
  // Nothing of the limit outlives the test.
  ASSERT_TRUE(ReplaceFile(path, big));
  EXPECT_EQ(ReadBytes(path), big);
}

TEST(HeldFile, AcquireFailsWhenFileIsMissing) {
  const TempDir dir;
  const auto held = HeldFile::Acquire(dir.File("missing.dbf"));
  ASSERT_FALSE(held.ok());
  EXPECT_EQ(held.error().where, dir.File("missing.dbf"));
  // Acquire must not create the file it was asked to hold.
  EXPECT_TRUE(FolderEntries(dir.path()).empty());
}

TEST(HeldFile, HoldRefusesOtherWritersButNotReaders) {
  const TempDir dir;
  const std::string path = dir.File("table.dbf");
  WriteBytes(path, kBinary);
  auto held = HeldFile::Acquire(path);
  ASSERT_TRUE(held.ok()) << held.error().Text();
  // The refusal must work within one process too. Classic fcntl record locks belong to the process
  // and would let this second Acquire through.
  EXPECT_FALSE(HeldFile::Acquire(path).ok());
  EXPECT_FALSE(ReplaceFile(path, "intruder"));
  EXPECT_FALSE(HeldFile::Create(path, "intruder").ok());
  // Reading works both by path, as an outsider would, and through the holder.
  EXPECT_EQ(*ReadWholeFile(path), kBinary);
  EXPECT_EQ(*held->Read(), kBinary);
  // The refused writers must also clear away whatever they had prepared.
  EXPECT_EQ(FolderEntries(dir.path()), Names{"table.dbf"});
}

TEST(HeldFile, ReplaceSwapsContentAndKeepsTheHold) {
  const TempDir dir;
  const std::string path = dir.File("table.dbf");
  WriteBytes(path, "old content");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  auto held = HeldFile::Acquire(path);
  ASSERT_TRUE(held.ok());
  // Twice, so that the hold is seen to move with every new file, not just the first.
  for (const char* content : {"second", "third and last"}) {
    SCOPED_TRACE(content);
    ASSERT_TRUE(held->Replace(content));
    EXPECT_EQ(*ReadWholeFile(path), content);
    EXPECT_EQ(*held->Read(), content);
    // Probes the path again after the swap. If the hold had stayed with the old content's file,
    // this Acquire would get the new one.
    EXPECT_FALSE(HeldFile::Acquire(path).ok());
    EXPECT_FALSE(ReplaceFile(path, "intruder"));
    EXPECT_EQ(ReadBytes(path), content);
  }
  // The mode was set before Acquire and has to survive both swaps.
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(FolderEntries(dir.path()), Names{"table.dbf"});
}

TEST(HeldFile, FailedReplaceKeepsOldContentAndTheHold) {
  const TempDir dir;
  const std::string path = dir.File("table.dbf");
  WriteBytes(path, "old content");
  auto held = HeldFile::Acquire(path);
  ASSERT_TRUE(held.ok());
  Status replaced;
  {
    const FileSizeLimit limit(1024);
    replaced = held->Replace(std::string(64 * 1024, 'x'));
  }
  EXPECT_FALSE(replaced.ok());
  EXPECT_EQ(ReadBytes(path), "old content");
  // Read through the holder as well: after the failure it must still refer to the old file, not to
  // the unfinished one.
  EXPECT_EQ(*held->Read(), "old content");
  EXPECT_FALSE(HeldFile::Acquire(path).ok());
  EXPECT_EQ(FolderEntries(dir.path()), Names{"table.dbf"});
}

TEST(HeldFile, HoldEndsWhenHeldFileIsDestroyed) {
  const TempDir dir;
  const std::string path = dir.File("table.dbf");
  WriteBytes(path, "content");
  {
    auto held = HeldFile::Acquire(path);
    ASSERT_TRUE(held.ok());
    EXPECT_FALSE(HeldFile::Acquire(path).ok());
  }
  // The HeldFile made here is a temporary that dies at the end of the statement. Its hold is
  // already over when ReplaceFile runs on the next line; kept in a variable, it would make that
  // call fail.
  EXPECT_TRUE(HeldFile::Acquire(path).ok());
  EXPECT_TRUE(ReplaceFile(path, "new"));
}

TEST(HeldFile, HoldMovesWithTheObject) {
  const TempDir dir;
  const std::string path = dir.File("table.dbf");
  const std::string other_path = dir.File("other.dbf");
  WriteBytes(path, "content");
  WriteBytes(other_path, "other");
  auto held = HeldFile::Acquire(path);
  ASSERT_TRUE(held.ok());
  // `held` stays alive but empty-handed; the hold now belongs to `owner`.
  std::optional<HeldFile> owner(std::move(*held));
  // The moved-from object ends first and must not take the hold with it.
  { const HeldFile moved_from = std::move(*held); }
  EXPECT_FALSE(HeldFile::Acquire(path).ok());
  EXPECT_EQ(*owner->Read(), "content");

  auto other = HeldFile::Acquire(other_path);
  ASSERT_TRUE(other.ok());
  // Taking over another hold gives up the one held before.
  *other = std::move(*owner);
  // Destroys an object whose hold has moved to `other`; path must stay held, as the probe below
  // confirms.
  owner.reset();
  EXPECT_TRUE(HeldFile::Acquire(other_path).ok());
  EXPECT_FALSE(HeldFile::Acquire(path).ok());
  // The path travels with the hold, so `other` no longer names other.dbf.
  EXPECT_EQ(other->path(), path);
}

TEST(HeldFile, CreateWritesAndHoldsNewFile) {
  const TempDir dir;
  const std::string fresh = dir.File("fresh.dbf");
  const std::string existing = dir.File("existing.dbf");
  WriteBytes(existing, "old content");
  {
    auto created = HeldFile::Create(fresh, kBinary);
    ASSERT_TRUE(created.ok()) << created.error().Text();
    // Create also takes over an existing file, provided nobody holds it;
    // HoldRefusesOtherWritersButNotReaders covers the held case.
    auto replaced = HeldFile::Create(existing, "new");
    ASSERT_TRUE(replaced.ok()) << replaced.error().Text();
    EXPECT_EQ(*ReadWholeFile(fresh), kBinary);
    EXPECT_EQ(*created->Read(), kBinary);
    EXPECT_EQ(ReadBytes(existing), "new");
    EXPECT_FALSE(HeldFile::Acquire(fresh).ok());
    EXPECT_FALSE(HeldFile::Acquire(existing).ok());
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(FolderEntries(dir.path()), (Names{"existing.dbf", "fresh.dbf"}));
  }
  EXPECT_TRUE(HeldFile::Acquire(fresh).ok());
}

TEST(FileSystem, CyrillicPathsAreUtf8NamesOnDisk) {
  const TempDir dir;
  // The API takes code page 1251 names, which Ru makes from the UTF-8 literals. The fs::path
  // values below spell the same names in UTF-8, so both pairs must meet at the same place on disk.
  const std::string folder = dir.path().string() + "/" + Ru("Отдел кадров");
  const std::string file = folder + "/" + Ru("Список.ini");
  const fs::path folder_on_disk = dir.path() / "Отдел кадров";
  const fs::path file_on_disk = folder_on_disk / "Список.ini";

  ASSERT_TRUE(CreateFolder(folder));
  EXPECT_TRUE(fs::is_directory(folder_on_disk));
  EXPECT_TRUE(FolderExists(folder));
  ASSERT_TRUE(ReplaceFile(file, "first"));
  EXPECT_EQ(ReadBytes(file_on_disk.string()), "first");
  EXPECT_TRUE(FileExists(file));
  {
    auto held = HeldFile::Acquire(file);
    ASSERT_TRUE(held.ok()) << held.error().Text();
    // Replace has to convert the name as well; a slip would leave a second, garbled entry for the
    // listing below to show.
    ASSERT_TRUE(held->Replace("second"));
    EXPECT_EQ(*ReadWholeFile(file), "second");
  }
  EXPECT_EQ(FolderEntries(folder_on_disk), Names{"Список.ini"});
  ASSERT_TRUE(RemoveFile(file));
  EXPECT_FALSE(fs::exists(file_on_disk));
}

}  // namespace
}  // namespace platform
