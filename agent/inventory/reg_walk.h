#pragma once

// How the inventory lists read the registry: one rendering of a value as a line of
// text, and a tree walk that turns every key holding the wanted values into lines.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/registry.h"

namespace agent::inventory {

// Joined: the wanted values of a key on one line. Separate: a line "name value" for
// each of them.
enum class WalkMode { kJoined, kSeparate };

struct RegWalk {
  platform::Registry& registry;
  platform::RegRoot root = platform::RegRoot::kLocalMachine;
  WalkMode mode = WalkMode::kJoined;
};

// Blanks and control characters off both ends.
std::string TrimText(std::string_view text);

// A value as one line of text: a text value unchanged; raw bytes up to the first zero
// byte (at most 255); an expandable text or an integer read raw from
// HKEY_LOCAL_MACHINE at the same path (at most 256 bytes, "=" made ":", anything
// outside printable ASCII made a blank, trimmed), because that is what the console has
// always been shown; anything else, multi-strings included, is empty. A missing value
// is empty.
std::string RenderRegValue(platform::Registry& registry, platform::RegRoot root, std::string_view path,
                           std::string_view name);

// The raw form of the rule above applied to any bytes.
std::string RawRegText(std::string_view bytes);

// An integer value: a DWORD, the first four bytes of raw data (little-endian), or a
// text holding a number; nothing when missing or unreadable.
std::optional<unsigned> ReadRegInteger(platform::Registry& registry, platform::RegRoot root, std::string_view path,
                                       std::string_view name);

bool HasRegValue(platform::Registry& registry, platform::RegRoot root, std::string_view path, std::string_view name);

// The tree walk: a key that has the first of `names` gives its line(s) from the wanted
// values it has; any other key is searched through its subkeys, in the order the
// registry lists them.
void CollectRegValues(const RegWalk& walk, std::string_view path, const std::vector<std::string>& names,
                      std::vector<std::string>& out);

// The walk's lines of one call, each behind `prefix`.
std::vector<std::string> WalkLines(const RegWalk& walk, std::string_view path, const std::vector<std::string>& names,
                                   std::string_view prefix = {});

std::string SubkeyPath(std::string_view path, std::string_view subkey);

}  // namespace agent::inventory
