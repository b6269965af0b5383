#pragma once

// `garvel --batch`: one check with the settings of garvel.ini and no window, for a
// scheduler or a logon script. It does what a check started from the window does (the
// remembered changes, the check log) and, since a batch run has no exit button, saves
// the folders' new file counts itself.

#include <functional>
#include <string>

#include "shared/text/date_time.h"
#include "shared/util/clock.h"
#include "watchdog/core/check.h"
#include "watchdog/core/result_tree.h"
#include "watchdog/core/watchdog_settings.h"

namespace watchdog::core {

// The main window's caption (code page 1251); a new check log starts with it.
std::string WindowCaption();

inline constexpr int kBatchNoViolators = 0;
inline constexpr int kBatchViolators = 1;
inline constexpr int kBatchBadSettings = 2;
// The check ran but did not see everything: a folder or a file could not be read, a
// file was skipped, garvel.ini or the check log could not be written. Violators found
// meanwhile are in the report all the same.
inline constexpr int kBatchIncomplete = 3;

struct BatchRequest {
  std::string ini_path;
  std::string program_path;  // heads a new check log
  Settings defaults;         // what a missing key reads as
  // Every question (answered No) and message of the check as it comes (code page 1251).
  std::function<void(const std::string& text)> said;
};

struct BatchRun {
  int exit_code = kBatchBadSettings;
  CheckOutcome outcome;
  ResultTree tree;
  // Why the settings could not be used, or what could not be written (code page 1251).
  std::string error;
};

// Stale files go only with DeleteOldSilence: the stale-file question is answered No
// and the file kept and listed. A missing work folder is created as a Yes to the
// window's question would create it. Only the Count_n keys of [CheckDirs] are
// rewritten; every other key of garvel.ini stays as it stands.
BatchRun RunBatch(const BatchRequest& request, const shared::Clock& clock,
                  const shared::text::DateTimeFormats& formats = {});

// The tree for a terminal: UTF-8, one tab per level, LF line ends.
std::string BatchReport(const ResultTree& tree);

}  // namespace watchdog::core
