#pragma once

// The drive lines of [Computer]: one per drive letter, with the kind of drive and,
// for fixed disks, label, serial number, size, file system and free space.

#include <array>
#include <string>

#include "agent/changes/change_detection.h"
#include "agent/collect/collectors.h"
#include "platform/api/hardware.h"

namespace agent::probes {

// Drives min_drv..max_drv (1 = A:); the total counts every fixed disk from min_drv to
// Z:. Fixed disks below `free_alarm_percent` percent free raise an alarm line.
collect::DriveScan GetDrives(platform::Volumes& volumes, int min_drv, int max_drv, int free_alarm_percent,
                      char thousands_separator);

}  // namespace agent::probes
