#pragma once

// The state of one run of the console that decides whether its data may be changed,
// the single-instance rule, the settings-file move and the version migration.

#include <optional>
#include <string>
#include <string_view>

#include "platform/api/instance_lock.h"
#include "shared/util/result.h"

namespace console::archive {

inline constexpr std::string_view kVersion = "2.19.04";
inline constexpr std::string_view kInstanceName = "QOR_SOFT_ordla2";
inline constexpr std::string_view kSettingsFileName = "ordla.ini";
inline constexpr std::string_view kLogFileName = "ordla.log";

struct RunState {
  bool failure = false;            // any serious error; the run becomes read-only
  bool started_correctly = false;  // without it nothing is saved at exit
  bool new_version = false;        // the settings were written by another version
  bool multi_user = false;         // no exclusive use of a table
  bool tree_changed = false;
  int access_level = 0;
  bool protect_struct_tree = false;        // [Setup] ProtectStructTree
  bool device_read_only_at_start = false;  // the device table did not open writable at start
  bool device_open = false;
  bool other_open = false;
  bool device_read_only = false;
  bool other_read_only = false;
  bool move_mode = false;  // the tree's move mode shows the label as well
};

// What ProtectData decides and what the window shows of it.
struct Protection {
  bool protected_data = true;
  std::string label;  // "СБОЙ! " in front on failure; empty when there is nothing to say
  bool label_visible = false;
  // The add, delete and save buttons, auto-save and the editing menu items.
  bool editing_enabled = false;
  // Both tables are to be closed, set read-only and opened again.
  bool reopen_tables_read_only = false;
};

Protection ProtectData(const RunState& state);

// The computer's network name as the log shows it: upper case, "UNKNOWN" without one.
std::string ComputerNameForLog(const std::optional<std::string>& name);
// "начал работу " + protection label + ". Компьютер " + computer.
std::string StartedWorkLine(const Protection& protection, std::string_view computer);
// The log line and the message of a user without access.
std::string NoRightsLogLine();
std::string NoRightsMessage();
// Logged at exit when the start did not complete and nothing was saved.
std::string IncorrectStartLine();

// The one running console of this user: held() is false when another runs already.
shared::Result<platform::InstanceLock> ClaimSingleInstance(const std::string& lock_folder);
// "Program already works !"
std::string SecondInstanceMessage();

// Brings a settings file left in program folder + "BASE" by an older version next to
// the program.
struct SettingsMove {
  bool moved = false;
  bool failure = false;  // the move failed; the run's failure flag is to be set
  std::string message;   // to be shown, empty when nothing happened
};
SettingsMove MoveSettingsFromBase(const std::string& program_folder);

// Whether [Program] MainProgram was written by another version.
bool IsNewVersion(std::string_view main_program);
// [Program] MainProgram of this build.
std::string MainProgramValue(std::string_view executable_path);
// "Новая версия программы \r\nПодождите, пожалуйста...\r\nv 2.19.04"
std::string NewVersionMessage();
// "Ошибка смены версии !"
std::string MigrationErrorMessage();
// The name of an additional-data field after the version migration, nothing when the
// name stays.
std::optional<std::string> MigratedFieldName(std::string_view old_name);
// The device-table group of journal rows before and after the migration.
std::string OldJournalGroup();
inline constexpr std::string_view kJournalGroup = "_Config_log_";

}  // namespace console::archive
