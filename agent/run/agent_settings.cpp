/*
 * Moves the agent's settings between its ini file and a plain struct. Reading fills absent keys
 * with defaults, narrows some numbers to a byte and then repairs the drive range; rewriting stores
 * the module switches, the drive range and further keys back in the file. Module looks up a
 * section's switch in the array, which runs parallel to the table of names.
 */
#include "agent/run/agent_settings.h"

#include <cstring>

namespace agent::run {
namespace {

// Keeps the low 8 bits: 300 becomes 44 and -1 becomes 255.
int Byte(int value) { return value & 0xFF; }

}  // namespace

// The match is exact, case included; an unknown name gives 0, which the callers take as switched
// off.
int AgentSettings::Module(const char* name) const {
  for (size_t i = 0; i < kModuleNames.size(); ++i) {
    if (std::strcmp(kModuleNames[i], name) == 0) return modules[i];
  }
  return 0;
}

AgentSettings ReadAgentSettings(const shared::ini::ProfileFile& file, const std::string& default_output_dir) {
  AgentSettings s;
  s.additional_software = file.ReadEntries("Additional_Software");
  s.max_drv = Byte(file.ReadInteger("HardDisk", "max_drv", 12));
  s.min_drv = Byte(file.ReadInteger("HardDisk", "min_drv", 1));
  s.output_dir = file.ReadString("Program", "OutputDir", default_output_dir);
  s.map_net_disk = file.ReadString("Program", "MapNetDisk", "");
  s.dos_file_name = file.ReadBool("Program", "DOSFileName", false);
  s.mac_addr_to_file_name = file.ReadInteger("Program", "MACaddrToFileName", 1);
  s.no_bad_mac_addr = file.ReadBool("Program", "NoBadMACaddr", false);
  s.max_name_length = file.ReadInteger("Program", "MaxNameLength", 12);
  s.windows_counters_alarms = file.ReadBool("Program", "WindowsCountersAlarms", true);
  s.max_config_changes = Byte(file.ReadInteger("Program", "MaxConfigChanges", 12));
  s.cpu_speed_alarm = file.ReadBool("Program", "CPUspeedAlarm", false);
  s.remove_shared_dirs = file.ReadInteger("Program", "RemoveSharedDirs", 0);
  s.run_mode = file.ReadInteger("Program", "RunMode", 0);
  s.hklm = file.ReadBool("Hidden", "HKLM", false);
  s.start_delay = file.ReadInteger("Hidden", "StartDelay", 0);
  s.scan_nt_service = Byte(file.ReadInteger("Hidden", "ScanNtService", 0));
  s.signature = file.ReadBool("Hidden", "Signature", false);
  s.free_alarm_percent = file.ReadInteger("HardDisk", "FreeAlarmPercent", 10);
  s.max_change_of_free_space_mb = file.ReadInteger("HardDisk", "MaxChangeOfFreeSpace_Mb", 100);
  for (size_t i = 0; i < kModuleNames.size(); ++i) {
    s.modules[i] = file.ReadInteger("Modules", kModuleNames[i], kModuleDefaults[i]);
  }
  s.autor = file.ReadString("Program", "Autor", "");
  s.clear_this_file = file.ReadBool("Program", "ClearThisFile", true);
  // One broken bound replaces both: 3 to 2 becomes 1 to 5, A: to E:. GetDrives makes letters and
  // array indexes from the range and relies on 1 to 26.
  if (!(1 <= s.min_drv && s.min_drv <= s.max_drv && s.max_drv <= 26)) {
    s.min_drv = 1;
    s.max_drv = 5;
  }
  // Holds the keys as the file has them, without defaults for absent ones and with names the table
  // lacks; Collect erases a section by it when its value is 2.
  for (const std::string& key : file.ReadKeys("Modules")) {
    s.module_entries.emplace_back(key, file.ReadInteger("Modules", key, 0));
  }
  return s;
}

void RewriteAgentSettings(shared::ini::ProfileFile& file, const AgentSettings& s, const std::string& program_line,
                          const std::string& author_line) {
  file.WriteString("Program", "Program", program_line);
  file.WriteString("Program", "Autor", author_line);
  file.WriteString("Program", "OutputDir", s.output_dir);
  file.WriteString("Program", "MapNetDisk", s.map_net_disk);
  // Makes the next run read false here, so the file is rewritten once and then left to hand edits.
  file.WriteInteger("Program", "ClearThisFile", 0);
  file.WriteInteger("Program", "DOSFileName", 0);
  file.WriteInteger("Program", "MACaddrToFileName", 1);
  file.WriteInteger("Program", "NoBadMACaddr", 0);
  file.WriteInteger("Program", "MaxNameLength", 12);
  file.WriteBool("Program", "CPUspeedAlarm", s.cpu_speed_alarm);
  file.WriteBool("Program", "WindowsCountersAlarms", s.windows_counters_alarms);
  file.WriteInteger("Program", "MaxConfigChanges", s.max_config_changes);
  file.WriteInteger("Program", "RemoveSharedDirs", 0);
  file.WriteInteger("Program", "RunMode", 0);
  file.WriteInteger("HardDisk", "min_drv", s.min_drv);
  file.WriteInteger("HardDisk", "max_drv", s.max_drv);
  file.WriteInteger("HardDisk", "FreeAlarmPercent", s.free_alarm_percent);
  file.WriteInteger("HardDisk", "MaxChangeOfFreeSpace_Mb", 100);
  // Defaults are written out too, so the file then lists the twelve switches.
  for (size_t i = 0; i < kModuleNames.size(); ++i) file.WriteInteger("Modules", kModuleNames[i], s.modules[i]);
}

}  // namespace agent::run
