/*
 * Rounds a byte count to text in Mb: 510 Mb gives (510 + 2) / 4 = 128 steps, so 512.
 */
#include "agent/probes/memory_size.h"

namespace agent::probes {

std::string GetMemorySize(std::uint64_t total_bytes) {
  constexpr std::uint64_t kMb = std::uint64_t{1} << 20;
  constexpr std::uint64_t kStep = 4 * kMb;
  if (total_bytes <= kStep) return std::to_string(total_bytes / kMb);
  return std::to_string((total_bytes + kStep / 2) / kStep * 4);
}

}  // namespace agent::probes
