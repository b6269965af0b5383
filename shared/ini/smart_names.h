#pragma once

// Names of disk SMART attributes from the disk-attribute names file, for the console's
// disk subtree and the watchdog's change lines: [Main] ParamName (default "ENG") names
// the section; keys "0".."256" the attributes, "unknown" the name of a missing one, and
// the field markers "<V>", "<W>", "<T>", "<R>" their labels.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace shared::ini {

inline constexpr int kSmartAttributeCount = 257;
inline constexpr std::array<std::string_view, 4> kSmartMarkers = {"<V>", "<W>", "<T>", "<R>"};

// The 257 lines "[" + number + "] " + name; empty when the file does not exist.
std::vector<std::string> LoadSmartNames(const std::string& code_file);

// The names file as the console's disk subtree needs it: for n from 0 to 256,
// "[" + n + "] " + name + " :", and the labels of the four markers (each defaulting to
// the marker itself). `loaded` is false when the file does not exist.
struct SmartCodeTable {
  bool loaded = false;
  std::vector<std::string> attributes;
  std::array<std::string, 4> marker_labels;
};
SmartCodeTable LoadSmartCodeTable(const std::string& code_file);

// The line with its "<number>" replaced by the list line of that number when the line
// mentions SMART (in any letter case); any other line as it stands.
std::string DecodeSmartLine(std::string_view line, const std::vector<std::string>& names);

// DecodeSMART of a check: the list is read from the file at the first line decoded and
// kept until Free, so edits of the file take effect at the next check.
class SmartNames {
 public:
  explicit SmartNames(std::string code_file) : code_file_(std::move(code_file)) {}

  std::string DecodeSMART(std::string_view line);
  void Free();
  bool loaded() const { return loaded_; }

 private:
  std::string code_file_;
  std::vector<std::string> names_;
  bool loaded_ = false;
};

}  // namespace shared::ini
