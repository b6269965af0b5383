/*
 * Rewrites a foreign report into the configuration-file form by a list of text rules. The file is
 * first classified, and only a foreign report with rules available goes on to conversion. For each
 * rule the template on the right of "=" is evaluated against the source into a list of values, and
 * the left side decides where they go in the output. Section and running index pass from rule to
 * rule through the caller's state object, so the order of the rules matters. The MAC address is
 * normalised last, and any failure makes the caller read the original path.
 */
#include "console/update/foreign_format.h"

#include <memory>

#include "console/util/strings_files.h"
#include "platform/api/file_system.h"
#include "shared/text/numbers.h"
#include "shared/text/upper_case.h"

namespace console::update {
namespace {

using console::util::TuxIniFile;

constexpr char kForeignFormat[] = "aida32";
constexpr char kForeignMark[] = "AIDA32 ";

// A key split around its counter "{N}"; without a counter the key is all prefix.
struct CountedKey {
  std::string prefix;
  std::string suffix;
  bool counted = false;
  long long number = 0;
};

// "Disk{3}Size" gives prefix "Disk", suffix "Size" and number 3. Text in the braces that does not
// parse as an integer starts the count at 1, and a "{" with no "}" after it stays part of a plain
// key.
CountedKey SplitCounter(const std::string& key) {
  CountedKey split;
  const size_t open = key.find('{');
  const size_t close = open == std::string::npos ? std::string::npos : key.find('}', open + 1);
  if (close == std::string::npos) {
    split.prefix = key;
    return split;
  }
  split.prefix = key.substr(0, open);
  split.suffix = key.substr(close + 1);
  split.counted = true;
  split.number = shared::text::ParseInteger(std::string_view(key).substr(open + 1, close - open - 1)).value_or(1);
  return split;
}

struct TemplatePart {
  bool reference = false;
  std::string text;  // the literal text
  std::string section;
  CountedKey key;
};

// A one-pass state machine over the bracket characters. The section stays set until the next "[",
// so in "[CPU]<Name> <Speed>" both keys are read from CPU and the blank between them becomes a
// literal part.
std::vector<TemplatePart> ParseTemplate(std::string_view text) {
  enum class Open { kLiteral, kSection, kKey };
  std::vector<TemplatePart> parts;
  Open open = Open::kLiteral;
  std::string literal;
  std::string section;
  std::string key;
  auto end_literal = [&] {
    if (literal.empty()) return;
    parts.push_back(TemplatePart{false, literal, "", {}});
    literal.clear();
  };
  auto add_reference = [&] {
    parts.push_back(TemplatePart{true, "", section, SplitCounter(key)});
    key.clear();
  };
  for (const char c : text) {
    switch (c) {
      case '[':
        end_literal();
        section.clear();
        open = Open::kSection;
        break;
      case ']':
        open = Open::kLiteral;
        break;
      case '<':
        end_literal();
        key.clear();
        open = Open::kKey;
        break;
      case '>':
        add_reference();
        open = Open::kLiteral;
        break;
      default:
        if (open == Open::kSection) {
          section += c;
        } else if (open == Open::kKey) {
          key += c;
        } else {
          literal += c;
        }
    }
  }
  // A key still open at the end of the text counts as if it had been closed.
  if (open == Open::kKey) add_reference();
  end_literal();
  return parts;
}

void Log(const ForeignFormatContext& ctx, const std::string& line) {
  if (ctx.log) ctx.log(line);
}

bool IsConfigurationFile(TuxIniFile& file) {
  // This mark is enough by itself. Without it, both the MAC address and the memory size must be
  // filled in.
  if (file.ReadString("Info", "Param_0", "").find("mevrix.exe") != std::string::npos) return true;
  return !file.ReadString("Info", "MAC_Addr", "").empty() && !file.ReadString("Computer", "Memory_in_Mb", "").empty();
}

bool IsForeignReport(const TuxIniFile& file) {
  const auto& sections = file.Sections();
  for (int i = 0; i < sections.Count(); ++i) {
    // The mark ends in a blank, so a section named just "AIDA32" does not match.
    if (sections.Name(i).find(kForeignMark) != std::string::npos) return true;
  }
  return false;
}

// The lines of the section as they stand: rules may repeat a target, which a
// name-to-value list would merge.
console::util::Lines RuleLines(const TuxIniFile& rules) {
  const auto& sections = rules.Sections();
  for (int i = 0; i < sections.Count(); ++i) {
    if (shared::text::EqualNoCase(sections.Name(i), kForeignFormat)) return sections.LinesOf(i);
  }
  return {};
}

// The value as the next load of the file gives it back: blanks off its front, blanks
// and control characters off its end, a pair of quotes around it taken off.
std::string AsLoaded(std::string value) {
  // Repeats until nothing changes, because taking off quotes can bare more blanks: the value " 12
  // " in double quotes first loses the quotes, then the blanks, and ends as 12.
  for (bool changed = true; changed;) {
    changed = false;
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1), changed = true;
    while (!value.empty() && static_cast<unsigned char>(value.back()) < 33) value.pop_back(), changed = true;
    // The length test keeps a lone quote character from being taken as both ends of a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value.pop_back();
      value.erase(0, 1);
      changed = true;
    }
  }
  return value;
}

}  // namespace

