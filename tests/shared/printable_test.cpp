#include "shared/text/printable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/text/codepage.h"

namespace shared::text {
namespace {

struct Case {
  std::string input;
  std::string shown;
};

TEST(Printable, ShowsEveryControlByteAsItsHexCodeAndKeepsTheRest) {
  const std::vector<Case> cases = {
      {"00A0C9123456", "00A0C9123456"},
      {Ru("Бухгалтерия ПК-1"), Ru("Бухгалтерия ПК-1")},
      {std::string("PC\0EVIL", 7), "PC\\x00EVIL"},
      {"a\r\nb", "a\\x0D\\x0Ab"},
      {"tab\there", "tab\\x09here"},
      {"del\x7F", "del\\x7F"},
      {"\x98", "\\x98"},  // unassigned in the code page, a control character in Unicode
      {"\x1B[31mred", "\\x1B[31mred"},
      {"C:\\Data\\x.ini", "C:\\Data\\x.ini"},
      {"a=b;[c] %20 \"q\"", "a=b;[c] %20 \"q\""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const std::string shown = Printable(c.input);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(Printable(shown), shown) << "nothing left to replace";
  }
}

TEST(PrintableNative, ConvertsWhatTheCodePageHoldsAndShowsTheOtherBytes) {
  const std::vector<Case> cases = {
      {"config-01", "config-01"},
      {"Конфигурация", Ru("Конфигурация")},
      {"\xFF\xFE"
       "abc",
       "\\xFF\\xFEabc"},                    // not UTF-8 at all
      {"caf\xE9", "caf\\xE9"},              // Latin-1 as a file name
      {"\xD0\x9A\xD0", Ru("К") + "\\xD0"},  // a sequence cut short
      {"\xC0\xAF", "\\xC0\\xAF"},           // an overlong "/"
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"日本", "\\u65E5\\u672C"},           // no code-page form
      {"\xF0\x9F\x98\x80", "\\u1F600"},
      {"\xC2\x85", "\\u0085"},  // a C1 control
      {"\xC2\x98", "\\x98"},
      {"line\nbreak", "line\\x0Abreak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(PrintableNative(c.input), c.shown);
  }
}

}  // namespace
}  // namespace shared::text
