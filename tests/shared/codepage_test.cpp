/*
 * Compares the conversions between CP1251, CP866, UTF-8 and Unicode with glibc's iconv, over whole
 * ranges where that is feasible and over listed cases elsewhere. The Iconv class wraps one
 * conversion direction, and the small helpers carry single bytes and code points in and out of it.
 * Two rules differ from plain iconv and are spelled out in the tests: byte 0x98 of CP1251 pairs
 * with U+0098, and whatever cannot be converted becomes "?" instead of ending the conversion.
 */
#include "shared/text/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace shared::text {
namespace {

// glibc's converters are the reference the tables are checked against.
class Iconv {
 public:
  // iconv_open takes the target first and the source second, and the constructor keeps that order.
  // A pair it does not know is reported through ok().
  Iconv(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
  ~Iconv() {
    // A failed open gives the value -1, which is no descriptor and must not be closed.
    if (ok()) ::iconv_close(cd_);
  }
  // Two copies would close the same descriptor twice.
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The whole text converted, or nothing when iconv rejects any of it.
  std::optional<std::string> Convert(std::string_view text) {
    // A descriptor keeps state between calls, so each conversion starts by putting it back to its
    // initial state.
    Reset();
    // The widest target used here is UTF-32 with four bytes per character, and no input has more
    // characters than bytes, so the output fits.
    std::string out(text.size() * 4 + 8, '\0');
    // iconv's parameter is not const, though it leaves the input bytes unchanged.
    char* in = const_cast<char*>(text.data());
    size_t in_left = text.size();
    char* to = out.data();
    size_t out_left = out.size();
    // The result is -1 for invalid bytes, for a sequence cut short and for a character the target
    // lacks, so all three end as nothing.
    if (::iconv(cd_, &in, &in_left, &to, &out_left) == static_cast<size_t>(-1)) return std::nullopt;
    out.resize(out.size() - out_left);
    return out;
  }

  // Decodes one character from the front of `text` into four bytes of UTF-32LE;
  // gives the bytes it took, or 0 when the front is no valid character.
  size_t DecodeOne(std::string_view text, char32_t& cp) {
    Reset();
    unsigned char buffer[4] = {};
    char* in = const_cast<char*>(text.data());
    size_t in_left = text.size();
    char* to = reinterpret_cast<char*>(buffer);
    size_t out_left = sizeof buffer;
    ::iconv(cd_, &in, &in_left, &to, &out_left);
    // The buffer has room for exactly one UTF-32 character. With longer text iconv stops with an
    // error for lack of space, so its result says nothing; a full buffer is the sign that a
    // character was decoded.
    if (out_left != 0) return 0;
    cp = static_cast<char32_t>(buffer[0] | buffer[1] << 8 | buffer[2] << 16 | buffer[3] << 24);
    return text.size() - in_left;
  }

 private:
  // A call without input or output buffers is iconv's way to return to the initial state.
  void Reset() { ::iconv(cd_, nullptr, nullptr, nullptr, nullptr); }
  iconv_t cd_;
};

// The explicit length keeps byte 0 as a string of one character; built from a C string it would be
// empty.
std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

// Lowest byte first, as UTF-32LE wants: U+20AC becomes AC 20 00 00.
std::string Utf32(char32_t cp) {
  std::string out(4, '\0');
  for (int k = 0; k < 4; ++k) out[k] = static_cast<char>((cp >> (8 * k)) & 0xFF);
  return out;
}

// Undoes Utf32 by starting at the highest byte. It reads four bytes, so the string must hold at
// least that many.
char32_t FromUtf32(const std::string& bytes) {
  char32_t cp = 0;
  for (int k = 3; k >= 0; --k) cp = cp << 8 | static_cast<unsigned char>(bytes[k]);
  return cp;
}

std::string Hex(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Two digits, a blank and the closing zero fill the four bytes.
    char buffer[4];
    std::snprintf(buffer, sizeof buffer, "%02X ", static_cast<unsigned char>(c));
    out += buffer;
  }
  return out;
}

TEST(Codepage, Cp1251DecodesEveryByteAsIconvDoes) {
  Iconv to_utf8("UTF-8", "CP1251");
  Iconv to_utf32("UTF-32LE", "CP1251");
  ASSERT_TRUE(to_utf8.ok() && to_utf32.ok());
  for (int b = 0; b < 256; ++b) {
    // iconv rejects this byte, so there is no reference value for it; the next test covers it.
    if (b == 0x98) continue;
    SCOPED_TRACE(b);
    const auto utf8 = to_utf8.Convert(Byte(b));
    ASSERT_TRUE(utf8.has_value());
    EXPECT_EQ(Cp1251ToUtf8(Byte(b)), *utf8);
    // The assertion above has shown that the byte is assigned, so the second conversion also has a
    // value to take.
    EXPECT_EQ(Cp1251ToUnicode(static_cast<unsigned char>(b)), FromUtf32(*to_utf32.Convert(Byte(b))));
  }
}

TEST(Codepage, UnassignedByte98SurvivesRoundTripAsU0098) {
  Iconv to_utf8("UTF-8", "CP1251");
  ASSERT_TRUE(to_utf8.ok());
  // Only worth its own mapping while the code page really leaves the byte out.
  EXPECT_FALSE(to_utf8.Convert("\x98").has_value());
  EXPECT_EQ(Cp1251ToUnicode(0x98), U'\u0098');
  EXPECT_EQ(Cp1251ToUtf8("\x98"), "\xC2\x98");
  // U+0098 is C2 98 in UTF-8. Mapping it back to the one byte is what lets any CP1251 text survive
  // the trip through UTF-8.
  EXPECT_EQ(Utf8ToCp1251("\xC2\x98"), "\x98");
}

TEST(Codepage, Utf8ToCp1251RestoresEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
  // The same check byte by byte, so that a failure names the byte at fault.
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(Byte(b))), Byte(b));
  }
}

