#include "watchdog/core/ini_location.h"

namespace watchdog::core {

std::string DataFolder(const std::string& user_data_folder, char separator) {
  return user_data_folder + "garvel" + separator;
}

std::string IniFolder(const std::string& program_folder, bool program_folder_takes_files,
                      const std::string& user_data_folder, char separator) {
  if (program_folder_takes_files) return program_folder;
  return DataFolder(user_data_folder, separator);
}

}  // namespace watchdog::core
