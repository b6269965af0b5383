/*
 * Checks ParseInteger, which takes a whole text as one 32-bit number or gives nothing. Leading
 * blanks are allowed, but any character behind the digits refuses the text.
 */
#include "shared/text/numbers.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace shared::text {
namespace {

TEST(Numbers, ParseIntegerReadsDecimalAndHexOrGivesNothing) {
  struct Case {
    std::string text;
    std::optional<std::int32_t> expected;
  };
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  // Hex digits fill the 32 bits as a pattern, so 0x80000000 is the minimum and 0xFFFFFFFF is -1.
  // Decimal text must fit the signed range, so 4294967295 is refused although it has the same
  // bits. "1F" lacks the prefix 0x or $ and is no number.
  const std::vector<Case> cases = {
      {"12", 12},
      {" 12", 12},
      {"\t 12", 12},
      {"-5", -5},
      {"+5", 5},
      {"0", 0},
      {"-0", 0},
      {"007", 7},
      {"0x1F", 31},
      {"0X1f", 31},
      {"$1F", 31},
      {"$ff", 255},
      {"-0x10", -16},
      {"0x7FFFFFFF", kMax},
      {"0x80000000", kMin},
      {"0xFFFFFFFF", -1},
      {"2147483647", kMax},
      {"-2147483648", kMin},
      {"1F", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"0x", std::nullopt},
      {"$", std::nullopt},
      {"12 ", std::nullopt},
      {"1 2", std::nullopt},
      {"- 5", std::nullopt},
      {"--5", std::nullopt},
      {"12abc", std::nullopt},
      {"abc", std::nullopt},
      {"0x1G", std::nullopt},
      {"0x-1", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"4294967295", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"0x100000000", std::nullopt},
      {"0xFFFFFFFFFFFFFFFFF", std::nullopt},
  };
  for (const auto& c : cases) {
    // The quotes make leading and trailing blanks visible in a failure message.
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(ParseInteger(c.text), c.expected);
  }
}

}  // namespace
}  // namespace shared::text
