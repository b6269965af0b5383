/*
 * Describes the drive letters of a range as text lines and gathers sizes, free space and low-space
 * alarms beside them in one result. A first loop gives each probed letter a line, whatever its
 * type; a second adds fixed disks above the range to the total and the size table, without line or
 * alarm. Both measure disks through SpaceOf, so they count in the same unit.
 */
#include "agent/probes/drives.h"

#include <cstdio>

#include "shared/text/date_time.h"

namespace agent::probes {
namespace {

constexpr std::uint64_t kMb = 1024 * 1024;

struct FixedDisk {
  long long total_mb = 0;
  long long free_mb = 0;
};

// A disk whose space cannot be read counts as 0 of 0 Mb, which raises no alarm, since 0 < 0 is
// false.
FixedDisk SpaceOf(platform::Volumes& volumes, char letter) {
  const auto space = volumes.Space(letter);
  if (!space) return {};
  return {static_cast<long long>(space->total_bytes / kMb), static_cast<long long>(space->free_bytes / kMb)};
}

}  // namespace

collect::DriveScan GetDrives(platform::Volumes& volumes, int min_drv, int max_drv, int free_alarm_percent,
                      char thousands_separator) {
  collect::DriveScan scan;
  for (int n = min_drv; n <= max_drv; ++n) {
    const char letter = static_cast<char>('A' + n - 1);
    std::string text = std::string(1, letter) + ":\\";
    switch (volumes.TypeOf(letter)) {
      // A letter without a drive keeps its bare text, so that lines holds one entry per letter and
      // can be indexed by n - min_drv.
      case platform::DriveType::kNoRootDir:
        break;
      case platform::DriveType::kUnknown:
        text += " Error";
        break;
      case platform::DriveType::kRemovable:
        text += " REMOVABLE";
        break;
      case platform::DriveType::kCdrom:
        text += " CDROM";
        break;
      case platform::DriveType::kRamDisk:
        text += " RAM disk";
        break;
      case platform::DriveType::kRemote:
        text += " Network " + volumes.RemoteName(letter).value_or("");
        break;
      case platform::DriveType::kFixed: {
        const auto info = volumes.Info(letter).value_or(platform::VolumeInfo{});
        const FixedDisk disk = SpaceOf(volumes, letter);
        char serial[9];
        std::snprintf(serial, sizeof serial, "%08X", info.serial);
        text += " Hard Disk(" + info.label + "),Serial " + serial + ", " +
                shared::text::FormatThousands(disk.total_mb, thousands_separator) + " Mb " + info.file_system +
                " (free " + shared::text::FormatThousands(disk.free_mb, thousands_separator) + " Mb) ";
        scan.size_gb[static_cast<size_t>(n - 1)] = static_cast<double>(disk.total_mb) / 1000.0;
        scan.total_hdd_mb += disk.total_mb;
        scan.fixed_free_mb.push_back(disk.free_mb);
        // Compares products to avoid a division: at 10 percent of 20000 Mb, 1999 free gives 199900
        // < 200000 and an alarm, 2000 gives none.
        if (disk.free_mb * 100 < static_cast<long long>(free_alarm_percent) * disk.total_mb) {
          scan.alarms.push_back("Drive " + std::string(1, letter) + ":" + " Free " + std::to_string(disk.free_mb) +
                                " Mb ( Total " + std::to_string(disk.total_mb) + " Mb )");
        }
        break;
      }
    }
    scan.lines.push_back(text);
  }
  // Fixed disks past the probed range still count in the total.
  const std::uint32_t present = volumes.LogicalDrives();
  for (int n = max_drv + 1; n <= 26; ++n) {
    const char letter = static_cast<char>('A' + n - 1);
    // Bit 0 stands for A:, so C: (n = 3) is tested with 1 << 2.
    if (!(present & (1u << (n - 1))) || volumes.TypeOf(letter) != platform::DriveType::kFixed) continue;
    const FixedDisk disk = SpaceOf(volumes, letter);
    scan.total_hdd_mb += disk.total_mb;
    scan.size_gb[static_cast<size_t>(n - 1)] = static_cast<double>(disk.total_mb) / 1000.0;
  }
  return scan;
}

}  // namespace agent::probes
