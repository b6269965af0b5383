#pragma once

#include <string_view>

namespace shared::text {

// The system's trimming rule: every leading and trailing byte up to the blank (control
// characters and blanks) goes.
inline std::string_view Trim(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

}  // namespace shared::text
