#pragma once

// The BIOS identification text of [Computer] and the operating-system text of [Info].

#include <string>

#include "platform/api/hardware.h"
#include "platform/api/registry.h"

namespace agent::probes {

// NT family: from the registry's description of the system.
std::string GetBiosInfoNT(platform::Registry& registry);
// 95/98 family: from the 64 KB BIOS area of physical memory (offset 0 = F0000h).
std::string GetBiosInfoRom(const std::string& area);
// The text for [Info] System.
std::string GetOSVersion(platform::WindowsInfo& windows, platform::Registry& registry);

}  // namespace agent::probes
