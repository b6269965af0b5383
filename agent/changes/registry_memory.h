#pragma once

// The agent's registry memory: a few values that survive across runs even when the
// configuration file is lost, each compared with what the previous run stored, with
// a history of the changes.

#include <string>
#include <utility>
#include <vector>

#include "agent/changes/change_detection.h"
#include "platform/api/registry.h"
#include "shared/text/date_time.h"
#include "shared/util/clock.h"

namespace agent::changes {

inline constexpr char kMemoryParentKey[] = "\\Software\\QOR_Soft";
inline constexpr char kMemoryKey[] = "\\Software\\QOR_Soft\\Mevrix";
inline constexpr char kHistoryKey[] = "\\Software\\QOR_Soft\\Mevrix\\History";

class RegistryMemory {
 public:
  RegistryMemory(platform::Registry& registry, bool local_machine, std::string program_file_name,
                 const shared::Clock& clock, shared::text::DateTimeFormats formats);

  // Compares and remembers a value; a difference is reported and, with history,
  // recorded under the History subkey. Creating the memory key reports the first start.
  void CheckRegValue(ChangeList& changes, const std::string& name, const std::string& value, bool with_history);
  void WriteRegValue(ChangeList& changes, const std::string& name, const std::string& value, bool compare,
                     bool with_history);
  // The processor clock, compared with a tolerance of 5 % against a stored reference.
  void CheckCPUclock(ChangeList& changes, int mhz);
  // Reports a fall of the total free space by more than `max_change_mb`, then stores it.
  void CheckTotalFree(ChangeList& changes, long long total_free_mb, long long max_change_mb);
  // The History subkey's values (name, data) under the configured root.
  std::vector<std::pair<std::string, std::string>> History();

 private:
  platform::RegRoot root() const;
  bool OpenOrCreate(ChangeList& changes);

  platform::Registry& registry_;
  bool local_machine_;
  std::string program_file_name_;
  const shared::Clock& clock_;
  shared::text::DateTimeFormats formats_;
};

}  // namespace agent::changes
