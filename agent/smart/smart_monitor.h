#pragma once

// Identification and SMART attributes of up to four IDE drives, read through the disk
// driver's SMART interface and compared with what the previous run left in
// [S.M.A.R.T.]. The page parsers are pure: they take the 512-byte pages as the drive
// returns them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "agent/changes/change_detection.h"
#include "platform/api/hardware.h"
#include "shared/ini/profile_file.h"

namespace agent::smart {

inline constexpr char kSection[] = "S.M.A.R.T.";
inline constexpr int kDriveCount = 4;
inline constexpr int kSlotCount = 30;
// The profile functions of the first writer kept no more of an attribute line.
inline constexpr size_t kMaxWrittenValue = 255;

using RawValue = std::array<std::uint8_t, 6>;  // r0 (lowest byte) to r5

struct AttributeSlot {
  std::uint8_t number = 0;  // 0: slot not used
  std::uint8_t current = 0;
  std::uint8_t worst = 0;
  RawValue raw{};
};

struct ThresholdSlot {
  std::uint8_t number = 0;
  std::uint8_t threshold = 0;
};

// "model v.firmware S/N serial" from an IDENTIFY page, every field trimmed.
std::string IdentifyText(std::string_view page);

// Bytes a page does not hold read as zero.
std::array<AttributeSlot, kSlotCount> AttributeSlots(std::string_view page);
std::array<ThresholdSlot, kSlotCount> ThresholdSlots(std::string_view page);

// Decimal while the value fits 27 bits, else twelve hexadecimal digits and "h".
std::string RawValueText(const RawValue& raw);

// "HDDd_n=<V>cur <W>worst <T>threshold <R>raw" for every used attribute slot. The
// threshold is the one in the same slot, or the slot of the same number when a drive
// orders its thresholds otherwise.
std::vector<std::string> AttributeLines(int drive, std::string_view attributes, std::string_view thresholds);

// The current value of an attribute line's value: the text between "<V>" and "<W>",
// trimmed; "?" without "<W>".
std::string CurrentValueOf(std::string_view value);

// Fills new_lines (the four HDDd_Info lines, then the attribute lines of every drive
// that accepted SMART ENABLE) and adds a change message for every differing line that
// old_lines (key=value) already held. Without a driver new_lines stays empty.
void GetSmartInfo(platform::SmartDevice& device, std::vector<std::string>& new_lines,
                  const std::vector<std::string>& old_lines, agent::changes::ChangeList& changes);

// Rewrites [S.M.A.R.T.] from GetSmartInfo; the section stays erased without a driver.
void WriteSmartSection(shared::ini::ProfileFile& file, platform::SmartDevice& device,
                       agent::changes::ChangeList& changes);

}  // namespace agent::smart
