#pragma once

// Names of disk SMART attributes for the change lines of a check: the SMART code file
// ([Main] ParamName, default "ENG", names the section; keys "0".."256" the attributes,
// "unknown" the name of a missing one).

#include <string>
#include <string_view>
#include <vector>

namespace watchdog::core {

inline constexpr int kSmartAttributeCount = 257;

// The 257 lines "[" + number + "] " + name; empty when the file does not exist.
std::vector<std::string> LoadSmartNames(const std::string& code_file);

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

}  // namespace watchdog::core
