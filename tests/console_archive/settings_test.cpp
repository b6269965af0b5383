/*
 * Checks the settings layer around ordla.ini: moving the file, reading it into typed values,
 * writing it back, user access levels, data protection and the single-instance lock. ReadIni(true)
 * loads the file, fills in defaults and sets the access level and version flag in the shared
 * RunState; ReadIni(false) writes the edited values back. ProtectData turns that state into the
 * decision whether data may be edited, and a protected run writes next to nothing. The file tests
 * put text in a temporary folder, run the settings object on it and compare values, messages, log
 * lines or the resulting file.
 */
#include "console/archive/settings.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/archive/run_state.h"
#include "console/archive/users.h"
#include "platform/api/file_system.h"
#include "platform/api/instance_lock.h"
#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"
#include "tests/support/temp_dir.h"

namespace console::archive {
namespace {

using shared::text::DateTime;
using shared::text::Ru;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

// The fixed clock makes time-dependent output exact: user stamps must read 01.12.2026 09:05:03.
const DateTime kNow{2026, 12, 1, 9, 5, 3, 0};

// A program folder with a base folder and the run around one settings object.
struct Console {
  // The body runs after settings has been constructed, so the object can see this text only
  // through a later ReadIni. An empty ini_text creates no file at all, which is how the
  // missing-file case is set up.
  explicit Console(const std::string& ini_text = "") {
    std::filesystem::create_directories(dir.path() / "BASE");
    if (!ini_text.empty()) WriteBytes(folder() + "ordla.ini", ini_text);
  }
  std::string folder() const { return dir.path().string() + "/"; }
  std::string Ini() const { return ReadBytes(folder() + "ordla.ini"); }
  shared::ini::ProfileFile Written() const { return shared::ini::ProfileFile::FromText(Ini()); }
  // Sets the flags only and opens no file. With a table flag off ProtectData reports protected
  // data, so tests that expect a full write call this first.
  void OpenTables() { state.device_open = state.other_open = true; }

