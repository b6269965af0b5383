#pragma once

// Registry export files (.reg) as regedit reads and writes them: a header line, then
// blocks of a key line and the key's values. Parsing is pure and lenient: lines it
// does not understand, keys of roots other than HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER and values outside a key are skipped. Writing gives REGEDIT4
// text in code page 1251 with CR LF line ends, which parses back to the same model.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/registry.h"
#include "shared/util/result.h"

namespace platform {

struct RegFileEntry {
  std::string name;  // empty for the default value ("@")
  // Nothing for a deletion ("name"=-).
  std::optional<RegValue> value;

  friend bool operator==(const RegFileEntry&, const RegFileEntry&) = default;
};

struct RegFileKey {
  RegRoot root = RegRoot::kLocalMachine;
  // Below the root, the parts joined by "\" (empty parts dropped); empty for the root.
  std::string path;
  // A "[-KEY]" line: the key goes with everything below it; such a block has no values.
  bool remove = false;
  std::vector<RegFileEntry> entries;

  friend bool operator==(const RegFileKey&, const RegFileKey&) = default;
};

// The blocks in file order; one key may have several blocks.
struct RegFile {
  std::vector<RegFileKey> keys;

  friend bool operator==(const RegFile&, const RegFile&) = default;
};

// Accepts UTF-16LE (with its byte-order mark, as regedit 5 writes), UTF-8 with a
// byte-order mark, and code page 1251. Fails only when the header line is missing.
shared::Result<RegFile> ParseRegFile(std::string_view bytes);

std::string WriteRegFile(const RegFile& file);

}  // namespace platform
