#include "console/util/tux_ini_file.h"

#include <algorithm>
#include <unordered_map>

#include "shared/text/lines.h"
#include "shared/text/numbers.h"
#include "shared/text/upper_case.h"

namespace console::util {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

shared::Error CannotOpen(const std::string& file_name) { return shared::Error{"Cannot open file " + file_name, ""}; }

bool ReadsAsHeader(std::string_view line, std::string& header) {
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
  header = std::string(line.substr(1, line.size() - 2));
  return true;
}

// Brings one line of the file into its stored form; false when the line is not kept.
// `header` receives the name when the line opens a section.
bool NormaliseLine(std::string& line, bool& is_header, std::string& header) {
  is_header = false;
  if (line == "\x1A") return false;                   // end-of-file mark
  if (!line.empty() && line.front() == ';') return false;  // comment
  // A header is told by the line as saving writes it, without what ends it below 33;
  // otherwise the next load would see a header where this one kept a line.
  while (!line.empty() && static_cast<unsigned char>(line.back()) < 33) line.pop_back();
  if (line.empty()) return false;
  if (ReadsAsHeader(line, header)) {
    is_header = true;
    return false;
  }
  size_t eq = line.find('=');
  if (eq != std::string::npos && eq > 0) {
    while (eq > 0 && IsSpaceOrTab(line[eq - 1])) {
      line.erase(eq - 1, 1);
      --eq;
    }
    if (eq > 0) {
      while (eq + 1 < line.size() && IsSpaceOrTab(line[eq + 1])) line.erase(eq + 1, 1);
    }
  }
  while (!line.empty() && static_cast<unsigned char>(line.back()) < 33) line.pop_back();
  eq = line.find('=');
  if (eq != std::string::npos && eq > 0 && line.size() - eq - 1 >= 2) {
    const char quote = line[eq + 1];
    if ((quote == '"' || quote == '\'') && line.back() == quote) {
      line.pop_back();
      line.erase(eq + 1, 1);
    }
  }
  // Taking off the quotes may leave a line that the next load reads as a header.
  std::string_view bare = line;
  while (!bare.empty() && static_cast<unsigned char>(bare.back()) < 33) bare.remove_suffix(1);
  if (ReadsAsHeader(bare, header)) {
    is_header = true;
    return false;
  }
  return line.find('=') != std::string::npos;
}

std::string_view NameOf(std::string_view line) { return line.substr(0, line.find('=')); }

// The lines ReadTextLine gives, with one pass over the bytes instead of a search of
// the two line ends at every byte.
bool NextLine(std::string_view text, size_t& pos, std::string& line) {
  if (pos >= text.size()) return false;
  size_t end = pos;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  line.assign(text.substr(pos, end - pos));
  pos = end;
  if (pos < text.size() && text[pos] == '\r') ++pos;
  if (pos < text.size() && text[pos] == '\n') ++pos;
  return true;
}

}  // namespace

shared::Result<std::unique_ptr<TuxIniFile>> TuxIniFile::Create(const std::string& file_name, bool read_only) {
  std::unique_ptr<TuxIniFile> file(new TuxIniFile(file_name, read_only));
  shared::Status loaded = file->Load();
  if (!loaded.ok()) return loaded.error();
  return file;
}

TuxIniFile::~TuxIniFile() { (void)UpdateFile(); }

shared::Status TuxIniFile::Rename(const std::string& file_name) {
  // Changes that cannot be saved are not thrown away with the old file.
  shared::Status saved = UpdateFile();
  if (!saved.ok()) return saved;
  handle_.reset();
  ForgetLineIndex();
  sections_.Clear();
  file_name_ = file_name;
  shared::Status loaded = Load();
  modified_ = false;
  return loaded;
}

