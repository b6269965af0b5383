#pragma once

// What the fuzz targets share: the way a violated invariant stops the run, a
// deterministic source of names and values drawn from the input itself, so that the
// fuzzer steers the writes as well as the parsed text, the split of one input into
// several files, and a scratch folder for parsers that read files.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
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

// Several files in one input, separated by this mark (the dictionaries hold it).
inline constexpr std::string_view kPartMark = "\x7F\x7F";

// The first `count` - 1 marks cut the input; the last part takes the rest.
inline std::vector<std::string_view> Parts(std::string_view input, size_t count) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    const size_t mark = input.find(kPartMark);
    if (mark == std::string_view::npos) break;
    parts.push_back(input.substr(0, mark));
    input.remove_prefix(mark + kPartMark.size());
  }
  parts.push_back(input);
  parts.resize(count);
  return parts;
}

// A folder of this process, emptied for every input (a forked or parallel run has
// folders of its own).
inline const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::filesystem::path path = std::filesystem::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") /
                                 ("inventory-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

inline void ClearScratch() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder(), ec)) {
    std::filesystem::remove_all(entry.path(), ec);
  }
}

inline std::string WriteScratch(const std::string& name, std::string_view bytes) {
  const std::filesystem::path path = ScratchFolder() / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(out.good());
  return path.string();
}

}  // namespace fuzz
