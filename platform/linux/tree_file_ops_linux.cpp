#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/api/tree_file_ops.h"
#include "shared/text/codepage.h"

namespace platform {

shared::Status RenameFile(const std::string& from, const std::string& to) {
  const std::string native_from = shared::text::Cp1251ToUtf8(from);
  const std::string native_to = shared::text::Cp1251ToUtf8(to);
  // renameat2 with RENAME_NOREPLACE is not everywhere (tmpfs on old kernels, glibc
  // wrappers), and a link plus unlink keeps the refusal of an existing target.
  if (::link(native_from.c_str(), native_to.c_str()) != 0) {
    return shared::Error{std::string("Cannot rename file (") + std::strerror(errno) + ")", from};
  }
  if (::unlink(native_from.c_str()) != 0) {
    const int code = errno;
    ::unlink(native_to.c_str());
    return shared::Error{std::string("Cannot rename file (") + std::strerror(code) + ")", from};
  }
  return {};
}

std::optional<std::int64_t> FileModificationTime(const std::string& path) {
  struct stat st{};
  if (::stat(shared::text::Cp1251ToUtf8(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

}  // namespace platform
