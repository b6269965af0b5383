/*
 * Checks the case rules for one-byte text in code page 1251. The console and Latin rules are tried
 * on each of the 256 byte values against a short formula, while FoldCase is compared with a table
 * built by ExpectedFold, as its extra letters follow no formula. EqualNoCase and FindNoCase are
 * then tested with named pairs of texts, including signs that a careless shift by 32 would take
 * for letters.
 */
#include "shared/text/upper_case.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "shared/text/codepage.h"

namespace shared::text {
namespace {

// The count form of the constructor gives a text of length 1 even for byte 0.
std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

TEST(UpperCase, ConsoleRaisesOnlyLatinAndBytes224To255) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    // Both ranges move down by 32: 'a' 97 becomes 65, 224 becomes 192 and 255 becomes 223. Bytes
    // 128 to 223 stay, among them "ё" at 184.
    const bool raised = (b >= 'a' && b <= 'z') || b >= 224;
    EXPECT_EQ(UpperCaseConsole(Byte(b)), Byte(raised ? b - 32 : b));
  }
  // The console's rule knows no "ё": names differing in it stay different.
  EXPECT_EQ(UpperCaseConsole(Ru("ёлка Ёлка")), Ru("ёЛКА ЁЛКА"));
}

TEST(UpperCase, LatinRaisesOnlyAToZ) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(UpperCaseLatin(Byte(b)), Byte(b >= 'a' && b <= 'z' ? b - 32 : b));
  }
}

// Every small letter of code page 1251 with its capital.
std::array<unsigned char, 256> ExpectedFold() {
  std::array<unsigned char, 256> fold{};
  // Starts with every byte mapped to itself, so whatever the later steps do not touch is expected
  // unchanged.
  for (int b = 0; b < 256; ++b) fold[b] = static_cast<unsigned char>(b);
  for (int b = 'a'; b <= 'z'; ++b) fold[b] = static_cast<unsigned char>(b - 32);
  for (int b = 0xE0; b <= 0xFF; ++b) fold[b] = static_cast<unsigned char>(b - 32);
  // The distance between small and capital varies here, 16 for "ё", 1 for "і" and 25 for "ј", so
  // each pair is written out.
  const std::vector<std::pair<int, int>> others = {
      {0xB8, 0xA8},  // ё
      {0xB3, 0xB2},  // і
      {0xBF, 0xAF},  // ї
      {0xA2, 0xA1},  // ў
      {0xBA, 0xAA},  // є
      {0xB4, 0xA5},  // ґ
      {0x90, 0x80},  // ђ
      {0x83, 0x81},  // ѓ
      {0x9A, 0x8A},  // љ
      {0x9C, 0x8C},  // њ
      {0x9D, 0x8D},  // ќ
      {0x9E, 0x8E},  // ћ
      {0x9F, 0x8F},  // џ
      {0xBC, 0xA3},  // ј
      {0xBE, 0xBD},  // ѕ
  };
  for (const auto& [small, capital] : others) fold[small] = static_cast<unsigned char>(capital);
  return fold;
}

TEST(UpperCase, FoldCaseMapsEveryLetterToItsCapitalAndLeavesTheRest) {
  const auto fold = ExpectedFold();
  std::string all;
  std::string folded;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(FoldCase(static_cast<unsigned char>(b)), fold[b]);
    all += static_cast<char>(b);
    folded += static_cast<char>(fold[b]);
  }
  // The text holds all 256 bytes, zero first, so the string overload must go by length and not
  // stop at a zero byte.
  EXPECT_EQ(FoldCase(all), folded);
}

TEST(UpperCase, EqualNoCaseComparesFoldedBytes) {
  struct Case {
    const char* name;
    std::string a;
    std::string b;
    bool equal;
  };
  // "ё" and "е" stay apart because they fold to different capitals, 0xA8 and 0xC5.
  const std::vector<Case> cases = {
      {"Latin", "Win_Soft", "WIN_SOFT", true},
      {"Cyrillic", Ru("Бухгалтерия"), Ru("бУХГАЛТЕРИЯ"), true},
      {"ё and Ё", Ru("Ёлка"), Ru("ёЛКА"), true},
      {"Ukrainian and Belarusian", Ru("ЇЖАК ІЯ ЄЙ ҐАНОК ЎЗ"), Ru("їжак ія єй ґанок ўз"), true},
      {"Serbian and Macedonian", Ru("ЂЃЉЊЌЋЏЈЅ"), Ru("ђѓљњќћџјѕ"), true},
      {"different letter", "abc", "abd", false},
      {"ё is not е", Ru("ёлка"), Ru("елка"), false},
      {"prefix only", "abc", "ab", false},
      {"empty texts", "", "", true},
      // Signs 32 apart must not fold as if they were letters.
      {"@ and `", "@", "`", false},
      {"[ and {", "[", "{", false},
      {"№ and ™", "\xB9", "\x99", false},
      {"» and ›", "\xBB", "\x9B", false},
      {"µ and •", "\xB5", "\x95", false},
      {"nbsp and blank", "\xA0", " ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EqualNoCase(c.a, c.b), c.equal);
    // The swapped order must agree; for "prefix only" this puts the shorter text first as well as
    // second.
    EXPECT_EQ(EqualNoCase(c.b, c.a), c.equal);
  }
}

TEST(UpperCase, FindNoCaseGivesFirstPositionOrNpos) {
  struct Case {
    const char* name;
    std::string haystack;
    std::string needle;
    size_t expected;
  };
  constexpr size_t npos = std::string_view::npos;
  // Positions count bytes of the converted text: "Компьютер" and the blank take 10, so "Ёлк"
  // starts at 10. In "aaab" the try at 0 fails on its third letter and the search must resume at
  // 1, since skipping the letters already matched would miss the answer. An empty needle is found
  // at 0, even in an empty text.
  const std::vector<Case> cases = {
      {"Latin", "Hello World", "WORLD", 6},
      {"Cyrillic with ё", Ru("Компьютер Ёлкина"), Ru("ёЛК"), 10},
      {"first of two", "abcabc", "BC", 1},
      {"restart after a partial match", "aaab", "AAB", 1},
      {"needle at the very end", "xyz", "Z", 2},
      {"needle is the whole text", "Abc", "aBC", 0},
      {"empty needle", "abc", "", 0},
      {"both empty", "", "", 0},
      {"absent", "abc", "abd", npos},
      {"needle longer than text", "ab", "abc", npos},
      {"sign is no letter", "a@b", "`", npos},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindNoCase(c.haystack, c.needle), c.expected);
  }
}

}  // namespace
}  // namespace shared::text
