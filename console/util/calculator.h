#pragma once

// The desk calculator of the console's menu: a four-function calculator with percent,
// sign change and the two clearing keys, evaluating left to right as a pocket
// calculator does. The display is code page 1251 text with a decimal comma.

#include <optional>
#include <string>

namespace console::util {

class Calculator {
 public:
  enum class Key {
    kDigit0,
    kDigit1,
    kDigit2,
    kDigit3,
    kDigit4,
    kDigit5,
    kDigit6,
    kDigit7,
    kDigit8,
    kDigit9,
    kDecimal,
    kAdd,
    kSubtract,
    kMultiply,
    kDivide,
    kPercent,
    kNegate,
    kEquals,
    kClear,       // C: everything
    kClearEntry,  // CE: the number being entered
    kBackspace,
  };

  void Press(Key key);
  // Keyboard input: digits, "," and ".", + - * / %, "=" and CR, Backspace (8), Escape
  // (27: C) and Delete (127: CE). Returns false for a character that is no key.
  bool Type(char c);
  // Each character of `keys` typed in turn.
  void TypeAll(const std::string& keys);

  const std::string& Display() const { return display_; }
  // A failed operation (division by zero, overflow) shows its text until the next key.
  bool Failed() const { return failed_; }

  static std::optional<Key> KeyOfChar(char c);
  // A value as the display shows it: up to 15 significant digits, decimal comma.
  static std::string Format(double value);

 private:
  enum class Op { kNone, kAdd, kSubtract, kMultiply, kDivide };

  double Current() const;
  void Digit(char c);
  void Operator(Op op);
  void Equals();
  // Applies the pending operation to the accumulator and the operand; false on failure.
  bool Apply(double operand);
  void Fail(const std::string& text);
  void Reset();

  std::string display_ = "0";
  double accumulator_ = 0;
  Op pending_ = Op::kNone;
  // The display holds a number being typed (not a result).
  bool entering_ = false;
  // The display holds the operand of the pending operation (typed or made by % or ±).
  bool has_operand_ = false;
  // The operation and operand repeated by a further "=".
  Op last_op_ = Op::kNone;
  double last_operand_ = 0;
  bool failed_ = false;
};

}  // namespace console::util
