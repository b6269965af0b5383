#pragma once

// The watchdog's settings as garvel.ini keeps them: [Config] options, the string rules
// of [Strings], the folder list of [CheckDirs] with each folder's remembered file count.
// The windows hold a Settings while the program runs; only the exit button writes it
// back. The remembered last changes live in the same file but belong to the check.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "shared/util/result.h"

namespace watchdog::core {

inline constexpr char kIniFileName[] = "garvel.ini";
inline constexpr char kVersionText[] = "v.1.08";

// The mode pick list of the rules grid, by mode number (UTF-8; Ru() gives the 1251 text).
inline constexpr std::array<std::string_view, 3> kModeTextsUtf8 = {"Игнорировать", "Отмечать (!)",
                                                                    "Разворачивать"};
enum RuleMode { kIgnore = 0, kMark = 1, kExpand = 2 };

// One row of the rules table: TEXT (at most 100 characters) and M.
struct StringRule {
  std::string text;
  int mode = kIgnore;
};

struct CheckFolder {
  std::string path;
  long count = 0;  // files seen in the folder by the last check
};

struct Settings {
  bool close_if_all_ok = false;
  bool expand_tree = false;
  bool low_priority = false;
  bool use_work_dir = false;
  std::string work_dir;
  bool map_work_drive = false;
  int work_drive = 5;  // position in "A:".."Z:"
  bool no_signature_check = true;
  bool auto_run = false;
  std::string log_file_name;  // empty: no check log
  std::string smart_file;
  bool delete_old = false;
  int delete_old_value = 77;  // days, 10..9999
  bool delete_old_silence = false;
  bool delete_old_copy = true;
  std::string delete_old_copy_path;

  std::vector<StringRule> rules;
  std::vector<CheckFolder> folders;
};

inline constexpr int kMaxRuleTextLength = 100;
inline constexpr int kMinDeleteOldDays = 10;
inline constexpr int kMaxDeleteOldDays = 9999;
inline constexpr int kMaxRules = 256;

// The mode number of a mode text: the first pick-list entry that begins with it;
// kIgnore for a text that begins none.
int ModeFromText(std::string_view text_cp1251);
// The pick-list text of a mode (1251); a mode outside the list reads as kIgnore's.
std::string ModeText(int mode);

// "A:".."Z:" for positions 0..25; positions outside give "F:".
std::string DriveText(int position);

// Defaults of a missing key. `program_folder` ends with a separator. With an empty
// `data_folder` the paths are the classic ones of a Windows installation ("C:\ordla.tmp",
// "C:\garvel.log", "C:\"); otherwise the work folder, the log and the copy folder lie
// in `data_folder` (ending with a separator; the user's data folder for the watchdog).
Settings DefaultSettings(const std::string& program_folder, const std::string& data_folder);

// Reads garvel.ini; a missing file gives the defaults. Hand-edited values are brought
// into range: a mode outside 0..2 reads as 0, a count that is no number as 0, a day
// limit is clamped to 10..9999, a drive outside the list to "F:".
Settings ReadSettings(const std::string& ini_path, const Settings& defaults);

// The exit button: every [Config] key, [Strings] and [CheckDirs] rewritten from the
// settings; other sections (the remembered changes) are kept.
shared::Status WriteSettings(const std::string& ini_path, const Settings& settings);

}  // namespace watchdog::core
