/*
 * Makes text from outside fit to show on one line by spelling out bytes that would break it.
 * Printable works byte by byte on system text. PrintableNative takes UTF-8 one decoded character
 * at a time, converts it to the code page and passes the result through Printable, so control
 * characters are escaped by the same rule in both.
 */
#include "shared/text/printable.h"

#include <cstdint>

#include "shared/text/codepage.h"

namespace shared::text {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F || byte == 0x98; }

void AppendEscapedByte(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

// Length of the well-formed UTF-8 sequence at the start of `text` and its code point;
// 0 when the first byte does not start one (overlong forms, surrogates and values
// past U+10FFFF are not well formed).
size_t DecodeUtf8(std::string_view text, char32_t& code_point) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  char32_t value = 0;
  // The smallest value that needs this many bytes; it rejects C0 80, a two-byte spelling of 0.
  char32_t minimum = 0;
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  code_point = value;
  return length;
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsControl(byte))
      AppendEscapedByte(out, byte);
    else
      out += c;
  }
  return out;
}

std::string PrintableNative(std::string_view native) {
  std::string out;
  out.reserve(native.size());
  while (!native.empty()) {
    char32_t code_point = 0;
    const size_t length = DecodeUtf8(native, code_point);
    if (length == 0) {
      AppendEscapedByte(out, static_cast<unsigned char>(native.front()));
      // Skipping a single byte lets decoding resume at the next well-formed sequence.
      native.remove_prefix(1);
      continue;
    }
    const std::string_view sequence = native.substr(0, length);
    native.remove_prefix(length);
    const std::string converted = Utf8ToCp1251(sequence);
    // A character without a code-page form turns into "?", which does not convert back to the same
    // bytes, while a real "?" does.
    if (converted.size() == 1 && Cp1251ToUtf8(converted) == sequence) {
      out += Printable(converted);
      continue;
    }
    std::string digits;
    for (char32_t rest = code_point; rest != 0 || digits.size() < 4; rest >>= 4)
      digits.insert(digits.begin(), kHex[rest & 0x0F]);
    out += "\\u" + digits;
  }
  return out;
}

}  // namespace shared::text
