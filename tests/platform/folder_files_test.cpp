/*
 * Checks which entries of a folder are listed, under which names and in what order, on folders
 * filled with awkward cases. Names on disk are UTF-8 or stray bytes, while results are in code
 * page 1251; what has no such form is reported separately in `unnamed`. Unreadable folders need a
 * caller without root rights, so that test runs its probe through AsOrdinaryUser, which may fork.
 */
#include "platform/api/folder_files.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "shared/text/codepage.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using shared::text::Ru;

// The temporary stream closes at the end of the statement, so the file is complete on return.
void Touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

TEST(ListVisibleFiles, GivesCodePageNamesOfPlainVisibleFilesOnly) {
  test_support::TempDir dir;
  const std::filesystem::path folder = dir.path() / "Конфигурации";
  std::filesystem::create_directories(folder / "sub");
  Touch(folder / "Бухгалтерия");
  Touch(folder / "000102030405");
  Touch(folder / ".hidden");
  Touch(dir.path() / "outside");
  // The link points at a plain file and is still left out: the entry itself counts, not its
  // target.
  std::filesystem::create_symlink(dir.path() / "outside", folder / "link");

  const std::string cp1251_folder = shared::text::Utf8ToCp1251(folder.string());
  // Sorted by code page bytes: digits (0x30 and up) come before Cyrillic letters (0xC0 and up).
  EXPECT_EQ(ListVisibleFiles(cp1251_folder), (std::vector<std::string>{"000102030405", Ru("Бухгалтерия")}));
  EXPECT_TRUE(ListVisibleFiles(cp1251_folder + "-missing").empty());
}

TEST(ListFolder, ReportsNamesWithoutACodePageFormInsteadOfDroppingThem) {
  test_support::TempDir dir;
  Touch(dir.path() / "000102030405");
  Touch(dir.path() / "caf\xE9");         // Latin-1, not UTF-8
  Touch(dir.path() / "\xFF\xFE" "x");
  Touch(dir.path() / "日本");             // UTF-8 the code page cannot hold
  Touch(dir.path() / "line\nbreak");      // has a code-page form: listed, callers show it
  // Hidden wins over unnamed: this file appears in neither list.
  Touch(dir.path() / ".hidden\xFF");
  const FolderListing listing = ListFolder(dir.path().string());
  EXPECT_FALSE(listing.error.has_value());
  EXPECT_EQ(listing.files, (std::vector<std::string>{"000102030405", "line\nbreak"}));
  EXPECT_EQ(listing.unnamed, (std::vector<std::string>{"\\u65E5\\u672C", "\\xFF\\xFEx", "caf\\xE9"}));
  EXPECT_EQ(ListVisibleFiles(dir.path().string()), listing.files);
}

// Runs `probe` with the rights of an ordinary user: in a child process as "nobody"
// when the tests run as root (root reads every folder), else in this process.
bool AsOrdinaryUser(const std::function<bool()>& probe) {
  if (::geteuid() != 0) return probe();
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return false;
  const pid_t child = ::fork();
  // The group must change first; once setuid has given up root, setgid would be refused.
  if (child == 0) {
    // _exit skips exit handlers and stream flushing, so the child does not repeat the test
    // runner's buffered output. Code 2 counts as failure, like 1.
    if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(2);
    ::_exit(probe() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal also gives false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ListFolder, AFolderThatCannotBeReadIsAnErrorAndAMissingOneIsEmpty) {
  test_support::TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  // The parent folder was opened to 0755 so that "nobody" can get as far as these two.
  const std::filesystem::path closed = dir.path() / "closed";
  const std::filesystem::path unsearchable = dir.path() / "unsearchable";
  for (const auto& folder : {closed, unsearchable}) {
    std::filesystem::create_directories(folder);
    Touch(folder / "000102030405");
  }
  ::chmod(closed.c_str(), 0000);
  ::chmod(unsearchable.c_str(), 0444);  // names readable, files not reachable
  for (const auto& folder : {closed, unsearchable}) {
    SCOPED_TRACE(folder.string());
    // The probe returns a bool instead of asserting inside: a failure recorded in the forked child
    // would never reach the parent.
    EXPECT_TRUE(AsOrdinaryUser([&] {
      const FolderListing listing = ListFolder(folder.string());
      return listing.error.has_value() && listing.error->where == folder.string() && listing.files.empty();
    }));
  }
  const FolderListing missing = ListFolder((dir.path() / "missing").string());
  EXPECT_FALSE(missing.error.has_value());
  EXPECT_TRUE(missing.files.empty());
  const FolderListing file = ListFolder((closed / "000102030405").string());
  EXPECT_FALSE(file.error.has_value()) << "a file where a folder should be is an empty folder";
  ::chmod(closed.c_str(), 0755);
  ::chmod(unsearchable.c_str(), 0755);
}

TEST(FindFilesByExtension, MatchesTheExtensionWithoutRegardToCase) {
  test_support::TempDir dir;
  Touch(dir.path() / "russian.LNG");
  Touch(dir.path() / "english.lng");
  Touch(dir.path() / "notes.txt");
  // A folder with a matching extension must not be taken for a file.
  std::filesystem::create_directories(dir.path() / "folder.lng");
  EXPECT_EQ(FindFilesByExtension(dir.path().string(), ".lng"), (std::vector<std::string>{"english.lng", "russian.LNG"}));
}

}  // namespace
}  // namespace platform
