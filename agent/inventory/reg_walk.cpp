/*
 * Turns registry values into lines of text for the inventory lists. WalkLines starts a walk,
 * CollectRegValues descends until a key holds the first wanted name, and RenderRegValue gives each
 * value its text, passing expandable texts and integers on to RawRegText. Root and mode travel
 * unchanged through the recursion in RegWalk. Nothing is kept between calls: the presence test and
 * the rendering each read the registry, and a missing value ends as empty text, nullopt or no
 * line.
 */
#include "agent/inventory/reg_walk.h"

#include <algorithm>

#include "shared/text/numbers.h"
#include "shared/text/trim.h"

namespace agent::inventory {
namespace {

using platform::RegRoot;
using platform::RegType;

constexpr size_t kMaxBinaryBytes = 255;
constexpr size_t kMaxRawBytes = 256;


}  // namespace

std::string TrimText(std::string_view text) { return std::string(shared::text::Trim(text)); }

std::string RawRegText(std::string_view bytes) {
  std::string out(bytes.substr(0, kMaxRawBytes));
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '=') {
      c = ':';
    } else if (byte < ' ' || byte > '~') {
      c = ' ';
    }
  }
  return TrimText(out);
}

std::string RenderRegValue(platform::Registry& registry, RegRoot root, std::string_view path, std::string_view name) {
  const auto value = registry.ReadValue(root, path, name);
  if (!value) return {};
  switch (value->type) {
    case RegType::kString:
      return value->data;
    case RegType::kBinary: {
      const std::string_view bytes(value->data);
      // Without a zero byte find returns npos, so the minimum falls back to the cap.
      return std::string(bytes.substr(0, std::min(bytes.find('\0'), kMaxBinaryBytes)));
    }
    case RegType::kExpandString:
    case RegType::kDword: {
      // For another root the value found there only supplies the type; the text comes from the
      // second read. A DWORD is shown as characters, not digits: 65 is the bytes 41 00 00 00 and
      // gives "A", while 2 gives an empty text. Use ReadRegInteger where the number matters.
      const auto raw = root == RegRoot::kLocalMachine ? value : registry.ReadValue(RegRoot::kLocalMachine, path, name);
      if (!raw) return {};
      // The raw read of a text includes its closing zero; it ends up a trimmed blank.
      return RawRegText(raw->data);
    }
    case RegType::kMultiString:
    case RegType::kOther:
      return {};
  }
  return {};
}

std::optional<unsigned> ReadRegInteger(platform::Registry& registry, RegRoot root, std::string_view path,
                                       std::string_view name) {
  const auto value = registry.ReadValue(root, path, name);
  if (!value) return std::nullopt;
  if (value->type == RegType::kString || value->type == RegType::kExpandString) {
    const auto number = shared::text::ParseInteger(TrimText(value->data));
    if (!number) return std::nullopt;
    return static_cast<unsigned>(*number);
  }
  if (value->data.size() < 4) return std::nullopt;
  unsigned number = 0;
  // Starts at the highest byte, so the bytes 00 01 00 00 give 256.
  for (int i = 3; i >= 0; --i) number = (number << 8) | static_cast<unsigned char>(value->data[i]);
  return number;
}

bool HasRegValue(platform::Registry& registry, RegRoot root, std::string_view path, std::string_view name) {
  return registry.ReadValue(root, path, name).has_value();
}

std::string SubkeyPath(std::string_view path, std::string_view subkey) {
  std::string out(path);
  if (out.empty() || out.back() != '\\') out += '\\';
  out += subkey;
  return out;
}

void CollectRegValues(const RegWalk& walk, std::string_view path, const std::vector<std::string>& names,
                      std::vector<std::string>& out) {
  if (names.empty()) return;
  // Only the first name decides whether a key matches, so its place in the list matters. A
  // matching key ends the descent: its own subkeys are not searched.
  if (!HasRegValue(walk.registry, walk.root, path, names.front())) {
    for (const std::string& subkey : walk.registry.Subkeys(walk.root, path)) {
      CollectRegValues(walk, SubkeyPath(path, subkey), names, out);
    }
    return;
  }
  std::string joined;
  for (const std::string& name : names) {
    if (!HasRegValue(walk.registry, walk.root, path, name)) continue;
    const std::string value = RenderRegValue(walk.registry, walk.root, path, name);
    if (walk.mode == WalkMode::kJoined) {
      joined += value + ' ';
    } else if (!value.empty()) {
      out.push_back(TrimText(name + ' ' + value));
    }
  }
  if (walk.mode == WalkMode::kJoined) {
    joined = TrimText(joined);
    // A joined text of a single character is dropped like an empty one; the test runs before
    // WalkLines adds its prefix, which would hide the short length.
    if (joined.size() > 1) out.push_back(std::move(joined));
  }
}

std::vector<std::string> WalkLines(const RegWalk& walk, std::string_view path, const std::vector<std::string>& names,
                                   std::string_view prefix) {
  std::vector<std::string> lines;
  CollectRegValues(walk, path, names, lines);
  if (!prefix.empty()) {
    for (std::string& line : lines) line.insert(0, prefix);
  }
  return lines;
}

}  // namespace agent::inventory