void ConversionState::Target(const std::string& section) {
  // Compared before the assignment below, otherwise a change of section could not be seen and
  // numbering would run on into the new one.
  if (section != section_) index_.reset();
  section_ = section;
}

// Each pass of the loop builds one value. With Disk1=40 and Disk2=80, the template
// "[Disks]<Disk{1}> GB" gives "40 GB" and "80 GB"; the third pass reads nothing and ends the loop.
std::vector<std::string> GetStrings(const std::string& rule, TuxIniFile& source) {
  const size_t eq = rule.find('=');
  std::vector<TemplatePart> parts =
      ParseTemplate(eq == std::string::npos ? std::string_view(rule) : std::string_view(rule).substr(eq + 1));
  std::vector<std::string> values;
  for (;;) {
    std::string joined;
    // Counts only text read from the source, so literal text alone does not make a value.
    size_t read_chars = 0;
    // Only counted keys can ask for another pass. A plain key reads the same text each time and
    // would keep the loop going forever.
    bool counted_found = false;
    for (TemplatePart& part : parts) {
      if (!part.reference) {
        joined += part.text;
        continue;
      }
      CountedKey& key = part.key;
      const std::string name = key.counted ? key.prefix + std::to_string(key.number) + key.suffix : key.prefix;
      const std::string value = source.ReadString(part.section, name, "");
      read_chars += value.size();
      joined += value;
      if (key.counted) {
        if (!value.empty()) counted_found = true;
        // Advances even when this key was empty, so several counters in one template stay in step.
        ++key.number;
      }
    }
    if (read_chars > 0) values.push_back(std::move(joined));
    if (!counted_found) break;
  }
  return values;
}

void WriteStrings(const std::string& rule, TuxIniFile& target, const std::vector<std::string>& values,
                  ConversionState& state) {
  const size_t eq = rule.find('=');
  const std::string target_text = eq == std::string::npos ? std::string() : rule.substr(0, eq);
  std::string section;
  std::string key = target_text;
  if (!target_text.empty() && (target_text.front() == '[' || target_text.front() == '<')) {
    const char close = target_text.front() == '[' ? ']' : '>';
    const size_t end = target_text.find(close, 1);
    // Without the closing bracket, section stays empty and the whole target text is used as the
    // key.
    if (end != std::string::npos) {
      section = target_text.substr(1, end - 1);
      key = target_text.substr(end + 1);
    }
  }
  // A name in "[" (a target whose section bracket is never closed) makes a line that
  // reads as a section header when its value ends in "]": every line after it would
  // leave its section, the MAC address of [Info] among them.
  if (!key.empty() && key.front() == '[') return;
  state.Target(section.empty() ? state.Section() : section);
  const CountedKey counted = SplitCounter(key);
  if (counted.counted) {
    key = counted.prefix + counted.suffix;
    // Has to follow Target, which may unset the index. A target key "Disk{5}" with two values
    // writes Disk5 and Disk6 and leaves 7 for the next rule.
    state.SetIndex(counted.number);
  }
  // Leaves only after the state was updated, so a rule that found no values still sets the section
  // and index for the rules after it.
  if (values.empty()) return;
  if (!state.Index() && values.size() == 1) {
    // An empty name would erase the whole section instead of writing a value.
    if (!key.empty()) target.WriteString(state.Section(), key, values.front());
    return;
  }
  // Two values for Key with no index set become Key0 and Key1 and leave the index at 2. A later
  // single value for Size in the same section is then written as Size2.
  long long index = state.Index().value_or(0);
  for (const std::string& value : values) {
    target.WriteString(state.Section(), key + std::to_string(index), value);
    ++index;
  }
  state.SetIndex(index);
}