TEST(Codepage, Utf8ToCp1251EncodesEveryCodePointAsIconvDoes) {
  Iconv encode("UTF-8", "UTF-32LE");
  Iconv to_1251("CP1251", "UTF-32LE");
  ASSERT_TRUE(encode.ok() && to_1251.ok());
  std::vector<char32_t> points;
  for (char32_t cp = 0; cp < 0x10000; ++cp) {
    // D800 to DFFF are surrogates, not characters, and UTF-8 has no valid form for them.
    if (cp < 0xD800 || cp > 0xDFFF) points.push_back(cp);
  }
  for (char32_t cp : {0x10000, 0x1F600, 0x20000, 0xFFFFF, 0x10FFFF}) points.push_back(cp);
  for (char32_t cp : points) {
    const auto utf8 = encode.Convert(Utf32(cp));
    ASSERT_TRUE(utf8.has_value()) << static_cast<unsigned>(cp);
    // U+0098 is the one point where the expected answer is not iconv's; a point iconv cannot put
    // into CP1251 counts as "?".
    const std::string expected = cp == 0x98 ? "\x98" : to_1251.Convert(Utf32(cp)).value_or("?");
    ASSERT_EQ(Utf8ToCp1251(*utf8), expected) << "U+" << std::hex << static_cast<unsigned>(cp);
  }
}

struct ConversionCase {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(Codepage, UnmappableCharactersBecomeOneQuestionMarkEach) {
  // The number of question marks follows characters, not bytes: three bytes of one Chinese
  // character give a single "?".
  const std::vector<ConversionCase> to_1251 = {
      {"Chinese", "\xE4\xB8\xAD", "?"},
      {"between letters", "a\xE4\xB8\xADz", "a?z"},
      {"outside the BMP", "\xF0\x9F\x98\x80", "?"},
      {"Latin-1 letter", "\xC3\xA9", "?"},
      {"C1 control other than U+0098", "\xC2\x81", "?"},
  };
  for (const auto& c : to_1251) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToCp1251(c.input), c.expected);
  }
  // The euro sign has a byte in CP1251 but none in CP866.
  EXPECT_EQ(Cp1251ToCp866(Ru("€")), "?");
  // The numero sign is FC in CP866, while the angle quotes have no place there.
  EXPECT_EQ(Cp1251ToCp866(Ru("№ «x»")), "\xFC ?x?");
}

TEST(Codepage, MalformedUtf8BecomesOneQuestionMarkPerBadByte) {
  // Here the count follows bytes. In D0 D0 9F the first D0 lacks its continuation and gives "?",
  // then reading goes on at the next byte, where D0 9F is U+041F, byte CF.
  const std::vector<ConversionCase> cases = {
      {"lone continuation byte", "\x80", "?"},
      {"continuation bytes between letters", "a\x80\xBFz", "a??z"},
      {"truncated two-byte sequence at end", "\xD0", "?"},
      {"truncated three-byte sequence at end", "\xE4\xB8", "??"},
      {"truncated sequence before a letter", "\xE4\xB8z", "??z"},
      {"truncated sequence before a valid one", "\xD0\xD0\x9F", "?\xCF"},
      {"truncated four-byte sequence", "\xF0\x9F\x98", "???"},
      {"overlong two-byte slash", "\xC0\xAF", "??"},
      {"overlong three-byte slash", "\xE0\x80\xAF", "???"},
      {"overlong four-byte slash", "\xF0\x80\x80\xAF", "????"},
      {"high surrogate", "\xED\xA0\x80", "???"},
      {"low surrogate", "\xED\xBF\xBF", "???"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"lead byte F5", "\xF5\x80\x80\x80", "????"},
      {"old five-byte form", "\xF8\x88\x80\x80\x80", "?????"},
      {"lead byte FE with continuations", "\xFE\x80\x80", "???"},
      {"lead byte FF", "\xFF", "?"},
      {"empty text", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToCp1251(c.input), c.expected);
  }
}

