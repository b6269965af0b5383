/*
 * Tests how the settings are read from and written to garvel.ini, using real files in a temporary
 * folder. ReadSettings starts from the defaults passed to it and replaces what the file holds,
 * while WriteSettings stores a whole Settings object beside sections it does not own. The last
 * test covers the texts for rule modes and drives.
 */
#include "watchdog/core/watchdog_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"
#include "tests/support/temp_dir.h"

namespace watchdog::core {
namespace {

using shared::text::Ru;
using test_support::TempDir;
using test_support::WriteBytes;

TEST(ReadSettings, GivesTheDefaultsForAMissingFile) {
  TempDir dir;
  const Settings defaults = DefaultSettings("/opt/garvel/", "/home/u/.local/share/garvel/");
  const Settings s = ReadSettings(dir.File("garvel.ini"), defaults);
  EXPECT_FALSE(s.close_if_all_ok);
  EXPECT_FALSE(s.use_work_dir);
  EXPECT_EQ(s.work_dir, "/home/u/.local/share/garvel/work");
  EXPECT_EQ(s.log_file_name, "/home/u/.local/share/garvel/garvel.log");
  EXPECT_EQ(s.smart_file, "/opt/garvel/BASE/Smart");
  EXPECT_EQ(s.work_drive, 5);
  EXPECT_TRUE(s.no_signature_check);
  EXPECT_EQ(s.delete_old_value, 77);
  EXPECT_TRUE(s.delete_old_copy);
  EXPECT_TRUE(s.rules.empty());
  EXPECT_TRUE(s.folders.empty());

  // With an empty data folder the work folder, log and copy path go to the root of the program's
  // drive.
  const Settings windows = DefaultSettings("C:\\Garvel\\", "");
  EXPECT_EQ(windows.work_dir, "C:\\ordla.tmp");
  EXPECT_EQ(windows.log_file_name, "C:\\garvel.log");
  EXPECT_EQ(windows.delete_old_copy_path, "C:\\");
  EXPECT_EQ(windows.smart_file, "C:\\Garvel\\BASE\\Smart");
}

TEST(ReadSettings, BringsHandEditedValuesIntoRangeAndStopsAtGaps) {
  TempDir dir;
  // Bad values are handled in different ways: drive 40 returns to the default 5, while 3 days rise
  // to the lower limit 10. Mode 7 becomes ignore and a count that is no number becomes 0. The
  // empty Text2 and the absent Path_2 end their lists, so Text3 and Path_3 are not read.
  WriteBytes(dir.File("garvel.ini"),
             "[Config]\r\nWorkDrive=40\r\nDeleteOldValue=3\r\n"
             "[Strings]\r\nText0=a\r\nMode0=7\r\nText1=b\r\nMode1=2\r\nText2=\r\nMode2=1\r\nText3=lost\r\n"
             "[CheckDirs]\r\nPath_0=/a\r\nCount_0=many\r\nPath_1=/b\r\nCount_1=12\r\nPath_3=/lost\r\n");
  const Settings s = ReadSettings(dir.File("garvel.ini"), DefaultSettings("/p/", "/d/"));
  EXPECT_EQ(s.work_drive, 5);
  EXPECT_EQ(s.delete_old_value, 10);
  ASSERT_EQ(s.rules.size(), 2u);
  EXPECT_EQ(s.rules[0].text, "a");
  EXPECT_EQ(s.rules[0].mode, kIgnore);
  EXPECT_EQ(s.rules[1].mode, kExpand);
  ASSERT_EQ(s.folders.size(), 2u);
  EXPECT_EQ(s.folders[0].count, 0);
  EXPECT_EQ(s.folders[1].path, "/b");
  EXPECT_EQ(s.folders[1].count, 12);
}

TEST(WriteSettings, RoundTripsAndKeepsTheRememberedChanges) {
  TempDir dir;
  const std::string ini = dir.File("garvel.ini");
  // The first section holds a remembered key and has to survive the write; the old rule texts have
  // to give way.
  WriteBytes(ini, "[/srv/cfg]\r\nPC1=06.03.2004 09:00:00 0\r\n[Strings]\r\nText0=old\r\nText1=older\r\n");
  Settings s = DefaultSettings("/p/", "/d/");
  s.low_priority = true;
  s.no_signature_check = false;
  s.work_drive = 7;
  // An empty log name must come back empty rather than as the default /d/garvel.log.
  s.log_file_name.clear();
  s.delete_old_value = 120;
  s.rules = {{Ru("Отчёт"), kMark}, {"ADDED", kExpand}};
  s.folders = {{"/srv/cfg", 3}};
  ASSERT_TRUE(WriteSettings(ini, s).ok());

  const Settings back = ReadSettings(ini, DefaultSettings("/p/", "/d/"));
  EXPECT_TRUE(back.low_priority);
  EXPECT_FALSE(back.no_signature_check);
  EXPECT_EQ(back.work_drive, 7);
  EXPECT_EQ(back.log_file_name, "");
  EXPECT_EQ(back.delete_old_value, 120);
  ASSERT_EQ(back.rules.size(), 2u);
  EXPECT_EQ(back.rules[0].text, Ru("Отчёт"));
  EXPECT_EQ(back.rules[0].mode, kMark);
  EXPECT_EQ(back.rules[1].mode, kExpand);
  ASSERT_EQ(back.folders.size(), 1u);
  EXPECT_EQ(back.folders[0].count, 3);

  auto file = shared::ini::ProfileFile::Open(ini);
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file->ReadString("/srv/cfg", "PC1", ""), "06.03.2004 09:00:00 0");
  EXPECT_FALSE(file->HasKey("Config", "Login"));
  EXPECT_FALSE(file->HasKey("Config", "Password"));
}

TEST(ModeFromText, TakesTheFirstEntryThatBeginsWithTheText) {
  // The text may be a mere beginning of an entry. An empty text begins every entry and so takes
  // the first, ignore, which is also the result when nothing fits.
  const std::vector<std::pair<std::string, int>> cases = {
      {"Игнорировать", kIgnore}, {"Отмечать (!)", kMark}, {"Разв", kExpand}, {"", kIgnore}, {"Что-то", kIgnore}};
  for (const auto& [text, mode] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ModeFromText(Ru(text)), mode);
  }
  // Out-of-range numbers fall back: mode 9 to the text for ignore, drive 26, one past Z:, to F:.
  EXPECT_EQ(ModeText(9), Ru("Игнорировать"));
  EXPECT_EQ(DriveText(0), "A:");
  EXPECT_EQ(DriveText(26), "F:");
}

}  // namespace
}  // namespace watchdog::core
