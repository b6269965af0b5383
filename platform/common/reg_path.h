#pragma once

// Key paths as the registry interface takes them: parts between "\", a leading "\"
// allowed, empty parts ignored.

#include <string>
#include <string_view>
#include <vector>

#include "shared/text/upper_case.h"

namespace platform {

inline std::vector<std::string_view> SplitRegPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

inline std::string JoinRegPath(const std::vector<std::string_view>& parts) {
  std::string path;
  for (const auto& part : parts) {
    if (!path.empty()) path += '\\';
    path += part;
  }
  return path;
}

// True when every part of `prefix` names the same key as the part of `path` at its place.
inline bool RegPathStartsWith(const std::vector<std::string_view>& path, const std::vector<std::string_view>& prefix) {
  if (prefix.size() > path.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (!shared::text::EqualNoCase(path[i], prefix[i])) return false;
  }
  return true;
}

}  // namespace platform
