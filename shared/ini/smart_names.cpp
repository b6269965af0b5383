/*
 * Reads numbered attribute names from a names file and puts them into text lines in place of
 * "<number>". Both loaders pick the section through [Main] ParamName and fall back to the
 * "unknown" text for absent numbers. SmartNames loads its list on demand and passes it to
 * DecodeSmartLine, which matches on the "[number] " prefix that LoadSmartNames writes.
 */
#include "shared/ini/smart_names.h"

#include "platform/api/file_system.h"
#include "shared/ini/profile_file.h"
#include "shared/text/upper_case.h"

namespace shared::ini {

std::vector<std::string> LoadSmartNames(const std::string& code_file) {
  std::vector<std::string> names;
  if (!platform::FileExists(code_file)) return names;
  auto opened = ProfileFile::Open(code_file, ProfileFile::Mode::kReadOnly);
  if (!opened) return names;
  const auto& ini = *opened;
  const std::string section = ini.ReadString("Main", "ParamName", "ENG");
  const std::string unknown = ini.ReadString(section, "unknown", "unknown");
  names.reserve(kSmartAttributeCount);
  for (int n = 0; n < kSmartAttributeCount; ++n) {
    const std::string number = std::to_string(n);
    names.push_back("[" + number + "] " + ini.ReadString(section, number, unknown));
  }
  return names;
}

SmartCodeTable LoadSmartCodeTable(const std::string& code_file) {
  SmartCodeTable table;
  // Set before the early returns, so a table that was not loaded still has usable labels.
  for (size_t i = 0; i < kSmartMarkers.size(); ++i) table.marker_labels[i] = std::string(kSmartMarkers[i]);
  if (!platform::FileExists(code_file)) return table;
  auto opened = ProfileFile::Open(code_file, ProfileFile::Mode::kReadOnly);
  if (!opened) return table;
  const auto& ini = *opened;
  const std::string section = ini.ReadString("Main", "ParamName", "ENG");
  for (size_t i = 0; i < kSmartMarkers.size(); ++i) {
    table.marker_labels[i] = ini.ReadString(section, kSmartMarkers[i], kSmartMarkers[i]);
  }
  const std::string unknown = ini.ReadString(section, "unknown", "unknown");
  table.attributes.reserve(kSmartAttributeCount);
  for (int n = 0; n < kSmartAttributeCount; ++n) {
    const std::string number = std::to_string(n);
    table.attributes.push_back("[" + number + "] " + ini.ReadString(section, number, unknown) + " :");
  }
  table.loaded = true;
  return table;
}

// "SMART <5> 100" with the name line "[5] Abc" becomes "SMART [5] Abc 100". The number is compared
// as text, closing bracket included, so "5" does not match "[50] " and "<05>" finds nothing. Only
// the first "<" is tried.
std::string DecodeSmartLine(std::string_view line, const std::vector<std::string>& names) {
  if (names.empty() || shared::text::FindNoCase(line, "SMART") == std::string_view::npos) return std::string(line);
  const size_t open = line.find('<');
  if (open == std::string_view::npos) return std::string(line);
  const size_t close = line.find('>', open + 1);
  if (close == std::string_view::npos || close == open + 1) return std::string(line);
  const std::string prefix = "[" + std::string(line.substr(open + 1, close - open - 1)) + "] ";
  for (const std::string& name : names) {
    if (name.starts_with(prefix)) return std::string(line.substr(0, open)) + name + std::string(line.substr(close + 1));
  }
  return std::string(line);
}

std::string SmartNames::DecodeSMART(std::string_view line) {
  if (!loaded_) {
    names_ = LoadSmartNames(code_file_);
    // Set even when the list came back empty, so a missing file is not looked for again at each
    // line before Free.
    loaded_ = true;
  }
  return DecodeSmartLine(line, names_);
}

void SmartNames::Free() {
  names_.clear();
  names_.shrink_to_fit();
  loaded_ = false;
}

}  // namespace shared::ini
