/*
 * Turns key presses into a display text and a running result, strictly from left to right: 2 + 3 *
 * 4 = shows 20. Typed characters are mapped to keys and then take the same path as pressed ones.
 * Digits only edit the display text; an operator or "=" parses that text and folds it into the
 * accumulator through the operation still waiting. The display is therefore both the output and
 * the source of the next operand, and two flags tell whether it is being typed and whether it
 * counts as an operand.
 */
#include "console/util/calculator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "shared/text/codepage.h"

namespace console::util {

namespace {

// A double keeps 15 decimal digits intact, and Format prints as many, so a typed number survives
// being parsed and shown again.
constexpr std::size_t kMaxDigits = 15;

// The sign and the comma do not count but a leading zero does: "-0,05" counts 3.
std::size_t DigitCount(const std::string& text) {
  std::size_t count = 0;
  for (char c : text) count += (c >= '0' && c <= '9') ? 1 : 0;
  return count;
}

}  // namespace

std::optional<Calculator::Key> Calculator::KeyOfChar(char c) {
  // Relies on the ten digit keys standing in a row in Key.
  if (c >= '0' && c <= '9') return static_cast<Key>(static_cast<int>(Key::kDigit0) + (c - '0'));
  switch (c) {
    case ',':
    case '.':
      return Key::kDecimal;
    case '+':
      return Key::kAdd;
    case '-':
      return Key::kSubtract;
    case '*':
      return Key::kMultiply;
    case '/':
      return Key::kDivide;
    case '%':
      return Key::kPercent;
    case '=':
    case '\r':
    case '\n':
      return Key::kEquals;
    case 8:
      return Key::kBackspace;
    case 27:
      return Key::kClear;
    case 127:
      return Key::kClearEntry;
    default:
      return std::nullopt;
  }
}

bool Calculator::Type(char c) {
  const auto key = KeyOfChar(c);
  if (!key) return false;
  Press(*key);
  return true;
}

void Calculator::TypeAll(const std::string& keys) {
  for (char c : keys) Type(c);
}

std::string Calculator::Format(double value) {
  if (value == 0) return "0";  // also -0
  char buffer[40];
  // Rounding to 15 digits hides binary noise, so 0.1 + 0.2 shows "0,3"; from 1e+15 on the text has
  // an exponent, which Current can read back.
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  std::string text = buffer;
  for (char& c : text) {
    if (c == '.') c = ',';
  }
  return text;
}

double Calculator::Current() const {
  std::string text = display_;
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  return std::strtod(text.c_str(), nullptr);
}

void Calculator::Reset() {
  display_ = "0";
  accumulator_ = 0;
  pending_ = Op::kNone;
  entering_ = false;
  has_operand_ = false;
  last_op_ = Op::kNone;
  last_operand_ = 0;
  failed_ = false;
}

void Calculator::Fail(const std::string& text) {
  // Must come first: Reset would wipe both the message and the flag.
  Reset();
  display_ = text;
  failed_ = true;
}

void Calculator::Digit(char c) {
  if (!entering_) {
    display_ = "0";
    entering_ = true;
    has_operand_ = true;
  }
  if (c == ',') {
    if (display_.find(',') == std::string::npos) display_ += ',';
    return;
  }
  if (DigitCount(display_) >= kMaxDigits) return;
  if (display_ == "0") display_.clear();
  // "-0" arises when Backspace removes the comma of "-0,"; typing 5 then gives "-5".
  if (display_ == "-0") display_ = "-";
  display_ += c;
}

bool Calculator::Apply(double operand) {
  // With no operation pending the operand itself is the result, which is how the first number
  // reaches the accumulator.
  double result = operand;
  switch (pending_) {
    case Op::kNone:
      break;
    case Op::kAdd:
      result = accumulator_ + operand;
      break;
    case Op::kSubtract:
      result = accumulator_ - operand;
      break;
    case Op::kMultiply:
      result = accumulator_ * operand;
      break;
    case Op::kDivide:
      // Tested before dividing, as the infinite or undefined quotient would otherwise be reported
      // as an overflow below.
      if (operand == 0) {
        Fail(shared::text::Ru("Деление на ноль невозможно"));
        return false;
      }
      result = accumulator_ / operand;
      break;
  }
  if (!std::isfinite(result)) {
    Fail(shared::text::Ru("Переполнение"));
    return false;
  }
  accumulator_ = result;
  display_ = Format(result);
  return true;
}

void Calculator::Operator(Op op) {
  // A second operator in a row only replaces the first.
  if (has_operand_ || pending_ == Op::kNone) {
    // After a failure the state is already reset, so the new operator must not be stored.
    if (!Apply(Current())) return;
  }
  pending_ = op;
  entering_ = false;
  has_operand_ = false;
  last_op_ = Op::kNone;
}

void Calculator::Equals() {
  if (pending_ != Op::kNone) {
    // Without a second number the accumulator serves twice: 5 + = gives 10.
    const double operand = has_operand_ ? Current() : accumulator_;
    const Op op = pending_;
    if (!Apply(operand)) return;
    last_op_ = op;
    last_operand_ = operand;
    pending_ = Op::kNone;
  } else if (last_op_ != Op::kNone) {
    // Repeats the last operation on whatever is displayed: 2 + 3 = = gives 8, and 2 + 3 = 10 =
    // gives 13.
    accumulator_ = Current();
    pending_ = last_op_;
    if (!Apply(last_operand_)) return;
    pending_ = Op::kNone;
  }
  entering_ = false;
  has_operand_ = false;
}

void Calculator::Press(Key key) {
  if (failed_) {
    // Depends on the order of Key, where the digits and the comma come first. Other keys only
    // clear the message and are then dropped.
    const bool starts_anew = key <= Key::kDecimal || key == Key::kClear || key == Key::kClearEntry;
    Reset();
    if (!starts_anew) return;
  }
  switch (key) {
    case Key::kDecimal:
      Digit(',');
      return;
    case Key::kAdd:
      Operator(Op::kAdd);
      return;
    case Key::kSubtract:
      Operator(Op::kSubtract);
      return;
    case Key::kMultiply:
      Operator(Op::kMultiply);
      return;
    case Key::kDivide:
      Operator(Op::kDivide);
      return;
    case Key::kPercent: {
      // a + b % adds b percent of a; with × and ÷ (or alone) b % is b hundredths.
      const double value = Current();
      const bool of_accumulator = pending_ == Op::kAdd || pending_ == Op::kSubtract;
      // 200 + 10 % shows 20, so "=" gives 220; 200 * 10 % shows 0,1, so "=" gives 20.
      display_ = Format(of_accumulator ? accumulator_ * value / 100 : value / 100);
      entering_ = false;
      has_operand_ = true;
      return;
    }
    case Key::kNegate:
      if (display_ == "0") return;
      // Edits the text and leaves entering_ alone, so typing can go on: 5, sign change, 3 gives
      // "-53".
      display_ = display_.front() == '-' ? display_.substr(1) : "-" + display_;
      has_operand_ = true;
      return;
    case Key::kEquals:
      Equals();
      return;
    case Key::kClear:
      Reset();
      return;
    case Key::kClearEntry:
      display_ = "0";
      // The pending operation stays: 7 + 5 CE 3 = gives 10.
      entering_ = true;
      has_operand_ = true;
      return;
    case Key::kBackspace:
      if (!entering_) return;
      display_.pop_back();
      if (display_.empty() || display_ == "-") display_ = "0";
      return;
    default:
      Digit(static_cast<char>('0' + (static_cast<int>(key) - static_cast<int>(Key::kDigit0))));
      return;
  }
}

}  // namespace console::util
