#pragma once

// A copy of a file that is only a scratch snapshot: read once by this process and
// deleted after, while the original stays where it was. Such a copy need never reach
// the disk, so it is made without flushing and without the temporary file and rename
// of CopyFile, sharing the source's blocks where the file system allows it. A death
// part way leaves a partial copy that the next run overwrites; never use this for a
// file anybody keeps (backups go through CopyFile).

#include <string>

#include "shared/util/result.h"

namespace platform {

shared::Status CopyScratchFile(const std::string& from, const std::string& to);

}  // namespace platform
