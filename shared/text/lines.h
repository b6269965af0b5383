#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace shared::text {

// The text with every CR and LF turned into a blank, so that it stays on one line of
// a line-oriented file.
inline std::string OneLine(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\r', ' ');
  std::replace(out.begin(), out.end(), '\n', ' ');
  return out;
}

}  // namespace shared::text
