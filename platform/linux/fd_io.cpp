/*
 * Both loops trim the view from the front by what the kernel took, so a false result may leave the
 * first part already written.
 */
#include "platform/linux/fd_io.h"

#include <unistd.h>

#include <cerrno>

namespace platform::linux_io {

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool PwriteAll(int fd, std::string_view data, off_t offset) {
  while (!data.empty()) {
    const ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
    // With 10 bytes for offset 100 and 4 taken, the next call puts 6 bytes at 104.
    offset += n;
  }
  return true;
}

}  // namespace platform::linux_io