  // settings must stay the last member: its initialiser calls folder(), which needs dir, and it is
  // given state, clock and a callback that appends to log.
  TempDir dir;
  shared::FixedClock clock{kNow};
  RunState state;
  std::vector<std::string> log;
  OrdlaSettings settings{folder(), "IVAN",
                         state,    [this](const std::string& line) { log.push_back(line); },
                         clock,    PlatformDefaults{"/data/ordla/ordla.tmp", "/data/ordla/DATA"}};
};

TEST(MoveSettingsFromBase, MovesTheFileLeftInTheBaseFolder) {
  Console c;
  WriteBytes(c.folder() + "BASE/ordla.ini", "[Setup]\r\nBackupCount=5\r\n");
  const SettingsMove move = MoveSettingsFromBase(c.folder());
  EXPECT_TRUE(move.moved);
  EXPECT_FALSE(move.failure);
  // The message names the two folders, not the file, and the source folder keeps its trailing
  // slash.
  EXPECT_EQ(move.message, Ru("Смена версии программы :\r\nФайл конфигурации переносится из\r\n") + c.folder() +
                              "BASE/" + Ru("\r\n в ") + c.folder());
  EXPECT_FALSE(platform::FileExists(c.folder() + "BASE/ordla.ini"));
  ASSERT_TRUE(c.settings.ReadIni(true).status);
  EXPECT_EQ(c.settings.values().setup.backup_count, 5);
}

// A file already in the program folder wins: nothing is moved, merged or deleted, and the empty
// message means there is nothing to tell the user.
TEST(MoveSettingsFromBase, LeavesBothFilesWhenTheProgramFolderHasOne) {
  Console c("[Setup]\r\nBackupCount=3\r\n");
  WriteBytes(c.folder() + "BASE/ordla.ini", "[Setup]\r\nBackupCount=5\r\n");
  const SettingsMove move = MoveSettingsFromBase(c.folder());
  EXPECT_FALSE(move.moved);
  EXPECT_TRUE(move.message.empty());
  EXPECT_TRUE(platform::FileExists(c.folder() + "BASE/ordla.ini"));
  EXPECT_EQ(c.Ini(), "[Setup]\r\nBackupCount=3\r\n");
}

TEST(ReadIni, MissingFileGivesEveryDefault) {
  Console c;
  ASSERT_TRUE(c.settings.ReadIni(true).status);
  const Settings& v = c.settings.values();
  // File settings default to names inside the base folder, while WorkDir and IniPath come from the
  // PlatformDefaults that Console passes in.
  const std::string base = c.folder() + "BASE/";
  EXPECT_EQ(v.setup.path, base);
  EXPECT_EQ(v.setup.device_table, base + "device.dbf");
  EXPECT_EQ(v.setup.other_table, base + "other.dbf");
  EXPECT_EQ(v.setup.struct_tree_view, base + "struct");
  EXPECT_EQ(v.setup.image_tree_view, base + "image");
  EXPECT_EQ(v.setup.add_data_file, base + "add_Data");
  EXPECT_EQ(v.setup.intel_id_code, base + "IntelID");
  EXPECT_EQ(v.setup.tp_file, base + "move.rtf");
  EXPECT_EQ(v.setup.work_dir, "/data/ordla/ordla.tmp");
  EXPECT_EQ(v.setup.ini_path, "/data/ordla/DATA");
  EXPECT_EQ(v.setup.create_backup, 1);
  EXPECT_EQ(v.setup.backup_count, 2);
  EXPECT_EQ(v.setup.log_of_moving_size, 10);
  EXPECT_EQ(v.setup.def_user_access, 0);
  EXPECT_TRUE(v.setup.use_work_dir);
  EXPECT_TRUE(v.setup.make_bookmarks);
  EXPECT_FALSE(v.setup.protect_struct_tree);
  EXPECT_EQ(v.new_comp_distrib.ncn23, 1001);
  EXPECT_EQ(v.new_comp_distrib.ncn_edit, Ru("Компьютер"));
  EXPECT_EQ(v.c_performance.hdd2, 6000);
  EXPECT_EQ(v.bookmarks[4], -1);
  EXPECT_EQ(v.version_info.ordla, "2.19.04");
  // Two weeks after the clock's day: 1 December 2026 gives 15 December.
  EXPECT_EQ(v.version_info.next_date, shared::text::DayNumber(kNow) + 14);
  EXPECT_EQ(v.language.lng_file_dir, base);
  EXPECT_EQ(c.state.access_level, 0);
  // Without a file there is no recorded version, and IsNewVersion counts an empty record as new.
  EXPECT_TRUE(c.state.new_version);
}

TEST(ReadIni, NonNumericValuesGiveTheDefault) {
  struct Case {
    std::string line;
    // A pointer to member lets one table cover several integer fields; the loop applies it to the
    // setup values just read.
    int SetupSettings::*field;
    int expected;
  };
  const std::vector<Case> cases = {
      {"BackupCount=abc", &SetupSettings::backup_count, 2},
      {"BackupCount=", &SetupSettings::backup_count, 2},
      {"BackupCount=7", &SetupSettings::backup_count, 7},
      {"LogOfMovingSize=ten", &SetupSettings::log_of_moving_size, 10},
      {"CreateBackup=x1", &SetupSettings::create_backup, 1},
      {"defUserAccess=?", &SetupSettings::def_user_access, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    // A new Console for each case gives it its own folder and state, so no value carries over from
    // the case before.
    Console c("[Setup]\r\n" + k.line + "\r\n");
    ASSERT_TRUE(c.settings.ReadIni(true).status);
    EXPECT_EQ(c.settings.values().setup.*k.field, k.expected);
  }
}

TEST(ReadIni, NonNumericBooleansGiveTheDefault) {
  // Words are not understood as booleans. The two defaults differ so that this shows: yes gives
  // the default true, but on gives the default false. Only TP_Create=1 is read as a value.
  Console c("[Setup]\r\nShowBackupError=yes\r\nExpandRightTree=on\r\nTP_Create=1\r\n");
  ASSERT_TRUE(c.settings.ReadIni(true).status);
  EXPECT_TRUE(c.settings.values().setup.show_backup_error);
  EXPECT_FALSE(c.settings.values().setup.expand_right_tree);
  EXPECT_TRUE(c.settings.values().setup.tp_create);
}

TEST(ReadIni, BaseWithoutTablesAsksForAnotherThatIsThenWritten) {
  Console c;
  // BASE exists but holds no table, so the read succeeds and still asks for another folder.
  // no_tables is separate from status for this reason.
  IniOutcome outcome = c.settings.ReadIni(true);
  EXPECT_TRUE(outcome.no_tables);
  EXPECT_EQ(outcome.messages, std::vector<std::string>{
                                  Ru("Не могу найти dbf-файлы с данными !\r\nУкажите путь к базам данных программы")});
  std::filesystem::create_directories(c.dir.path() / "DATA");
  // An empty file is enough, because only its presence under the table name counts. The capital
  // extension shows that the search does not depend on its case, though the setting is still built
  // as device.dbf.
  WriteBytes(c.folder() + "DATA/device.DBF", "");
  // The folder is given without a trailing slash; ChangeBase adds it, rebuilds the table paths and
  // writes Path at once. A base under the program folder is stored relative to it, so DATA becomes
  // ./DATA/.
  ASSERT_TRUE(c.settings.ChangeBase(c.folder() + "DATA"));
  EXPECT_EQ(c.log.back(), "Patch to bases changed to " + c.folder() + "DATA/");
  EXPECT_EQ(c.settings.values().setup.device_table, c.folder() + "DATA/device.dbf");
  EXPECT_EQ(c.Written().ReadString("Setup", "Path", ""), "./DATA/");
  // The second read must find the new base through the relative path just written and turn it back
  // into a full one.
  outcome = c.settings.ReadIni(true);
  EXPECT_FALSE(outcome.no_tables);
  EXPECT_EQ(c.settings.base_folder(), c.folder() + "DATA/");
}

TEST(ReadIni, AccessLevelComesFromTheFirstCharacterElseTheDefault) {
  struct Case {
    std::string users;
    int def_user_access;
    int expected;
  };
  // The user key matches in either case, and only the first character of the value counts: "2
  // Write 01.01.2026 10:00:00" gives 2. An empty value, a non-digit or a missing user falls back
  // to defUserAccess. The last case shows that 0 is a real level, not a sign of absence: it
  // overrides the default 2.
  const std::vector<Case> cases = {
      {"IVAN=1", 0, 1}, {"ivan=2 Write 01.01.2026 10:00:00", 0, 2}, {"IVAN=", 1, 1}, {"IVAN=x", 1, 1},
      {"PETR=0", 2, 2}, {"IVAN=0 Write 01.01.2026 10:00:00", 2, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.users);
    Console c("[Setup]\r\ndefUserAccess=" + std::to_string(k.def_user_access) + "\r\n[Users]\r\n" + k.users + "\r\n");
    ASSERT_TRUE(c.settings.ReadIni(true).status);
    EXPECT_EQ(c.state.access_level, k.expected);
  }
}

TEST(ReadIni, ReadOnlyUserGetsAProtectedRunWithoutBackups) {
  Console c("[Users]\r\nIVAN=1\r\n");
  ASSERT_TRUE(c.settings.ReadIni(true).status);
  // With both tables open, access level 1 is the only reason left for the protection checked
  // below.
  c.OpenTables();
  // CreateBackup is 1 by default, so the empty list comes from the protected run and not from the
  // backup setting.
  EXPECT_TRUE(c.settings.DailyBackupFiles().empty());
  const Protection p = ProtectData(c.state);
  EXPECT_TRUE(p.protected_data);
  EXPECT_FALSE(p.editing_enabled);
  EXPECT_TRUE(p.label_visible);
  EXPECT_TRUE(p.reopen_tables_read_only);
  EXPECT_EQ(p.label, Ru("Включена защита данных"));
}

TEST(ReadIni, RepeatedReadReplacesEveryList) {
  const std::string two =
      "[UpdPatches]\r\n0=/a\r\n1=/b\r\n[Reports]\r\nOne=one.rtf\r\nTwo=two.rtf\r\n[Users]\r\nPETR=1\r\n"
      "[Add_Icons]\r\nCount=1\r\n1Path=/nowhere/icon.ico\r\n[RepairTree]\r\nR=x\r\n[Reports_IVAN]\r\n0=||||\r\n";
  Console c(two);
  // Gives the base a table, so the no-tables message stays out and the missing icon is the only
  // message expected.
  WriteBytes(c.folder() + "BASE/device.dbf", "");
  ASSERT_TRUE(c.settings.ReadIni(true).status);
  // Reading the same text twice would double the lists if ReadIni appended to them. The outcome's
  // messages also belong to one read, hence exactly one below.
  const IniOutcome again = c.settings.ReadIni(true);
  ASSERT_TRUE(again.status);
  const Settings& v = c.settings.values();
  EXPECT_EQ(v.upd_patches, (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(v.reports, (std::vector<IniEntry>{{"One", "one.rtf"}, {"Two", "two.rtf"}}));
  EXPECT_EQ(v.users.size(), 1u);
  EXPECT_EQ(v.add_icons.size(), 1u);
  EXPECT_EQ(v.repair_tree.size(), 1u);
  EXPECT_EQ(v.reports_user, std::vector<std::string>{"||||"});
  ASSERT_EQ(again.messages.size(), 1u);
  EXPECT_EQ(again.messages[0], Ru("Файл не найден :/nowhere/icon.ico\r\nИконка будет заменена на стандартную"));

  // The new text has no Reports or Add_Icons section, so a missing section must empty its list
  // rather than keep the earlier entries.
  WriteBytes(c.folder() + "ordla.ini", "[UpdPatches]\r\n0=/c\r\n");
  ASSERT_TRUE(c.settings.ReadIni(true).status);
  EXPECT_EQ(c.settings.values().upd_patches, std::vector<std::string>{"/c"});
  EXPECT_TRUE(c.settings.values().reports.empty());
  EXPECT_TRUE(c.settings.values().add_icons.empty());
}

TEST(ReadIni, MevrixPatchesAboveTheLimitGiveWayToUpdPatches) {
  std::string text = "[UpdPatches]\r\n0=/upd\r\n[MevrixPatches]\r\n";
  // The loop includes the limit itself and so writes kMaxMevrixPatches + 1 entries, one too many.
  // The list is then not cut to size but replaced as a whole by UpdPatches.
  for (int i = 0; i <= kMaxMevrixPatches; ++i) text += std::to_string(i) + "=/m" + std::to_string(i) + "\r\n";
  Console c(text);
  ASSERT_TRUE(c.settings.ReadIni(true).status);
  EXPECT_EQ(c.settings.values().mevrix_patches, std::vector<std::string>{"/upd"});
}

TEST(CheckPath, KeepsValuesInTheBaseOrWithADriveAndPrefixesOthers) {
  Console c;
  ASSERT_TRUE(c.settings.ReadIni(true).status);
  const std::string base = c.folder() + "BASE/";
  struct Case {
    std::string value, checked;
  };
  // A bare name gets the base folder in front. A path already in the base, one with a drive letter
  // and one that starts with a slash come back unchanged, so checking a value twice does no harm.
  const std::vector<Case> cases = {
      {"device.dbf", base + "device.dbf"},
      {base + "struct", base + "struct"},
      {"C:\\data\\other.dbf", "C:\\data\\other.dbf"},
      {"/elsewhere/maclist", "/elsewhere/maclist"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    EXPECT_EQ(c.settings.CheckPath(k.value), k.checked);
  }
  // DelPath is the reverse used for storing: it strips the base folder and leaves paths outside it
  // whole.
  EXPECT_EQ(c.settings.DelPath(base + "device.dbf"), "device.dbf");
  EXPECT_EQ(c.settings.DelPath("/elsewhere/maclist"), "/elsewhere/maclist");
}

TEST(CheckPath, ComparesTheBaseWithConsoleUpperCasing) {
  const std::string base = Ru("/Архив/");
  Console c("[Setup]\r\nPath=" + base + "\r\n");
  ASSERT_TRUE(c.settings.ReadIni(true).status);
  EXPECT_EQ(c.settings.CheckPath(Ru("/АРХИВ/struct")), Ru("/АРХИВ/struct"));
  // The base is /Архив/ and the value starts with /аРХИВ/, so the prefix is found only if Cyrillic
  // letters are upper-cased too. Casing limited to ASCII would leave the path whole.
  EXPECT_EQ(c.settings.DelPath(Ru("/аРХИВ/struct")), "struct");
}

TEST(ReadIni, WritingStoresRelativePathsAndTheVersion) {
  // The recorded version 2.18.01 differs from the running 2.19.04, which sets new_version and logs
  // one line during the read.
  Console c("[Program]\r\nMainProgram=C:\\ordla.exe 2.18.01\r\n[Setup]\r\nPath=./BASE/\r\n");
  ASSERT_TRUE(c.settings.ReadIni(true).status);
  EXPECT_TRUE(c.state.new_version);
  EXPECT_EQ(c.log, std::vector<std::string>{Ru("Новая версия программы 2.19.04")});
  c.OpenTables();
  // values() gives access to the live settings, so this edit goes out with the next
  // ReadIni(false).
  c.settings.values().upd_patches = {"/x"};
  // The path becomes the first part of MainProgram; the version is added after a space, where the
  // next start looks for it.
  c.settings.set_executable_path("/opt/ordla/ordla");
  const IniOutcome written = c.settings.ReadIni(false);
  ASSERT_TRUE(written.status);
  EXPECT_TRUE(written.written);
  EXPECT_EQ(c.log.back(), Ru("Запись ") + c.folder() + "ordla.ini");
  const shared::ini::ProfileFile ini = c.Written();
  EXPECT_EQ(ini.ReadString("Program", "MainProgram", ""), "/opt/ordla/ordla 2.19.04");
  EXPECT_EQ(ini.ReadString("Setup", "Path", ""), "./BASE/");
  EXPECT_EQ(ini.ReadString("Setup", "DeviceTable", ""), "device.dbf");
  // WorkDir lies outside the base folder, so it is stored in full, unlike DeviceTable, which
  // shrinks to device.dbf.
  EXPECT_EQ(ini.ReadString("Setup", "WorkDir", ""), "/data/ordla/ordla.tmp");
  EXPECT_EQ(ini.ReadString("Setup", "Help", ""), Ru("При ошибках открытия файлов просто удалите секцию [SETUP]"));
  EXPECT_EQ(ini.ReadString("UpdPatches", "0", ""), "/x");
  // The current user's entry is the access level followed by the time of writing, so its first
  // character stays readable as the level.
  EXPECT_EQ(ini.ReadString("Users", "IVAN", ""), "0 Write 01.12.2026 09:05:03");

  RunState next_state;
  // A second object with its own RunState stands for the next program start: everything it knows
  // comes from the file, including that the version is no longer new.
  OrdlaSettings next(
      c.folder(), "IVAN", next_state, [](const std::string&) {}, c.clock);
  ASSERT_TRUE(next.ReadIni(true).status);
  EXPECT_FALSE(next_state.new_version);
  EXPECT_EQ(next.values().setup.device_table, c.folder() + "BASE/device.dbf");
  EXPECT_EQ(next.values().upd_patches, std::vector<std::string>{"/x"});
}

TEST(ReadIni, BookmarkUnosAreWrittenBesideTheIndexesOnlyWhenRemembered) {
  for (const bool remember : {true, false}) {
    SCOPED_TRACE(remember);
    // BM1 holds a bare index, and BMU1 an identifier with an index after the semicolon. BMU2 is
    // there to see whether a stale entry survives the write.
    Console c("[BookMarks]\r\nBM1=4\r\nBMU1=OLDOLDOLDOLD;4\r\nBMU2=STALESTALEST;9\r\n");
    ASSERT_TRUE(c.settings.ReadIni(true).status);
    EXPECT_EQ(c.settings.values().bookmark_unos[0], (BookmarkUno{"OLDOLDOLDOLD", 4}));
    EXPECT_EQ(c.settings.values().bookmark_unos[1], (BookmarkUno{"STALESTALEST", 9}));
    c.OpenTables();
    c.settings.values().remember_bookmarks = remember;
    c.settings.values().bookmarks = {7, -1, -1, -1, -1};
    // The new list is shorter than the one read. When bookmarks are remembered BMU2 must go, or
    // the next read would bring it back; when they are not, all the old lines stay as they were.
    c.settings.values().bookmark_unos = {BookmarkUno{"NEWNEWNEWNEW", 7}};
    ASSERT_TRUE(c.settings.ReadIni(false).written);
    const shared::ini::ProfileFile ini = c.Written();
    EXPECT_EQ(ini.ReadString("BookMarks", "BM1", ""), remember ? "7" : "4");
    EXPECT_EQ(ini.ReadString("BookMarks", "BMU1", ""), remember ? "NEWNEWNEWNEW;7" : "OLDOLDOLDOLD;4");
    EXPECT_EQ(ini.HasKey("BookMarks", "BMU2"), !remember);
  }
}

TEST(ReadIni, ProtectedRunWritesOnlyTheUncheckedProtection) {
  Console c("[Setup]\r\nProtectStructTree=1\r\nBackupCount=4\r\n");
  ASSERT_TRUE(c.settings.ReadIni(true).status);
  c.OpenTables();
  // This edit must not reach the file: BackupCount stays 4 although the value in memory is 9.
  c.settings.values().setup.backup_count = 9;
  // Clearing the box is the one change a protected run stores. Otherwise ProtectStructTree=1 would
  // protect each later run as well and could not be switched off.
  c.settings.set_protection_box_checked(false);
  const IniOutcome outcome = c.settings.ReadIni(false);
  ASSERT_TRUE(outcome.status);
  // written stands for the full write, so it is false even though ProtectStructTree has changed in
  // the file.
  EXPECT_FALSE(outcome.written);
  EXPECT_EQ(c.Ini(), "[Setup]\r\nProtectStructTree=0\r\nBackupCount=4\r\n");
}

TEST(WriteUsers, CurrentUserIsStampedOthersGetTheDigit) {
  auto ini = shared::ini::ProfileFile::FromText("[Users]\r\nOLD=1\r\n");
  const std::vector<UserAccessRow> rows = {{"petr", "Read only"}, {"ANNA", "No access"}, {"OLGA", "something"}};
  EXPECT_FALSE(WriteUsers(ini, "IVAN", 0, rows, 0, kNow).has_value());
  // The section is built anew: OLD is gone, the current user comes first with a stamp, and the
  // rows follow in their order with upper-cased names. "Read only" gives 1, "No access" gives 2
  // and other text gives 0.
  EXPECT_EQ(ini.Text(), "[Users]\r\nIVAN=0 Write 01.12.2026 09:05:03\r\nPETR=1\r\nANNA=2\r\nOLGA=0\r\n");
}

TEST(WriteUsers, WarnsWhenNobodyKeepsFullControl) {
  auto ini = shared::ini::ProfileFile::FromText("");
  const std::vector<UserAccessRow> rows = {{"PETR", "read only"}};
  // Both users end up at level 1, so nobody holds level 0 and the warning is returned. The
  // lower-case text shows that access names match in either case.
  const auto warning = WriteUsers(ini, "IVAN", 1, rows, 1, kNow);
  ASSERT_TRUE(warning.has_value());
  EXPECT_EQ(*warning, Ru("ПРЕДУПРЕЖДЕНИЕ : Никто из пользователей программы\r\nне будет иметь к ней полного доступа."));
}

TEST(CurrentUserName, UpperCasesAndGivesUpOnLongOrMissingNames) {
  EXPECT_EQ(CurrentUserName(Ru("иван")), Ru("ИВАН"));
  // 15 characters is the longest name accepted; at 16 the result is the fallback, not a shortened
  // name.
  EXPECT_EQ(CurrentUserName(std::string(15, 'a')), std::string(15, 'A'));
  EXPECT_EQ(CurrentUserName(std::string(16, 'a')), "Unknown User");
  EXPECT_EQ(CurrentUserName(std::nullopt), "Unknown User");
}

TEST(ProtectData, WritableOnlyWhenEveryConditionHolds) {
  struct Case {
    const char* name;
    // Each case changes one thing in a state that is otherwise writable. Lambdas without captures
    // convert to this plain function pointer.
    void (*change)(RunState&);
    bool protected_data;
    std::string label;
  };
  const std::vector<Case> cases = {
      {"all well", [](RunState&) {}, false, ""},
      {"failure", [](RunState& s) { s.failure = true; }, true, "СБОЙ! Включена защита данных"},
      {"device read-only at start", [](RunState& s) { s.device_read_only_at_start = true; }, true,
       "Включена защита данных"},
      {"read-only user", [](RunState& s) { s.access_level = 1; }, true, "Включена защита данных"},
      {"protected tree", [](RunState& s) { s.protect_struct_tree = true; }, true, "Включена защита данных"},
      {"other table closed", [](RunState& s) { s.other_open = false; }, true, "Включена защита данных"},
      {"other read-only", [](RunState& s) { s.other_read_only = true; }, true, "Включена защита данных"},
      {"multi-user", [](RunState& s) { s.multi_user = true; }, false, "Многопользовательский доступ"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RunState s;
    // A fresh RunState has its tables closed, which alone means protection, so both are opened
    // before the case makes its change.
    s.device_open = s.other_open = true;
    k.change(s);
    const Protection p = ProtectData(s);
    EXPECT_EQ(p.protected_data, k.protected_data);
    EXPECT_EQ(p.editing_enabled, !k.protected_data);
    // The label does not follow from protection alone: a failure has its own text, and multi-user
    // access shows a label while editing stays enabled.
    EXPECT_EQ(p.label, Ru(k.label));
  }
}

TEST(ClaimSingleInstance, SecondClaimFailsWhileTheHolderLivesAndSucceedsAfterItDies) {
  TempDir dir;
  const std::string folder = dir.File("run");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // The holder is a separate process, so the test can kill it and see the lock freed without any
  // cleanup code running.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    // lock must stay in scope until the child is killed; leaving the block would release it early.
    auto lock = ClaimSingleInstance(folder);
    const char held = lock.ok() && lock->held() ? '1' : '0';
    (void)!::write(ready[1], &held, 1);
    ::pause();  // killed by the parent: the lock dies with the process
    ::_exit(0);
  }
  ::close(ready[1]);
  char held = 0;
  // This read blocks until the child has reported, so the second claim cannot run before the
  // first. The byte must be '1', since '0' also covers a claim that failed.
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(held, '1');
  {
    auto second = ClaimSingleInstance(folder);
    // A lock held elsewhere is a normal answer, not an error: the call succeeds and held() is
    // false.
    ASSERT_TRUE(second.ok());
    EXPECT_FALSE(second->held());
  }
  ::kill(child, SIGKILL);
  int status = 0;
  // SIGKILL takes effect asynchronously. Waiting for the child makes sure it has ended and its
  // lock is gone before the third claim, and leaves no zombie.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  auto after = ClaimSingleInstance(folder);
  ASSERT_TRUE(after.ok());
  EXPECT_TRUE(after->held());
  EXPECT_EQ(SecondInstanceMessage(), "Program already works !");
}

TEST(RunState, VersionAndMigratedNames) {
  // The version is compared with the one at the end of the recorded program line; an empty record
  // counts as new.
  EXPECT_TRUE(IsNewVersion("C:\\ordla.exe 2.18.01"));
  EXPECT_TRUE(IsNewVersion(""));
  EXPECT_FALSE(IsNewVersion("C:\\ordla.exe 2.19.04"));
  EXPECT_EQ(MigratedFieldName(Ru("ЗавНомер")), "aZavNum");
  EXPECT_EQ(MigratedFieldName(Ru("Файл_2")), "File_2");
  // A name without a migration gives no value, so the caller can tell it from a renamed field.
  EXPECT_FALSE(MigratedFieldName("Edit1").has_value());
}

TEST(RunState, StartedLineNamesProtectionAndComputer) {
  RunState s;
  s.access_level = 1;
  EXPECT_EQ(StartedWorkLine(ProtectData(s), ComputerNameForLog("pc7")),
            Ru("начал работу Включена защита данных. Компьютер PC7"));
  EXPECT_EQ(ComputerNameForLog(std::nullopt), "UNKNOWN");
}

TEST(DefaultsForThisPlatform, FolderKeysLieInTheUsersDataFolder) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, which may invalidate the pointer returned by getenv.
  const std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
  const PlatformDefaults defaults = DefaultsForThisPlatform();
  // The environment belongs to the whole process, so it is put back before the checks. A variable
  // that was not set is removed, since an empty one is not the same as none.
  if (old) {
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
  EXPECT_EQ(defaults.work_dir, "/xdg/data/ordla/ordla.tmp");
  EXPECT_EQ(defaults.ini_path, "/xdg/data/ordla/DATA");
  EXPECT_EQ(kWindowsWorkDir, "C:\\ordla.tmp");
  EXPECT_EQ(kWindowsIniPath, "L:\\LOGIN\\REVIZOR\\DATA");
}

TEST(CheckTableFiles, MissingTableDropsItsKeyAndSetsTheFailure) {
  // Neither named table exists. BASE gets a device.dbf but no other.dbf, so only the device table
  // has a default file to fall back on.
  Console c("[Setup]\r\nDeviceTable=gone.dbf\r\nOtherTable=lost.dbf\r\n");
  WriteBytes(c.folder() + "BASE/device.dbf", "");
  ASSERT_TRUE(c.settings.ReadIni(true).status);
  const std::vector<std::string> messages = c.settings.CheckTableFiles();
  EXPECT_EQ(c.settings.values().setup.device_table, c.folder() + "BASE/device.dbf");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], Ru("ВНИМАНИЕ ! Проблема :\r\nНе найдена база данных \r\n") + c.folder() + "BASE/lost.dbf");
  EXPECT_TRUE(c.state.failure);
  // Only OtherTable is dropped, so the next read starts from its default. The DeviceTable line
  // stays, although the value in memory is now device.dbf.
  EXPECT_EQ(c.Ini(), "[Setup]\r\nDeviceTable=gone.dbf\r\n");
}

}  // namespace
}  // namespace console::archive
