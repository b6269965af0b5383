#pragma once

// The agent's settings file (mevrix.ini beside the executable): its keys, defaults
// and the rewrite of the settings in force.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "shared/ini/profile_file.h"

namespace agent::run {

inline constexpr char kVersionSuffix[] = " v.1.33";

// The sections of the configuration file that a switch of [Modules] governs, in the
// order of the settings file.
inline constexpr std::array<const char*, 12> kModuleNames = {
    "Windows_Devices", "Windows_Updates", "Windows_Soft", "Current_Config", "Remote_Access", "Windows_StartUp",
    "Additional",      "Sharing",         "Mevrix_Log",   "History",        "S.M.A.R.T.",    "Post_Accounts"};
inline constexpr std::array<int, 12> kModuleDefaults = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1};

struct AgentSettings {
  int max_drv = 12;
  int min_drv = 1;
  std::string output_dir;
  std::string map_net_disk;
  bool dos_file_name = false;
  int mac_addr_to_file_name = 1;
  bool no_bad_mac_addr = false;
  int max_name_length = 12;
  bool windows_counters_alarms = true;
  int max_config_changes = 12;
  bool cpu_speed_alarm = false;
  int remove_shared_dirs = 0;
  int run_mode = 0;
  bool hklm = false;
  int start_delay = 0;
  int scan_nt_service = 0;
  bool signature = false;
  int free_alarm_percent = 10;
  int max_change_of_free_space_mb = 100;
  std::array<int, 12> modules = kModuleDefaults;  // in the order of kModuleNames
  std::string autor;
  bool clear_this_file = true;
  std::vector<std::string> additional_software;  // name=value lines of [Additional_Software]
  std::vector<std::pair<std::string, int>> module_entries;  // every key of [Modules] with its value

  int Module(const char* name) const;
};

// Reads the keys in the order the agent reads them; values that are no number give
// their defaults; the drive range is checked after reduction to 8 bits.
AgentSettings ReadAgentSettings(const shared::ini::ProfileFile& file, const std::string& default_output_dir);

// Rewrites the settings file from the values in force ([Hidden] is never written).
void RewriteAgentSettings(shared::ini::ProfileFile& file, const AgentSettings& settings,
                          const std::string& program_line, const std::string& author_line);

}  // namespace agent::run