void FixMacAddr(TuxIniFile& target) {
  // Padded as it will be read: an address that loses a blank at its end has eleven
  // characters in the converted file and matches no computer.
  std::string mac = AsLoaded(
      console::util::RemoveChar(shared::text::UpperCaseConsole(target.ReadString("Info", "MAC_Addr", "BAD_MAC")), '-'));
  // Only short addresses change here: "0-11-22-33-44-55" is 01122334455 without its dashes, eleven
  // characters, and becomes 001122334455.
  if (mac.size() < 12) mac.insert(0, 12 - mac.size(), '0');
  target.WriteString("Info", "MAC_Addr", mac);
}

std::string CheckIniFormat(const std::string& path, const ForeignFormatContext& ctx, ConversionState& state) {
  if (!platform::FileExists(path)) return path;
  auto source = TuxIniFile::Create(path, true);
  if (!source.ok()) {
    Log(ctx, "Error in Ini-file ! Check file " + path);
    return path;
  }
  return CheckIniFormat(path, **source, ctx, state);
}

std::string CheckIniFormat(const std::string& path, TuxIniFile& source, const ForeignFormatContext& ctx,
                           ConversionState& state) {
  // The configuration test goes first, so a file that passes it is left alone even if it has a
  // section with the foreign mark.
  if (IsConfigurationFile(source) || !IsForeignReport(source)) return path;

  const std::string rules_path = console::util::IncludeBackslash(ctx.base_folder) + kConversionRulesFile;
  if (!platform::FileExists(rules_path)) {
    Log(ctx, "Unknown format in Ini-file " + path);
    return path;
  }
  auto rules_file = TuxIniFile::Create(rules_path, true);
  if (!rules_file.ok()) {
    Log(ctx, "Error in Ini-file ! Check file " + path);
    return path;
  }
  const console::util::Lines rules = RuleLines(**rules_file);
  // Leaves before the target is opened, so a rules file without usable lines does not wipe an
  // earlier result.
  if (rules.empty()) return path;

  const std::string target_path =
      console::util::IncludeBackslash(ctx.use_work_dir ? ctx.work_dir : ctx.root_folder) + kConversionTargetFile;
  auto target = TuxIniFile::Create(target_path, false);
  if (!target.ok()) {
    Log(ctx, "Error in Ini-file ! Check file " + target_path);
    return path;
  }
  TuxIniFile& out = **target;
  console::util::Lines old_sections;
  out.ReadSections(old_sections);
  // Removes what an earlier conversion left behind. The names were gathered into a separate list
  // first, so erasing does not disturb the loop.
  for (const std::string& name : old_sections) out.EraseSection(name);
  for (const std::string& rule : rules) {
    if (rule.empty()) continue;
    WriteStrings(rule, out, GetStrings(rule, source), state);
  }
  // Runs after all the rules because one of them may be what writes the address.
  FixMacAddr(out);
  // The new path is returned only once the file has been written; until then the caller is given
  // the original.
  if (!out.UpdateFile().ok()) {
    Log(ctx, "Error closing Ini-file ! " + target_path);
    return path;
  }
  return target_path;
}

}  // namespace console::update
