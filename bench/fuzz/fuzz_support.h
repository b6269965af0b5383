#pragma once

// What both INI fuzz targets share: the way a violated invariant stops the run, and
// a deterministic source of names and values drawn from the input itself, so that
// the fuzzer steers the writes as well as the parsed text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A trap gives a crash with a stack that points at the broken invariant; the message
// says which one without the need for a debugger.
#define FUZZ_CHECK(condition)                                                                    \
  do {                                                                                           \
    if (!(condition)) {                                                                          \
      std::fprintf(stderr, "invariant violated at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
      __builtin_trap();                                                                          \
    }                                                                                            \
  } while (false)

// Prefixes and suffixes that stress the parsers: the separators, quotes, blanks, line
// breaks, the end-of-file mark, a NUL and bytes of the upper half of code page 1251.
inline const std::vector<std::string>& Decorations() {
  static const std::vector<std::string> kDecorations = {
      "",          " ",   "\t",  "\"",   "'",    "=",    "\r\n", "\r",   "\n",
      "[",         "]",   ";",   "\xE0", "\xFF", "\x98", "\xB8", "\x1A", std::string(1, '\0'),
      "  \"x\"  ", "a=b", "[S]",
  };
  return kDecorations;
}

class Picker {
 public:
  explicit Picker(std::string_view input) : input_(input) {
    // FNV-1a: the same input always takes the same path, as replaying a crash needs.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : input) h = (h ^ c) * 1099511628211ull;
    state_ = h | 1;
  }

  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<std::uint32_t>(state_ >> 11);
  }
  size_t Below(size_t bound) { return bound == 0 ? 0 : Next() % bound; }
  bool OneIn(size_t n) { return Below(n) == 0; }

  // A piece of the input, now and then long enough to pass the 1023-character cut.
  std::string Fragment() {
    if (input_.empty()) return std::string(1, static_cast<char>('a' + Below(26)));
    const size_t start = Below(input_.size());
    if (!OneIn(16)) return std::string(input_.substr(start, Below(24) + 1));
    // Short inputs are repeated so that the length limits are reached as well.
    const size_t length = 1000 + Below(60);
    std::string out;
    for (size_t i = 0; out.size() < length; ++i) out += input_[(start + i) % input_.size()];
    return out;
  }

  std::string Decorated() {
    const auto& d = Decorations();
    return d[Below(d.size())] + Fragment() + d[Below(d.size())];
  }

  template <class T>
  const T& PickFrom(const std::vector<T>& list) {
    return list[Below(list.size())];
  }

 private:
  std::string_view input_;
  std::uint64_t state_;
};

inline bool IsIniBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

inline std::string Without(std::string s, std::string_view banned) {
  std::string out;
  for (char c : s) {
    if (banned.find(c) == std::string_view::npos) out += c;
  }
  return out;
}

inline std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out.append(line).append("\r\n");
  return out;
}

}  // namespace fuzz
