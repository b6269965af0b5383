/*
 * Parses configuration text once into two flat vectors and answers lookups from them without
 * copying names or values. Open and FromText fill the text buffer and call Parse, which records
 * offsets into it, so the buffer must not change afterwards. Entries stand in file order and each
 * section owns a contiguous range of them. Lookups compare case-folded hashes first and the folded
 * bytes only when those agree. Repeated keys and section names are resolved during parsing, so
 * readers need only test a flag or follow an index.
 */
#include "shared/ini/profile_view.h"

#include <algorithm>
#include <array>

#include "platform/api/file_system.h"
#include "shared/ini/profile_file.h"
#include "shared/ini/profile_lines.h"
#include "shared/text/upper_case.h"

namespace shared::ini {
namespace {

const std::array<unsigned char, 256>& Fold() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (unsigned b = 0; b < 256; ++b) t[b] = text::FoldCase(static_cast<unsigned char>(b));
    return t;
  }();
  return table;
}

// Hashes the folded bytes, so names that differ only in letter case get the same hash. Unequal
// hashes rule a match out; equal ones still need EqualFolded. The multiplication wraps modulo
// 2^32, which is defined for unsigned numbers.
uint32_t FoldedHash(std::string_view s, const std::array<unsigned char, 256>& fold) {
  uint32_t h = 2166136261u;
  for (const char c : s) h = (h ^ fold[static_cast<unsigned char>(c)]) * 16777619u;
  return h;
}

bool EqualFolded(std::string_view a, std::string_view b, const std::array<unsigned char, 256>& fold) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold[static_cast<unsigned char>(a[i])] != fold[static_cast<unsigned char>(b[i])]) return false;
  return true;
}

std::string_view Trim(std::string_view s) { return TrimProfileBlanks(s); }

}  // namespace

// A path that is neither file nor folder leaves the text empty and is no error; a folder or a
// failed read is one.
Result<ProfileView> ProfileView::Open(const std::string& path) {
  ProfileView view;
  if (platform::FileExists(path)) {
    auto text = platform::ReadWholeFile(path);
    if (!text.ok()) return text.error();
    view.text_ = std::move(*text);
  } else if (platform::FolderExists(path)) {
    return Error{"Cannot open file (it is a folder)", path};
  }
  view.Parse();
  return view;
}

ProfileView ProfileView::FromText(std::string text) {
  ProfileView view;
  view.text_ = std::move(text);
  view.Parse();
  return view;
}

void ProfileView::Parse() {
  if (std::string_view(text_).starts_with(kByteOrderMark)) {
    // Read as code page 1251 line by line, as ProfileFile reads a marked file.
    const std::string_view marked = std::string_view(text_).substr(kByteOrderMark.size());
    // Each line is converted on its own and ends in a plain LF afterwards. This has to finish
    // before any span is taken, because conversion shifts the offsets.
    std::string converted;
    converted.reserve(marked.size());
    for (size_t pos = 0; pos < marked.size();)
      converted.append(MarkedFileLine(NextProfileLine(marked, pos))).append("\n");
    text_ = std::move(converted);
  }
  const auto& fold = Fold();
  const std::string_view text = text_;
  sections_.clear();
  entries_.clear();
  // One allocation each instead of a growing series: a check parses thousands of files.
  entries_.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  sections_.reserve(32);
  // The nameless section 0 lets back() work before any header is met; name searches start at 1 and
  // so cannot reach it.
  sections_.emplace_back();
  // Works only for views into `text`, never for copies. Offsets, unlike pointers, stay right when
  // the object is moved, even if a short text lies inside the string object itself.
  auto span = [&](std::string_view part) {
    return Span{static_cast<uint32_t>(part.data() - text.data()), static_cast<uint32_t>(part.size())};
  };
  // The line breaks, the header test and the entry test are ProfileFile::Parse's.
  size_t pos = 0;
  while (pos < text.size()) {
    const std::string_view raw = NextProfileLine(text, pos);

    const std::string_view trimmed = Trim(raw);
    if (trimmed.empty()) continue;
    if (trimmed.front() == '[') {
      // The last "]" closes the name and what follows it is dropped: "[Main] x" gives "Main",
      // "[a]b]" gives "a]b". Without a "]" the line goes on to the entry test, so "[a=b" becomes
      // key "[a" with value "b".
      const size_t close = trimmed.rfind(']');
      if (close != std::string_view::npos && close > 0) {
        // The previous section must get its end and its key marks before push_back makes the new
        // one back().
        sections_.back().end = static_cast<uint32_t>(entries_.size());
        MarkFirstKeys(sections_.back());
        Section section;
        const std::string_view name = Trim(trimmed.substr(1, close - 1));
        section.name = span(name);
        section.hash = FoldedHash(name, fold);
        section.begin = section.end = static_cast<uint32_t>(entries_.size());
        sections_.push_back(section);
        continue;
      }
    }
    const size_t eq = trimmed.find('=');
    if (eq == std::string_view::npos || trimmed.front() == ';') {
      if (IsBareName(trimmed)) {
        Entry bare;
        bare.key = span(trimmed);
        bare.value = Span{bare.key.pos, 0};
        bare.hash = FoldedHash(trimmed, fold);
        bare.bare = true;
        entries_.push_back(bare);
      }
      continue;
    }
    Entry entry;
    const std::string_view key = Trim(trimmed.substr(0, eq));
    std::string_view value = Trim(trimmed.substr(eq + 1));
    // One matching pair of quotes goes, after trimming, so blanks inside the quotes survive. A
    // lone quote character or an unmatched pair stays, and the length limit applies to the
    // unquoted value.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    entry.key = span(key);
    entry.value = span(value.substr(0, kMaxValueLength));
    entry.hash = FoldedHash(key, fold);
    entries_.push_back(entry);
  }
  // No header follows the last section to close it, so it is closed here.
  sections_.back().end = static_cast<uint32_t>(entries_.size());
  MarkFirstKeys(sections_.back());

  for (size_t i = 1; i < sections_.size(); ++i) {
    Section& section = sections_[i];
    // A unique name points to itself; every repeat points to the earliest section of that name,
    // not to the previous repeat.
    section.first_of_name = static_cast<uint32_t>(i);
    for (size_t j = 1; j < i; ++j) {
      if (sections_[j].hash == section.hash && EqualFolded(View(sections_[j].name), View(section.name), fold)) {
        section.first_of_name = static_cast<uint32_t>(j);
        break;
      }
    }
  }
}

