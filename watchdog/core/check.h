#pragma once

// The check of the watchdog: every configuration file of the listed folders is read,
// its newest change compared with the one reported last time, its signature verified,
// stale files removed; what it finds is appended to the result tree. The window and
// the batch mode call the same Watchdog; questions, messages and progress go through
// CheckHooks, so the core never shows anything itself.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/ini/profile_file.h"
#include "shared/ini/profile_view.h"
#include "shared/text/date_time.h"
#include "shared/util/clock.h"
#include "watchdog/core/result_tree.h"
#include "watchdog/core/smart_names.h"
#include "watchdog/core/watchdog_settings.h"

namespace watchdog::core {

struct CheckProgress {
  int folder = 0;  // 1-based folder being checked
  int folders = 0;
  int file = 0;    // 1-based file of that folder just checked
  int files = 0;
};

struct CheckHooks {
  // A Yes/No question (code page 1251); no hook answers No.
  std::function<bool(const std::string& question)> confirm;
  std::function<void(const std::string& text)> message;
  // After each file: the window moves its bars and processes its pending events.
  std::function<void(const CheckProgress&)> progress;
  // Background mode: true when a check starts in it (the window keeps its title and
  // minimises), false at its end (the window restores both).
  std::function<void(bool on)> background;
};

struct CheckOutcome {
  bool ran = false;  // false when the check did not start
  int files_checked = 0;
  int violators = 0;
  bool findings = false;  // the check added more than its start and end nodes
  int first_node = -1;    // the check's start node in the tree
  // Folders that are there but could not be listed, and listed files that could not
  // be checked (unreadable, too large, copy failed, a name without a code-page form);
  // each has its node in the tree.
  int unreadable_folders = 0;
  int not_checked = 0;
  // Why garvel.ini or the check log could not be written; empty when both were.
  std::string write_error;
};

// Icon of a change line: the first text of the icon table that occurs after the line's
// first character.
int GetImage(std::string_view line);

// "Компьютер :" + name + ", Пользователь :" + the four parameters, trimmed.
std::string ComputerNodeText(const std::string& computer_name, const std::string (&params)[4]);

// The change lines of a [Config_changes] section as the profile functions list them
// for a key buffer of 8192 bytes: "key=value" in file order, values cut to 1023
// characters, empty values left out, a repeated key listed once.
struct ChangeLine {
  std::string_view key, value;
};
std::vector<ChangeLine> ReadChangeEntries(const shared::ini::ProfileView& config);
std::vector<std::string> ReadChangeLines(const shared::ini::ProfileView& config);

class Watchdog {
 public:
  // `settings` stays the window's: the check updates the folders' counts in it and
  // the exit button saves them. The remembered changes go to `ini_path` at once.
  // `window_caption` and `program_path` head a new check log.
  Watchdog(Settings& settings, std::string ini_path, std::string program_path, std::string window_caption,
           const shared::Clock& clock, shared::text::DateTimeFormats formats = {});

  // The button "Запустить проверку": the work folder's creation question, then CheckFiles.
  CheckOutcome StartCheck(ResultTree& tree, const CheckHooks& hooks);
  // The check proper.
  CheckOutcome CheckFiles(ResultTree& tree, const CheckHooks& hooks);

 private:
  void CheckFolder(size_t index, ResultTree& tree, const CheckHooks& hooks, CheckOutcome& outcome,
                   shared::ini::ProfileFile& remembered);
  std::vector<std::string> RemoveStaleFiles(const std::string& listed, const std::string& folder,
                                            std::vector<std::string> names, ResultTree& tree, const CheckHooks& hooks);
  bool CheckOneFile(const std::string& listed, const std::string& folder, const std::string& name,
                    int& folder_node, ResultTree& tree, shared::ini::ProfileFile& remembered,
                    CheckOutcome& outcome);
  shared::Status WriteLog(const ResultTree& tree) const;
  std::string Stamp() const;

  Settings& settings_;
  std::string ini_path_;
  std::string program_path_;
  std::string window_caption_;
  const shared::Clock& clock_;
  shared::text::DateTimeFormats formats_;
  SmartNames smart_;
};

}  // namespace watchdog::core