shared::Status TuxIniFile::Load() {
  section_cursor_ = 0;
  byte_order_mark_ = false;
  ForgetLineIndex();
  if (file_name_.empty() || !(platform::FileExists(file_name_) || platform::FolderExists(file_name_))) {
    return shared::Status::Ok();
  }
  std::string text;
  if (read_only_) {
    auto content = platform::ReadWholeFile(file_name_);
    if (!content.ok()) return CannotOpen(file_name_);
    text = std::move(*content);
  } else {
    auto held = platform::HeldFile::Acquire(file_name_);
    if (!held.ok()) return CannotOpen(file_name_);
    auto content = held->Read();
    if (!content.ok()) return CannotOpen(file_name_);
    text = std::move(*content);
    handle_.emplace(std::move(*held));
  }
  Parse(text);
  ResolveDuplicates();
  return shared::Status::Ok();
}

void TuxIniFile::LoadFromText(std::string_view text) {
  ForgetLineIndex();
  sections_.Clear();
  section_cursor_ = 0;
  Parse(text);
  ResolveDuplicates();
}

void TuxIniFile::Parse(std::string_view text) {
  int current = -1;  // lines before the first header are dropped
  // Left in front of the first line, the mark would hide a header there, and the
  // section would be lost at the next save.
  byte_order_mark_ = text.starts_with(kByteOrderMark);
  size_t pos = byte_order_mark_ ? kByteOrderMark.size() : 0;
  std::string line;
  std::string header;
  bool is_header = false;
  while (NextLine(text, pos, line)) {
    if (NormaliseLine(line, is_header, header)) {
      if (current >= 0) sections_.LinesOf(current).push_back(std::move(line));
    } else if (is_header) {
      current = sections_.Add(header);
    }
  }
}

void TuxIniFile::ResolveDuplicates() {
  std::vector<bool> keep(static_cast<size_t>(sections_.Count()), true);
  std::unordered_map<std::string, int> survivor;
  bool dropped = false;
  for (int i = 0; i < sections_.Count(); ++i) {
    auto [it, fresh] = survivor.try_emplace(shared::text::FoldCase(sections_.Name(i)), i);
    if (fresh) continue;
    const int earlier = it->second;
    const bool keep_earlier = !on_duplicate_section_ ||
                              on_duplicate_section_(sections_.Name(i), sections_.LinesOf(earlier), sections_.LinesOf(i));
    if (keep_earlier) {
      keep[i] = false;
    } else {
      keep[earlier] = false;
      it->second = i;
    }
    dropped = true;
  }
  if (dropped) {
    ForgetLineIndex();
    sections_.Retain(keep);
    modified_ = true;
  }
}

int TuxIniFile::FindSection(std::string_view section) {
  if (section_cursor_ >= 0 && section_cursor_ < sections_.Count() &&
      shared::text::EqualNoCase(sections_.Name(section_cursor_), section)) {
    return section_cursor_;
  }
  const int index = sections_.IndexOf(section);
  if (index >= 0) section_cursor_ = index;
  return index;
}

int TuxIniFile::FindLine(const Lines& lines, std::string_view name) {
  // A line's name ends at its first "=", so a name holding one never matches; the
  // length test spares the search for "=" in every line of a long section.
  if (name.find('=') != std::string_view::npos) return -1;
  const size_t n = name.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.size() < n || (line.size() > n && line[n] != '=')) continue;
    if (shared::text::EqualNoCase(std::string_view(line).substr(0, n), name)) return static_cast<int>(i);
  }
  return -1;
}

int TuxIniFile::FindLineToRead(int section, std::string_view name) {
  // Reading every name of a long section one by one would take time quadratic in its length.
  constexpr size_t kIndexFrom = 32;
  const Lines& lines = sections_.LinesOf(section);
  if (lines.size() < kIndexFrom || name.find('=') != std::string_view::npos) return FindLine(lines, name);
  if (indexed_section_ != section) {
    line_index_.clear();
    line_index_.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      line_index_.try_emplace(shared::text::FoldCase(NameOf(lines[i])), static_cast<int>(i));
    }
    indexed_section_ = section;
  }
  const auto it = line_index_.find(shared::text::FoldCase(name));
  return it == line_index_.end() ? -1 : it->second;
}

std::string TuxIniFile::ReadString(std::string_view section, std::string_view name, std::string_view default_value) {
  const int s = FindSection(section);
  if (s < 0) return std::string(default_value);
  const Lines& lines = sections_.LinesOf(s);
  const int l = FindLineToRead(s, name);
  if (l < 0) return std::string(default_value);
  return lines[l].substr(lines[l].find('=') + 1);
}

void TuxIniFile::WriteString(std::string_view section, std::string_view name, std::string_view value) {
  if (name.empty()) {
    if (section.empty() && value.empty()) {
      (void)UpdateFile();
    } else {
      EraseSection(section);
    }
    return;
  }
  // A line break inside would split the line when the file is read again.
  const std::string clean_section = shared::text::OneLine(section);
  const std::string clean_name = shared::text::OneLine(name);
  std::string line = clean_name + "=" + shared::text::OneLine(value);
  {
    // A name that begins with "[" in a line that ends with "]" would read back as a
    // section header and take the lines after it out of their section: the file
    // cannot hold such an entry, so it is not written.
    std::string stored = line;
    bool is_header = false;
    std::string header;
    if (!NormaliseLine(stored, is_header, header) && is_header) return;
  }
  int s = FindSection(clean_section);
  if (s < 0) {
    s = sections_.Add(clean_section);
    section_cursor_ = s;
  }
  Lines& lines = sections_.LinesOf(s);
  // The line index is kept, not dropped: writing many new names into one long section
  // (a conversion numbering thousands of values) looked through every line at each write.
  const int l = FindLineToRead(s, clean_name);
  if (l < 0) {
    lines.push_back(std::move(line));
    if (indexed_section_ == s) {
      line_index_.try_emplace(shared::text::FoldCase(NameOf(lines.back())), static_cast<int>(lines.size()) - 1);
    }
    modified_ = true;
  } else if (lines[l] != line) {
    lines[l] = std::move(line);
    modified_ = true;
  }
}

int TuxIniFile::ReadInteger(std::string_view section, std::string_view name, int default_value) {
  return shared::text::ParseInteger(ReadString(section, name, "")).value_or(default_value);
}

void TuxIniFile::WriteInteger(std::string_view section, std::string_view name, int value) {
  WriteString(section, name, std::to_string(value));
}

bool TuxIniFile::ReadBool(std::string_view section, std::string_view name, bool default_value) {
  return ReadInteger(section, name, default_value ? 1 : 0) != 0;
}

void TuxIniFile::WriteBool(std::string_view section, std::string_view name, bool value) {
  WriteString(section, name, value ? "1" : "0");
}

void TuxIniFile::ReadSection(std::string_view section, Lines& list) {
  const int s = sections_.IndexOf(section);
  if (s < 0) return;
  for (const std::string& line : sections_.LinesOf(s)) list.emplace_back(NameOf(line));
}

std::vector<std::pair<std::string, std::string>> TuxIniFile::ReadSectionPairs(std::string_view section) {
  std::vector<std::pair<std::string, std::string>> pairs;
  const auto views = ReadSectionViews(section);
  pairs.reserve(views.size());
  for (const auto& [name, value] : views) pairs.emplace_back(name, value);
  return pairs;
}

