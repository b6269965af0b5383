#pragma once

// The monitor's own description block (EDID) as the kernel passes it on.

#include <string>
#include <string_view>

namespace agent::linux_sources {

// The monitor name of the descriptor blocks, else the Plug and Play identifier the
// system names monitors by ("DEL4065": maker letters and product code); empty when
// the block is not an EDID (an unconnected output has an empty one).
std::string MonitorText(std::string_view edid);

}  // namespace agent::linux_sources
