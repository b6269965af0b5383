/*
 * Carries values from another program's INI output into the configuration file and starts that
 * program on chosen weekdays. RunAdditionalModule takes the old entries out of the section,
 * replaces them with harvested lines if an output file exists, and writes the result back.
 * Settings entries have two roles: fixed keys steer the module, and other named keys are mapping
 * rules whose values are templates. Harvesting comes before the start, and the program runs
 * detached, so what it writes is left for a later run to pick up.
 */
#include "agent/modules/additional_module.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "platform/api/file_system.h"
#include "shared/text/numbers.h"
#include "shared/text/upper_case.h"

namespace agent::modules {
namespace {

using shared::ini::ProfileFile;
using shared::text::EqualNoCase;
using shared::text::FindNoCase;

// Limits a rule's template, the text kept after an expanded variable, and each value written to
// the configuration file.
constexpr size_t kMaxText = 255;
constexpr char kSection[] = "Additional";

// Settings keys that HarvestOutput must not treat as mapping rules; they are compared without
// regard to case.
constexpr std::array<std::string_view, 6> kFixedKeys = {"OS",       "DayOfWeek", "EXEfile",
                                                        "EXEparam", "OutputDir", "OutputFile"};

struct Entry {
  std::string key;
  std::string value;
};

// Splits at the first '=' and trims nothing, so a value may contain '=' itself. A line without one
// becomes a key with an empty value.
Entry SplitEntry(std::string_view line) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return {std::string(line), ""};
  return {std::string(line.substr(0, eq)), std::string(line.substr(eq + 1))};
}

bool IsFixedKey(std::string_view key) {
  return std::any_of(kFixedKeys.begin(), kFixedKeys.end(),
                     [&](std::string_view fixed) { return EqualNoCase(key, fixed); });
}

// The value of the first entry whose key matches; empty when there is none.
std::string FixedValue(const std::vector<Entry>& entries, std::string_view key) {
  for (const Entry& entry : entries) {
    if (EqualNoCase(entry.key, key)) return entry.value;
  }
  return "";
}

// A "{" n "}" in a key: where the braces stand and the number they hold, an
// unreadable number counting as 1. `min_close` is the first index at which the
// closing brace counts.
struct Braces {
  size_t open = 0;
  size_t close = 0;
  long long number = 1;
};

// Looks at the first "{" only. The limit is an index in the whole key: with 3, "{1}" is refused
// because its brace closes at 2, while "a{1}" passes.
std::optional<Braces> FindBraces(std::string_view key, size_t min_close) {
  const size_t open = key.find('{');
  if (open == std::string_view::npos) return std::nullopt;
  const size_t close = key.find('}', open + 1);
  if (close == std::string_view::npos || close < min_close) return std::nullopt;
  Braces braces{open, close, 1};
  if (const auto number = shared::text::ParseInteger(key.substr(open + 1, close - open - 1))) braces.number = *number;
  return braces;
}

std::string ReplaceBraces(std::string_view key, const Braces& braces, std::string_view replacement) {
  return std::string(key.substr(0, braces.open)) + std::string(replacement) + std::string(key.substr(braces.close + 1));
}

// One piece of a template: literal text, or a reference to a key of a section of
// the output file.
struct Piece {
  bool reference = false;
  std::string text;  // the literal, or the key of the reference
  std::string section;
  std::optional<Braces> counted;
};

// Walks the text once with three states. A "[Section]" stays in force for the "<Key>" references
// after it: "CPU: [Main]<Cpu{1}> MHz" gives the literal "CPU: ", a counted reference to Cpu{1} in
// Main, and the literal " MHz". Stray brackets of either kind are dropped.
std::vector<Piece> SplitTemplate(std::string_view text) {
  enum class State { kLiteral, kSection, kReference };
  std::vector<Piece> pieces;
  State state = State::kLiteral;
  std::string section;
  std::string current;
  auto add_reference = [&] {
    Piece piece{true, current, section, FindBraces(current, 2)};
    pieces.push_back(std::move(piece));
    current.clear();
  };
  auto add_literal = [&] {
    if (!current.empty()) pieces.push_back(Piece{false, current, "", std::nullopt});
    current.clear();
  };
  for (const char c : text) {
    switch (state) {
      case State::kLiteral:
        if (c == '[' || c == '<') {
          add_literal();
          state = c == '[' ? State::kSection : State::kReference;
        } else if (c != ']' && c != '>') {
          current += c;
        }
        break;
      case State::kSection:
        if (c == ']') {
          section = current;
          current.clear();
          state = State::kLiteral;
        } else if (c != '[' && c != '<' && c != '>') {
          current += c;
        }
        break;
      case State::kReference:
        if (c == '>') {
          add_reference();
          state = State::kLiteral;
        } else if (c != '[' && c != ']' && c != '<') {
          current += c;
        }
        break;
    }
  }
  // A reference left open at the end still counts, while an unfinished section name is discarded.
  if (state == State::kReference) add_reference();
  if (state == State::kLiteral) add_literal();
  return pieces;
}

std::string ReadReference(const ProfileFile& output, const std::string& section, const std::string& key) {
  // The section is empty when a reference comes before the first "[Section]" of its template.
  if (section.empty() || key.empty()) return "";
  return output.ReadString(section, key, "");
}

// The passes of one mapping rule.
void HarvestRule(const ProfileFile& output, const Entry& rule, std::vector<std::string>& lines) {
  std::vector<Piece> pieces =
      SplitTemplate(std::string_view(rule.value).substr(0, std::min(rule.value.size(), kMaxText)));
  // Each pass yields one line and then raises the counted numbers. With D1=a and D2=b in section
  // Out, the rule "Disk=[Out]<D{1}>" gives "Disk=a" and "Disk=b", and the third pass finds
  // nothing. A gap in the numbering therefore ends the rule.
  while (true) {
    std::string text;
    bool any_value = false;
    bool any_counted_value = false;
    for (const Piece& piece : pieces) {
      if (!piece.reference) {
        text += piece.text;
        continue;
      }
      const std::string key =
          piece.counted ? ReplaceBraces(piece.text, *piece.counted, std::to_string(piece.counted->number)) : piece.text;
      const std::string value = ReadReference(output, piece.section, key);
      if (value.empty()) continue;
      any_value = true;
      if (piece.counted) any_counted_value = true;
      text += value;
    }
    // Literal text alone makes no line; at least one reference must have a value.
    if (!any_value) return;
    lines.push_back(rule.key + "=" + text);
    // Needed to end the loop: an uncounted reference gives the same value on every pass.
    if (!any_counted_value) return;
    for (Piece& piece : pieces) {
      if (piece.counted) ++piece.counted->number;
    }
  }
}

std::string Expanded(const std::vector<Entry>& settings, std::string_view key, const ModuleContext& context) {
  return ExpandVariables(FixedValue(settings, key), context);
}

bool MachineFileExists(const ModuleContext& context, const std::string& path) {
  return !path.empty() && context.programs.FileSizeOf(path).has_value();
}

}  // namespace

