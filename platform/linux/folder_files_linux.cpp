#include "platform/api/folder_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "shared/text/codepage.h"
#include "shared/text/upper_case.h"

namespace platform {

std::vector<std::string> ListVisibleFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(std::filesystem::path(shared::text::Cp1251ToUtf8(folder)), error);
  if (error) return names;
  for (const auto& entry : it) {
    std::error_code status_error;
    // symlink_status: a link is not followed, so its target never counts.
    const auto status = entry.symlink_status(status_error);
    if (status_error || !std::filesystem::is_regular_file(status)) continue;
    std::string name = shared::text::Utf8ToCp1251(entry.path().filename().string());
    // A leading dot is the Linux way of hiding a file. A name that has no code-page
    // form could not be opened again by the name given back, so it is not listed.
    if (name.empty() || name.front() == '.') continue;
    if (shared::text::Cp1251ToUtf8(name) != entry.path().filename().string()) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> FindFilesByExtension(const std::string& folder, const std::string& extension) {
  std::vector<std::string> names;
  std::string native = shared::text::Cp1251ToUtf8(folder);
  if (native.empty()) native = ".";
  if (native.back() != '/') native += '/';
  DIR* dir = ::opendir(native.c_str());
  if (dir == nullptr) return names;
  const std::string wanted = shared::text::FoldCase(extension);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = shared::text::Utf8ToCp1251(entry->d_name);
    if (name.size() < wanted.size()) continue;
    if (shared::text::FoldCase(std::string_view(name).substr(name.size() - wanted.size())) != wanted) continue;
    struct stat st {};
    if (::stat((native + entry->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(name);
  }
  ::closedir(dir);
  // Directory order on Linux is whatever the file system keeps; Windows searches
  // NTFS folders in name order, so the same order is given here.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform
