#pragma once

// Finding files of one kind in a folder, as a wildcard search "folder\*.ext" does.

#include <string>
#include <vector>

namespace platform {

// Names (without the folder) of the files directly in `folder` whose name ends with
// `extension` (".lng"), compared without regard to case; folders are left out. A
// missing folder gives an empty list. The order is the backend's search order, the
// same on every call for an unchanged folder.
std::vector<std::string> FindFilesByExtension(const std::string& folder, const std::string& extension);

}  // namespace platform
