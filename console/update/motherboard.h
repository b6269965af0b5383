#pragma once

// Motherboard identification: turns the BIOS text the agent writes as [Computer] BIOS
// into a readable motherboard description, by the administrator's five code files.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace console::archive {
struct SetupSettings;
}

namespace console::update {

// Default file names of the code files (also the ordla.ini defaults).
inline constexpr std::string_view kAwardBiosFile = "awrdbios";
inline constexpr std::string_view kAmiBiosFile = "amibios";
inline constexpr std::string_view kChipSetsFile = "chipsets";
inline constexpr std::string_view kIntelIdFile = "IntelID";
inline constexpr std::string_view kWinBiosFile = "winbios";

// The line that opens the keyword part of the chipsets file.
inline constexpr std::string_view kAmiIdentifyingMark = "#AMI# Identifying ";

struct BiosCodePaths {
  std::string award;     // AwardBIOScode
  std::string ami;       // AmiBIOScode
  std::string chipsets;  // ChipSetsCode
  std::string intel;     // IntelIDCode
  std::string win;       // winBIOScode

  // The five default names in `folder`.
  static BiosCodePaths InFolder(std::string_view folder);
  // The paths as the settings resolved them against the base folder.
  static BiosCodePaths FromSetup(const console::archive::SetupSettings& setup);
};

// Lines of one code file in lookup order: sorted without regard to case (byte order
// of the folded letters), stable, so equal lines keep their file order.
using CodeLines = std::vector<std::string>;

// Sorts and drops lines equal without regard to case (the first in file order stays).
// Empty lines are no entries and are dropped.
CodeLines SortedCodeLines(std::vector<std::string> lines, bool keep_duplicates = false);

// The five code files, parsed once. A file that cannot be read leaves its list empty
// and adds "File not found " + path to log_lines(), for the caller's work log.
class BiosCodes {
 public:
  BiosCodes() = default;
  explicit BiosCodes(const BiosCodePaths& paths);

  // Splits the chipsets file's lines at the last line beginning with
  // kAmiIdentifyingMark: the lines before it are the chipset part, that line and the
  // rest the keyword part. Without the mark every line is a keyword line.
  void SetChipSetLines(const std::vector<std::string>& file_lines);

  CodeLines award_makers;   // "XX maker name"
  CodeLines ami_boards;     // "XXXXXX board name"
  CodeLines chipsets;       // "XXXXX chipset name", duplicates kept
  CodeLines ami_keywords;   // "keyword description"
  CodeLines intel_boards;   // "board identification ..."
  CodeLines board_names;    // "whole BIOS text=board name"

  const std::vector<std::string>& log_lines() const { return log_lines_; }

  // The description of the board, or empty when no rule applies.
  std::string Motherboard(std::string_view bios_text) const;

 private:
  std::vector<std::string> log_lines_;
};

// The per-run cache of TUpdateInf: the files are read at the first Motherboard call
// and kept for the life of the object.
class MotherboardIdentifier {
 public:
  explicit MotherboardIdentifier(BiosCodePaths paths) : paths_(std::move(paths)) {}

  std::string Motherboard(std::string_view bios_text);
  // The "File not found " lines of the load not yet taken (each file once per run).
  std::vector<std::string> TakeLogLines();
  bool loaded() const { return codes_.has_value(); }

 private:
  const BiosCodes& Codes();

  BiosCodePaths paths_;
  std::optional<BiosCodes> codes_;
  size_t log_taken_ = 0;
};

}  // namespace console::update
