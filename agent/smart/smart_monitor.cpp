/*
 * Queries up to four drives through a SmartDevice, turns the identify and SMART pages into
 * key=value lines, and replaces one section of the profile file with them. WriteSmartSection saves
 * the old lines before it erases the section; GetSmartInfo then talks to the device and compares
 * its fresh lines with the saved ones by key. Differences go to the caller's change list. The
 * helpers keep no state: the command builders fill the registers, and the page parsers read
 * through Byte, so a short page yields zeros instead of a read past its end.
 */
#include "agent/smart/smart_monitor.h"

#include <cstdio>
#include <optional>

#include "shared/text/upper_case.h"
#include "shared/text/trim.h"

namespace agent::smart {
namespace {

// With 0xB0 in the command register, the features register picks the SMART operation: 0xD8
// enables, 0xD0 reads attributes, 0xD1 reads thresholds.
constexpr std::uint8_t kSmartCommand = 0xB0;
constexpr std::uint8_t kSmartEnable = 0xD8;
constexpr std::uint8_t kReadAttributes = 0xD0;
constexpr std::uint8_t kReadThresholds = 0xD1;
constexpr std::uint8_t kSmartCylinderLow = 0x4F;
constexpr std::uint8_t kSmartCylinderHigh = 0xC2;
constexpr std::uint8_t kIdentify = 0xEC;
constexpr std::uint8_t kIdentifyPacket = 0xA1;

constexpr size_t kSlotsOffset = 2;  // after the 2-byte revision
constexpr size_t kSlotBytes = 12;

// The unsigned cast keeps bytes above 127 positive where char is signed.
std::uint8_t Byte(std::string_view page, size_t index) {
  return index < page.size() ? static_cast<std::uint8_t>(page[index]) : 0;
}

using shared::text::Trim;

// Identify words hold their two characters high byte first; the driver's buffer
// ends at the first zero byte like any C string.
std::string WordText(std::string_view page, size_t first_word, size_t last_word) {
  std::string text;
  for (size_t word = first_word; word <= last_word; ++word) {
    // With 'T' at byte 54 and 'S' at byte 55, word 27 gives "ST".
    text += static_cast<char>(Byte(page, 2 * word + 1));
    text += static_cast<char>(Byte(page, 2 * word));
  }
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  return std::string(Trim(text));
}

platform::DriveCommand Command(int drive, std::uint8_t command, std::uint8_t features) {
  platform::DriveCommand c;
  c.features = features;
  // Bit 4 selects the second device of a channel, so drives 0 and 2 get 0xA0, drives 1 and 3 get
  // 0xB0.
  c.drive_head = (drive % 2 == 0) ? 0xA0 : 0xB0;
  c.command = command;
  // A drive accepts a SMART command only with this signature in the cylinder registers; the
  // identify commands do not need it.
  if (command == kSmartCommand) {
    c.cylinder_low = kSmartCylinderLow;
    c.cylinder_high = kSmartCylinderHigh;
  }
  return c;
}

platform::DriveCommand PageCommand(int drive, std::uint8_t command, std::uint8_t features) {
  platform::DriveCommand c = Command(drive, command, features);
  c.sector_count = 1;
  c.sector_number = 1;
  return c;
}

// Without '=' the whole line is the key. The result is a view into the line, which must outlive
// it.
std::string_view KeyOf(std::string_view line) { return line.substr(0, line.find('=')); }

std::string_view ValueOf(std::string_view line) {
  const size_t equals = line.find('=');
  return equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
}

// The first matching line wins, and lines without '=' are skipped. An empty result means the key
// is new, which differs from a key stored with an empty value.
std::optional<std::string_view> OldValue(const std::vector<std::string>& old_lines, std::string_view key) {
  for (const std::string& line : old_lines) {
    if (line.find('=') != std::string::npos && shared::text::EqualNoCase(KeyOf(line), key)) return ValueOf(line);
  }
  return std::nullopt;
}

}  // namespace

std::string IdentifyText(std::string_view page) {
  const std::string text = WordText(page, 27, 46) + " v." + WordText(page, 23, 26) + " S/N " + WordText(page, 10, 19);
  return std::string(Trim(text));
}

std::array<AttributeSlot, kSlotCount> AttributeSlots(std::string_view page) {
  std::array<AttributeSlot, kSlotCount> slots;
  for (size_t i = 0; i < slots.size(); ++i) {
    // Slot 1 starts at 2 + 12 = 14: number at 14, current at 17, worst at 18, raw bytes at 19 to
    // 24.
    const size_t at = kSlotsOffset + i * kSlotBytes;
    slots[i].number = Byte(page, at);
    slots[i].current = Byte(page, at + 3);
    slots[i].worst = Byte(page, at + 4);
    for (size_t r = 0; r < slots[i].raw.size(); ++r) slots[i].raw[r] = Byte(page, at + 5 + r);
  }
  return slots;
}

std::array<ThresholdSlot, kSlotCount> ThresholdSlots(std::string_view page) {
  std::array<ThresholdSlot, kSlotCount> slots;
  for (size_t i = 0; i < slots.size(); ++i) {
    const size_t at = kSlotsOffset + i * kSlotBytes;
    slots[i].number = Byte(page, at);
    slots[i].threshold = Byte(page, at + 1);
  }
  return slots;
}

std::string RawValueText(const RawValue& raw) {
  char text[16];
  // Bytes 10 27 00 00 00 00 (lowest first) print as 10000, while a fourth byte of 8 with the rest
  // zero prints as 000008000000h. The limit of 7 also keeps the signed 32-bit value below from
  // going negative.
  if (raw[5] != 0 || raw[4] != 0 || raw[3] > 7) {
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02Xh", raw[5], raw[4], raw[3], raw[2], raw[1], raw[0]);
    return text;
  }
  const std::int32_t value =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(raw[3]) << 24 | static_cast<std::uint32_t>(raw[2]) << 16 |
                                static_cast<std::uint32_t>(raw[1]) << 8 | raw[0]);
  return std::to_string(value);
}

