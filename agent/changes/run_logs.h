#pragma once

// The run log [Mevrix_Log], the history copy [History] and the accumulated change
// list [Config_changes] of a configuration file.

#include <string>
#include <utility>
#include <vector>

#include "agent/changes/change_detection.h"
#include "shared/ini/profile_file.h"

namespace agent::changes {

// One entry for this run: key `now` (short date, long time), value the user name
// and the arguments. With max_entries above 0 an over-full log loses the entries of
// `today` (short date), this run's included.
void WriteMevrixLog(shared::ini::ProfileFile& file, const std::string& now, const std::string& today,
                    const std::string& user, const std::vector<std::string>& arguments, int max_entries);

// Rebuilds [History] from the registry memory's history values.
void WriteHistorySection(shared::ini::ProfileFile& file,
                         const std::vector<std::pair<std::string, std::string>>& history);

// Appends the run's changes under keys `now` " " number; with max_entries above 0
// an over-full section loses its "ATTENTION" entries first.
void WriteConfigChanges(shared::ini::ProfileFile& file, const std::string& now, const ChangeList& changes,
                        int max_entries);

}  // namespace agent::changes
