/*
 * Adds the entries of a run to the log sections of the configuration file and keeps two of them
 * short. The run log and the change list are written first and then passed to Trim, which deletes
 * only entries its callback picks, so a section can stay above its limit. The history copy has no
 * limit.
 */
#include "agent/changes/run_logs.h"

#include <functional>

namespace agent::changes {
namespace {

// Walks the keys from the first; while the section holds more than `max_entries`,
// an entry that `drop` picks is deleted and the walk stays where it is.
void Trim(shared::ini::ProfileFile& file, const char* section, int max_entries,
          const std::function<bool(const std::string& key)>& drop) {
  // Zero or below means no limit; without this test a limit of 0 would delete every entry that
  // `drop` picks.
  if (max_entries <= 0) return;
  std::vector<std::string> keys = file.ReadKeys(section);
  size_t i = 0;
  while (i < keys.size() && keys.size() > static_cast<size_t>(max_entries)) {
    if (drop(keys[i])) {
      file.DeleteKey(section, keys[i]);
      // Erasing from the local copy moves the next key to position i and keeps the size in step
      // with the file. With five keys, a limit of 3 and the second, fourth and fifth picked, the
      // fifth survives.
      keys.erase(keys.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

}  // namespace

void WriteMevrixLog(shared::ini::ProfileFile& file, const std::string& now, const std::string& today,
                    const std::string& user, const std::vector<std::string>& arguments, int max_entries) {
  std::string value = user;
  if (!arguments.empty()) {
    value += ", Run param.: ";
    for (const std::string& argument : arguments) value += argument + " ";
  }
  file.WriteString("Mevrix_Log", now, value);
  // `today` must be formatted like the date inside the keys; otherwise no key matches and nothing
  // is removed.
  Trim(file, "Mevrix_Log", max_entries,
       [&](const std::string& key) { return key.find(today) != std::string::npos; });
}

void WriteHistorySection(shared::ini::ProfileFile& file,
                         const std::vector<std::pair<std::string, std::string>>& history) {
  for (const auto& [name, data] : history) file.WriteString("History", name, data.substr(0, 255));
}

void WriteConfigChanges(shared::ini::ProfileFile& file, const std::string& now, const ChangeList& changes,
                        int max_entries) {
  for (size_t i = 0; i < changes.size(); ++i) {
    // The index keeps the keys of one run apart, as all of them share the same `now`.
    file.WriteString("Config_changes", now + " " + std::to_string(i), changes[i]);
  }
  Trim(file, "Config_changes", max_entries, [&](const std::string& key) {
    return file.ReadString("Config_changes", key, "").find("ATTENTION") != std::string::npos;
  });
}

}  // namespace agent::changes
