/*
 * Parses a text in one pass: blanks, sign, hexadecimal mark, then digits up to the very end, so
 * even a trailing blank makes it fail.
 */
#include "shared/text/numbers.h"

namespace shared::text {

std::optional<std::int32_t> ParseInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == text.size()) return std::nullopt;
  std::uint64_t value = 0;
  size_t digits = 0;
  for (; i < text.size(); ++i, ++digits) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    // Checked after each digit, so the 64-bit value stays below 2^36 and cannot wrap, however long
    // the text is.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  if (hex) {
    const auto pattern = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    // Negates as unsigned, where wrapping is defined: "-$80000000" gives the lowest integer again.
    return negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(pattern)) : pattern;
  }
  if (negative) {
    // One more than the positive limit, so that -2147483648 can be read.
    if (value > 2147483648ull) return std::nullopt;
    return static_cast<std::int32_t>(-static_cast<std::int64_t>(value));
  }
  if (value > 2147483647ull) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace shared::text
