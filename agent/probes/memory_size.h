#pragma once

// The text of [Computer] Memory_in_Mb.

#include <cstdint>
#include <string>

namespace agent::probes {

// Whole Mb; above 4 Mb the nearest multiple of 4, since the system keeps back a little
// of the installed memory and reports less than the modules hold.
std::string GetMemorySize(std::uint64_t total_bytes);

}  // namespace agent::probes
