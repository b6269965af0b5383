#pragma once

// Where a program finds itself and where its user starts browsing. Paths are system
// text (code page 1251) and end with the path separator.

#include <string>

namespace platform {

// The folder of the running program's executable file.
std::string ProgramFolder();
// True when the current user may create files in the folder.
bool FolderTakesFiles(const std::string& folder);
// The folder a user starts from when picking folders by hand: the home folder on
// Linux.
std::string StartBrowseFolder();

}  // namespace platform
