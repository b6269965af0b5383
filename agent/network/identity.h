#pragma once

// The computer's network identity: adapter addresses and host address.

#include <string>
#include <vector>

#include "platform/api/machine.h"

namespace agent::network {

inline constexpr char kNoAddress[] = "000000000000";

// Fills `list` with the accepted adapter addresses (12 upper-case hexadecimal
// digits, first byte first, each once, in the order offered) and returns the
// primary one, or "000000000000" when none is accepted. An address is accepted when
// its first byte is 0, the adapter type is 0xFE or 0xFF, and bytes 2 to 5 are not all 0.
std::string GetMacList(const std::vector<platform::AdapterAddress>& offered, std::vector<std::string>& list);

// The ComputerName value the system keeps in the registry, when there is one.
std::optional<std::string> ReadRegComputerName(platform::Registry& registry);

// "dotted address Host: name" for the registered computer name, empty when the name
// or its address cannot be found.
std::string GetHostIP(platform::Registry& registry, platform::Network& network);

// GetHostIP with the machine's registry and network, guarded: a lookup that has not
// returned after `limit_seconds` ends the program.
std::string GuardedHostLookup(platform::Machine& machine, int limit_seconds = 10);

}  // namespace agent::network
