#pragma once

// Folders the operating system gives each user for program data. Paths are system
// text (code page 1251) and end with the path separator.

#include <string>

namespace platform {

// Where a user's programs keep their data ($XDG_DATA_HOME, else ~/.local/share on
// Linux).
std::string UserDataFolder();
// Where a user's programs keep files that live only while they run ($XDG_RUNTIME_DIR
// on Linux), else the data folder.
std::string UserRuntimeFolder();

}  // namespace platform
