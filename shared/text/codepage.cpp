/*
 * Converts text between code page 1251, code page 866 and UTF-8, with Unicode as the common
 * ground. Bytes below 0x80 mean the same in all three and bypass the two upper-half tables.
 * Conversions between the code pages use byte tables derived from these, and the way back from
 * UTF-8 uses a reverse map. Nothing here reports an error: what cannot be represented or decoded
 * becomes '?'.
 */
#include "shared/text/codepage.h"

#include <array>
#include <cstdint>
#include <unordered_map>

namespace shared::text {
namespace {

// Upper halves (0x80..0xFF) of the two code pages. 0x98 of code page 1251 is not
// assigned; it maps to U+0098 so that every byte survives a round trip.
constexpr std::array<char16_t, 128> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

// The index is the byte minus 0x80, so the order of the values is the mapping itself: byte 0xE0 is
// index 0x60, U+0440.
constexpr std::array<char16_t, 128> kCp866High = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 80
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 88
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 98
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // A0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // E0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // E8
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // F8
};

using ByteTable = std::array<unsigned char, 256>;

// Byte-to-byte table from one code page to another through Unicode.
ByteTable MakeTranslation(const std::array<char16_t, 128>& from, const std::array<char16_t, 128>& to) {
  ByteTable table{};
  for (int b = 0; b < 128; ++b) table[b] = static_cast<unsigned char>(b);
  for (int b = 0; b < 128; ++b) {
    // Stays '?' when the target page lacks the character, as with the box-drawing signs of 866 in
    // 1251, so such bytes do not survive a round trip. Otherwise the position found gives the
    // byte: 0xC0 of 1251 is U+0410, index 0 in 866, hence 0x80.
    table[128 + b] = '?';
    for (int t = 0; t < 128; ++t) {
      if (to[t] == from[b]) {
        table[128 + b] = static_cast<unsigned char>(128 + t);
        break;
      }
    }
  }
  return table;
}

// Holds the upper half only; Utf8ToCp1251 copies ASCII before it looks here. The table values are
// distinct, so no entry overwrites another.
const std::unordered_map<char32_t, unsigned char>& UnicodeTo1251() {
  static const std::unordered_map<char32_t, unsigned char> map = [] {
    std::unordered_map<char32_t, unsigned char> m;
    for (int b = 0; b < 128; ++b) m[kCp1251High[b]] = static_cast<unsigned char>(128 + b);
    return m;
  }();
  return map;
}

// Three bytes are enough because the 1251 table has only 16-bit values. U+0410 becomes D0 90 and
// U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Translate(std::string_view text, const ByteTable& table) {
  std::string out(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
  return out;
}

}  // namespace

char32_t Cp1251ToUnicode(unsigned char byte) { return byte < 0x80 ? byte : kCp1251High[byte - 0x80]; }
char32_t Cp866ToUnicode(unsigned char byte) { return byte < 0x80 ? byte : kCp866High[byte - 0x80]; }

std::string Cp1251ToUtf8(std::string_view text) {
  std::string out;
  // Two bytes per character fit Cyrillic letters; signs such as U+2116 take three, and the string
  // grows if they exceed the reserve.
  out.reserve(text.size() * 2);
  for (char c : text) AppendUtf8(out, Cp1251ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

// Each well-formed sequence gives exactly one byte: D0 90 decodes to U+0410 and comes out as 0xC0.
std::string Utf8ToCp1251(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto& map = UnicodeTo1251();
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // Length 0 marks a byte that cannot start a sequence: a stray continuation byte, C0 and C1,
    // which could begin only overlong forms, and anything above F4.
    int length = lead >= 0xF0 && lead <= 0xF4  ? 4
                 : lead >= 0xE0 && lead < 0xF0 ? 3
                 : lead >= 0xC2 && lead < 0xE0 ? 2
                                               : 0;
    char32_t cp = length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    // The length test comes first so that the loop below never reads past the end of the text.
    bool valid = length != 0 && i + length <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed too.
    if (valid && ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                  (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))) {
      valid = false;
    }
    if (!valid) {
      out += '?';
      // Skips one byte, not the presumed length, so a good character after a broken lead is kept:
      // D0 41 gives "?A".
      ++i;
      continue;
    }
    // A valid character outside 1251 gives a single '?' for its whole sequence, unlike malformed
    // input, which gives one for each rejected byte.
    const auto it = map.find(cp);
    out += it == map.end() ? '?' : static_cast<char>(it->second);
    i += length;
  }
  return out;
}

// The table is built at the first call and kept. Output has the same length as the input, since
// each byte maps to one byte.
std::string Cp1251ToCp866(std::string_view text) {
  static const ByteTable table = MakeTranslation(kCp1251High, kCp866High);
  return Translate(text, table);
}

std::string Cp866ToCp1251(std::string_view text) {
  static const ByteTable table = MakeTranslation(kCp866High, kCp1251High);
  return Translate(text, table);
}

}  // namespace shared::text
