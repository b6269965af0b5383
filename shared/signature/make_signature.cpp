#include "shared/signature/make_signature.h"

#include <array>
#include <cstdint>

namespace shared::signature {

static_assert(kFoldingBound <= 'Z');
static_assert(kFoldingStep > 0 && kFoldingStep <= kFoldingBound - '0');
static_assert(('9' + 1) - kGapRemap >= '0' && ('A' - 1) - kGapRemap <= '9');
static_assert((kStartValue >= '0' && kStartValue <= '9') || (kStartValue >= 'A' && kStartValue <= 'Z'));

namespace {

// An accumulator holds at most the folding bound before a byte is added, so the sum
// stays below this; the fold of every possible sum is looked up rather than divided.
constexpr unsigned kMaxSum = kFoldingBound + 255;

constexpr std::array<std::uint8_t, kMaxSum + 1> MakeFoldTable() {
  std::array<std::uint8_t, kMaxSum + 1> table{};
  for (unsigned sum = 0; sum <= kMaxSum; ++sum) {
    unsigned a = sum;
    while (a > kFoldingBound) a -= kFoldingStep;
    table[sum] = static_cast<std::uint8_t>(a);
  }
  return table;
}
constexpr std::array<std::uint8_t, kMaxSum + 1> kFold = MakeFoldTable();

// The 32 accumulators; every line of the file is folded into them as it is read,
// the name, "=" and the value, with the positions restarting at each line.
class Accumulators {
 public:
  Accumulators() { sums_.fill(static_cast<std::uint8_t>(kStartValue)); }

  void AddLine(std::string_view key, std::string_view value) {
    size_t p = Add(key, 0);
    sums_[p % 32] = kFold[sums_[p % 32] + static_cast<unsigned char>('=')];
    Add(value, p + 1);
  }

  std::string Text() const {
    std::string signature;
    signature.reserve(39);
    for (size_t k = 0; k < 32; ++k) {
      unsigned code = sums_[k];
      if (code > '9' && code < 'A') code -= kGapRemap;
      signature += static_cast<char>(code);
      if (k % 4 == 3 && k != 31) signature += '-';
    }
    return signature;
  }

 private:
  size_t Add(std::string_view bytes, size_t p) {
    for (const char c : bytes) {
      std::uint8_t& a = sums_[p % 32];
      a = kFold[a + static_cast<unsigned char>(c)];
      ++p;
    }
    return p;
  }

  std::array<std::uint8_t, 32> sums_;
};

bool Signed(std::string_view section) { return section.find(kSignatureSection) != std::string_view::npos; }

}  // namespace

std::string MakeSignature(const ini::ProfileFile& file) {
  Accumulators accumulators;
  for (const std::string& section : file.ReadSections()) {
    if (Signed(section)) continue;
    for (const std::string& line : file.ReadEntries(section)) {
      const size_t equals = line.find('=');
      accumulators.AddLine(std::string_view(line).substr(0, equals), std::string_view(line).substr(equals + 1));
    }
  }
  return accumulators.Text();
}

std::string MakeSignature(const ini::ProfileView& file) {
  Accumulators accumulators;
  file.ForEachSection([](std::string_view section) { return !Signed(section); },
                      [&](std::string_view key, std::string_view value) { accumulators.AddLine(key, value); });
  return accumulators.Text();
}

}  // namespace shared::signature
