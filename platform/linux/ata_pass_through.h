#pragma once

// The bytes of an ATA PASS-THROUGH command and the reading of its answer, apart from
// the SG_IO request that carries them, so that both can be checked without a disk.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/api/hardware.h"

namespace platform {

// ATA PASS-THROUGH (16), or (12) in the first twelve bytes, for a command without data
// or one that reads a single 512-byte page.
std::array<std::uint8_t, 16> AtaPassThroughCdb(bool sixteen, const DriveCommand& command, bool reads_page);

struct PassThroughAnswer {
  std::uint8_t status = 0;  // SCSI status
  std::uint16_t host_status = 0;
  std::uint16_t driver_status = 0;
  std::string_view sense;  // the sense bytes written
};

// True for a SCSI status of GOOD, or sense data of no error in which a translation
// layer that reports the ATA registers (ATA PASS THROUGH INFORMATION AVAILABLE) shows
// no error bit in the status register.
bool PassThroughSucceeded(const PassThroughAnswer& answer);

}  // namespace platform
