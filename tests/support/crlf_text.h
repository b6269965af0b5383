#pragma once

// Expected file contents written in the test as UTF-8 with "\n": the system's form,
// code page 1251 with CR LF.

#include <string>

#include "shared/text/codepage.h"

namespace test_support {

inline std::string Crlf(const std::string& utf8) {
  std::string out;
  for (char c : shared::text::Ru(utf8)) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace test_support
