#pragma once

// Listings of the files of one folder.

#include <optional>
#include <string>
#include <vector>

#include "shared/util/result.h"

namespace platform {

// One folder's visible plain files, with what of it the programs cannot use.
struct FolderListing {
  // Names (no folder) as ListVisibleFiles gives them.
  std::vector<std::string> files;
  // Visible plain files whose name has no form in the system text (bytes that are not
  // UTF-8, characters the code page lacks): no path of ours opens them, so callers
  // report them. Shown as shared::text::PrintableNative shows a name; never paths.
  std::vector<std::string> unnamed;
  // The folder is there but could not be read (no right to it, a failing disk); the
  // lists then hold what was read before. A missing folder is no error: it is empty.
  std::optional<shared::Error> error;
};

// Links and anything that is not a plain file are left out, so that nothing outside
// the folder is reached through the listing. Both lists are sorted.
FolderListing ListFolder(const std::string& folder);

// Names (no folder) of the files directly in `folder` that are neither hidden nor
// system files, sorted by name (ListFolder's usable files). Empty for a missing folder.
std::vector<std::string> ListVisibleFiles(const std::string& folder);

// Names (without the folder) of the files directly in `folder` whose name ends with
// `extension` (".lng"), compared without regard to case, as a wildcard search
// "folder\*.ext" finds them; folders are left out. A missing folder gives an empty
// list. Sorted by name, as Windows searches NTFS folders.
std::vector<std::string> FindFilesByExtension(const std::string& folder, const std::string& extension);

}  // namespace platform
