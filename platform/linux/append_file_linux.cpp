#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/api/append_file.h"
#include "shared/text/codepage.h"

namespace platform {

shared::Result<AppendFile> AppendFile::Open(const std::string& path) {
  const std::string native = shared::text::Cp1251ToUtf8(path);
  // O_APPEND makes the seek to the end and the write one step, which is what keeps
  // lines of several consoles whole; O_DSYNC stands for the written-through log.
  const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_DSYNC | O_CLOEXEC, 0644);
  if (fd < 0) return shared::Error{std::string("Cannot open file (") + std::strerror(errno) + ")", path};
  return AppendFile(path, fd);
}

AppendFile::AppendFile(AppendFile&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, -1)) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
    Close();
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

AppendFile::~AppendFile() { Close(); }

void AppendFile::Close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

shared::Status AppendFile::Append(std::string_view bytes) {
  if (handle_ < 0) return shared::Error{"File is not open", path_};
  for (;;) {
    const ssize_t n = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return shared::Error{std::string("Cannot write file (") + std::strerror(errno) + ")", path_};
    // A second write would let another writer's line in between; report instead.
    if (static_cast<size_t>(n) != bytes.size()) return shared::Error{"Cannot write file (short write)", path_};
    return shared::Status::Ok();
  }
}

}  // namespace platform
