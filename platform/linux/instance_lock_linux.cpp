/*
 * Lets one holder at a time own a named lock file in a folder, by a flock kept for as long as the
 * descriptor stays open. Acquire has three outcomes: a held lock, an object with handle -1 when
 * someone else holds it, or an error.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/api/instance_lock.h"
#include "shared/text/codepage.h"

namespace platform {

shared::Result<InstanceLock> InstanceLock::Acquire(const std::string& folder, const std::string& name) {
  const std::string path =
      folder.empty() || folder.back() == '/' ? folder + name + ".lock" : folder + "/" + name + ".lock";
  const std::string native_folder = shared::text::Cp1251ToUtf8(folder);
  // The result is ignored because the folder usually exists; if it can't be made, the open below
  // reports that.
  if (!native_folder.empty()) ::mkdir(native_folder.c_str(), 0700);
  const int fd = ::open(shared::text::Cp1251ToUtf8(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return shared::Error{std::string("Cannot open lock file (") + std::strerror(errno) + ")", path};
  // flock belongs to the open file, which the kernel closes with the process.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, since close may overwrite errno.
    const int code = errno;
    ::close(fd);
    if (code == EWOULDBLOCK) return InstanceLock(-1);
    return shared::Error{std::string("Cannot lock file (") + std::strerror(code) + ")", path};
  }
  return InstanceLock(fd);
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

InstanceLock::~InstanceLock() { Release(); }

void InstanceLock::Release() {
  // Closing drops the flock; the lock file itself stays on disk for the next Acquire.
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

}  // namespace platform
