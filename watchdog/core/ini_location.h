#pragma once

// Where garvel.ini lives: beside the program, as an installation that the
// administrator copies to a folder of his own expects, unless that folder takes no
// files (a system-wide installation); then in the user's data folder.

#include <string>

namespace watchdog::core {

// The folder (ending with a separator) that holds garvel.ini. `user_data_folder` ends
// with a separator; the watchdog's folder below it is "garvel".
std::string IniFolder(const std::string& program_folder, bool program_folder_takes_files,
                      const std::string& user_data_folder, char separator);

// The watchdog's own folder in the user's data folder, for the Linux defaults of the
// work folder, the log and the copy folder.
std::string DataFolder(const std::string& user_data_folder, char separator);

}  // namespace watchdog::core