// Replaces the first occurrence of each variable, ignoring case and going in table order, so a
// value put in early is searched for the later names. %WINDIR% brings its own backslash:
// "%WINDIR%a.exe" with "C:\Windows" becomes "C:\Windows\a.exe".
std::string ExpandVariables(std::string_view text, const ModuleContext& context) {
  const std::array<std::pair<std::string_view, std::string>, 4> variables = {{
      {"%TMP%", context.temp_folder},
      {"%MACADR%", context.address_name},
      {"%COMPNAME%", context.computer_name},
      {"%WINDIR%", context.windows_folder + "\\"},
  }};
  std::string result(text);
  for (const auto& [name, value] : variables) {
    const size_t at = FindNoCase(result, name);
    if (at == std::string::npos) continue;
    const std::string rest = result.substr(at + name.size(), kMaxText);
    result = result.substr(0, at) + value + rest;
  }
  return result;
}

char WeekdayDigit(const shared::text::DateTime& day) {
  // Day 0, 30 December 1899, was a Saturday.
  const int since_saturday = ((shared::text::DayNumber(day) % 7) + 7) % 7;
  // Maps Monday to '1' and Sunday to '7'. Monday is 2 days after Saturday: (2 + 5) % 7 = 0 gives
  // '1'; Saturday itself gives 5 and so '6'. The double remainder above keeps days before day 0 in
  // range.
  return static_cast<char>('1' + (since_saturday + 5) % 7);
}

std::vector<std::string> HarvestOutput(const ProfileFile& output, const std::vector<std::string>& settings_entries,
                                       std::string_view short_date) {
  // This date is what the ONCE test of a later run compares with its own day.
  std::vector<std::string> lines = {"<Additional>Record_Date=" + std::string(short_date)};
  for (const std::string& line : settings_entries) {
    const Entry rule = SplitEntry(line);
    if (rule.key.empty() || IsFixedKey(rule.key)) continue;
    HarvestRule(output, rule, lines);
  }
  return lines;
}

