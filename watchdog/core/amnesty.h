#pragma once

// "Амнистия !": the administrator forgives a computer its recorded changes by erasing
// them from its configuration file (in its folder, never a work copy).

#include "shared/util/result.h"
#include "watchdog/core/check.h"
#include "watchdog/core/result_tree.h"

namespace watchdog::core {

inline constexpr char kAmnestySections[3][16] = {"Config_changes", "Remote_Access", "Post_Accounts"};

// For a node with a file that exists: the question, then the sections erased and
// "Готово!". Nothing happens for a node without a file, a missing file or No; a file
// that cannot be rewritten is the error returned.
shared::Status Amnesty(const ResultTree& tree, int node, const CheckHooks& hooks);

}  // namespace watchdog::core
