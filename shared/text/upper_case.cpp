/*
 * Raises letters of the system text under three rules. The UpperCase functions work on byte
 * ranges, while FoldCase, EqualNoCase and FindNoCase share one 256-entry table derived from
 * Unicode, so letters lying outside the regular byte ranges fold too. The table is built at first
 * use and stays unchanged.
 */
#include "shared/text/upper_case.h"

#include <array>

#include "shared/text/codepage.h"

namespace shared::text {
namespace {

std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> table{};
  // Ends at U+04FF, past the Cyrillic letters folded below; code points beyond it, such as the
  // euro sign, are left out.
  std::array<int, 0x500> byte_of{};  // Unicode code point -> 1251 byte, -1 when absent
  byte_of.fill(-1);
  for (int b = 0; b < 256; ++b) {
    table[b] = static_cast<unsigned char>(b);
    const char32_t cp = Cp1251ToUnicode(static_cast<unsigned char>(b));
    if (cp < byte_of.size()) byte_of[cp] = b;
  }
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = Cp1251ToUnicode(static_cast<unsigned char>(b));
    char32_t upper = cp;
    if (cp >= U'a' && cp <= U'z') upper = cp - 32;
    else if (cp >= 0x0430 && cp <= 0x044F) upper = cp - 0x20;  // а..я
    else if (cp >= 0x0450 && cp <= 0x045F) upper = cp - 0x50;  // ѐ..џ
    else if (cp == 0x0491) upper = 0x0490;                     // ґ
    // ё, byte 184 and U+0451, becomes U+0401 and so byte 168; subtracting 32 from the byte would
    // miss it.
    if (upper != cp && upper < byte_of.size() && byte_of[upper] >= 0) {
      table[b] = static_cast<unsigned char>(byte_of[upper]);
    }
  }
  return table;
}

const std::array<unsigned char, 256>& FoldTable() {
  // A local static is initialised once, even with several threads calling.
  static const std::array<unsigned char, 256> table = MakeFoldTable();
  return table;
}

}  // namespace

std::string UpperCaseConsole(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    // 224 becomes 192; ё at 184 lies below the range and stays.
    if ((b >= 'a' && b <= 'z') || b >= 224) c = static_cast<char>(b - 32);
  }
  return out;
}

std::string UpperCaseLatin(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

unsigned char FoldCase(unsigned char byte) { return FoldTable()[byte]; }

std::string FoldCase(std::string_view text) {
  const auto& table = FoldTable();
  std::string out(text);
  for (char& c : out) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto& table = FoldTable();
  for (size_t i = 0; i < a.size(); ++i) {
    if (table[static_cast<unsigned char>(a[i])] != table[static_cast<unsigned char>(b[i])]) return false;
  }
  return true;
}

// Tries each start position in turn, so the first match wins; an empty needle matches at 0.
size_t FindNoCase(std::string_view haystack, std::string_view needle) {
  if (needle.size() > haystack.size()) return std::string_view::npos;
  for (size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
    if (EqualNoCase(haystack.substr(i, needle.size()), needle)) return i;
  }
  return std::string_view::npos;
}

}  // namespace shared::text
