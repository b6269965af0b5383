#include "platform/api/folder_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shared/text/codepage.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using shared::text::Ru;

void Touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

TEST(ListVisibleFiles, GivesCodePageNamesOfPlainVisibleFilesOnly) {
  test_support::TempDir dir;
  const std::filesystem::path folder = dir.path() / "Конфигурации";
  std::filesystem::create_directories(folder / "sub");
  Touch(folder / "Бухгалтерия");
  Touch(folder / "000102030405");
  Touch(folder / ".hidden");
  Touch(dir.path() / "outside");
  std::filesystem::create_symlink(dir.path() / "outside", folder / "link");

  const std::string cp1251_folder = shared::text::Utf8ToCp1251(folder.string());
  EXPECT_EQ(ListVisibleFiles(cp1251_folder), (std::vector<std::string>{"000102030405", Ru("Бухгалтерия")}));
  EXPECT_TRUE(ListVisibleFiles(cp1251_folder + "-missing").empty());
}

TEST(FindFilesByExtension, MatchesTheExtensionWithoutRegardToCase) {
  test_support::TempDir dir;
  Touch(dir.path() / "russian.LNG");
  Touch(dir.path() / "english.lng");
  Touch(dir.path() / "notes.txt");
  std::filesystem::create_directories(dir.path() / "folder.lng");
  EXPECT_EQ(FindFilesByExtension(dir.path().string(), ".lng"), (std::vector<std::string>{"english.lng", "russian.LNG"}));
}

}  // namespace
}  // namespace platform
