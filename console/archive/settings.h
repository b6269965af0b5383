#pragma once

// The console's settings file ordla.ini: every key with its default, read once at
// start and written back with each save of the tree. File-type values are kept
// relative to the base folder in the file and absolute in memory.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "console/archive/backup.h"
#include "console/archive/run_state.h"
#include "console/archive/users.h"
#include "shared/ini/profile_file.h"
#include "shared/util/clock.h"
#include "shared/util/result.h"

namespace console::archive {

// The Windows defaults of the two folder keys; elsewhere they lie in the user's data
// folder.
inline constexpr std::string_view kWindowsWorkDir = "C:\\ordla.tmp";
inline constexpr std::string_view kWindowsIniPath = "L:\\LOGIN\\REVIZOR\\DATA";

struct PlatformDefaults {
  std::string work_dir;
  std::string ini_path;
};
PlatformDefaults DefaultsForThisPlatform();

struct SetupSettings {
  std::string path;  // the base folder, ending with the separator
  std::string device_table;
  std::string other_table;
  std::string struct_tree_view;
  std::string image_tree_view;
  std::string add_data_file;
  std::string award_bios_code;
  std::string ami_bios_code;
  std::string win_bios_code;
  std::string chip_sets_code;
  std::string intel_id_code;
  std::string mac_list_file;
  std::string smart_code;
  std::string tp_file;
  std::string work_dir;
  bool use_work_dir = true;
  std::string ini_path;
  int create_backup = 1;
  int backup_count = 2;
  bool show_backup_error = true;
  bool expand_right_tree = false;
  bool skip_empty_in_reports = true;
  bool replace_lines = true;
  bool protect_struct_tree = false;
  bool tp_create = false;
  bool rtf_edit = false;
  bool make_bookmarks = true;
  bool auto_view_select = true;
  int log_of_moving_size = 10;
  int def_user_access = 0;
};

struct NewCompDistrib {
  int nc1 = 10, nc2 = 1, nc3 = 12, nc4 = 13, nc5 = 11;
  int ncn1 = 0, ncn23 = 1001;
  std::string ncn_edit;  // default "Компьютер"
  std::array<int, 6> values{};
};

struct CPerformance {
  bool show = true;
  int cpu1 = 200, cpu2 = 500, cpu3 = 1;
  int ram1 = 32, ram2 = 60, ram3 = 1;
  int hdd1 = 1000, hdd2 = 6000, hdd3 = 1;
};

struct AddIcon {
  std::string path;
  std::string name = "Device";
  bool found = false;  // false: the image of kind 10 stands in
};

struct VersionInfo {
  std::string ordla;
  std::string mevrix = "?";
  std::string garvel = "?";
  int step = 14;
  int next_date = 0;  // day number
};

struct LanguageSettings {
  std::string lng_file_dir;
  int language = 0;
};

struct IniEntry {
  std::string key;
  std::string value;
  friend bool operator==(const IniEntry&, const IniEntry&) = default;
};

inline constexpr int kMaxMevrixPatches = 100;
inline constexpr int kBookmarkCount = 5;

// [BookMarks] "BMU" + n beside "BM" + n: the bookmarked node's UNO, which finds the node
// after other consoles changed the shared tree, and the index written with it, which
// tells whether a console that knows only "BM" + n rewrote the slot since.
struct BookmarkUno {
  std::string uno;  // empty: none kept
  int index = -1;
  friend bool operator==(const BookmarkUno&, const BookmarkUno&) = default;
};

struct Settings {
  std::string main_program;  // [Program] MainProgram as read
  SetupSettings setup;
  std::vector<UserAccessRow> users;         // [Users]
  std::vector<std::string> reports_user;    // [Reports_USER]
  std::vector<IniEntry> replace_user;       // [Replace_USER]
  std::vector<std::string> upd_patches;     // [UpdPatches]
  std::vector<std::string> mevrix_patches;  // [MevrixPatches], or [UpdPatches] when too long
  bool remember_bookmarks = true;
  std::array<int, kBookmarkCount> bookmarks{-1, -1, -1, -1, -1};
  std::array<BookmarkUno, kBookmarkCount> bookmark_unos;
  NewCompDistrib new_comp_distrib;
  CPerformance c_performance;
  std::vector<IniEntry> repair_tree;
  std::vector<IniEntry> repair_tree_edit;
  std::vector<IniEntry> repair_tree_edit_default;
  std::vector<AddIcon> add_icons;
  std::vector<IniEntry> spravki;
  std::vector<IniEntry> reports;
  VersionInfo version_info;
  LanguageSettings language;
};

// What a read or write leaves for the window to show.
struct IniOutcome {
  shared::Status status;
  std::vector<std::string> messages;
  bool written = false;
  // The base folder holds no "*.dbf": the window lets the user pick a table file and
  // hands its folder to ChangeBase.
  bool no_tables = false;
};

class OrdlaSettings {
 public:
  // `program_folder` ends with the separator; `state` is the run's state that reading
  // fills and writing asks.
  OrdlaSettings(std::string program_folder, std::string current_user, RunState& state, LogLine log,
                const shared::Clock& clock, PlatformDefaults defaults = DefaultsForThisPlatform());

  const std::string& program_folder() const { return program_folder_; }
  const std::string& current_user() const { return current_user_; }
  std::string settings_file() const;
  std::string log_file() const;
  std::string picture_settings_file() const;
  const std::string& base_folder() const { return values_.setup.path; }

  Settings& values() { return values_; }
  const Settings& values() const { return values_; }

  // The executable written into [Program] MainProgram.
  void set_executable_path(std::string path) { executable_path_ = std::move(path); }
  // The settings dialog's data-protection box.
  void set_protection_box_checked(bool checked) { protection_box_checked_ = checked; }
  // Whether the program-site menu item is visible ([Program] Autor is written then).
  void set_program_site_visible(bool visible) { program_site_visible_ = visible; }

  // A value holding the base folder (console upper-casing) or a drive, or absolute on
  // this platform, stays; any other gets the base folder in front.
  std::string CheckPath(std::string_view value) const;
  // A value beginning with the base folder loses it.
  std::string DelPath(std::string_view value) const;

  // True: reads every setting and the access level into the run's state; lists are
  // replaced, never extended. False: writes them back, unless ProtectData forbids it.
  IniOutcome ReadIni(bool initial);

  // The base folder picked by the user when it held no tables: logged and written.
  shared::Status ChangeBase(const std::string& folder);

  // A table file missing under its configured name falls back to the default name;
  // missing under both, the key is deleted, the failure flag set and the message
  // returned.
  std::vector<std::string> CheckTableFiles();

  // The files of the daily backup in their order: with [Setup] CreateBackup 1 the two
  // tables and the three tree files, with 2 or more the tree files only; nothing for
  // 0 or for a user without full control.
  std::vector<std::string> DailyBackupFiles() const;

 private:
  IniOutcome Read();
  IniOutcome Write();
  std::string DefaultBase() const;
  // [Setup] Path as written: ".\" and the rest for a base inside the program folder.
  std::string PathValue() const;

  std::string program_folder_;
  std::string current_user_;
  RunState& state_;
  LogLine log_;
  const shared::Clock& clock_;
  PlatformDefaults defaults_;
  std::string executable_path_;
  bool protection_box_checked_ = true;
  bool program_site_visible_ = true;
  Settings values_;
};

}  // namespace console::archive
