/*
 * Copies a plain file by the cheapest way that works: a clone sharing the blocks, then
 * copy_file_range, then reading and writing in pieces. The length is taken once at the start, and
 * a source that ends earlier gives a shorter copy, not an error. Once the target is open, a
 * failing step goes through the lambda failed, which removes the partial copy.
 */
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/api/scratch_copy.h"
#include "platform/linux/fd_io.h"
#include "shared/text/codepage.h"

namespace platform {
namespace {

using shared::Error;
using shared::Status;

constexpr size_t kPiece = 1024 * 1024;

// The default argument reads errno at the moment of the call, so no other system call may come
// between the failure and this.
Error SystemError(const std::string& what, const std::string& path, int code = errno) {
  return Error{what + " (" + std::strerror(code) + ")", path};
}

// Owns one descriptor and closes it on every way out of the function; a negative one, from a
// failed open, is left alone. A copy would close the same number twice, hence none is allowed.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Falls back to reading and writing when the kernel cannot copy between the two files.
bool CopyRangeUnsupported(int code) {
  return code == EXDEV || code == EINVAL || code == ENOSYS || code == EOPNOTSUPP || code == EBADF;
}

}  // namespace

Status CopyScratchFile(const std::string& from, const std::string& to) {
  const std::string source_path = shared::text::Cp1251ToUtf8(from);
  const std::string target_path = shared::text::Cp1251ToUtf8(to);
  Fd in(::open(source_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return SystemError("Cannot open file", from);
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return SystemError("Cannot read file", from);
  // Only for a plain file is st_size a length that the loops below can count on.
  if (!S_ISREG(st.st_mode)) return Error{"Cannot read file (not a plain file)", from};
  // O_NOFOLLOW: a link planted under the copy's name must not redirect the write.
  Fd out(::open(target_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (out.get() < 0) return SystemError("Cannot create file", to);
  auto failed = [&](const std::string& what, const std::string& path) {
    // Built before the unlink, which may overwrite errno.
    const Error error = SystemError(what, path);
    (void)::unlink(target_path.c_str());
    return error;
  };
  // The length the file had at the start, as CopyFile copies.
  const off_t length = st.st_size;
  if (length == 0) return Status::Ok();
  // Works only where the file system can share blocks between the two files; any failure just
  // leads on to the next way.
  if (::ioctl(out.get(), FICLONE, in.get()) == 0) return Status::Ok();
  off_t done = 0;
  bool kernel_copy = true;
  while (kernel_copy && done < length) {
    // With an offset passed in, the kernel leaves the read position of the source alone. The
    // target gets none, so its own position moves on with each piece.
    off_t in_offset = done;
    const ssize_t n =
        ::copy_file_range(in.get(), &in_offset, out.get(), nullptr, static_cast<size_t>(length - done), 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Changing the method is allowed only before the first byte. The target's position is then
      // still 0, where the loop below starts too; after that the same code is a real error.
      if (done == 0 && CopyRangeUnsupported(errno)) {
        kernel_copy = false;
        break;
      }
      return failed("Cannot write file", to);
    }
    if (n == 0) break;  // the source became shorter
    done += n;
  }
  if (kernel_copy) return Status::Ok();
  const std::unique_ptr<char[]> buffer(new char[kPiece]);
  while (done < length) {
    // A file of 2.5 MiB is copied in pieces of 1 MiB, 1 MiB and 512 KiB.
    const size_t wanted = static_cast<size_t>(std::min<off_t>(length - done, static_cast<off_t>(kPiece)));
    const ssize_t n = ::pread(in.get(), buffer.get(), wanted, done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed("Cannot read file", from);
    }
    if (n == 0) break;
    if (!linux_io::WriteAll(out.get(), std::string_view(buffer.get(), static_cast<size_t>(n)))) {
      return failed("Cannot write file", to);
    }
    // Grows by what was really read, which may be less than wanted; the next pread continues from
    // there.
    done += n;
  }
  return Status::Ok();
}

}  // namespace platform
