#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/api/crash_point.h"
#include "platform/api/file_system.h"
#include "platform/api/file_times.h"
#include "platform/api/streamed_replace.h"
#include "platform/linux/fd_io.h"
#include "platform/linux/replacement_temporary.h"
#include "shared/text/codepage.h"

namespace platform {
namespace {

using shared::Error;
using linux_io::WriteAll;

constexpr off_t kMaxReadSize = 512L * 1024 * 1024;
// A copy's step between two looks at a kill (the pieces pass through the kernel; the
// fallback's buffer is a megabyte, so a copy of any size runs in bounded memory).
constexpr off_t kCopyPiece = 1024 * 1024;

std::string Native(const std::string& path) { return shared::text::Cp1251ToUtf8(path); }

Error SystemError(const std::string& what, const std::string& path, int code = errno) {
  return Error{what + " (" + std::strerror(code) + ")", path};
}

struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int Take() {
    const int f = fd;
    fd = -1;
    return f;
  }
};


Result<std::string> ReadAllFrom(int fd, const std::string& path) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) return SystemError("Cannot read file", path);
  if (S_ISDIR(st.st_mode)) return Error{"Cannot read file (it is a folder)", path};
  if (st.st_size > kMaxReadSize) return Error{"File is too large", path};
  std::string content;
  content.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  off_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SystemError("Cannot read file", path);
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
    offset += n;
    if (offset > kMaxReadSize) return Error{"File is too large", path};
  }
  return content;
}

std::string FolderOf(const std::string& native) {
  const size_t slash = native.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : native.substr(0, slash);
}

