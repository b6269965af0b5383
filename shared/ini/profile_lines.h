#pragma once

// How the profile functions cut a file into lines and trim names and values, shared by
// ProfileFile and the read-only ProfileView so that the two read every file alike.

#include <cstddef>
#include <string_view>

#include "shared/ini/profile_file.h"

namespace shared::ini {

inline bool IsProfileBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

inline std::string_view TrimProfileBlanks(std::string_view s) {
  while (!s.empty() && IsProfileBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsProfileBlank(s.back())) s.remove_suffix(1);
  return s;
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

}  // namespace shared::ini
