/*
 * Gives a short name for a monitor from its raw EDID bytes: the name in a display descriptor if
 * there is one, else one built from the maker and product codes.
 */
#include "agent/linux/edid.h"

#include <cstdio>

#include "agent/linux/root_files.h"

namespace agent::linux_sources {
namespace {

// The length is given because the literal starts with a zero byte, where a C string would end.
constexpr std::string_view kHeader{"\x00\xFF\xFF\xFF\xFF\xFF\xFF\x00", 8};
constexpr size_t kBlockSize = 128;
constexpr unsigned char kMonitorNameTag = 0xFC;

unsigned Byte(std::string_view edid, size_t at) { return static_cast<unsigned char>(edid[at]); }

}  // namespace

std::string MonitorText(std::string_view edid) {
  if (edid.size() < kBlockSize || edid.substr(0, kHeader.size()) != kHeader) return {};
  for (size_t at = 54; at + 18 <= 126; at += 18) {
    // A display descriptor starts with a zero pixel clock; the tag is its fourth byte.
    if (Byte(edid, at) != 0 || Byte(edid, at + 1) != 0 || Byte(edid, at + 3) != kMonitorNameTag) continue;
    std::string name(edid.substr(at + 5, 13));
    name = name.substr(0, name.find('\n'));
    name = Clean(name);
    if (!name.empty()) return name;
  }
  // The maker is stored high byte first, the product low byte first. Maker 0x10AC holds 4, 5 and
  // 12 in five bits each, which gives "DEL".
  const unsigned maker = Byte(edid, 8) << 8 | Byte(edid, 9);
  const unsigned product = Byte(edid, 11) << 8 | Byte(edid, 10);
  const auto letter = [&](int shift) { return static_cast<char>('A' - 1 + ((maker >> shift) & 0x1F)); };
  char text[16];
  std::snprintf(text, sizeof text, "%c%c%c%04X", letter(10), letter(5), letter(0), product);
  return text;
}

}  // namespace agent::linux_sources
