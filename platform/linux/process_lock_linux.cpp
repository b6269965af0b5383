#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/api/process_lock.h"
#include "shared/text/codepage.h"

namespace platform {

shared::Result<ProcessLock> ProcessLock::TryAcquire(const std::string& path) {
  // Readable and writable by everybody the umask allows: the consoles of other users
  // share the folder and must be able to take the same lock.
  const int fd = ::open(shared::text::Cp1251ToUtf8(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return shared::Error{std::string("Cannot open lock file (") + std::strerror(errno) + ")", path};
  // flock belongs to this open of the file, which the kernel closes with the process.
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return ProcessLock(fd);
    if (errno != EINTR) break;
  }
  const int code = errno;
  ::close(fd);
  if (code == EWOULDBLOCK) return ProcessLock();
  return shared::Error{std::string("Cannot lock file (") + std::strerror(code) + ")", path};
}

ProcessLock::ProcessLock(ProcessLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

ProcessLock& ProcessLock::operator=(ProcessLock&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

ProcessLock::~ProcessLock() { Release(); }

void ProcessLock::Release() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

}  // namespace platform
