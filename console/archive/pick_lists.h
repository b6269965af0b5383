#pragma once

// The pick lists of configuration-file sections and keys that the settings' selection
// rules and the template editor's DEVICE markers offer: what the device table holds.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "console/archive/tables.h"
#include "shared/util/result.h"

namespace console::archive {

// The rows looked at, at most: the lists are a help for typing, not an inventory.
inline constexpr size_t kPickListRows = 10000;

struct PickLists {
  // Each list begins with its "any" entry ("<любая>" for the sections, "<любой>" for
  // the keys), then the texts sorted, without duplicates.
  std::vector<std::string> groups;
  std::vector<std::string> names;
};

// CollectInfo: every section of the rows looked at, and their keys except those of the
// journal-like sections (changes, software, devices, start-up, ...), the drives' keys
// and the keys that do not begin with a letter. `progress` is told rows done and rows
// to look at.
shared::Result<PickLists> CollectInfo(ArchiveTable& device,
                                      const std::function<void(size_t done, size_t total)>& progress = {});

}  // namespace console::archive
