#pragma once

// The temporary file of a safe replacement, created beside the file it replaces and
// locked (flock) by its writer before anybody can take it for abandoned.

#include <string>

#include "shared/util/result.h"

namespace platform::linux_io {

struct LockedTemporary {
  int fd = -1;
  std::string name;  // native path
};

// Creates "." + base name + ".XXXXXX" in the folder of `native` and takes the lock on
// it. A temporary removed by a clean-up in the moment between its creation and the
// lock is given up and another one made.
shared::Result<LockedTemporary> CreateLockedTemporary(const std::string& native, const std::string& path);

}  // namespace platform::linux_io
