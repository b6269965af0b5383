/*
 * Turns the identification text of a BIOS into a motherboard name with the help of code lists read
 * from five files. Motherboard upper-cases the text and tries the rules in a fixed order; they
 * share the result r, and an empty r means that nothing has been recognised yet. The lists are
 * searched from the top for a line beginning with a code, so their sorted order decides between
 * several candidates. MotherboardIdentifier loads the lists at the first lookup and then keeps
 * them.
 */
#include "console/update/motherboard.h"

#include <algorithm>
#include <utility>

#include "console/archive/settings.h"
#include "console/util/strings_files.h"
#include "platform/api/file_system.h"
#include "shared/text/upper_case.h"
#include "shared/text/trim.h"

namespace console::update {
namespace {

using shared::text::FoldCase;
using shared::text::UpperCaseLatin;

std::string Trim(std::string_view s) { return std::string(shared::text::Trim(s)); }

// 1-based Copy that tolerates ranges past the end, as the rules count.
std::string Copy(std::string_view s, size_t pos1, size_t count) {
  // substr throws when the start lies past the end, so such positions, and 0, give an empty text;
  // a count that is too large is simply clipped.
  if (pos1 < 1 || pos1 > s.size()) return {};
  return std::string(s.substr(pos1 - 1, count));
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// 1-based position of `part` at or after the 1-based `from`, 0 when absent.
size_t Pos(std::string_view s, std::string_view part, size_t from = 1) {
  // Callers may pass the position just after a match at the very end of the text, which counts as
  // absent.
  if (from < 1 || from > s.size()) return 0;
  const size_t at = s.find(part, from - 1);
  return at == std::string_view::npos ? 0 : at + 1;
}

// Empty prefixes match nothing: a text without the part it needs is no identification.
const std::string* FirstBeginningWith(const CodeLines& lines, std::string_view prefix) {
  if (prefix.empty()) return nullptr;
  for (const std::string& line : lines) {
    if (StartsWith(line, prefix)) return &line;
  }
  return nullptr;
}

std::string AfterFirstBlank(const std::string& line) {
  const size_t blank = line.find(' ');
  return blank == std::string::npos ? std::string() : line.substr(blank + 1);
}

std::vector<std::string> SplitLines(std::string_view data) {
  std::vector<std::string> lines;
  size_t pos = 0;
  std::string line;
  while (console::util::ReadTextLine(data, pos, line)) lines.push_back(line);
  return lines;
}

// Looks between the dashes for the first field of 8 or 9 characters: five of chipset code, then
// two of maker code. "2A69KA1C" gives chipset "2A69K" and maker "A1". An unknown maker leaves r
// empty at this stage, an unknown chipset leaves its bare code in r.
void AwardRule(std::string_view t, const BiosCodes& codes, std::string& r) {
  const size_t first_dash = Pos(t, "-");
  if (first_dash == 0) return;
  bool chipset_found = false;
  for (size_t dash = first_dash;;) {
    const size_t next = Pos(t, "-", dash + 1);
    if (next == 0) break;
    // dash is 1-based, so used as a 0-based offset it already points just behind the dash.
    const std::string_view field = t.substr(dash, next - dash - 1);
    if (field.size() == 8 || field.size() == 9) {
      const std::string maker_code(field.substr(5, 2));
      if (const std::string* maker = FirstBeginningWith(codes.award_makers, maker_code + " ")) {
        r = Trim(AfterFirstBlank(*maker)) + " ";
        const std::string chip_code = Trim(field.substr(0, 5));
        std::string chip_name;
        if (!codes.chipsets.empty() && chip_code.size() == 5) {
          if (const std::string* chip = FirstBeginningWith(codes.chipsets, chip_code + " ")) {
            chip_name = Trim(Copy(*chip, 6, std::string::npos));
            chipset_found = true;
          }
        }
        r += chipset_found ? chip_name : chip_code;
      }
      break;
    }
    dash = next;
  }
  // Without a chipset name the field after the first dash is added as a hint, provided it is at
  // most 11 characters long. If no such field exists, r stays as it is, and when empty lets the
  // later rules try.
  if (chipset_found) return;
  const std::string_view after_first = t.substr(first_dash);
  const size_t second = after_first.substr(0, 12).find('-');
  if (second == std::string_view::npos) return;
  if (r.empty()) r = Contains(t, "<") ? "ASUS" : "Unknown";
  r += " ";
  r += after_first.substr(0, second);
}

void AmiRule(std::string_view t, const BiosCodes& codes, std::string& r) {
  const size_t dash = Pos(t, "-");
  // The first dash must follow a blank and exactly two characters, as in " 51-"; the test for 4
  // also keeps the index from wrapping below zero.
  if (dash < 4 || t[dash - 4] != ' ') return;
  std::string remark;
  if (dash > 30) {
    const size_t blank1 = Pos(t, " ");
    const size_t blank2 = blank1 ? Pos(t, " ", blank1 + 1) : 0;
    const size_t blank3 = blank2 ? Pos(t, " ", blank2 + 2) : 0;
    // The remark runs from the third blank up to the blank before the two characters, both
    // included, so it brings its own separator. With blank3 at 20 and the dash at 40 it is the 18
    // characters 20 to 37.
    if (blank3 != 0 && blank3 + 2 < dash) remark = Copy(t, blank3, dash - 3 - blank3 + 1);
  }
  if (const size_t second = Pos(t, "-", dash + 1)) {
    const std::string board_code = Copy(t, second + 1, 6);
    if (const std::string* board = FirstBeginningWith(codes.ami_boards, board_code + " ")) {
      r = Trim(AfterFirstBlank(*board).substr(0, 80)) + remark;
    }
  }
  for (const std::string& line : codes.ami_keywords) {
    const size_t blank = line.find(' ');
    // A line starting with a blank would give an empty keyword, which occurs in every text.
    if (blank == std::string::npos || blank == 0) continue;
    if (!Contains(t, UpperCaseLatin(std::string_view(line).substr(0, blank)))) continue;
    // The keyword's text is added even when no board was found, so it can be the whole result.
    r = Trim(r + " " + Trim(std::string_view(line).substr(blank)));
    break;
  }
}

void IntelRule(std::string_view t, const BiosCodes& codes, std::string& r) {
  constexpr std::string_view kMark = "$IBIOSI$";
  const size_t at = t.find(kMark);
  if (at == std::string_view::npos) return;
  const std::string_view id = t.substr(at + kMark.size());
  // From here each more exact match replaces the previous answer: first 9 characters of the
  // identifier, then 12. Once the mark is present r is never empty, so BoardNameRule is not
  // reached.
  r = "Unknown Intel Motherboard " + std::string(id);
  if (const std::string* line = FirstBeginningWith(codes.intel_boards, id.substr(0, 9))) {
    r = std::string(id.substr(0, 12)) + " Compatible with " + *line;
  }
  if (const std::string* line = FirstBeginningWith(codes.intel_boards, id.substr(0, 12))) r = *line;
}

void BoardNameRule(std::string_view t, const BiosCodes& codes, std::string& r) {
  const std::string key = std::string(t) + "=";
  for (const std::string& line : codes.board_names) {
    // The whole BIOS text must equal the part before the sign; only the comparison is upper-cased,
    // the name keeps the file's spelling.
    if (StartsWith(UpperCaseLatin(line), key)) {
      r = line.substr(line.find('=') + 1);
      return;
    }
  }
}

}  // namespace

BiosCodePaths BiosCodePaths::InFolder(std::string_view folder) {
  const std::string base = console::util::IncludeBackslash(folder);
  // The values are positional, so their order must follow that of the members, here and in
  // FromSetup.
  return {base + std::string(kAwardBiosFile), base + std::string(kAmiBiosFile), base + std::string(kChipSetsFile),
          base + std::string(kIntelIdFile), base + std::string(kWinBiosFile)};
}

BiosCodePaths BiosCodePaths::FromSetup(const console::archive::SetupSettings& setup) {
  return {setup.award_bios_code, setup.ami_bios_code, setup.chip_sets_code, setup.intel_id_code, setup.win_bios_code};
}

CodeLines SortedCodeLines(std::vector<std::string> lines, bool keep_duplicates) {
  std::erase_if(lines, [](const std::string& line) { return line.empty(); });
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(lines.size());
  for (std::string& line : lines) {
    std::string key = FoldCase(line);
    keyed.emplace_back(std::move(key), std::move(line));
  }
  // The stable sort keeps lines with equal keys in file order, so when duplicates are dropped the
  // first one in the file survives, with its own letter case.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  CodeLines sorted;
  sorted.reserve(keyed.size());
  for (size_t i = 0; i < keyed.size(); ++i) {
    if (!keep_duplicates && i > 0 && keyed[i].first == keyed[i - 1].first) continue;
    sorted.push_back(std::move(keyed[i].second));
  }
  return sorted;
}

BiosCodes::BiosCodes(const BiosCodePaths& paths) {
  auto load = [this](const std::string& path) -> std::optional<std::vector<std::string>> {
    auto data = platform::ReadWholeFile(path);
    // A folder of that name counts as a missing file. The list then stays empty and the remaining
    // files are still loaded.
    if (!data.ok() || platform::FolderExists(path)) {
      log_lines_.push_back("File not found " + path);
      return std::nullopt;
    }
    return SplitLines(*data);
  };
  if (auto lines = load(paths.award)) award_makers = SortedCodeLines(std::move(*lines));
  if (auto lines = load(paths.ami)) ami_boards = SortedCodeLines(std::move(*lines));
  if (auto lines = load(paths.chipsets)) SetChipSetLines(*lines);
  if (auto lines = load(paths.intel)) intel_boards = SortedCodeLines(std::move(*lines));
  if (auto lines = load(paths.win)) board_names = SortedCodeLines(std::move(*lines));
}

void BiosCodes::SetChipSetLines(const std::vector<std::string>& file_lines) {
  size_t split = 0;
  // Searching from the end makes the last mark the border. Lines before it are chipsets; the mark
  // line and those after it are keywords. Without a mark split stays 0 and all lines become
  // keywords.
  for (size_t i = file_lines.size(); i > 0; --i) {
    if (StartsWith(file_lines[i - 1], kAmiIdentifyingMark)) {
      split = i - 1;
      break;
    }
  }
  chipsets = SortedCodeLines({file_lines.begin(), file_lines.begin() + static_cast<std::ptrdiff_t>(split)}, true);
  ami_keywords = SortedCodeLines({file_lines.begin() + static_cast<std::ptrdiff_t>(split), file_lines.end()});
}

std::string BiosCodes::Motherboard(std::string_view bios_text) const {
  const std::string t = UpperCaseLatin(Trim(bios_text));
  std::string r;
  if (!award_makers.empty() && (StartsWith(t, "AWARD ") || StartsWith(t, "PHOENIX-AWARD"))) AwardRule(t, *this, r);
  if (r.empty() && !ami_boards.empty() && Contains(t, "AMIBIOS ")) AmiRule(t, *this, r);
  // This replaces whatever the rules above found. Pos gives 0 for an absent word, so with one of
  // the two present the sum is its position: "BIOS ASUS P5" gives 0 + 6 and the result "ASUS P5".
  if (Contains(t, "COMPAQ ") || Contains(t, "ASUS ")) r = Copy(t, Pos(t, "COMPAQ ") + Pos(t, "ASUS "), std::string::npos);
  if (r.empty()) IntelRule(t, *this, r);
  if (r.empty()) BoardNameRule(t, *this, r);
  return r;
}

const BiosCodes& MotherboardIdentifier::Codes() {
  // The files are read once for the object, so later changes to them are not noticed.
  if (!codes_) codes_.emplace(paths_);
  return *codes_;
}

std::string MotherboardIdentifier::Motherboard(std::string_view bios_text) { return Codes().Motherboard(bios_text); }

std::vector<std::string> MotherboardIdentifier::TakeLogLines() {
  // Asking for the log does not load the lists; before the first lookup there is nothing to
  // report. Afterwards log_taken_ makes sure that each line is handed out once.
  if (!codes_) return {};
  const auto& all = codes_->log_lines();
  std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(log_taken_), all.end());
  log_taken_ = all.size();
  return fresh;
}

}  // namespace console::update
