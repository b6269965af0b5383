#pragma once

// The list sections of the configuration file that come from the Windows registry and
// a few start files. Each collector returns its lines in the order it finds them; the
// prefixes of the lines ("HDD ", "Net ", "Printer ", "Service ", "Registry " ...) are
// how the console sorts them, so they never change. Nothing here reports an error: a
// key or value that is missing contributes nothing.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "agent/changes/change_detection.h"
#include "agent/changes/registry_memory.h"
#include "platform/api/hardware.h"
#include "platform/api/registry.h"

namespace agent::inventory {

struct InventoryContext {
  platform::Registry& registry;
  // ListFiles(folder) for the Startup folders, FileSizeOf(path) for the start files.
  platform::Programs& programs;
  // Takes the sizes of the start files.
  changes::RegistryMemory& memory;
  changes::ChangeList& changes;
  bool nt = true;  // the NT family, else Windows 95/98
  int scan_nt_service = 0;
  int remove_shared_dirs = 0;
  std::string system_root;  // %SYSTEMROOT%
  // Size of each drive letter A..Z in thousands of Mb, 0 when there is none.
  std::array<double, 26> drive_size_gb{};
};

// [Current_Config]: disks, CD-ROMs, network cards, display adapters and monitors.
std::vector<std::string> CurrentConfig(InventoryContext& context);
// [Windows_Devices]: devices, printers, BIOS, processor, network settings.
std::vector<std::string> GetWinDevices(InventoryContext& context);
// [Windows_Updates]: installed components and hotfixes.
std::vector<std::string> GetWinUpdates(InventoryContext& context);
// [Windows_StartUp]: what starts with the system; the sizes of the start files go to the
// registry memory instead of the list.
std::vector<std::string> StartUpProgramm(InventoryContext& context);
// [Windows_Soft]: product identifiers and installed programs.
std::vector<std::string> GetWinSoft(InventoryContext& context);
// [Remote_Access]: dial-up profiles of the current user.
std::vector<std::string> GetRemoteAccess(InventoryContext& context);
// [Post_Accounts]: mail and news accounts of the current user.
std::vector<std::string> GetPostAccounts(InventoryContext& context);
// [Sharing]: "name=text" lines. On Windows 95/98 shares may be removed as
// RemoveSharedDirs allows; only the presence of share passwords is recorded.
std::vector<std::string> GetSharedDirs(InventoryContext& context);

// The device filter of [Windows_Devices]: true when the line is kept.
bool PassesDeviceFilter(std::string_view line);
// The filter of [Windows_Updates]: true when the line is kept.
bool PassesUpdateFilter(std::string_view line);
// "Boot", "Sys.", "Auto", "Man.", "Dis.", or "<n>" for any other start value.
std::string ServiceStartName(unsigned start);

}  // namespace agent::inventory
