// Feeds arbitrary text to a nameless TuxIniFile, runs every operation on it and
// checks what must hold for any file: every stored line is a "name=value" line,
// saving and loading again changes nothing, and a clean write reads back.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/fuzz/fuzz_support.h"
#include "console/util/tux_ini_file.h"
#include "shared/text/upper_case.h"

namespace {

using console::util::Lines;
using console::util::TuxIniFile;
using shared::text::EqualNoCase;

constexpr size_t kMaxSectionsVisited = 48;
constexpr size_t kMaxNamesVisited = 64;

std::unique_ptr<TuxIniFile> Nameless(std::string_view text) {
  auto created = TuxIniFile::Create("", false);
  FUZZ_CHECK(created.ok());
  std::unique_ptr<TuxIniFile> file = std::move(*created);
  file->LoadFromText(text);
  return file;
}

Lines StringsOf(TuxIniFile& file) {
  Lines lines;
  file.GetStrings(lines);
  return lines;
}

std::unique_ptr<TuxIniFile> Reloaded(TuxIniFile& file) { return Nameless(fuzz::Join(StringsOf(file))); }

std::string_view NameOf(std::string_view line) { return line.substr(0, line.find('=')); }

void CheckStored(const TuxIniFile& file) {
  const auto& sections = file.Sections();
  for (int i = 0; i < sections.Count(); ++i) {
    for (const std::string& line : sections.LinesOf(i)) {
      FUZZ_CHECK(line.find('=') != std::string::npos);
      FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
    }
    // Loading and writing keep one section per name.
    for (int j = 0; j < i; ++j) FUZZ_CHECK(!EqualNoCase(sections.Name(i), sections.Name(j)));
  }
}

// Loading takes one pair of quotes off a value; blanks in front of it or control
// characters at its end that this lays bare are taken off by the next load. That is
// the only change a saved line may see when it is loaded again.
bool NextLoadShortens(std::string_view line) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos || eq == 0 || eq + 1 == line.size()) return false;
  const std::string_view value = line.substr(eq + 1);
  const bool quoted =
      value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
  return quoted || value.front() == ' ' || value.front() == '\t' || static_cast<unsigned char>(value.back()) < 33;
}

// What was loaded is in its stored form: saving it and loading the saved text keeps
// every section, every line and every name where it was. The one exception is a line
// in "[" whose value is still quoted: what the next load takes off may leave a header.
void CheckReloadStable(TuxIniFile& file) {
  bool may_become_header = false;
  for (int i = 0; i < file.Sections().Count(); ++i) {
    for (const std::string& line : file.Sections().LinesOf(i)) {
      may_become_header |= line.front() == '[' && NextLoadShortens(line);
    }
  }
  const Lines saved = StringsOf(file);
  auto again = Nameless(fuzz::Join(saved));
  CheckStored(*again);
  if (may_become_header) return;
  const Lines reread = StringsOf(*again);
  FUZZ_CHECK(reread.size() == saved.size());
  for (size_t i = 0; i < saved.size(); ++i) {
    if (reread[i] == saved[i]) continue;
    FUZZ_CHECK(NextLoadShortens(saved[i]));
    FUZZ_CHECK(NameOf(reread[i]) == NameOf(saved[i]) && reread[i].find('=') == saved[i].find('='));
    FUZZ_CHECK(reread[i].size() < saved[i].size());
  }
}

void ExerciseReads(TuxIniFile& file) {
  Lines sections;
  file.ReadSections(sections);
  FUZZ_CHECK(static_cast<int>(sections.size()) == file.Sections().Count());
  for (size_t i = 0; i < sections.size() && i < kMaxSectionsVisited; ++i) {
    const std::string& section = sections[i];
    Lines names{"kept"};
    file.ReadSection(section, names);
    const Lines& lines = file.Sections().LinesOf(static_cast<int>(i));
    FUZZ_CHECK(names.size() == lines.size() + 1 && names.front() == "kept");
    for (size_t n = 1; n < names.size() && n <= kMaxNamesVisited; ++n) {
      // The first line of that name answers; no stored line holds a CR.
      const std::string value = file.ReadString(section, names[n], "\r");
      FUZZ_CHECK(value != "\r");
      size_t first = 0;
      while (!EqualNoCase(NameOf(lines[first]), names[n])) ++first;
      FUZZ_CHECK(value == lines[first].substr(lines[first].find('=') + 1));
      (void)file.ReadInteger(section, names[n], -1);
      (void)file.ReadBool(section, names[n], true);
    }
    Lines values;
    file.ReadSectionValues(section, values);
    FUZZ_CHECK(values.size() <= lines.size());
    for (const std::string& entry : values) FUZZ_CHECK(entry.find('=') != std::string::npos);
  }
}

// A name that survives a save and a reload: not empty (that erases the section), no
// line break or "=", no ";" or "[" in front (a comment, a header), no blank in front
// of "=" (loading removes it).
std::string CleanName(std::string name, fuzz::Picker& picker) {
  name = fuzz::Without(std::move(name), "\r\n=");
  while (!name.empty() && (name.front() == ';' || name.front() == '[')) name.erase(0, 1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  if (name.empty()) name = std::string(1, static_cast<char>('a' + picker.Below(26)));
  return name;
}

// A value that survives a save and a reload: no line break, no blank in front, no
// control character or blank at the end, no pair of quotes around it.
std::string CleanValue(std::string value) {
  value = fuzz::Without(std::move(value), "\r\n");
  for (bool changed = true; changed;) {
    changed = false;
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1), changed = true;
    while (!value.empty() && static_cast<unsigned char>(value.back()) < 33) value.pop_back(), changed = true;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value.pop_back();
      changed = true;
    }
  }
  return value;
}

std::string PickSection(TuxIniFile& file, fuzz::Picker& picker) {
  Lines sections;
  file.ReadSections(sections);
  if (!sections.empty() && !picker.OneIn(3)) return picker.PickFrom(sections);
  return picker.Fragment();
}

std::string PickName(TuxIniFile& file, const std::string& section, fuzz::Picker& picker) {
  Lines names;
  file.ReadSection(section, names);
  if (!names.empty() && !picker.OneIn(3)) return picker.PickFrom(names);
  return picker.Fragment();
}

struct Written {
  std::string section;
  std::string name;
  std::string value;
};

void CheckWritten(TuxIniFile& file, const std::vector<Written>& written) {
  for (size_t i = 0; i < written.size(); ++i) {
    bool overwritten = false;
    for (size_t j = i + 1; j < written.size(); ++j) {
      overwritten |=
          EqualNoCase(written[j].section, written[i].section) && EqualNoCase(written[j].name, written[i].name);
    }
    if (!overwritten) FUZZ_CHECK(file.ReadString(written[i].section, written[i].name, "\r") == written[i].value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz::Picker picker(input);
  auto file = Nameless(input);

  CheckStored(*file);
  CheckReloadStable(*file);
  ExerciseReads(*file);

  std::vector<Written> written;
  const size_t clean_writes = 1 + picker.Below(4);
  for (size_t i = 0; i < clean_writes; ++i) {
    Written w;
    w.section = fuzz::Without(PickSection(*file, picker), "\r\n");
    w.name = CleanName(PickName(*file, w.section, picker), picker);
    w.value = CleanValue(picker.OneIn(2) ? picker.Fragment() : picker.Decorated());
    file->WriteString(w.section, w.name, w.value);
    FUZZ_CHECK(file->ReadString(w.section, w.name, "\r") == w.value);
    written.push_back(std::move(w));
  }
  {
    const std::string section = fuzz::Without(PickSection(*file, picker), "\r\n");
    const std::string name = CleanName(picker.Fragment(), picker);
    const int number = static_cast<std::int32_t>(picker.Next() ^ (picker.Next() << 21));
    file->WriteInteger(section, name, number);
    FUZZ_CHECK(file->ReadInteger(section, name, 0) == number);
    written.push_back({section, name, std::to_string(number)});
  }
  CheckStored(*file);
  CheckWritten(*file, written);
  CheckReloadStable(*file);
  CheckWritten(*Reloaded(*file), written);
  ExerciseReads(*file);

  // Anything may be written: an empty name erases a section, odd names make odd
  // lines; every line still holds "=" and the file stays readable.
  const size_t raw_writes = 1 + picker.Below(4);
  for (size_t i = 0; i < raw_writes; ++i) {
    const std::string section = picker.OneIn(2) ? PickSection(*file, picker) : picker.Decorated();
    std::string name = picker.OneIn(2) ? PickName(*file, section, picker) : picker.Decorated();
    if (picker.OneIn(8)) name.clear();
    file->WriteString(section, name, picker.Decorated());
  }
  file->WriteBool(PickSection(*file, picker), picker.Decorated(), picker.OneIn(2));
  if (picker.OneIn(8)) file->WriteString("", "", "");
  CheckStored(*file);
  ExerciseReads(*file);
  {
    auto reloaded = Reloaded(*file);
    CheckStored(*reloaded);
    CheckReloadStable(*reloaded);
    ExerciseReads(*reloaded);
  }

  Lines sections;
  file->ReadSections(sections);
  if (!sections.empty()) {
    const std::string victim = picker.PickFrom(sections);
    file->EraseSection(victim);
    Lines after;
    file->ReadSections(after);
    for (const std::string& name : after) FUZZ_CHECK(!EqualNoCase(name, victim));
    FUZZ_CHECK(after.size() + 1 == sections.size());
  }
  file->ReadSections(sections);
  if (!sections.empty()) {
    const std::string section = picker.PickFrom(sections);
    Lines names;
    file->ReadSection(section, names);
    if (!names.empty()) {
      const std::string name = picker.PickFrom(names);
      size_t before = 0;
      for (const std::string& n : names) before += EqualNoCase(n, name);
      file->DeleteKey(section, name);
      Lines left;
      file->ReadSection(section, left);
      size_t after = 0;
      for (const std::string& n : left) after += EqualNoCase(n, name);
      FUZZ_CHECK(after + 1 == before);
    }
  }
  file->DeleteKey(picker.Decorated(), picker.Decorated());
  file->EraseSection(picker.Decorated());
  CheckStored(*file);
  ExerciseReads(*file);
  Lines strings;
  file->GetStrings(strings);
  // A nameless file never reaches a disk.
  FUZZ_CHECK(file->UpdateFile().ok());
  FUZZ_CHECK(!file->Modified());
  return 0;
}
