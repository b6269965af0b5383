#pragma once

// How the profile functions cut a file into lines and trim names and values, shared by
// ProfileFile and the read-only ProfileView so that the two read every file alike.

#include <cstddef>
#include <string>
#include <string_view>

#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"

namespace shared::ini {

inline bool IsProfileBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

inline std::string_view TrimProfileBlanks(std::string_view s) {
  while (!s.empty() && IsProfileBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsProfileBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A line of text without "=" that the profile functions take for a key without a value
// (`trimmed` is the line without its blanks).
inline bool IsBareName(std::string_view trimmed) {
  return !trimmed.empty() && trimmed.front() != ';' && trimmed.front() != '[';
}

// A default comes back without its trailing spaces, as the profile functions return it,
// and cut to the read limit.
inline std::string_view ProfileDefault(std::string_view default_value) {
  while (!default_value.empty() && default_value.back() == ' ') default_value.remove_suffix(1);
  return default_value.substr(0, kMaxValueLength);
}

// The line of `text` that starts at `pos`, without its end (CR LF, CR or LF); `pos`
// moves past the end.
inline std::string_view NextProfileLine(std::string_view text, size_t& pos) {
  size_t end = pos;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  const std::string_view raw = text.substr(pos, end - pos);
  pos = end;
  if (pos < text.size() && text[pos] == '\r') ++pos;
  if (pos < text.size() && text[pos] == '\n' && (pos == end || text[pos - 1] == '\r')) ++pos;
  return raw;
}

inline bool IsUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const size_t length = lead < 0x80                    ? 1
                          : lead >= 0xC2 && lead < 0xE0  ? 2
                          : lead >= 0xE0 && lead < 0xF0  ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (length == 0 || s.size() - i < length) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

// A file that begins with a byte-order mark is UTF-8 (an editor saved it so), and the
// profile functions hand its text to the programs in code page 1251. A line that is no
// UTF-8 at all was written into such a file in 1251 (as this layer once did) and is
// read as it stands.
inline std::string MarkedFileLine(std::string_view raw) {
  return IsUtf8(raw) ? text::Utf8ToCp1251(raw) : std::string(raw);
}

}  // namespace shared::ini
