#pragma once

// What the structure tree's save protocol and its multi-user check need beyond
// file_system.h: renaming a file over nothing and the modification time of a file.

#include <cstdint>
#include <optional>
#include <string>

#include "shared/util/result.h"

namespace platform {

// Renames `from` to `to`; fails when `to` exists (as the Windows rename does), so a
// caller that wants to replace deletes the target first.
shared::Status RenameFile(const std::string& from, const std::string& to);

// The modification time in nanoseconds since 1970; nothing when the file is missing.
std::optional<std::int64_t> FileModificationTime(const std::string& path);

}  // namespace platform
