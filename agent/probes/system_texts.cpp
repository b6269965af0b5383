/*
 * Builds identification texts for the BIOS and the operating system. The BIOS text comes from
 * registry values on one path and from an image of the BIOS memory on the other; the second path
 * searches the image for known words, then reads fixed addresses and falls back on the words
 * found. The system text turns version numbers into product names and adds details by family. The
 * functions keep no state, and missing values become empty text or a fixed phrase.
 */
#include "agent/probes/system_texts.h"

#include <array>
#include <vector>

#include "shared/text/upper_case.h"

namespace agent::probes {
namespace {

using platform::RegRoot;

constexpr size_t kRomBase = 0xF0000;

bool Printable(char c) { return static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) <= 126; }

std::string Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// Replaces character for character, so lengths and the cuts made with substr stay the same; Trim
// can then strip former control characters at the ends too.
std::string Blanked(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (!Printable(c)) c = ' ';
  }
  return out;
}

std::string TextOf(const std::optional<platform::RegValue>& value) { return value ? value->data : std::string(); }

// The zero-terminated text that starts at a physical address of the BIOS area.
std::string TextAt(const std::string& area, size_t address) {
  // The first test also keeps the subtraction from wrapping below zero; an address outside a short
  // image gives empty text.
  if (address < kRomBase || address - kRomBase >= area.size()) return {};
  const size_t start = address - kRomBase;
  const size_t end = area.find('\0', start);
  return Blanked(std::string_view(area).substr(start, (end == std::string::npos ? area.size() : end) - start));
}

struct SearchWord {
  const char* word;
  const char* exclusion;  // upper case; nullptr for none
};
// The order matters: GetBiosInfoRom takes entries 2 and 4 by index, and its last resort is the
// first entry found.
constexpr std::array<SearchWord, 6> kSearchWords = {{{"PHOENIX", nullptr},
                                                     {"Phoenix", nullptr},
                                                     {"Compaq ", "ALL RIGHT"},
                                                     {"TOSHIBA", nullptr},
                                                     {"ASUS ", nullptr},
                                                     {"AMIBIOS ", nullptr}}};

// Where Phoenix BIOSes keep their four identification strings; the second set is
// read when the first address does not hold "PHOENIX".
constexpr std::array<std::array<size_t, 4>, 2> kPhoenixAddresses = {{
    {0xFE00E, 0xFE05B, 0xFE09B, 0xFE0C1},
    {0xF7C00, 0xF7C40, 0xF7C80, 0xF7CC0},
}};

}  // namespace

std::string GetBiosInfoNT(platform::Registry& registry) {
  const char* system_key = "\\Hardware\\Description\\System";
  std::string version = TextOf(registry.ReadValue(RegRoot::kLocalMachine, system_key, "SystemBiosVersion"));
  size_t end = 0;
  while (end < version.size() && Printable(version[end])) ++end;
  std::string text = version.substr(0, end);
  // Fewer than three characters count as no version. Collect leaves BIOS texts that begin with
  // "Block" out of the comparison, so the wording matters there.
  if (text.size() < 3) text = "Blocked in Windows NT";
  const char* oem_key = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\OemInfo";
  const auto acpi_oem = registry.ReadValue(RegRoot::kLocalMachine, oem_key, "AcpiOem");
  const auto product = registry.ReadValue(RegRoot::kLocalMachine, oem_key, "WbemProduct");
  if (acpi_oem && product) text += " " + product->data;
  const char* dsdt = "\\HARDWARE\\ACPI\\DSDT";
  const auto tables = registry.Subkeys(RegRoot::kLocalMachine, dsdt);
  if (!tables.empty()) {
    text += " " + tables.front();
    const auto inner = registry.Subkeys(RegRoot::kLocalMachine, std::string(dsdt) + "\\" + tables.front());
    if (!inner.empty()) text += " " + inner.front();
  }
  text += " " + TextOf(registry.ReadValue(RegRoot::kLocalMachine, system_key, "SystemBiosDate"));
  return Trim(text);
}