// Reference conversion: iconv decides where each valid character ends; a byte where
// no valid character starts becomes one "?".
std::string ReferenceUtf8ToCp1251(std::string_view text, Iconv& decode, Iconv& to_1251) {
  std::string out;
  while (!text.empty()) {
    char32_t cp = 0;
    const size_t taken = decode.DecodeOne(text, cp);
    if (taken == 0) {
      out += '?';
      // Dropping a single byte lets a valid character that starts right behind a bad byte still be
      // found. Either branch removes at least one byte, so the loop ends.
      text.remove_prefix(1);
      continue;
    }
    out += cp == 0x98 ? "\x98" : to_1251.Convert(Utf32(cp)).value_or("?");
    text.remove_prefix(taken);
  }
  return out;
}

TEST(Codepage, ShortByteStringsConvertAsIconvDecodesThem) {
  Iconv decode("UTF-32LE", "UTF-8");
  Iconv to_1251("CP1251", "UTF-32LE");
  ASSERT_TRUE(decode.ok() && to_1251.ok());
  std::vector<std::string> inputs;
  // All 65536 pairs of bytes.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) inputs.push_back(Byte(a) + Byte(b));
  }
  // Bytes at the edges of every lead and continuation range.
  const std::vector<int> edges = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                  0xD0, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xF8, 0xFE, 0xFF};
  // The 23 edge values give 12167 strings of three bytes and 279841 of four; all 256 values would
  // be far too many.
  for (int a : edges) {
    for (int b : edges) {
      for (int c : edges) {
        inputs.push_back(Byte(a) + Byte(b) + Byte(c));
        for (int d : edges) inputs.push_back(Byte(a) + Byte(b) + Byte(c) + Byte(d));
      }
    }
  }
  for (const auto& input : inputs) {
    // An assertion stops at the first mismatch, where an expectation could print hundreds of
    // thousands.
    ASSERT_EQ(Utf8ToCp1251(input), ReferenceUtf8ToCp1251(input, decode, to_1251)) << Hex(input);
  }
}

// CP866 assigns all 256 bytes, so unlike the CP1251 test this one skips none.
TEST(Codepage, Cp866DecodesEveryByteAsIconvDoes) {
  Iconv to_utf32("UTF-32LE", "CP866");
  ASSERT_TRUE(to_utf32.ok());
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const auto utf32 = to_utf32.Convert(Byte(b));
    ASSERT_TRUE(utf32.has_value());
    EXPECT_EQ(Cp866ToUnicode(static_cast<unsigned char>(b)), FromUtf32(*utf32));
  }
}

TEST(Codepage, Cp1251AndCp866TranslateEveryByteAsIconvDoes) {
  Iconv to_866("CP866", "CP1251");
  Iconv to_1251("CP1251", "CP866");
  ASSERT_TRUE(to_866.ok() && to_1251.ok());
  std::string all;
  std::string expected_866;
  std::string expected_1251;
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
    // A byte iconv refuses has no counterpart in the other code page.
    expected_866 += to_866.Convert(Byte(b)).value_or("?");
    expected_1251 += to_1251.Convert(Byte(b)).value_or("?");
  }
  // Compared as hex, because the raw strings hold control bytes and would be unreadable in a
  // failure message.
  EXPECT_EQ(Hex(Cp1251ToCp866(all)), Hex(expected_866));
  EXPECT_EQ(Hex(Cp866ToCp1251(all)), Hex(expected_1251));
  // Box drawing of 866 has no place in 1251; Cyrillic letters survive both ways.
  EXPECT_EQ(Cp866ToCp1251("\xC4\xB3\xDB"), "???");
  EXPECT_EQ(Cp866ToCp1251(Cp1251ToCp866(Ru("Ёлка ў є"))), Ru("Ёлка ў є"));
}

}  // namespace
}  // namespace shared::text