std::vector<std::pair<std::string_view, std::string_view>> TuxIniFile::ReadSectionViews(std::string_view section) {
  std::vector<std::pair<std::string_view, std::string_view>> pairs;
  const int s = sections_.IndexOf(section);
  if (s < 0) return pairs;
  const Lines& lines = sections_.LinesOf(s);
  pairs.reserve(lines.size());
  // One pass instead of a search of the section per name. The folded names stand one
  // after another in one buffer and an open-addressed table of line numbers finds a
  // name seen before: the archive update reads every line of thousands of files, and
  // a map node and a folded copy per line cost more than the reading itself.
  std::vector<size_t> ends(lines.size());
  std::string folded;
  size_t total = 0;
  for (const std::string& line : lines) total += std::min(line.find('='), line.size());
  folded.reserve(total);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t length = std::min(line.find('='), line.size());
    for (size_t c = 0; c < length; ++c) {
      folded.push_back(static_cast<char>(shared::text::FoldCase(static_cast<unsigned char>(line[c]))));
    }
    ends[i] = folded.size();
  }
  auto name_at = [&](size_t i) {
    const size_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(folded).substr(begin, ends[i] - begin);
  };
  size_t capacity = 16;
  while (capacity < lines.size() * 2) capacity *= 2;
  constexpr size_t kFree = static_cast<size_t>(-1);
  std::vector<size_t> slots(capacity, kFree);
  const std::hash<std::string_view> hash;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t eq = line.find('=');
    const std::string_view name = name_at(i);
    size_t slot = hash(name) & (capacity - 1);
    while (slots[slot] != kFree && name_at(slots[slot]) != name) slot = (slot + 1) & (capacity - 1);
    if (slots[slot] == kFree) {
      slots[slot] = i;
      pairs.emplace_back(std::string_view(line).substr(0, eq), std::string_view(line).substr(eq + 1));
    } else {
      pairs.emplace_back(std::string_view(line).substr(0, eq), pairs[slots[slot]].second);
    }
  }
  return pairs;
}

void TuxIniFile::ReadSections(Lines& list) {
  list.clear();
  for (int i = 0; i < sections_.Count(); ++i) list.push_back(sections_.Name(i));
}

void TuxIniFile::ReadSectionValues(std::string_view section, Lines& list) {
  const int s = sections_.IndexOf(section);
  if (s < 0) return;
  for (const std::string& line : sections_.LinesOf(s)) {
    const size_t eq = line.find('=');
    SetNameValue(list, std::string_view(line).substr(0, eq), std::string_view(line).substr(eq + 1));
  }
}

void TuxIniFile::EraseSection(std::string_view section) {
  const int s = sections_.IndexOf(section);
  if (s < 0) return;
  ForgetLineIndex();
  sections_.Delete(s);
  section_cursor_ = 0;
  modified_ = true;
}

void TuxIniFile::DeleteKey(std::string_view section, std::string_view name) {
  const int s = FindSection(section);
  if (s < 0) return;
  Lines& lines = sections_.LinesOf(s);
  const int l = FindLine(lines, name);
  if (l < 0) return;
  ForgetLineIndex();
  lines.erase(lines.begin() + l);
  modified_ = true;
}

void TuxIniFile::GetStrings(Lines& list) {
  for (int i = 0; i < sections_.Count(); ++i) {
    const Lines& lines = sections_.LinesOf(i);
    if (lines.empty()) continue;
    list.push_back("[" + sections_.Name(i) + "]");
    list.insert(list.end(), lines.begin(), lines.end());
    list.emplace_back();
  }
}

std::string TuxIniFile::Serialize() const {
  std::string out;
  if (byte_order_mark_) out.append(kByteOrderMark);
  for (int i = 0; i < sections_.Count(); ++i) {
    const Lines& lines = sections_.LinesOf(i);
    if (lines.empty()) continue;
    WriteTextLine(out, "[" + sections_.Name(i) + "]");
    for (const std::string& line : lines) WriteTextLine(out, line);
    WriteTextLine(out, "");
  }
  return out;
}

shared::Status TuxIniFile::UpdateFile() {
  if (!modified_) return shared::Status::Ok();
  if (!file_name_.empty() && !read_only_) {
    const std::string content = Serialize();
    if (handle_) {
      shared::Status written = handle_->Replace(content);
      if (!written.ok()) return written;
    } else {
      size_t folder_end = file_name_.size();
      while (folder_end > 0 && !platform::IsPathSeparator(file_name_[folder_end - 1])) --folder_end;
      if (folder_end > 0) {
        shared::Status folders = ForceFolders(std::string_view(file_name_).substr(0, folder_end));
        if (!folders.ok()) return folders;
      }
      auto created = platform::HeldFile::Create(file_name_, content);
      if (!created.ok()) return created.error();
      handle_.emplace(std::move(*created));
    }
  }
  modified_ = false;
  return shared::Status::Ok();
}

}  // namespace console::util
