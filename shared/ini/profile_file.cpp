/*
 * Parses INI text into sections of lines, answers lookups from them and turns them back into text.
 * Each line keeps its full text beside a folded key, so values are cut out on reading and
 * untouched lines survive a save. Open and FromText put a headerless section at index 0 before
 * Parse runs, and named lookups start at index 1. Writes change the lines and set dirty_; Flush,
 * also run by the destructor and by move assignment, replaces the file and clears the flag on
 * success.
 */
#include "shared/ini/profile_file.h"

#include <algorithm>
#include <unordered_set>

#include "platform/api/file_system.h"
#include "shared/ini/profile_lines.h"
#include "shared/text/codepage.h"
#include "shared/text/lines.h"
#include "shared/text/numbers.h"
#include "shared/text/upper_case.h"

namespace shared::ini {
namespace {

std::string_view Trim(std::string_view s) { return TrimProfileBlanks(s); }

// Cuts a listing of names as a zero-separated buffer of that size would hold it.
std::vector<std::string> CutToBuffer(std::vector<std::string> names, size_t buffer_bytes) {
  std::vector<std::string> out;
  // Each name costs its length plus one zero, and the list needs one more zero at its end. With 10
  // bytes, "abc" uses 4; "defgh" would need 4+5+2=11, so it is cut to 10-2-4=4 characters, "defg".
  size_t used = 0;
  for (auto& name : names) {
    if (used + name.size() + 2 <= buffer_bytes) {
      used += name.size() + 1;
      out.push_back(std::move(name));
      continue;
    }
    // At least one character and two zeros must fit; the test also keeps the unsigned subtraction
    // from wrapping.
    if (buffer_bytes >= used + 3) out.push_back(name.substr(0, buffer_bytes - 2 - used));
    break;
  }
  return out;
}

}  // namespace

Result<ProfileFile> ProfileFile::Open(const std::string& path, Mode mode) {
  ProfileFile file(path, mode);
  // Parse appends lines to the last section, so one must exist before it runs.
  file.sections_.emplace_back();
  if (platform::FileExists(path)) {
    auto text = platform::ReadWholeFile(path);
    if (!text.ok()) return text.error();
    file.Parse(*text);
  } else if (platform::FolderExists(path)) {
    return Error{"Cannot open file (it is a folder)", path};
  }
  return file;
}

ProfileFile ProfileFile::FromText(std::string_view text) {
  // With no path and read-only mode, Flush returns before it reaches the disk.
  ProfileFile file("", Mode::kReadOnly);
  file.sections_.emplace_back();
  file.Parse(text);
  return file;
}

ProfileFile::ProfileFile(ProfileFile&& other) noexcept
    : path_(std::move(other.path_)),
      mode_(other.mode_),
      sections_(std::move(other.sections_)),
      byte_order_mark_(other.byte_order_mark_),
      dirty_(other.dirty_),
      owns_(other.owns_) {
  // The source gives up its right to flush; otherwise its destructor could write the emptied
  // sections over the file.
  other.owns_ = false;
  other.dirty_ = false;
}

ProfileFile& ProfileFile::operator=(ProfileFile&& other) noexcept {
  if (this != &other) {
    // Pending changes of the overwritten object go to its own file first, while path_ and
    // sections_ still belong together. A failure is dropped here.
    if (owns_ && dirty_) (void)Flush();
    path_ = std::move(other.path_);
    mode_ = other.mode_;
    sections_ = std::move(other.sections_);
    byte_order_mark_ = other.byte_order_mark_;
    dirty_ = other.dirty_;
    owns_ = other.owns_;
    other.owns_ = false;
    other.dirty_ = false;
  }
  return *this;
}

ProfileFile::~ProfileFile() {
  if (owns_ && dirty_) (void)Flush();
}

void ProfileFile::Parse(std::string_view text) {
  // Left in front of the first line, the mark would hide a header there.
  byte_order_mark_ = text.starts_with(kByteOrderMark);
  size_t pos = byte_order_mark_ ? kByteOrderMark.size() : 0;
  while (pos < text.size()) {
    const std::string_view file_line = NextProfileLine(text, pos);
    std::string converted, original;
    std::string_view raw = file_line;
    if (byte_order_mark_) {
      converted = MarkedFileLine(file_line);
      // The file's bytes are kept only if converting back would not reproduce them; most lines
      // need no second copy.
      if (text::Cp1251ToUtf8(converted) != file_line) original = std::string(file_line);
      raw = converted;
    }

    const std::string_view trimmed = Trim(raw);
    if (!trimmed.empty() && trimmed.front() == '[') {
      // The last bracket closes the name: "[a]b] x" is the section "a]b", and the rest stays in
      // the header text. Without a closing bracket the line is treated like any other line below.
      const size_t close = trimmed.rfind(']');
      if (close != std::string_view::npos && close > 0) {
        Section section;
        section.header = std::string(raw);
        section.header_original = std::move(original);
        section.name = std::string(Trim(trimmed.substr(1, close - 1)));
        section.folded = text::FoldCase(section.name);
        sections_.push_back(std::move(section));
        continue;
      }
    }
    Line line;
    line.text = std::string(raw);
    line.original = std::move(original);
    // The first "=" ends the key, so "a=b=c" is key "a" with value "b=c". A line starting with ";"
    // is no entry even if it holds "=".
    const size_t eq = trimmed.find('=');
    if (eq != std::string_view::npos && trimmed.front() != ';') {
      line.entry = true;
      line.folded = text::FoldCase(Trim(trimmed.substr(0, eq)));
    } else if (IsBareName(trimmed)) {
      line.bare = true;
      line.folded = text::FoldCase(trimmed);
    }
    sections_.back().lines.push_back(std::move(line));
  }
}

const ProfileFile::Section* ProfileFile::FindSection(std::string_view folded) const {
  // Expects a name already trimmed and folded. Starting at 1 keeps the lines before the first
  // header out of reach, even for an empty name.
  for (size_t i = 1; i < sections_.size(); ++i) {
    if (sections_[i].folded == folded) return &sections_[i];
  }
  return nullptr;
}

ProfileFile::Section* ProfileFile::FindSection(std::string_view folded) {
  return const_cast<Section*>(std::as_const(*this).FindSection(folded));
}

namespace {

// Sections this small are searched line by line.
constexpr size_t kIndexedLines = 32;
// Marks a free slot in the table, so it can't also serve as a line number.
constexpr uint32_t kNoLine = UINT32_MAX;

// The mask replaces a modulo and needs a table size that is a power of two: with 64 slots, hash
// 130 goes to slot 2.
size_t Slot(std::string_view folded_key, size_t table_size) {
  return std::hash<std::string_view>{}(folded_key) & (table_size - 1);
}

}  // namespace

// Probes slot by slot, wrapping at the end, until it meets a free slot or the same key. It needs a
// free slot to stop, which callers ensure by keeping the table at least twice as large as the
// number of lines.
void ProfileFile::IndexLine(const Section& section, size_t line) {
  auto& table = section.index;
  const std::string& folded = section.lines[line].folded;
  for (size_t slot = Slot(folded, table.size());; slot = (slot + 1) & (table.size() - 1)) {
    if (table[slot] == kNoLine) {
      table[slot] = static_cast<uint32_t>(line);
      return;
    }
    if (section.lines[table[slot]].folded == folded) return;  // the first line of a key wins
  }
}

// Returns the first entry or bare name with that key, or npos. A const lookup may build the
// mutable table, so even reading can change the section.
size_t ProfileFile::FindLineIndex(const Section& section, std::string_view folded_key) {
  const auto& lines = section.lines;
  if (lines.size() <= kIndexedLines) {
    for (size_t i = 0; i < lines.size(); ++i)
      if ((lines[i].entry || lines[i].bare) && lines[i].folded == folded_key) return i;
    return std::string::npos;
  }
  if (!section.indexed) {
    // Doubling keeps the size a power of two and the table at most half full: 33 lines need 66
    // slots and get 128.
    size_t size = 64;
    while (size < 2 * lines.size()) size *= 2;
    section.index.assign(size, kNoLine);
    // Lines go in by file order, which is what lets the first of several equal keys win.
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].entry || lines[i].bare) IndexLine(section, i);
    section.indexed = true;
  }
  const auto& table = section.index;
  for (size_t slot = Slot(folded_key, table.size());; slot = (slot + 1) & (table.size() - 1)) {
    if (table[slot] == kNoLine) return std::string::npos;
    if (lines[table[slot]].folded == folded_key) return table[slot];
  }
}