std::vector<std::string> AttributeLines(int drive, std::string_view attributes, std::string_view thresholds) {
  const auto slots = AttributeSlots(attributes);
  const auto limits = ThresholdSlots(thresholds);
  std::vector<std::string> lines;
  for (size_t i = 0; i < slots.size(); ++i) {
    const AttributeSlot& slot = slots[i];
    if (slot.number == 0) continue;
    int threshold = 0;
    // The same slot is tried first, then the first slot with that number. With no match, or an
    // empty threshold page, the threshold stays 0.
    if (limits[i].number == slot.number) {
      threshold = limits[i].threshold;
    } else {
      for (const ThresholdSlot& limit : limits) {
        if (limit.number == slot.number) {
          threshold = limit.threshold;
          break;
        }
      }
    }
    lines.push_back("HDD" + std::to_string(drive) + "_" + std::to_string(slot.number) + "=<V>" +
                    std::to_string(slot.current) + " <W>" + std::to_string(slot.worst) + " <T>" +
                    std::to_string(threshold) + " <R>" + RawValueText(slot.raw));
  }
  return lines;
}

std::string CurrentValueOf(std::string_view value) {
  const size_t worst = value.find("<W>");
  if (worst == std::string_view::npos) return "?";
  const size_t current = value.find("<V>");
  // For "<V>100 <W>95" the text runs from 3 to 7 and trims to "100". A "<V>" that is absent or
  // stands after "<W>" makes it start at 0, so the length cannot underflow.
  const size_t from = current == std::string_view::npos || current > worst ? 0 : current + 3;
  return std::string(Trim(value.substr(from, worst - from)));
}

void GetSmartInfo(platform::SmartDevice& device, std::vector<std::string>& new_lines,
                  const std::vector<std::string>& old_lines, agent::changes::ChangeList& changes) {
  if (!device.Open()) return;
  const std::optional<std::uint8_t> map = device.GetVersion();
  if (!map) {
    device.Close();
    return;
  }

  std::array<bool, kDriveCount> smart_capable{};
  std::vector<std::string> info_lines;
  for (int d = 0; d < kDriveCount; ++d) {
    std::string text;
    // Bits 0 to 3 of the map mark present drives, bits 4 to 7 the packet devices among them. A map
    // of 0x13 means drives 0 and 1 exist and drive 0 is a packet device.
    if (*map & (1u << d)) {
      const bool atapi = (*map & (1u << (d + 4))) != 0;
      // SMART must be enabled before its pages are read below. A drive that refuses still gets its
      // info line.
      if (!atapi && device.SendCommand(d, Command(d, kSmartCommand, kSmartEnable))) smart_capable[d] = true;
      const auto page = device.ReadData(d, PageCommand(d, atapi ? kIdentifyPacket : kIdentify, 0));
      text = page ? IdentifyText(*page) : "Identify Command Failed on Drive: " + std::to_string(d);
    }
    info_lines.push_back("HDD" + std::to_string(d) + "_Info=" + std::string(Trim(text)));
  }

  // An absent drive has an empty info value, so a removed drive shows up here as a change. On a
  // first run there is no old value and no message.
  for (const std::string& line : info_lines) {
    const std::string_view key = KeyOf(line);
    const auto old = OldValue(old_lines, key);
    if (old && *old != ValueOf(line)) {
      changes.push_back("ATTENTION! SMART " + std::string(key) + " has changed FROM " + std::string(*old) + " TO " +
                        std::string(ValueOf(line)));
    }
  }
  new_lines.insert(new_lines.end(), info_lines.begin(), info_lines.end());

  for (int d = 0; d < kDriveCount; ++d) {
    if (!smart_capable[d]) continue;
    const auto attributes = device.ReadData(d, PageCommand(d, kSmartCommand, kReadAttributes));
    // A drive whose attribute page cannot be read adds no attribute lines, while a failed
    // threshold page only turns its thresholds into 0.
    if (!attributes) continue;
    const auto thresholds = device.ReadData(d, PageCommand(d, kSmartCommand, kReadThresholds));
    for (const std::string& line : AttributeLines(d, *attributes, thresholds.value_or(std::string()))) {
      const std::string_view key = KeyOf(line);
      if (key.size() > 4) {
        const auto old = OldValue(old_lines, key);
        if (old) {
          // Only the current value is compared. A change in worst, threshold or raw value is
          // written to the section but raises no message.
          const std::string from = CurrentValueOf(*old);
          const std::string to = CurrentValueOf(ValueOf(line));
          if (from != to) {
            changes.push_back("ATTENTION! SMART attribute <" + std::string(key.substr(key.find('_') + 1)) +
                              "> has changed value FROM " + from + " TO " + to);
          }
        }
      }
      new_lines.push_back(line);
    }
  }
  device.Close();
}

void WriteSmartSection(shared::ini::ProfileFile& file, platform::SmartDevice& device,
                       agent::changes::ChangeList& changes) {
  // The old lines must be read before the erase, or there would be nothing left to compare with.
  const std::vector<std::string> old_lines = file.ReadEntries(kSection);
  file.EraseSection(kSection);
  std::vector<std::string> new_lines;
  GetSmartInfo(device, new_lines, old_lines, changes);
  for (const std::string& line : new_lines) {
    file.WriteString(kSection, KeyOf(line), ValueOf(line).substr(0, kMaxWrittenValue));
  }
}

}  // namespace agent::smart
