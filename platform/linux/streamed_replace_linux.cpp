/*
 * Builds a replacement for a file in a locked temporary and renames it over the path only when the
 * content is complete. Begin locks the old file and creates the temporary, the write methods fill
 * it through handle_, and Commit flushes, renames and closes. A handle_ of -1 means finished or
 * moved away, and the writing methods and Commit then return an error. An object that dies before
 * Commit removes its temporary, leaving the old file as it was.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/api/streamed_replace.h"
#include "platform/linux/fd_io.h"
#include "platform/linux/replacement_temporary.h"
#include "shared/text/codepage.h"

namespace platform {
namespace {

using shared::Error;
using linux_io::PwriteAll;
using linux_io::WriteAll;
using shared::Status;

// The default argument reads errno anew at each call, so build the error before any clean-up that
// may change errno, or pass a saved code.
Error SystemError(const std::string& what, const std::string& path, int code = errno) {
  return Error{what + " (" + std::strerror(code) + ")", path};
}

// Gives the folder whose entry a rename changes: "/a/b" gives "/a", "/a" gives "/", and a bare "b"
// gives ".".
std::string FolderOf(const std::string& native) {
  const size_t slash = native.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : native.substr(0, slash);
}



}  // namespace

shared::Result<StreamedReplacement> StreamedReplacement::Begin(const std::string& path) {
  const std::string native = shared::text::Cp1251ToUtf8(path);
  // The file under the path is held while it is being replaced, as ReplaceFile does,
  // so that no HeldFile starts in between; a HeldFile holding it refuses the replacement.
  int old_lock = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  // LOCK_NB makes a held file fail at once instead of waiting. When there is no old file, old_lock
  // stays -1 and no lock is taken.
  if (old_lock >= 0 && ::flock(old_lock, LOCK_EX | LOCK_NB) != 0) {
    // Saved because close may overwrite errno.
    const int code = errno;
    ::close(old_lock);
    if (code == EWOULDBLOCK) return Error{"File is in use by another program", path};
    return SystemError("Cannot lock file", path, code);
  }
  // The temporary is locked from its creation on, so that a clean-up at another
  // program's start never takes it for abandoned while the pieces are being written.
  auto created = linux_io::CreateLockedTemporary(native, path);
  if (!created.ok()) {
    if (old_lock >= 0) ::close(old_lock);
    return created.error();
  }
  const int fd = created->fd;
  // From here the object owns both descriptors, so the error return below also removes the
  // temporary and frees the old lock.
  StreamedReplacement replacement(path, created->name, fd, old_lock);
  struct stat old {};
  // The new file takes over the permission bits of the old one, setuid, setgid and sticky
  // included. A new path gets 0644, and since fchmod sets it the umask plays no part.
  const mode_t mode = ::stat(native.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  if (::fchmod(fd, mode) != 0) return SystemError("Cannot set file permissions", path);
  return replacement;
}

// The source is left with -1 in both descriptors, so its destructor neither deletes the temporary
// nor closes anything.
StreamedReplacement::StreamedReplacement(StreamedReplacement&& other) noexcept
    : path_(std::move(other.path_)),
      temp_(std::move(other.temp_)),
      handle_(std::exchange(other.handle_, -1)),
      old_lock_(std::exchange(other.old_lock_, -1)) {}

StreamedReplacement& StreamedReplacement::operator=(StreamedReplacement&& other) noexcept {
  if (this != &other) {
    // Drops this object's own unfinished temporary first; overwriting the members would leave it
    // on disk with its descriptor open.
    Abandon();
    path_ = std::move(other.path_);
    temp_ = std::move(other.temp_);
    handle_ = std::exchange(other.handle_, -1);
    old_lock_ = std::exchange(other.old_lock_, -1);
  }
  return *this;
}

StreamedReplacement::~StreamedReplacement() { Abandon(); }

// Does nothing after Commit or a move, when both descriptors are -1, so the destructor can call it
// in every case.
void StreamedReplacement::Abandon() {
  if (handle_ >= 0) {
    // Removed while still locked, so that nobody else removes it first.
    ::unlink(temp_.c_str());
    ::close(static_cast<int>(handle_));
  }
  if (old_lock_ >= 0) ::close(static_cast<int>(old_lock_));
  handle_ = -1;
  old_lock_ = -1;
}

Status StreamedReplacement::Write(std::string_view piece) {
  if (handle_ < 0) return Error{"Replacement is finished", path_};
  if (!WriteAll(static_cast<int>(handle_), piece)) return SystemError("Cannot write file", path_);
  return Status::Ok();
}

// Copies a range of the source to the temporary's current position and returns the bytes copied,
// which is less than length when the source ends early.
shared::Result<std::uint64_t> StreamedReplacement::WriteFrom(std::intptr_t source, std::uint64_t offset,
                                                             std::uint64_t length) {
  if (handle_ < 0) return Error{"Replacement is finished", path_};
  const int in = static_cast<int>(source);
  const int out = static_cast<int>(handle_);
  std::uint64_t done = 0;
  while (done < length) {
    // Worked out again from done in each round, so the source's own file position is neither used
    // nor moved. The null output offset makes the kernel write at the temporary's position and
    // advance it, so a later Write goes on behind.
    off_t from = static_cast<off_t>(offset + done);
    const ssize_t n = ::copy_file_range(in, &from, out, nullptr, static_cast<size_t>(length - done), 0);
    if (n > 0) {
      done += static_cast<std::uint64_t>(n);
      continue;
    }
    if (n == 0) return done;
    if (errno == EINTR) continue;
    // Files the kernel cannot copy between (other file systems on old kernels) go
    // through a buffer.
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
      return SystemError("Cannot write file", path_);
    }
    // The fallback goes on from done, so bytes the kernel has already copied are not written
    // twice. With 3 MiB left the buffer is 1 MiB and the loop runs three rounds.
    std::vector<char> buffer(static_cast<size_t>(std::min<std::uint64_t>(length - done, 1 << 20)));
    while (done < length) {
      const size_t wanted = static_cast<size_t>(std::min<std::uint64_t>(length - done, buffer.size()));
      const ssize_t r = ::pread(in, buffer.data(), wanted, static_cast<off_t>(offset + done));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return SystemError("Cannot read file", path_);
      if (r == 0) break;
      if (!WriteAll(out, std::string_view(buffer.data(), static_cast<size_t>(r)))) {
        return SystemError("Cannot write file", path_);
      }
      done += static_cast<std::uint64_t>(r);
    }
    return done;
  }
  return done;
}

Status StreamedReplacement::WriteAt(std::uint64_t offset, std::string_view bytes) {
  if (handle_ < 0) return Error{"Replacement is finished", path_};
  if (!PwriteAll(static_cast<int>(handle_), bytes, static_cast<off_t>(offset))) {
    return SystemError("Cannot write file", path_);
  }
  return Status::Ok();
}

Status StreamedReplacement::Commit() {
  if (handle_ < 0) return Error{"Replacement is finished", path_};
  const int fd = static_cast<int>(handle_);
  // The content must reach the disk before the rename, or a power failure could leave the path
  // naming an incomplete file.
  if (::fsync(fd) != 0) {
    // Built before Abandon, whose unlink and close may change errno.
    const Error error = SystemError("Cannot flush file", path_);
    Abandon();
    return error;
  }
  const std::string native = shared::text::Cp1251ToUtf8(path_);
  // The rename swaps the files in one step, so a reader opening the path gets the whole old file
  // or the whole new one. The temporary's descriptor stays open until after it, which keeps its
  // lock for as long as the temporary name exists.
  if (::rename(temp_.c_str(), native.c_str()) != 0) {
    const Error error = SystemError("Cannot replace file", path_);
    Abandon();
    return error;
  }
  // Make the rename itself durable.
  const int dir = ::open(FolderOf(native).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  ::close(fd);
  // Marks the replacement as finished, so that the destructor does not unlink the temporary name.
  handle_ = -1;
  if (old_lock_ >= 0) ::close(static_cast<int>(old_lock_));
  old_lock_ = -1;
  return Status::Ok();
}

}  // namespace platform
