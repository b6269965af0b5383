#include "platform/api/folder_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace platform {

std::vector<std::string> ListVisibleFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return names;
  for (const auto& entry : it) {
    std::error_code status_error;
    // symlink_status: a link is not followed, so its target never counts.
    const auto status = entry.symlink_status(status_error);
    if (status_error || !std::filesystem::is_regular_file(status)) continue;
    std::string name = entry.path().filename().string();
    // A leading dot is the Linux way of hiding a file.
    if (name.empty() || name.front() == '.') continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform
