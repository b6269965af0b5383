#pragma once

// Mounted file systems of a Linux system as the drive letters the configuration file
// counts: C: the root file system, then the other disk and network file systems in
// the order of their mount points. Read below a root folder ("/" on the real machine)
// from /proc/self/mountinfo, /dev/disk/by-label, /dev/disk/by-uuid and /sys/block.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/api/hardware.h"

namespace platform {

// Size and free space of the file system holding a folder; nothing when it cannot be
// asked. The real one asks statvfs; tests give fixed numbers.
using FolderSpace = std::function<std::optional<DiskSpace>(const std::string& folder)>;
std::optional<DiskSpace> StatvfsSpace(const std::string& folder);

std::unique_ptr<Volumes> CreateLinuxVolumes(const std::string& root, FolderSpace space);

// The volume serial of a file system's UUID: the number itself for the short forms
// of FAT ("1234-ABCD") and NTFS (its low 32 bits, as Windows shows it), the four
// 32-bit words of a full UUID folded together; 0 when there is none.
std::uint32_t SerialOfUuid(const std::string& uuid);

}  // namespace platform