// Sets `first` on every entry of a closed section; begin and end must be final. Bare names take
// part too: after a bare "a", a later "a=1" is not first, so ReadString gives the default for "a".
void ProfileView::MarkFirstKeys(Section& section) {
  const auto& fold = Fold();
  const uint32_t count = section.end - section.begin;
  // An open-addressing table of entry numbers, reused from file to file.
  thread_local std::vector<uint32_t> table;
  // A power of two lets a mask replace the modulo, and at least twice as many slots as entries
  // keeps free ones, so probing ends. 20 entries get 64 slots.
  size_t size = 16;
  while (size < 2 * static_cast<size_t>(count)) size *= 2;
  table.assign(size, UINT32_MAX);
  for (uint32_t e = section.begin; e < section.end; ++e) {
    Entry& entry = entries_[e];
    size_t slot = entry.hash & (size - 1);
    entry.first = true;
    while (table[slot] != UINT32_MAX) {
      const Entry& other = entries_[table[slot]];
      if (other.hash == entry.hash && EqualFolded(View(other.key), View(entry.key), fold)) {
        entry.first = false;
        break;
      }
      slot = (slot + 1) & (size - 1);
    }
    if (entry.first) table[slot] = e;
  }
}

// Returns null when no header has the name. The pointer leads into sections_ and holds until the
// next Parse.
const ProfileView::Section* ProfileView::FindSection(std::string_view name) const {
  const auto& fold = Fold();
  name = Trim(name);
  const uint32_t hash = FoldedHash(name, fold);
  for (size_t i = 1; i < sections_.size(); ++i)
    if (sections_[i].hash == hash && EqualFolded(View(sections_[i].name), name, fold)) return &sections_[i];
  return nullptr;
}

// "key=" yields an empty string, while a missing or bare key yields the default. That default is a
// view of the caller's text and lasts only as long as it does.
std::string_view ProfileView::ReadString(std::string_view section, std::string_view key,
                                         std::string_view default_value) const {
  const auto& fold = Fold();
  if (const Section* found = FindSection(section)) {
    key = Trim(key);
    const uint32_t hash = FoldedHash(key, fold);
    for (uint32_t e = found->begin; e < found->end; ++e) {
      const Entry& entry = entries_[e];
      if (entry.first && entry.hash == hash && EqualFolded(View(entry.key), key, fold))
        return entry.bare ? ProfileDefault(default_value) : View(entry.value);
    }
  }
  return ProfileDefault(default_value);
}

size_t ProfileView::KeyListingBytes(std::string_view section) const {
  // Starts with the list's own zero byte, so a missing section gives 1; keys "a" and "bc" give 1 +
  // 2 + 3 = 6.
  size_t bytes = 1;
  if (const Section* found = FindSection(section))
    for (uint32_t e = found->begin; e < found->end; ++e)
      if (entries_[e].key.size != 0 && !entries_[e].bare) bytes += entries_[e].key.size + 1;
  return bytes;
}

std::vector<std::string_view> ProfileView::ReadKeys(std::string_view section, size_t buffer_bytes) const {
  std::vector<std::string_view> keys;
  const Section* found = FindSection(section);
  if (!found) return keys;
  size_t used = 0;
  for (uint32_t e = found->begin; e < found->end; ++e) {
    const std::string_view key = View(entries_[e].key);
    // A bare name is no key of the listing; an empty name would end a zero-separated one.
    if (key.empty() || entries_[e].bare) continue;
    // The 2 covers this key's zero byte and the list's closing one.
    if (used + key.size() + 2 <= buffer_bytes) {
      used += key.size() + 1;
      keys.push_back(key);
      continue;
    }
    // Needs room for one character at least, which also keeps the subtraction from wrapping. With
    // 8 bytes, "abc" uses 4 and "defgh" is cut to 8 - 2 - 4 = 2 characters, "de".
    if (buffer_bytes >= used + 3) keys.push_back(key.substr(0, buffer_bytes - 2 - used));
    break;
  }
  return keys;
}

}  // namespace shared::ini
