#pragma once

// Listings of the files of one folder.

#include <string>
#include <vector>

namespace platform {

// Names (no folder) of the files directly in `folder` that are neither hidden nor
// system files, sorted by name. Links and anything that is not a plain file are left
// out, so that nothing outside the folder is reached through the listing. Empty for
// a missing folder.
std::vector<std::string> ListVisibleFiles(const std::string& folder);

// Names (without the folder) of the files directly in `folder` whose name ends with
// `extension` (".lng"), compared without regard to case, as a wildcard search
// "folder\*.ext" finds them; folders are left out. A missing folder gives an empty
// list. Sorted by name, as Windows searches NTFS folders.
std::vector<std::string> FindFilesByExtension(const std::string& folder, const std::string& extension);

}  // namespace platform
