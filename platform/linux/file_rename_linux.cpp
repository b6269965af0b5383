#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/api/file_rename.h"
#include "shared/text/codepage.h"

namespace platform {

shared::Status RenameReplacing(const std::string& from, const std::string& to) {
  if (std::rename(shared::text::Cp1251ToUtf8(from).c_str(), shared::text::Cp1251ToUtf8(to).c_str()) != 0)
    return shared::Error{std::string("Cannot rename file (") + std::strerror(errno) + ") to " + to, from};
  return shared::Status::Ok();
}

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

}  // namespace platform
