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

}  // namespace platform
