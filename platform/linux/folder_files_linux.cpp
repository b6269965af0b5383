#include "platform/api/folder_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "shared/text/codepage.h"
#include "shared/text/printable.h"
#include "shared/text/upper_case.h"

namespace platform {

FolderListing ListFolder(const std::string& folder) {
  FolderListing listing;
  std::string native = shared::text::Cp1251ToUtf8(folder);
  if (native.empty()) native = ".";
  DIR* dir = ::opendir(native.c_str());
  if (dir == nullptr) {
    // A missing folder (or a file in its place) is an empty one, as a search finds it.
    if (errno != ENOENT && errno != ENOTDIR)
      listing.error = shared::Error{std::string("Cannot read folder (") + std::strerror(errno) + ")", folder};
    return listing;
  }
  const int dir_fd = ::dirfd(dir);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0)
        listing.error = shared::Error{std::string("Cannot read folder (") + std::strerror(errno) + ")", folder};
      break;
    }
    const std::string_view raw = entry->d_name;
    // A leading dot is the Linux way of hiding a file (and of "." and "..").
    if (raw.empty() || raw.front() == '.') continue;
    struct stat st {};
    // Not followed: a link's target never counts.
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone since it was listed
      listing.error = shared::Error{std::string("Cannot read folder (") + std::strerror(errno) + ")", folder};
      continue;
    }
    if (!S_ISREG(st.st_mode)) continue;
    std::string name = shared::text::Utf8ToCp1251(raw);
    if (shared::text::Cp1251ToUtf8(name) == raw)
      listing.files.push_back(std::move(name));
    else
      listing.unnamed.push_back(shared::text::PrintableNative(raw));
  }
  ::closedir(dir);
  std::sort(listing.files.begin(), listing.files.end());
  std::sort(listing.unnamed.begin(), listing.unnamed.end());
  return listing;
}

std::vector<std::string> ListVisibleFiles(const std::string& folder) { return ListFolder(folder).files; }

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
