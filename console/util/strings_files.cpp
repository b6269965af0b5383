/*
 * Text, path and folder helpers that keep no state between calls. Several build on one another:
 * NthWord cuts at the place NthWordStart finds, and MakeAbsolutePath joins through
 * IncludeBackslash. ReadTextLine leaves its progress in the caller's `pos`, so it is called in a
 * loop with the same variable until it returns false.
 */
#include "console/util/strings_files.h"

#include "platform/api/file_system.h"
#include "shared/text/upper_case.h"

namespace console::util {

std::string ReplaceAll(std::string_view s, std::string_view find, std::string_view repl) {
  // An empty text would match at every position without moving on, and the loop below would not
  // end.
  if (find.empty()) return std::string(s);
  std::string out;
  size_t pos = 0;
  for (;;) {
    const size_t hit = s.find(find, pos);
    if (hit == std::string_view::npos) break;
    out.append(s.substr(pos, hit - pos)).append(repl);
    // Going on behind the match lets `repl` contain `find`, and matches do not overlap: "aaa" with
    // "aa" replaced by "b" gives "ba".
    pos = hit + find.size();
  }
  out.append(s.substr(pos));
  return out;
}

std::string RemoveChar(std::string_view s, char c) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    if (ch != c) out += ch;
  }
  return out;
}

std::string TextBefore(std::string_view s, char c) { return std::string(s.substr(0, s.find(c))); }

std::string TextAfter(std::string_view s, char c) {
  const size_t at = s.find(c);
  return at == std::string_view::npos ? std::string() : std::string(s.substr(at + 1));
}

// In " ab cd" with a blank as delimiter, word 2 starts at 5. An `n` below 1 matches no word and
// gives 0.
int NthWordStart(int n, std::string_view s, std::string_view delims) {
  int word = 0;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && delims.find(s[i]) != std::string_view::npos) ++i;
    if (i == s.size()) break;
    if (++word == n) return static_cast<int>(i) + 1;
    while (i < s.size() && delims.find(s[i]) == std::string_view::npos) ++i;
  }
  return 0;
}

std::string NthWord(int n, std::string_view s, std::string_view delims) {
  const int start = NthWordStart(n, s, delims);
  if (start == 0) return {};
  const std::string_view rest = s.substr(static_cast<size_t>(start) - 1);
  return std::string(rest.substr(0, rest.find_first_of(delims)));
}

void SetNameValue(Lines& list, std::string_view name, std::string_view value) {
  std::string line = std::string(name) + "=" + std::string(value);
  for (std::string& entry : list) {
    // An entry without "=" is compared as a whole, so a bare name is replaced too.
    if (shared::text::EqualNoCase(std::string_view(entry).substr(0, entry.find('=')), name)) {
      entry = std::move(line);
      return;
    }
  }
  list.push_back(std::move(line));
}

bool ReadTextLine(std::string_view data, size_t& pos, std::string& line) {
  if (pos >= data.size()) return false;
  size_t end = data.find_first_of("\r\n", pos);
  if (end == std::string_view::npos) end = data.size();
  line.assign(data.substr(pos, end - pos));
  pos = end;
  // CR is tested before LF so that CR LF counts as one end: "a\r\n\r\nb" gives "a", "" and "b".
  if (pos < data.size() && data[pos] == '\r') ++pos;
  if (pos < data.size() && data[pos] == '\n') ++pos;
  return true;
}

void WriteTextLine(std::string& out, std::string_view s) { out.append(s).append("\r\n"); }

std::string IncludeBackslash(std::string_view path) {
  std::string out(path);
  if (!out.empty() && !platform::IsPathSeparator(out.back())) out += platform::PathSeparator();
  return out;
}

namespace {
// "C:" names a drive, which is never created; "ab" or "." are folders like any other.
bool IsDriveName(std::string_view folder) {
  const unsigned char letter = folder.empty() ? 0 : static_cast<unsigned char>(folder[0]);
  // Setting bit 0x20 turns "C" into "c", so one range test covers both cases.
  return folder.size() == 2 && folder[1] == ':' && ((letter | 0x20) >= 'a' && (letter | 0x20) <= 'z');
}
}  // namespace

shared::Status ForceFolders(std::string_view path) {
  std::string folder(path);
  if (!folder.empty() && platform::IsPathSeparator(folder.back())) folder.pop_back();
  // Ends the recursion at the first folder that exists, at a drive name or at an empty path.
  if (folder.empty() || IsDriveName(folder) || platform::FolderExists(folder)) return shared::Status::Ok();
  size_t parent_end = folder.size();
  while (parent_end > 0 && !platform::IsPathSeparator(folder[parent_end - 1])) --parent_end;
  // parent_end is the length up to and including the last separator. For "a\b" it is 2 and the
  // parent is "a"; at 1 only a leading separator is left, and at 0 there is no parent.
  if (parent_end > 1) {
    shared::Status parent = ForceFolders(std::string_view(folder).substr(0, parent_end - 1));
    // Stops at the first failure, since a folder cannot be created inside a missing one.
    if (!parent.ok()) return parent;
  }
  return platform::CreateFolder(folder);
}

std::string MakeAbsolutePath(std::string_view path, std::string_view base) {
  const bool has_drive = path.size() >= 2 && path[1] == ':';
  const bool has_share = path.size() >= 2 && platform::IsPathSeparator(path[0]) && platform::IsPathSeparator(path[1]);
  if (has_drive || has_share || platform::IsAbsolutePath(path)) return std::string(path);
  while (!path.empty() && (path.front() == '\\' || path.front() == '/')) path.remove_prefix(1);
  // An empty path gives the base itself with its separator, which TuxTranslator uses for its
  // starting folder.
  return IncludeBackslash(base) + std::string(path);
}

}  // namespace console::util