// Writes the content to a new temporary file beside `native`, flushed and with the
// permissions of the file it is going to replace, and renames it over the file. The
// temporary is locked from its creation on, so that a clean-up at another program's
// start never takes it for abandoned; the descriptor returned keeps that lock on what
// is now the file under the path.
Result<int> WriteTemporary(const std::string& native, const std::string& path, std::string_view content) {
  auto created = linux_io::CreateLockedTemporary(native, path);
  if (!created.ok()) return created.error();
  Fd fd(created->fd);
  const std::string temp = created->name;
  auto fail = [&](const char* what) -> Result<int> {
    const int code = errno;
    ::unlink(temp.c_str());
    return SystemError(what, path, code);
  };
  struct stat old{};
  const mode_t mode = ::stat(native.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  if (::fchmod(fd.fd, mode) != 0) return fail("Cannot set file permissions");
  if (!WriteAll(fd.fd, content)) return fail("Cannot write file");
  if (::fsync(fd.fd) != 0) return fail("Cannot flush file");
  if (::rename(temp.c_str(), native.c_str()) != 0) return fail("Cannot replace file");
  // Make the rename itself durable.
  Fd dir(::open(FolderOf(native).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd >= 0) ::fsync(dir.fd);
  return fd.Take();
}

// Holds the file that stands under the path (if any) while it is being replaced, so
// that no HeldFile starts in between; refuses when a HeldFile already holds it.
// Gives -1 when there is no file.
Result<int> LockExisting(const std::string& native, const std::string& path) {
  Fd old(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
  if (old.fd < 0) return -1;
  if (::flock(old.fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return Error{"File is in use by another program", path};
    return SystemError("Cannot lock file", path);
  }
  return old.Take();
}

}  // namespace

char PathSeparator() { return '/'; }
bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }
bool IsAbsolutePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

bool FileExists(const std::string& path) {
  struct stat st{};
  return ::stat(Native(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat st{};
  return ::stat(Native(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result<std::string> ReadWholeFile(const std::string& path) {
  Fd fd(::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.fd < 0) return SystemError("Cannot open file", path);
  return ReadAllFrom(fd.fd, path);
}

Status ReplaceFile(const std::string& path, std::string_view content) {
  const std::string native = Native(path);
  auto old = LockExisting(native, path);
  if (!old.ok()) return old.error();
  const Fd old_lock(*old);
  auto temp = WriteTemporary(native, path, content);
  if (!temp.ok()) return temp.error();
  ::close(*temp);
  return Status::Ok();
}

Status CreateFolder(const std::string& path) {
  if (::mkdir(Native(path).c_str(), 0755) != 0 && errno != EEXIST) return SystemError("Cannot create folder", path);
  return Status::Ok();
}

Status RemoveFile(const std::string& path) {
  if (::unlink(Native(path).c_str()) != 0) return SystemError("Cannot delete file", path);
  return Status::Ok();
}

std::optional<std::uint64_t> FileSize(const std::string& path) {
  struct stat st{};
  if (::stat(Native(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

Status CopyFile(const std::string& from, const std::string& to, CopyTime time) {
  Fd in(::open(Native(from).c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) return SystemError("Cannot open file", from);
  struct stat st{};
  if (::fstat(in.fd, &st) != 0) return SystemError("Cannot read file", from);
  if (S_ISDIR(st.st_mode)) return Error{"Cannot read file (it is a folder)", from};
  (void)::posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  auto target = StreamedReplacement::Begin(to);
  if (!target.ok()) return target.error();
  // The length the file had at the start: a file that another console keeps appending
  // to (the shared work log) is not followed for ever. The pieces are copied by the
  // kernel, never through our memory: a copy of a table of a gigabyte costs a fraction.
  for (off_t offset = 0; offset < st.st_size;) {
    const auto wanted = static_cast<std::uint64_t>(std::min<off_t>(st.st_size - offset, kCopyPiece));
    auto n = target->WriteFrom(in.fd, static_cast<std::uint64_t>(offset), wanted);
    if (!n.ok()) return n.error();
    if (*n == 0) break;
    offset += static_cast<off_t>(*n);
    CrashPoint("copy.after_piece");
  }
  if (Status committed = target->Commit(); !committed) return committed;
  if (time == CopyTime::kKeep) {
    // The time the source had when the copy began: a source changed meanwhile then
    // differs from its copy, and the next backup copies it again.
    return SetFileTimeOf(to, FileTime{static_cast<std::int64_t>(st.st_mtim.tv_sec),
                                      static_cast<std::int32_t>(st.st_mtim.tv_nsec)});
  }
  return Status::Ok();
}

Result<HeldFile> HeldFile::Acquire(const std::string& path) {
  const std::string native = Native(path);
  // The file under the path may be swapped by its writer between open and lock;
  // a hold on a file that is no longer under the path is worthless, so try again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    Fd fd(::open(native.c_str(), O_RDWR | O_CLOEXEC));
    if (fd.fd < 0) return SystemError("Cannot open file", path);
    if (::flock(fd.fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return Error{"File is in use by another program", path};
      return SystemError("Cannot lock file", path);
    }
    struct stat held{}, named{};
    if (::fstat(fd.fd, &held) == 0 && ::stat(native.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      return HeldFile(path, fd.Take());
    }
  }
  return Error{"File keeps changing while being opened", path};
}

Result<HeldFile> HeldFile::Create(const std::string& path, std::string_view content) {
  const std::string native = Native(path);
  auto old = LockExisting(native, path);
  if (!old.ok()) return old.error();
  const Fd old_lock(*old);
  auto fd = WriteTemporary(native, path, content);
  if (!fd.ok()) return fd.error();
  return HeldFile(path, *fd);
}

HeldFile::HeldFile(HeldFile&& other) noexcept : path_(std::move(other.path_)), handle_(other.handle_) {
  other.handle_ = -1;
}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  if (this != &other) {
    Release();
    path_ = std::move(other.path_);
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

HeldFile::~HeldFile() { Release(); }

void HeldFile::Release() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

Result<std::string> HeldFile::Read() const { return ReadAllFrom(static_cast<int>(handle_), path_); }

Status HeldFile::Replace(std::string_view content) {
  auto fd = WriteTemporary(Native(path_), path_, content);
  if (!fd.ok()) return fd.error();
  Release();
  handle_ = *fd;
  return Status::Ok();
}

}  // namespace platform
