// Feeds arbitrary text to ProfileFile, runs every operation on it and checks what
// must hold for any file: listings respect their buffers, a clean write reads back,
// before and after a save and reload, and saving is idempotent.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/fuzz/fuzz_support.h"
#include "shared/ini/profile_file.h"
#include "shared/ini/profile_view.h"
#include "shared/signature/make_signature.h"
#include "shared/text/upper_case.h"

namespace {

using shared::ini::kMaxValueLength;
using shared::ini::ProfileFile;
using shared::text::FoldCase;

// Enough to reach every kind of line while keeping the quadratic listings quick.
constexpr size_t kMaxSectionsVisited = 48;
constexpr size_t kMaxKeysVisited = 64;
constexpr size_t kBufferSizes[] = {0, 1, 2, 3, 64, 8192};

void CheckSignatureForm(const std::string& signature) {
  FUZZ_CHECK(signature.size() == 39);
  for (size_t i = 0; i < signature.size(); ++i) {
    const char c = signature[i];
    if (i % 5 == 4) {
      FUZZ_CHECK(c == '-');
    } else {
      FUZZ_CHECK((c >= '1' && c <= '9') || (c >= 'A' && c <= 'Z'));
    }
  }
}

// The bounded listing keeps the names that fit whole, then at most one cut name;
// the names and their zero bytes plus the closing zero never pass the buffer.
void CheckBounded(const std::vector<std::string>& full, const std::vector<std::string>& cut, size_t buffer) {
  FUZZ_CHECK(cut.size() <= full.size());
  size_t used = 1;
  size_t needed = 1;
  for (const std::string& name : full) needed += name.size() + 1;
  for (size_t i = 0; i < cut.size(); ++i) {
    FUZZ_CHECK(!cut[i].empty());
    used += cut[i].size() + 1;
    if (i + 1 < cut.size()) {
      FUZZ_CHECK(cut[i] == full[i]);
    } else {
      FUZZ_CHECK(full[i].compare(0, cut[i].size(), cut[i]) == 0);
    }
  }
  if (!cut.empty()) FUZZ_CHECK(used <= buffer);
  if (needed <= buffer) FUZZ_CHECK(cut == full);
}

size_t CountFolded(const std::vector<std::string>& names, const std::string& folded) {
  size_t n = 0;
  for (const std::string& name : names) n += FoldCase(name) == folded;
  return n;
}

void ExerciseReads(const ProfileFile& file) {
  const std::vector<std::string> sections = file.ReadSections();
  for (size_t buffer : kBufferSizes) CheckBounded(sections, file.ReadSections(buffer), buffer);
  for (size_t i = 0; i < sections.size() && i < kMaxSectionsVisited; ++i) {
    const std::string& section = sections[i];
    FUZZ_CHECK(!section.empty());
    FUZZ_CHECK(file.HasSection(section));
    const std::vector<std::string> keys = file.ReadKeys(section);
    for (size_t buffer : kBufferSizes) CheckBounded(keys, file.ReadKeys(section, buffer), buffer);
    for (size_t k = 0; k < keys.size() && k < kMaxKeysVisited; ++k) {
      const std::string& key = keys[k];
      FUZZ_CHECK(file.HasKey(section, key));
      // No stored line holds a CR, so the default comes back only for a missing key.
      FUZZ_CHECK(file.ReadString(section, key, "\r") != "\r");
      FUZZ_CHECK(file.ReadString(section, key, "").size() <= kMaxValueLength);
      (void)file.ReadInteger(section, key, -1);
      (void)file.ReadBool(section, key, false);
    }
    const std::vector<std::string> entries = file.ReadEntries(section);
    FUZZ_CHECK(entries.size() <= keys.size());
    for (const std::string& entry : entries) {
      const size_t eq = entry.find('=');
      FUZZ_CHECK(eq != std::string::npos && eq > 0);
      const std::string value = entry.substr(eq + 1);
      FUZZ_CHECK(!value.empty());
      FUZZ_CHECK(file.ReadString(section, entry.substr(0, eq), "") == value);
    }
  }
}

ProfileFile Reparsed(const ProfileFile& file) { return ProfileFile::FromText(file.Text()); }

void CheckReparse(const ProfileFile& file) {
  const std::string text = file.Text();
  const ProfileFile again = ProfileFile::FromText(text);
  FUZZ_CHECK(again.Text() == text);
  FUZZ_CHECK(shared::signature::MakeSignature(again) == shared::signature::MakeSignature(file));
  FUZZ_CHECK(again.ReadSections() == file.ReadSections());
}

// A name the reader finds again after a reload: no line break, no "=" to end it
// early, no "[" or ";" in front to turn the line into a header or a comment.
std::string CleanName(std::string name, fuzz::Picker& picker) {
  name = fuzz::Without(std::move(name), std::string_view("\r\n=[]", 5));
  while (!name.empty() && (fuzz::IsIniBlank(name.front()) || name.front() == ';')) name.erase(0, 1);
  while (!name.empty() && fuzz::IsIniBlank(name.back())) name.pop_back();
  if (name.empty()) name = std::string(1, static_cast<char>('A' + picker.Below(26)));
  return name;
}

// A value the reader gives back unchanged: no blanks the reader trims, no quote pair
// it removes, no line break, no more than the reader returns.
std::string CleanValue(std::string value) {
  value = fuzz::Without(std::move(value), "\r\n");
  if (value.size() > kMaxValueLength) value.resize(kMaxValueLength);
  for (bool changed = true; changed;) {
    changed = false;
    while (!value.empty() && fuzz::IsIniBlank(value.front())) value.erase(0, 1), changed = true;
    while (!value.empty() && fuzz::IsIniBlank(value.back())) value.pop_back(), changed = true;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value.pop_back();
      changed = true;
    }
  }
  return value;
}