// A "<Section>" prefix on a key switches the section for that line and the ones after it. Braces
// start a running number, which moves to the end of the key: "Disk{1}=a" and "Disk{1}=b" are
// written as Disk1=a and Disk2=b. The first braces set the start, and the count goes on until the
// section changes.
void WriteResultLines(ProfileFile& config_file, const std::vector<std::string>& lines) {
  std::string current = kSection;
  std::optional<long long> running;
  for (const std::string& line : lines) {
    Entry entry = SplitEntry(line);
    entry.value.resize(std::min(entry.value.size(), kMaxText));
    const size_t open = entry.key.find('<');
    const size_t close = open == std::string::npos ? std::string::npos : entry.key.find('>', open + 1);
    // Only names of two or more characters switch the section; "<A>x" stays an ordinary key.
    if (close != std::string::npos && close - open - 1 >= 2) {
      const std::string section = entry.key.substr(open + 1, close - open - 1);
      entry.key.erase(0, close + 1);
      if (!EqualNoCase(section, current)) running.reset();
      current = section;
    }
    if (const auto braces = FindBraces(entry.key, 3)) {
      if (!running) running = braces->number;
      entry.key = ReplaceBraces(entry.key, *braces, "") + std::to_string(*running);
      ++*running;
    }
    // A line with nothing but a section prefix before '=' writes no entry but has already switched
    // the section.
    if (entry.key.empty()) continue;
    config_file.WriteString(current, entry.key, entry.value);
  }
}

void RunAdditionalModule(ProfileFile& config_file, const ModuleContext& context) {
  std::vector<std::string> result = config_file.ReadEntries(kSection);
  // Stable, so entries whose keys differ only in case keep their order from the file.
  std::stable_sort(result.begin(), result.end(), [](const std::string& a, const std::string& b) {
    return shared::text::FoldCase(SplitEntry(a).key) < shared::text::FoldCase(SplitEntry(b).key);
  });
  // Clears the section so that keys no longer harvested disappear. From here on the old entries
  // exist only in the result list, so the final write must be reached.
  for (const std::string& key : config_file.ReadKeys(kSection)) config_file.DeleteKey(kSection, key);

  // Taken from the old entries before harvesting replaces them with a list that carries today's
  // date.
  std::string record_date;
  for (const std::string& line : result) {
    Entry entry = SplitEntry(line);
    if (EqualNoCase(entry.key, "Record_Date")) {
      record_date = std::move(entry.value);
      break;
    }
  }

  std::vector<Entry> settings;
  for (const std::string& line : context.settings_entries) settings.push_back(SplitEntry(line));

  const std::string os = FixedValue(settings, "OS");
  // "0" fits every system family; otherwise the text must be exactly the family digit. Without an
  // OS entry nothing is harvested or started, and the old entries go back.
  if (!settings.empty() && (os == "0" || os == std::string(1, context.family_digit))) {
    const std::string exe = Expanded(settings, "EXEfile", context);
    const std::string output_dir = Expanded(settings, "OutputDir", context);
    // Joined without a separator, so OutputDir has to end with its own.
    const std::string output_path = output_dir + Expanded(settings, "OutputFile", context);
    const std::string today = shared::text::ShortDate(context.today, context.formats);

    if (MachineFileExists(context, output_path)) {
      auto output = ProfileFile::Open(context.programs.LocalPath(output_path), ProfileFile::Mode::kReadOnly);
      // A file that exists but cannot be read gives empty values, as a file in no
      // INI format does.
      const ProfileFile unreadable = ProfileFile::FromText("");
      // With an unreadable file no rule finds a value, and the date line is all that remains.
      result = HarvestOutput(output.ok() ? *output : unreadable, context.settings_entries, today);
    }

    const std::string days = FixedValue(settings, "DayOfWeek");
    // DayOfWeek is searched for today's digit, so "135" means Monday, Wednesday and Friday. With
    // ONCE added, the start is skipped if the old record date is already today.
    const bool today_listed = days.find(WeekdayDigit(context.today)) != std::string::npos;
    const bool once_done = FindNoCase(days, "ONCE") != std::string::npos && record_date == today;
    if (today_listed && !once_done && MachineFileExists(context, exe)) {
      // An existing folder is no error, and a failing start is not reported.
      static_cast<void>(platform::CreateFolder(context.programs.LocalPath(output_dir)));
      static_cast<void>(context.programs.StartDetached(exe, Expanded(settings, "EXEparam", context), output_dir));
    }
  }

  WriteResultLines(config_file, result);
}

}  // namespace agent::modules
