#include "shared/signature/make_signature.h"

#include <array>
#include <cstdint>

namespace shared::signature {

static_assert(kFoldingBound <= 'Z');
static_assert(kFoldingStep > 0 && kFoldingStep <= kFoldingBound - '0');
static_assert(('9' + 1) - kGapRemap >= '0' && ('A' - 1) - kGapRemap <= '9');
static_assert((kStartValue >= '0' && kStartValue <= '9') || (kStartValue >= 'A' && kStartValue <= 'Z'));

std::string MakeSignature(const ini::ProfileFile& file) {
  std::array<std::uint16_t, 32> accumulators;
  accumulators.fill(static_cast<std::uint16_t>(kStartValue));

  for (const std::string& section : file.ReadSections()) {
    if (section.find(kSignatureSection) != std::string::npos) continue;
    for (const std::string& line : file.ReadEntries(section)) {
      for (size_t p = 0; p < line.size(); ++p) {
        std::uint16_t& a = accumulators[p % 32];
        a = static_cast<std::uint16_t>(a + static_cast<unsigned char>(line[p]));
        if (a > kFoldingBound)
          a = static_cast<std::uint16_t>(a - kFoldingStep * ((a - kFoldingBound + kFoldingStep - 1) / kFoldingStep));
      }
    }
  }

  std::string signature;
  signature.reserve(39);
  for (size_t k = 0; k < 32; ++k) {
    unsigned code = accumulators[k];
    if (code > '9' && code < 'A') code -= kGapRemap;
    signature += static_cast<char>(code);
    if (k % 4 == 3 && k != 31) signature += '-';
  }
  return signature;
}

}  // namespace shared::signature
