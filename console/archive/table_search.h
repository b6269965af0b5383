#pragma once

// The search of the structure tree's nodes in the configurations (device table) or in
// the additional data (additional-data table): rows are read in index order, from the
// first row or from the row after the last hit, and only read; never written.

#include <cstdint>
#include <optional>
#include <string>

#include "console/archive/tables.h"
#include "console/archive/tree/tree_editor.h"

namespace console::archive {

class TableSearch {
 public:
  // kStructure finds nothing here. A hit is remembered per scope; the next search that
  // is not from the start goes on after it.
  tree::NodeHandle Find(ArchiveTables& tables, const tree::TreeEditor& editor, tree::SearchScope scope,
                        const std::string& text, bool case_sensitive, bool from_start);

 private:
  struct Hit {
    std::string key;
    std::uint32_t recno = 0;
  };
  std::optional<Hit> last_[2];
};

}  // namespace console::archive
