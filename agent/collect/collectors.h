#pragma once

// The collection steps of a run: each returns what it found; writing and comparing
// is the run driver's.

#include <array>
#include <string>
#include <vector>

#include "agent/changes/change_detection.h"
#include "agent/changes/registry_memory.h"
#include "shared/ini/profile_file.h"

namespace agent::collect {

struct ProcessorInfo {
  int type = 586;  // processor class as the system reports it (386, 486, 586 ...)
  int level = 6;
  int count = 1;
  std::array<std::string, 5> pieces;  // vendor, model, cores, cache, clock texts, joined as they are
  int mhz = 0;
};

struct DriveScan {
  long long total_hdd_mb = 0;
  std::vector<std::string> lines;        // one per drive number from min_drv to max_drv
  std::vector<long long> fixed_free_mb;  // free space of each fixed disk, truncated to whole Mb
  std::vector<std::string> alarms;       // fixed disks below the free-space percentage
  std::array<double, 26> size_gb{};      // total size of each letter A..Z in thousands of Mb
};

enum class ListKind {
  kCurrentConfig,
  kWindowsDevices,
  kWindowsUpdates,
  kWindowsStartUp,
  kWindowsSoft,
  kRemoteAccess,
  kPostAccounts,
  kSharing,
};

// What a list collector may use besides the machine.
struct ListContext {
  changes::ChangeList& changes;
  changes::RegistryMemory& memory;
  int scan_nt_service = 0;
  int remove_shared_dirs = 0;
  std::vector<std::string> additional_software;  // name=value lines of the settings file
  std::string address_name;                      // the primary address or the computer-name form
  std::string computer_name;
  std::string temp_folder;
  std::array<double, 26> drive_size_gb{};        // size of each drive letter in thousands of Mb
};

class Collectors {
 public:
  virtual ~Collectors() = default;
  virtual std::string OperatingSystem() = 0;
  virtual std::string Bios() = 0;
  virtual ProcessorInfo Processor() = 0;
  virtual long long MemoryMb() = 0;
  virtual DriveScan Drives(int min_drv, int max_drv, int free_alarm_percent) = 0;
  // Writes [S.M.A.R.T.] itself: it compares drive by drive.
  virtual void Smart(shared::ini::ProfileFile& file, changes::ChangeList& changes) = 0;
  virtual std::vector<std::string> List(ListKind kind, ListContext& context) = 0;
  // The additional module harvests into the file itself (several sections, numbered keys).
  virtual void Additional(shared::ini::ProfileFile& file, ListContext& context) = 0;
};

}  // namespace agent::collect
