#pragma once

// Listing of the ordinary files of one folder for the console's batch operations.

#include <string>
#include <vector>

namespace platform {

// Names (no folder) of the files directly in `folder` that are neither hidden nor
// system files, sorted by name. Links and anything that is not a plain file are left
// out, so that nothing outside the folder is reached through the listing. Empty for
// a missing folder.
std::vector<std::string> ListVisibleFiles(const std::string& folder);

}  // namespace platform
