#pragma once

#include <cstdint>

namespace shared {

// The largest configuration file the archive update and the watchdog read. The agent
// never writes more than 60,000 bytes; a file far beyond that is not an agent's, and
// reading it whole would load one computer of hundreds of thousands of rows. Such a
// file is reported and skipped before it is read.
inline constexpr std::uint64_t kMaxConfigFileBytes = 1024 * 1024;

}  // namespace shared
