/*
 * Checks how TSpravki loads, edits and saves reference books, each a text file with one value per
 * line. Activate loads the first book; Choose and Close write a changed book, and Choose then
 * loads another. The tests edit values in memory and read the files in a temporary folder back to
 * see what reached the disk.
 */
#include "console/archive/reference_books.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/api/file_system.h"
#include "shared/text/codepage.h"
#include "tests/support/temp_dir.h"

namespace console::archive {
namespace {

using shared::text::Ru;

std::string Read(const std::string& path) {
  auto content = platform::ReadWholeFile(path);
  return content ? *content : std::string("<missing>");
}

// Keep this member order: the paths come from dir, and spravki takes the paths. The callback reads
// locked at each call, so a test can lock the archive after loading. It captures this, so a Books
// must not be copied or moved.
struct Books {
  test_support::TempDir dir;
  std::string models = dir.File("models.spr");
  std::string rooms = dir.File("rooms.spr");
  bool locked = false;
  TSpravki spravki{{{Ru("Модели"), models}, {"", dir.File("nameless.spr")}, {Ru("Комнаты"), rooms}},
                   [this] { return locked; }};
};

TEST(TSpravki, LoadsBooksWithNamesAndSortsValues) {
  Books b;
  ASSERT_TRUE(platform::ReplaceFile(b.models, Ru("Фуджитсу\r\nасус\r\nHP\r\n\r\nАсер\r\n")).ok());
  ASSERT_TRUE(b.spravki.Activate().ok());
  ASSERT_EQ(b.spravki.Books().size(), 2u);  // the line without a name is no book
  EXPECT_EQ(b.spravki.current(), 0);
  // The order ignores case: with capitals sorted first, асус would land after Фуджитсу. The blank
  // line in the file gives no value.
  EXPECT_EQ(b.spravki.Values(), (std::vector<std::string>{"HP", Ru("Асер"), Ru("асус"), Ru("Фуджитсу")}));
  EXPECT_FALSE(b.spravki.modified());
}

TEST(TSpravki, BookIsCreatedByItsFirstValueWhenLeft) {
  Books b;
  ASSERT_TRUE(b.spravki.Activate().ok());
  // Index 1 is the rooms book because the nameless entry between the two was dropped.
  ASSERT_TRUE(b.spravki.Choose(1).ok());
  EXPECT_TRUE(b.spravki.Values().empty());
  EXPECT_FALSE(platform::FileExists(b.rooms));
  EXPECT_FALSE(b.spravki.Add("  "));
  EXPECT_FALSE(b.spravki.modified());
  ASSERT_TRUE(b.spravki.Add("305"));
  ASSERT_TRUE(b.spravki.Add("101"));
  // Switching writes the first book before the second is loaded.
  ASSERT_TRUE(b.spravki.Choose(0).ok());
  EXPECT_EQ(Read(b.rooms), "101\r\n305\r\n");
  ASSERT_TRUE(b.spravki.Choose(1).ok());
  EXPECT_EQ(b.spravki.Values(), (std::vector<std::string>{"101", "305"}));
}

TEST(TSpravki, RemovedValueComesBackThroughTheEntryAndCloseSaves) {
  Books b;
  ASSERT_TRUE(platform::ReplaceFile(b.models, "A\r\nB\r\nC\r\n").ok());
  ASSERT_TRUE(b.spravki.Activate().ok());
  EXPECT_EQ(b.spravki.Remove(1), "B");
  EXPECT_EQ(b.spravki.Remove(7), "");
  ASSERT_TRUE(b.spravki.Close().ok());
  EXPECT_EQ(Read(b.models), "A\r\nC\r\n");
  // Close leaves the values loaded, so Add can still put B back between A and C.
  ASSERT_TRUE(b.spravki.Add("B"));
  EXPECT_EQ(b.spravki.GetSelectedString(1), "B");
  ASSERT_TRUE(b.spravki.Close().ok());
  EXPECT_EQ(Read(b.models), "A\r\nB\r\nC\r\n");
}

TEST(TSpravki, ProtectedArchiveWritesNothing) {
  Books b;
  ASSERT_TRUE(platform::ReplaceFile(b.models, "A\r\n").ok());
  ASSERT_TRUE(b.spravki.Activate().ok());
  b.locked = true;
  // Only the writing is blocked: edits and switching still succeed.
  ASSERT_TRUE(b.spravki.Add("Z"));
  ASSERT_TRUE(b.spravki.Choose(1).ok());
  ASSERT_TRUE(b.spravki.Add("Q"));
  ASSERT_TRUE(b.spravki.Close().ok());
  EXPECT_EQ(Read(b.models), "A\r\n");
  EXPECT_FALSE(platform::FileExists(b.rooms));
}

TEST(TSpravki, FailedSaveKeepsTheBookOpenAndItsChanges) {
  Books b;
  std::filesystem::create_directory(b.dir.path() / "rooms.spr");  // a folder stands where the file goes
  ASSERT_TRUE(b.spravki.Activate().ok());
  ASSERT_TRUE(b.spravki.Choose(1).ok());
  ASSERT_TRUE(b.spravki.Add("305"));
  // The save fails, so the switch stops before another book replaces the values; otherwise 305
  // would be lost.
  EXPECT_FALSE(b.spravki.Choose(0).ok());
  EXPECT_EQ(b.spravki.current(), 1);
  EXPECT_TRUE(b.spravki.modified());
  EXPECT_EQ(b.spravki.Values(), std::vector<std::string>{"305"});
}

}  // namespace
}  // namespace console::archive
