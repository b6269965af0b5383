#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/api/language_file_search.h"
#include "shared/text/codepage.h"
#include "shared/text/upper_case.h"

namespace platform {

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