const ProfileFile::Line* ProfileFile::FindLine(const Section& section, std::string_view folded_key) {
  const size_t i = FindLineIndex(section, folded_key);
  return i == std::string::npos ? nullptr : &section.lines[i];
}

// Only for lines that hold "=". One matching pair of quotes is removed after trimming, so blanks
// inside the quotes stay; the length limit applies to what is left.
std::string ProfileFile::ValueOf(const Line& line) {
  std::string_view value = Trim(std::string_view(line.text).substr(line.text.find('=') + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value.substr(0, kMaxValueLength));
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view default_value) const {
  const Section* found = FindSection(text::FoldCase(Trim(section)));
  const Line* line = found ? FindLine(*found, text::FoldCase(Trim(key))) : nullptr;
  // An entry with nothing after "=" gives an empty string, not the default; a missing key or a
  // bare name gives the default.
  return line && line->entry ? ValueOf(*line) : std::string(ProfileDefault(default_value));
}

int ProfileFile::ReadInteger(std::string_view section, std::string_view key, int default_value) const {
  const Section* found = FindSection(text::FoldCase(Trim(section)));
  const Line* line = found ? FindLine(*found, text::FoldCase(Trim(key))) : nullptr;
  if (!line || !line->entry) return default_value;
  return text::ParseInteger(ValueOf(*line)).value_or(default_value);
}

bool ProfileFile::ReadBool(std::string_view section, std::string_view key, bool default_value) const {
  // Any nonzero number is true, while text such as "yes" is no number and gives the default.
  return ReadInteger(section, key, default_value ? 1 : 0) != 0;
}

bool ProfileFile::HasSection(std::string_view section) const {
  return FindSection(text::FoldCase(Trim(section))) != nullptr;
}

bool ProfileFile::HasKey(std::string_view section, std::string_view key) const {
  const Section* found = FindSection(text::FoldCase(Trim(section)));
  const Line* line = found ? FindLine(*found, text::FoldCase(Trim(key))) : nullptr;
  return line && line->entry;
}

// Finds or adds the section, then handles three cases: fill a bare name, replace an existing
// value, or insert a new line. The first two leave the key and its position alone, so the hash
// table stays valid.
void ProfileFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  const std::string clean_section = text::OneLine(Trim(section));
  const std::string clean_key = text::OneLine(Trim(key));
  // Blanks around a value are no part of it on reading, so they are not written either.
  const std::string clean_value(Trim(text::OneLine(value)));
  const std::string folded_key = text::FoldCase(clean_key);

  Section* found = FindSection(text::FoldCase(clean_section));
  if (!found) {
    Section added;
    added.header = "[" + clean_section + "]";
    added.name = clean_section;
    added.folded = text::FoldCase(clean_section);
    sections_.push_back(std::move(added));
    // The pointer is taken after push_back, which may move all sections in memory.
    found = &sections_.back();
  }
  auto& lines = found->lines;
  const size_t at = FindLineIndex(*found, folded_key);
  if (at != std::string::npos) {
    const auto it = lines.begin() + static_cast<std::ptrdiff_t>(at);
    if (it->bare) {
      // The value goes onto the bare name, where the profile functions put it.
      it->text = std::string(Trim(it->text)) + "=" + clean_value;
      it->bare = false;
      it->entry = true;
      it->original.clear();
      dirty_ = true;
      return;
    }
    // Writing 80 over "Port = 80" changes nothing and sets no dirty flag; writing 81 makes the
    // line "Port=81".
    const size_t eq = it->text.find('=');
    // The stored value as it stands (quotes included): a line that already holds it is
    // left as it was written, blanks and all.
    if (Trim(std::string_view(it->text).substr(eq + 1)) == clean_value) return;
    // The key keeps the spelling it has in the file.
    it->text = std::string(Trim(std::string_view(it->text).substr(0, eq))) + "=" + clean_value;
    // Text prefers the original bytes, so leaving them would write the old value back.
    it->original.clear();
    dirty_ = true;
    return;
  }
  // A bare name is a key to the profile functions: the new key goes behind it too.
  auto last_entry = std::find_if(lines.rbegin(), lines.rend(), [](const Line& l) { return l.entry || l.bare; });
  // A key holding "=" is, in the file, the text before its first "="; the line is
  // known by that key at once, as it will be once the file is read again.
  const size_t key_end = clean_key.find('=');
  Line line{clean_key + "=" + clean_value,
            key_end == std::string::npos ? folded_key : text::FoldCase(Trim(clean_key.substr(0, key_end))),
            true,
            false,
            {}};
  // base() points just behind the last key, or at the start if there is none: after "a=1", ";
  // note" the new line gets index 1. The number is taken before insert, which invalidates the
  // iterators.
  const size_t inserted = static_cast<size_t>(last_entry.base() - lines.begin());
  lines.insert(last_entry.base(), std::move(line));
  dirty_ = true;
  // Only lines that are no keys stand behind the new one, and the table holds entries
  // and bare names alone, so it stays right while it has room.
  if (found->indexed) {
    // Keeps the table at most half full, as IndexLine needs; otherwise the next lookup builds a
    // larger one.
    if (2 * lines.size() <= found->index.size())
      IndexLine(*found, inserted);
    else
      found->indexed = false;
  }
}

void ProfileFile::WriteInteger(std::string_view section, std::string_view key, long long value) {
  WriteString(section, key, std::to_string(value));
}

void ProfileFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

std::vector<std::string> ProfileFile::ReadKeys(std::string_view section) const {
  std::vector<std::string> keys;
  const Section* found = FindSection(text::FoldCase(Trim(section)));
  if (!found) return keys;
  for (const Line& line : found->lines) {
    // Bare names have no value and are not listed.
    if (!line.entry) continue;
    const std::string_view key = Trim(std::string_view(line.text).substr(0, line.text.find('=')));
    // An empty name would end a zero-separated listing.
    if (!key.empty()) keys.emplace_back(key);
  }
  return keys;
}

std::vector<std::string> ProfileFile::ReadKeys(std::string_view section, size_t buffer_bytes) const {
  return CutToBuffer(ReadKeys(section), buffer_bytes);
}

std::vector<std::string> ProfileFile::ReadEntries(std::string_view section) const {
  std::vector<std::string> entries;
  const Section* found = FindSection(text::FoldCase(Trim(section)));
  if (!found) return entries;
  // The views point into the folded strings of the section, which does not change during the loop.
  std::unordered_set<std::string_view> seen;
  seen.reserve(found->lines.size());
  for (const Line& line : found->lines) {
    // A bare name reads as empty and hides the entries of its key behind it.
    if (line.bare) seen.insert(line.folded);
    if (!line.entry) continue;
    const std::string_view key = Trim(std::string_view(line.text).substr(0, line.text.find('=')));
    // The key is recorded before its value is looked at, so an empty first entry hides later ones:
    // "a=" followed by "A=2" gives nothing.
    if (key.empty() || !seen.insert(line.folded).second) continue;
    std::string value = ValueOf(line);
    if (!value.empty()) entries.push_back(std::string(key) + "=" + value);
  }
  return entries;
}

std::vector<std::string> ProfileFile::ReadSections() const {
  std::vector<std::string> names;
  for (size_t i = 1; i < sections_.size(); ++i) {
    // A header such as "[]" has no name and is skipped; repeated names are all listed.
    if (!sections_[i].name.empty()) names.push_back(sections_[i].name);
  }
  return names;
}

std::vector<std::string> ProfileFile::ReadSections(size_t buffer_bytes) const {
  return CutToBuffer(ReadSections(), buffer_bytes);
}

void ProfileFile::EraseSection(std::string_view section) {
  const std::string folded = text::FoldCase(Trim(section));
  // Starts behind the headerless section, which must stay at index 0.
  const auto first = sections_.begin() + 1;
  const auto kept = std::remove_if(first, sections_.end(), [&](const Section& s) { return s.folded == folded; });
  if (kept != sections_.end()) {
    sections_.erase(kept, sections_.end());
    dirty_ = true;
  }
}

// With "a=1" and "a=2", deleting "a" removes the first, and a read then finds 2.
void ProfileFile::DeleteKey(std::string_view section, std::string_view key) {
  Section* found = FindSection(text::FoldCase(Trim(section)));
  if (!found) return;
  const std::string folded_key = text::FoldCase(Trim(key));
  auto& lines = found->lines;
  auto it = std::find_if(lines.begin(), lines.end(),
                         [&](const Line& l) { return (l.entry || l.bare) && l.folded == folded_key; });
  if (it != lines.end()) {
    lines.erase(it);
    // Line numbers behind the erased line have shifted, so the table must be rebuilt before its
    // next use.
    found->indexed = false;
    dirty_ = true;
  }
}

std::string ProfileFile::Text() const {
  // Only an estimate for reserve: in a marked file Cyrillic letters take two bytes in UTF-8, so
  // the text can grow beyond it.
  size_t size = 0;
  for (const Section& s : sections_) {
    size += s.header.size() + 2;
    for (const Line& l : s.lines) size += l.text.size() + 2;
  }
  std::string out;
  out.reserve(size + kByteOrderMark.size());
  if (byte_order_mark_) out.append(kByteOrderMark);
  auto put = [&](const std::string& line, const std::string& original) {
    if (!original.empty())
      out.append(original);
    else if (byte_order_mark_)
      out.append(text::Cp1251ToUtf8(line));
    else
      out.append(line);
    out.append("\r\n");
  };
  for (size_t i = 0; i < sections_.size(); ++i) {
    // The first section has no header; writing one would add a blank line at the top with each
    // save.
    if (i > 0) put(sections_[i].header, sections_[i].header_original);
    for (const Line& l : sections_[i].lines) put(l.text, l.original);
  }
  return out;
}

// Returns Ok without writing if nothing changed, the file is read-only or it has no path. After a
// failed replacement dirty_ stays set, so a later call tries again.
Status ProfileFile::Flush() {
  if (!dirty_ || mode_ == Mode::kReadOnly || path_.empty()) return Status::Ok();
  Status written = platform::ReplaceFile(path_, Text());
  if (written.ok()) dirty_ = false;
  return written;
}

}  // namespace shared::ini
