#pragma once

// Renaming a file over whatever stands under the new name in one step (the backups
// replace their older copies so); the file keeps its content and its times.

#include <string>

#include "shared/util/result.h"

namespace platform {

shared::Status RenameReplacing(const std::string& from, const std::string& to);

// Renames `from` to `to`; fails when `to` exists (as the Windows rename does), so a
// caller that wants to replace deletes the target first.
shared::Status RenameFile(const std::string& from, const std::string& to);

}  // namespace platform
