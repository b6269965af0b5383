#include "console/util/calculator.h"

#include <gtest/gtest.h>

#include "shared/text/codepage.h"

namespace console::util {
namespace {

using shared::text::Ru;

struct Case {
  const char* keys;  // typed in turn: N = ±, C, E = CE, B = backspace
  std::string display;
  bool failed = false;
};

void PressAll(Calculator& calculator, const char* keys) {
  for (const char* c = keys; *c != '\0'; ++c) {
    switch (*c) {
      case 'N':
        calculator.Press(Calculator::Key::kNegate);
        break;
      case 'C':
        calculator.Press(Calculator::Key::kClear);
        break;
      case 'E':
        calculator.Press(Calculator::Key::kClearEntry);
        break;
      case 'B':
        calculator.Press(Calculator::Key::kBackspace);
        break;
      default:
        ASSERT_TRUE(calculator.Type(*c)) << *c;
    }
  }
}

TEST(Calculator, KeysGiveDisplay) {
  const std::string by_zero = Ru("Деление на ноль невозможно");
  const std::vector<Case> cases = {
      {"", "0"},
      {"007", "7"},
      {"12+30=", "42"},
      {"2+3*4=", "20"},  // left to right, as a pocket calculator
      {"7-10=", "-3"},
      {"1/3=", "0,333333333333333"},
      {"1,5+2.25=", "3,75"},
      {"0,50", "0,50"},  // typing keeps the zeros typed
      {"1,,2", "1,2"},
      {",5", "0,5"},
      {"5/0=", by_zero, true},
      {"5/0", "0"},    // no failure before "="
      {"5/0=7", "7"},  // a digit after the failure starts anew
      {"5/0=+", "0"},  // an operator after it only clears it
      {"9/0=C", "0"},
      {"8/2-4=/0=", by_zero, true},  // the division in a chain
      {"5+3==", "11"},               // "=" again repeats the last operation
      {"5+3=2=", "5"},
      {"5+*3=", "15"},  // a second operator replaces the first
      {"6*=", "36"},
      {"200+10%=", "220"},
      {"200-10%=", "180"},
      {"50*10%=", "5"},
      {"25%", "0,25"},
      {"5N", "-5"},
      {"5NN", "5"},
      {"3-5N=", "8"},
      {"0N", "0"},
      {"123B", "12"},
      {"1BB", "0"},
      {"5+3E4=", "9"},  // CE drops the operand only
      {"5+3C", "0"},
      {"12+3=B", "15"},  // a result is not edited
      {"1234567890123456789", "123456789012345"},
      {"99999999999999*99999999999999*99999999999999=", "9,9999999999997e+41"},
      {"0,1+0,2=", "0,3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Calculator calculator;
    PressAll(calculator, c.keys);
    EXPECT_EQ(calculator.Display(), c.display);
    EXPECT_EQ(calculator.Failed(), c.failed);
  }
}

TEST(Calculator, OverflowFailsInsteadOfShowingInfinity) {
  Calculator calculator;
  calculator.TypeAll("999999999999999");
  // Squared five times the value passes 1e308.
  for (int i = 0; i < 5; ++i) calculator.TypeAll("*=");
  EXPECT_TRUE(calculator.Failed());
  EXPECT_EQ(calculator.Display(), Ru("Переполнение"));
}

TEST(Calculator, OnlyCalculatorKeysAreTyped) {
  Calculator calculator;
  EXPECT_FALSE(calculator.Type('a'));
  EXPECT_FALSE(calculator.Type(' '));
  EXPECT_TRUE(calculator.Type('\r'));
  EXPECT_EQ(calculator.Display(), "0");
}

}  // namespace
}  // namespace console::util
