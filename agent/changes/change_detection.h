#pragma once

// Comparison of what a run finds with what the previous run left in the
// configuration file; every difference becomes one line of the change list.

#include <string>
#include <string_view>
#include <vector>

#include "shared/ini/profile_file.h"

namespace agent::changes {

using ChangeList = std::vector<std::string>;

// Two-phase comparison of one value: phase 0 (before the write) remembers the old
// value, phase 1 (after it) reports a difference. A key without a previous value is
// no change. Returns false when a change was reported.
class AlarmChecker {
 public:
  bool CheckAlarm(ChangeList& changes, const shared::ini::ProfileFile& file, int phase, std::string_view key,
                  std::string_view section);

 private:
  std::string old_value_;
};

// Reports the entries that disappeared from and appeared in a list, compared without
// regard to case.
void CheckWindows(std::string_view section, ChangeList& changes, std::vector<std::string> new_list,
                  std::vector<std::string> old_list);

// What a list section held before this run.
struct PreviousList {
  int count = 0;
  std::vector<std::string> values;  // read only when list comparison is active
};
PreviousList ReadPreviousList(const shared::ini::ProfileFile& file, std::string_view section, bool compare);

// Writes the new entries as prefix0, prefix1 ... and removes the stale ones; with list
// comparison active and a previous count above 0, reports a count change and the
// entries that came and went.
void WriteListSection(shared::ini::ProfileFile& file, ChangeList& changes, bool list_comparison_active,
                      const PreviousList& previous, std::string_view section, std::string_view prefix,
                      const std::vector<std::string>& new_list);

// [Post_Accounts]: the count is always compared (also from 0); no entry comparison.
void WritePostAccounts(shared::ini::ProfileFile& file, ChangeList& changes, const std::vector<std::string>& accounts);

// [Sharing]: key=value lines, always compared.
void WriteSharing(shared::ini::ProfileFile& file, ChangeList& changes, std::vector<std::string> shares);

std::string CounterMessage(std::string_view section, long long from, long long to);

}  // namespace agent::changes