std::string GetBiosInfoRom(const std::string& area) {
  // Step 1: the first string holding each search word.
  std::array<std::string, kSearchWords.size()> found;
  // Offset FFF0h, or the end of a shorter image, bounds the search.
  const size_t scan_end = std::min(area.size(), static_cast<size_t>(0xFFFF0 - kRomBase));
  size_t pos = 0x1000;
  while (pos < scan_end) {
    size_t end = area.find('\0', pos);
    if (end == std::string::npos || end > scan_end) end = scan_end;
    const std::string_view text = std::string_view(area).substr(pos, end - pos);
    for (size_t w = 0; w < kSearchWords.size(); ++w) {
      if (!found[w].empty()) continue;
      const size_t at = text.find(kSearchWords[w].word);
      if (at == std::string_view::npos) continue;
      // The exclusion is looked for in the whole string, also before the word, and a rejected
      // string leaves the word open for a later one.
      if (kSearchWords[w].exclusion &&
          shared::text::UpperCaseLatin(text).find(kSearchWords[w].exclusion) != std::string::npos) {
        continue;
      }
      found[w] = Trim(Blanked(text.substr(at)));
    }
    // Steps past the zero byte, so runs of zeros, which give empty strings, still move the scan
    // on.
    pos = end + 1;
  }
  const std::string& compaq = found[2];
  const std::string& asus = found[4];

  std::string result;
  const std::string award = Trim(TextAt(area, 0xFE061) + " " + TextAt(area, 0xFEC71));
  if (award.find("AWARD") != std::string::npos) {
    result = award;
  } else if (TextAt(area, 0xFF400).rfind("AMIBIOS", 0) == 0) {
    result = TextAt(area, 0xFF400).substr(0, 24) + " " + Trim(TextAt(area, 0xFF532).substr(0, 24)) + " " +
             TextAt(area, 0xFF478) + " " + TextAt(area, 0xFF4F0);
  } else {
    // The second set is only assumed here; its first address is tested for PHOENIX below before
    // the four strings are joined.
    const auto& set =
        TextAt(area, kPhoenixAddresses[0][0]).find("PHOENIX") != std::string::npos ? kPhoenixAddresses[0]
                                                                                     : kPhoenixAddresses[1];
    if (TextAt(area, set[0]).find("PHOENIX") != std::string::npos) {
      for (size_t address : set) result += Trim(TextAt(area, address)) + " ";
      result = Trim(result);
    } else if (TextAt(area, 0xFFFEA).rfind("COMPAQ", 0) == 0) {
      result = compaq.empty() ? "COMPAQ" : compaq;
    } else {
      for (const std::string& text : found) {
        if (!text.empty()) {
          result = text;
          break;
        }
      }
    }
  }
  const std::string ibiosi = TextAt(area, 0xFF870);
  if (ibiosi.rfind("$IBIOSI$", 0) == 0) result += " " + Trim(ibiosi.substr(0, 20));
  result += " " + asus;
  // The eight characters at FFFF5h are where PC BIOSes keep their release date.
  if (result.size() < 140) result += " " + TextAt(area, 0xFFFF5).substr(0, 8);
  return Trim(result);
}

std::string GetOSVersion(platform::WindowsInfo& windows, platform::Registry& registry) {
  const auto version = windows.Version();
  if (!version) return "Unknown OS";
  const auto& v = *version;
  std::string text = "Windows ";
  if (v.major == 3) {
    text += "NT " + std::to_string(v.major) + "." + std::to_string(v.minor);
  } else if (v.major == 4 && v.minor == 0) {
    text += v.nt ? "NT" : "95";
  } else if (v.major == 4) {
    if (v.minor < 90) {
      // A service pack text such as " A " has its A at index 1 and marks the Second Edition.
      text += v.service_pack.size() >= 2 && v.service_pack[1] == 'A' ? "98SE" : "98";
    } else {
      text += "ME";
    }
    // This family packs its version into the high word: 0x040A08AE gives 4, 10 and 2222, so "vers
    // 4.10.2222".
    const unsigned high = v.build >> 16;
    text += " vers " + std::to_string((high >> 8) & 0xFF) + "." + std::to_string(high & 0xFF) + "." +
            std::to_string(v.build & 0xFFFF);
  } else if (v.major == 5) {
    text += v.minor == 0 ? "2000" : v.minor == 1 ? "XP" : v.minor == 2 ? "2003" : "5." + std::to_string(v.minor);
  } else {
    text += std::to_string(v.major) + "." + std::to_string(v.minor);
  }
  if (v.nt) {
    text += " build " + std::to_string(v.build);
    const std::string product = shared::text::UpperCaseLatin(
        TextOf(registry.ReadValue(RegRoot::kLocalMachine, "\\System\\CurrentControlSet\\Control\\ProductOptions",
                                  "ProductType")));
    // ServerNT and LanmanNT are the values Windows uses for servers and domain controllers; upper
    // case makes the match independent of their spelling.
    if (product.find("SERVER") != std::string::npos) text += "(Server)";
    if (product.find("LANMAN") != std::string::npos) text += "(Domain Controller)";
  }
  // The slash and the comma stay even when the service pack is empty.
  return text + "/" + v.service_pack + "," + windows.DefaultLanguageName();
}

}  // namespace agent::probes
