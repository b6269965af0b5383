/*
 * Opens files for reads and writes at explicit offsets and locks byte ranges in them. A
 * LockableFile owns its descriptor, while a FileLock only borrows the number and remembers its
 * range. Acquire and TryAcquire both go through Take to SetLock, and Release uses SetLock again to
 * unlock. A lock must therefore be released before its file is closed. In both classes a handle of
 * -1 means there is nothing to release.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/api/file_lock.h"
#include "platform/linux/fd_io.h"
#include "shared/text/codepage.h"

namespace platform {
namespace {

using shared::Error;

// The default argument reads errno at the place of the call, so no other system call may come
// between the failure and this one. A code kept earlier is passed explicitly.
Error SystemError(const std::string& what, const std::string& path, int code = errno) {
  return Error{what + " (" + std::strerror(code) + ")", path};
}

// Open-file-description locks: unlike classic POSIX record locks they are not
// dropped when any other descriptor of the file is closed, and two opens in one
// process conflict, which the tables rely on.
int SetLock(int fd, short type, std::uint64_t offset, std::uint64_t length, bool wait) {
  struct flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  // A length of 0 covers everything from the offset to the end of the file, however far it grows.
  lock.l_len = static_cast<off_t>(length);
  // The F_OFD commands fail with EINVAL unless l_pid is 0.
  lock.l_pid = 0;
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

shared::Result<LockableFile> LockableFile::Open(const std::string& path, bool writable) {
  const std::string native = shared::text::Cp1251ToUtf8(path);
  const int fd = ::open(native.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return SystemError("Cannot open file", path);
  struct stat st{};
  // Opening a folder with O_RDONLY succeeds, so it has to be caught after the open.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Error{"Cannot open file (it is a folder)", path};
  }
  return LockableFile(path, fd, writable);
}

LockableFile::LockableFile(LockableFile&& other) noexcept
    : path_(std::move(other.path_)), handle_(other.handle_), writable_(other.writable_) {
  // Without this both objects would close the same descriptor number, which may by then belong to
  // another file.
  other.handle_ = -1;
}

LockableFile& LockableFile::operator=(LockableFile&& other) noexcept {
  if (this != &other) {
    Close();
    path_ = std::move(other.path_);
    handle_ = other.handle_;
    writable_ = other.writable_;
    other.handle_ = -1;
  }
  return *this;
}

LockableFile::~LockableFile() { Close(); }

void LockableFile::Close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

// Gives fewer bytes than asked only at the end of the file: 100 bytes at offset 950 of a 1000-byte
// file give 50, and that is no error. Callers must check the count.
shared::Result<size_t> LockableFile::ReadAt(std::uint64_t offset, char* data, size_t size) const {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(static_cast<int>(handle_), data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return SystemError("Cannot read file", path_);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

shared::Status LockableFile::WriteAt(std::uint64_t offset, std::string_view data) {
  if (!linux_io::PwriteAll(static_cast<int>(handle_), data, static_cast<off_t>(offset)))
    return SystemError("Cannot write file", path_);
  return {};
}

shared::Result<std::uint64_t> LockableFile::Size() const {
  struct stat st{};
  if (::fstat(static_cast<int>(handle_), &st) != 0) return SystemError("Cannot read file size", path_);
  return static_cast<std::uint64_t>(st.st_size);
}

// A size above the present one extends the file with zero bytes.
shared::Status LockableFile::Truncate(std::uint64_t size) {
  for (;;) {
    if (::ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) == 0) return {};
    if (errno != EINTR) return SystemError("Cannot cut file", path_);
  }
}

shared::Result<FileLock> FileLock::Take(const LockableFile& file, LockMode mode, std::uint64_t offset,
                                        std::uint64_t length, bool wait) {
  // fcntl wants a descriptor open for writing for F_WRLCK and one open for reading for F_RDLCK,
  // else it fails with EBADF.
  const short type = mode == LockMode::kExclusive ? F_WRLCK : F_RDLCK;
  const int code = SetLock(static_cast<int>(file.handle()), type, offset, length, wait);
  if (code == 0) return FileLock(file.handle(), offset, length);
  // POSIX allows either code for a conflict when not waiting.
  if (code == EAGAIN || code == EACCES) return Error{"File is locked by another program", file.path()};
  return SystemError("Cannot lock file", file.path(), code);
}

shared::Result<FileLock> FileLock::Acquire(const LockableFile& file, LockMode mode, std::uint64_t offset,
                                           std::uint64_t length) {
  return Take(file, mode, offset, length, true);
}

shared::Result<FileLock> FileLock::TryAcquire(const LockableFile& file, LockMode mode, std::uint64_t offset,
                                              std::uint64_t length) {
  return Take(file, mode, offset, length, false);
}

FileLock::FileLock(FileLock&& other) noexcept
    : handle_(other.handle_), offset_(other.offset_), length_(other.length_) {
  other.handle_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = other.handle_;
    offset_ = other.offset_;
    length_ = other.length_;
    other.handle_ = -1;
  }
  return *this;
}

FileLock::~FileLock() { Release(); }

void FileLock::Release() {
  // Ranges locked through one descriptor merge in the kernel. If two locks on the same file object
  // covered 0-9 and 5-14, releasing the first would leave only 10-14 locked.
  if (handle_ >= 0) SetLock(static_cast<int>(handle_), F_UNLCK, offset_, length_, false);
  handle_ = -1;
}

}  // namespace platform
