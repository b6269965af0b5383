/*
 * Turns one stat of a path into device, inode, size and two timestamps; a symbolic link yields the
 * values of its target.
 */
#include <sys/stat.h>

#include "platform/api/file_identity.h"
#include "shared/text/codepage.h"

namespace platform {

std::optional<FileIdentity> FileIdentityOf(const std::string& path) {
  struct stat st {};
  if (::stat(shared::text::Cp1251ToUtf8(path).c_str(), &st) != 0) return std::nullopt;
  FileIdentity identity;
  identity.volume = static_cast<std::uint64_t>(st.st_dev);
  identity.file = static_cast<std::uint64_t>(st.st_ino);
  identity.size = static_cast<std::uint64_t>(st.st_size);
  identity.modified = {static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int32_t>(st.st_mtim.tv_nsec)};
  // ctime can't be set through utimensat, so it still moves when a rewritten file gets its old
  // mtime back.
  identity.changed = {static_cast<std::int64_t>(st.st_ctim.tv_sec), static_cast<std::int32_t>(st.st_ctim.tv_nsec)};
  return identity;
}

}  // namespace platform