struct Written {
  std::string section;
  std::string key;
  std::string value;
};

std::string PickSection(const ProfileFile& file, fuzz::Picker& picker) {
  const std::vector<std::string> sections = file.ReadSections();
  if (!sections.empty() && !picker.OneIn(3)) return picker.PickFrom(sections);
  return picker.Fragment();
}

std::string PickKey(const ProfileFile& file, const std::string& section, fuzz::Picker& picker) {
  const std::vector<std::string> keys = file.ReadKeys(section);
  if (!keys.empty() && !picker.OneIn(3)) return picker.PickFrom(keys);
  return picker.Fragment();
}

void CheckWritten(const ProfileFile& file, const std::vector<Written>& written) {
  // Only the last write to a key counts.
  for (size_t i = 0; i < written.size(); ++i) {
    bool overwritten = false;
    for (size_t j = i + 1; j < written.size(); ++j) {
      overwritten |= FoldCase(written[j].section) == FoldCase(written[i].section) &&
                     FoldCase(written[j].key) == FoldCase(written[i].key);
    }
    if (!overwritten) FUZZ_CHECK(file.ReadString(written[i].section, written[i].key, "\r") == written[i].value);
  }
}

}  // namespace

// The watchdog reads configuration files through the view parser: it must read every
// input exactly as ProfileFile does, signature included.
void CheckViewAgrees(std::string_view input, const ProfileFile& file) {
  const shared::ini::ProfileView view = shared::ini::ProfileView::FromText(std::string(input));
  FUZZ_CHECK(shared::signature::MakeSignature(view) == shared::signature::MakeSignature(file));
  const std::vector<std::string> sections = file.ReadSections();
  for (size_t i = 0; i < sections.size() && i < kMaxSectionsVisited; ++i) {
    const std::string& section = sections[i];
    const std::vector<std::string> keys = file.ReadKeys(section);
    for (size_t buffer : kBufferSizes) {
      const std::vector<std::string> cut = file.ReadKeys(section, buffer);
      const std::vector<std::string_view> seen = view.ReadKeys(section, buffer);
      FUZZ_CHECK(std::vector<std::string>(seen.begin(), seen.end()) == cut);
    }
    for (size_t k = 0; k < keys.size() && k < kMaxKeysVisited; ++k) {
      FUZZ_CHECK(view.ReadString(section, keys[k], "\r") == file.ReadString(section, keys[k], "\r"));
    }
    std::vector<std::string> entries;
    view.ForEachEntry(section, [&entries](std::string_view key, std::string_view value) {
      entries.push_back(std::string(key) + "=" + std::string(value));
    });
    FUZZ_CHECK(entries == file.ReadEntries(section));
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz::Picker picker(input);
  ProfileFile file = ProfileFile::FromText(input);
  FUZZ_CHECK(!file.dirty());

  CheckSignatureForm(shared::signature::MakeSignature(file));
  CheckViewAgrees(input, file);
  CheckReparse(file);
  ExerciseReads(file);
  ExerciseReads(Reparsed(file));

  std::vector<Written> written;
  const size_t clean_writes = 1 + picker.Below(4);
  for (size_t i = 0; i < clean_writes; ++i) {
    Written w;
    w.section = CleanName(PickSection(file, picker), picker);
    w.key = CleanName(PickKey(file, w.section, picker), picker);
    w.value = CleanValue(picker.OneIn(2) ? picker.Fragment() : picker.Decorated());
    file.WriteString(w.section, w.key, w.value);
    FUZZ_CHECK(file.ReadString(w.section, w.key, "\r") == w.value);
    FUZZ_CHECK(file.HasKey(w.section, w.key));
    written.push_back(std::move(w));
  }
  {
    const std::string section = CleanName(PickSection(file, picker), picker);
    const std::string key = CleanName(picker.Fragment(), picker);
    const long long number = static_cast<std::int32_t>(picker.Next() ^ (picker.Next() << 21));
    file.WriteInteger(section, key, number);
    FUZZ_CHECK(file.ReadInteger(section, key, 0) == number);
    written.push_back({section, key, std::to_string(number)});
  }
  CheckWritten(file, written);
  CheckReparse(file);
  CheckWritten(Reparsed(file), written);
  ExerciseReads(file);

  // Anything may be written; what is left to hold is that the file stays readable
  // and that what a reload sees is stable.
  const size_t raw_writes = 1 + picker.Below(4);
  for (size_t i = 0; i < raw_writes; ++i) {
    const std::string section = picker.OneIn(2) ? PickSection(file, picker) : picker.Decorated();
    const std::string key = picker.OneIn(2) ? PickKey(file, section, picker) : picker.Decorated();
    file.WriteString(section, key, picker.Decorated());
  }
  file.WriteBool(PickSection(file, picker), picker.Decorated(), picker.OneIn(2));
  CheckReparse(Reparsed(file));
  // Erasing and deleting are checked on a reloaded file: after a raw write the memory
  // may hold a key with "=" in it, which names a different key once reloaded.
  ProfileFile reloaded = Reparsed(file);
  const std::vector<std::string> sections = reloaded.ReadSections();
  if (!sections.empty()) {
    const std::string victim = picker.PickFrom(sections);
    reloaded.EraseSection(victim);
    FUZZ_CHECK(!reloaded.HasSection(victim));
    FUZZ_CHECK(CountFolded(reloaded.ReadSections(), FoldCase(victim)) == 0);
  }
  const std::vector<std::string> remaining = reloaded.ReadSections();
  if (!remaining.empty()) {
    const std::string section = picker.PickFrom(remaining);
    const std::vector<std::string> keys = reloaded.ReadKeys(section);
    if (!keys.empty()) {
      const std::string key = picker.PickFrom(keys);
      const size_t before = CountFolded(keys, FoldCase(key));
      reloaded.DeleteKey(section, key);
      FUZZ_CHECK(CountFolded(reloaded.ReadKeys(section), FoldCase(key)) + 1 == before);
    }
  }
  reloaded.DeleteKey(picker.Decorated(), picker.Decorated());
  reloaded.EraseSection(picker.Decorated());
  CheckReparse(reloaded);
  ExerciseReads(reloaded);

  file.EraseSection(PickSection(file, picker));
  file.DeleteKey(picker.Decorated(), picker.Decorated());
  CheckReparse(Reparsed(file));
  // A nameless file never reaches a disk.
  FUZZ_CHECK(file.Flush().ok());
  return 0;
}
