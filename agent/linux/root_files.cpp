/*
 * Reads files below a root folder into strings, lines or key-value sections, with the small text
 * helpers this needs. A path built by Under goes to a reader: ReadValue rests on ReadLines and
 * that on ReadWhole, while ForEachLine streams the file on its own. File system errors are taken
 * as error codes or stream states and come back as empty results or false. The text helpers work
 * on single bytes and keep nothing between calls.
 */
#include "agent/linux/root_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "shared/text/codepage.h"

namespace agent::linux_sources {

namespace fs = std::filesystem;

// relative_path drops the leading slash, because an absolute right-hand side would make the /
// operator discard the root: "/tree" and "/etc/fstab" give "/tree/etc/fstab".
fs::path Under(const fs::path& root, std::string_view absolute) {
  return root / fs::path(absolute).relative_path();
}

std::string ReadWhole(const fs::path& file) {
  std::error_code error;
  // On Linux a folder can be opened as a stream and fails only on reading, so it is turned away
  // first.
  if (fs::is_directory(file, error)) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  // Files of /proc and /sys report no size: read until the end, not by the size.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> ReadLines(const fs::path& file) {
  std::vector<std::string> lines;
  const std::string text = ReadWhole(file);
  size_t start = 0;
  // A final newline opens no extra line, but blank lines inside count: "a\n\nb\n" gives "a", ""
  // and "b".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool ForEachLine(const fs::path& file, const std::function<bool(std::string_view line)>& visit) {
  std::error_code error;
  if (fs::is_directory(file, error)) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  bool any = false;
  std::string line;
  while (std::getline(in, line)) {
    // Set before the visit, so a visitor that stops at the first line still yields true. The view
    // it gets is valid only during the call.
    any = true;
    std::string_view text = line;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (!visit(text)) break;
  }
  return any;
}

std::string ReadValue(const fs::path& file) {
  const std::vector<std::string> lines = ReadLines(file);
  return lines.empty() ? std::string() : Trim(lines.front());
}

std::vector<std::string> ListFolder(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  // A failing step ends the walk and keeps the names read so far.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool IsFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

std::string Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  // Without the size test the subtraction would wrap around and substr would throw.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

std::string Clean(std::string_view utf8) {
  std::string text = shared::text::Utf8ToCp1251(utf8);
  for (char& c : text) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would all
    // become blanks.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return Trim(text);
}

std::string JoinWords(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) {
    const std::string trimmed = Trim(text);
    if (trimmed.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += trimmed;
  }
  return joined;
}

IniSections ParseIni(const std::vector<std::string>& lines) {
  IniSections sections;
  std::string section;
  for (const std::string& raw : lines) {
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = Trim(line.substr(1, line.size() - 2));
      // Creates the section even when no key follows; a repeated header adds to the same one. Keys
      // before the first header land under the empty name.
      sections[section];
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Splits at the first '=', so "Exec=env A=1" keeps the value "env A=1"; emplace leaves an
    // earlier value in place.
    sections[section].emplace(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
  }
  return sections;
}

}  // namespace agent::linux_sources
