// Shared files and their locks through LockFileEx. Windows locks are mandatory within
// their range: the tables lock only the ranges their writers and readers agree on,
// and the locks of whole programs lie far beyond any content.
#include <utility>

#include "platform/api/file_lock.h"
#include "platform/api/instance_lock.h"
#include "platform/api/process_lock.h"
#include "platform/windows/windows_io.h"

namespace platform {
namespace {

using shared::Error;
using windows_io::SystemError;
using windows_io::ToHandle;
using windows_io::ToInt;
using windows_io::Wide;

// A length of 0 reaches to the end and beyond: up to the hold byte, never over it.
std::uint64_t RangeLength(std::uint64_t offset, std::uint64_t length) {
  if (length != 0) return length;
  // An offset 10 bytes below the hold byte gives a length of 10, so the last byte locked is the
  // one before it. An offset at or past the hold byte gives 1.
  return offset < windows_io::kHoldOffset ? windows_io::kHoldOffset - offset : 1;
}

// Splits the offset into the two 32-bit halves the lock calls take: 0x100000005 becomes Offset 5
// and OffsetHigh 1.
OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// Opens (creating when missing) a lock file and takes its one lock without waiting.
// An invalid handle when another open holds it.
shared::Result<HANDLE> TakeLockFile(const std::string& path) {
  windows_io::Handle handle(::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, windows_io::kShareAll,
                                          nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) return SystemError("Cannot open lock file", path);
  if (!windows_io::LockHold(handle.get())) {
    // A lock held elsewhere is an expected outcome, so it comes back as a successful result with
    // an invalid handle, and callers must test for that after ok().
    if (::GetLastError() == ERROR_LOCK_VIOLATION) return INVALID_HANDLE_VALUE;
    return SystemError("Cannot lock file", path);
  }
  // The caller now owns the handle and must keep it open for as long as the lock is wanted.
  return handle.Take();
}

}  // namespace

shared::Result<LockableFile> LockableFile::Open(const std::string& path, bool writable) {
  // Gives a folder its own message. A missing path passes this test and gets its error from the
  // open below, which never creates a file.
  if (const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return Error{"Cannot open file (it is a folder)", path};
  HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_READ | (writable ? GENERIC_WRITE : 0),
                                windows_io::kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return SystemError("Cannot open file", path);
  return LockableFile(path, ToInt(handle), writable);
}

LockableFile::LockableFile(LockableFile&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, -1)), writable_(other.writable_) {}

LockableFile& LockableFile::operator=(LockableFile&& other) noexcept {
  if (this != &other) {
    // The handle held so far would leak if it were overwritten.
    Close();
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, -1);
    writable_ = other.writable_;
  }
  return *this;
}

LockableFile::~LockableFile() { Close(); }

void LockableFile::Close() {
  if (handle_ != -1) ::CloseHandle(ToHandle(handle_));
  handle_ = -1;
}

// The result is the count actually read, which callers must use instead of size.
shared::Result<size_t> LockableFile::ReadAt(std::uint64_t offset, char* data, size_t size) const {
  size_t done = 0;
  if (!windows_io::ReadAt(ToHandle(handle_), offset, data, size, &done)) return SystemError("Cannot read file", path_);
  return done;
}

shared::Status LockableFile::WriteAt(std::uint64_t offset, std::string_view data) {
  if (!windows_io::WriteAllAt(ToHandle(handle_), data, offset)) return SystemError("Cannot write file", path_);
  return {};
}

shared::Result<std::uint64_t> LockableFile::Size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(ToHandle(handle_), &size)) return SystemError("Cannot read file size", path_);
  return static_cast<std::uint64_t>(size.QuadPart);
}

// Sets the end of file without moving the file pointer. A size beyond the present end makes the
// file longer.
shared::Status LockableFile::Truncate(std::uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!::SetFileInformationByHandle(ToHandle(handle_), FileEndOfFileInfo, &end, sizeof end))
    return SystemError("Cannot cut file", path_);
  return {};
}

shared::Result<FileLock> FileLock::Take(const LockableFile& file, LockMode mode, std::uint64_t offset,
                                        std::uint64_t length, bool wait) {
  // The length actually locked is worked out once and stored in the FileLock, because the unlock
  // has to name the same range.
  const std::uint64_t range = RangeLength(offset, length);
  OVERLAPPED at = At(offset);
  // Without the exclusive flag LockFileEx takes a shared lock, which other shared locks may
  // overlap.
  DWORD flags = mode == LockMode::kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
  if (!wait) flags |= LOCKFILE_FAIL_IMMEDIATELY;
  // The handle was opened without overlapped mode, so with wait set this call blocks the thread
  // until the range is free.
  if (!::LockFileEx(ToHandle(file.handle()), flags, 0, static_cast<DWORD>(range), static_cast<DWORD>(range >> 32), &at)) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
      return Error{"File is locked by another program", file.path()};
    return SystemError("Cannot lock file", file.path(), code);
  }
  // The lock keeps the raw handle value and not the file object. Moving the LockableFile keeps
  // that value good, but the file must stay open until the lock is released.
  return FileLock(file.handle(), offset, range);
}

shared::Result<FileLock> FileLock::Acquire(const LockableFile& file, LockMode mode, std::uint64_t offset,
                                           std::uint64_t length) {
  return Take(file, mode, offset, length, true);
}

shared::Result<FileLock> FileLock::TryAcquire(const LockableFile& file, LockMode mode, std::uint64_t offset,
                                              std::uint64_t length) {
  return Take(file, mode, offset, length, false);
}

// The source gives up the handle, so the range is unlocked once, by the new owner.
FileLock::FileLock(FileLock&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), offset_(other.offset_), length_(other.length_) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    // Unlocks the range this object held before it takes over the other one.
    Release();
    handle_ = std::exchange(other.handle_, -1);
    offset_ = other.offset_;
    length_ = other.length_;
  }
  return *this;
}

FileLock::~FileLock() { Release(); }

// Unlocks exactly the offset and length that Take locked; Windows does not unlock part of a locked
// range. The handle stays open, since it belongs to the LockableFile.
void FileLock::Release() {
  if (handle_ != -1) {
    OVERLAPPED at = At(offset_);
    ::UnlockFileEx(ToHandle(handle_), 0, static_cast<DWORD>(length_), static_cast<DWORD>(length_ >> 32), &at);
  }
  handle_ = -1;
}

// Has three outcomes: an error when the lock file cannot be opened or locked, an empty ProcessLock
// when another holder has it, and otherwise a lock that lasts until Release.
shared::Result<ProcessLock> ProcessLock::TryAcquire(const std::string& path) {
  auto taken = TakeLockFile(path);
  if (!taken.ok()) return taken.error();
  if (*taken == INVALID_HANDLE_VALUE) return ProcessLock();
  return ProcessLock(ToInt(*taken));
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

// Closing the handle ends the lock with it, so no unlock call is needed. The lock file itself
// stays on disk for the next holder.
void ProcessLock::Release() {
  if (handle_ >= 0) ::CloseHandle(ToHandle(handle_));
  handle_ = -1;
}

// Folder "C:\data" and name "x" give "C:\data\x.lock"; an empty folder gives "x.lock" in the
// current folder.
shared::Result<InstanceLock> InstanceLock::Acquire(const std::string& folder, const std::string& name) {
  const bool separated = folder.empty() || folder.back() == '\\' || folder.back() == '/';
  const std::string path = separated ? folder + name + ".lock" : folder + "\\" + name + ".lock";
  // The result is not checked because the folder often exists already; if it cannot be made,
  // opening the lock file reports the error. Just the last level is created.
  if (!folder.empty()) ::CreateDirectoryW(Wide(folder).c_str(), nullptr);
  auto taken = TakeLockFile(path);
  if (!taken.ok()) return taken.error();
  // A handle of -1 tells the caller that another holder has the lock, as opposed to an error.
  if (*taken == INVALID_HANDLE_VALUE) return InstanceLock(-1);
  return InstanceLock(ToInt(*taken));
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

// Also runs for an instance that never got the lock, where -1 makes it do nothing.
void InstanceLock::Release() {
  if (handle_ >= 0) ::CloseHandle(ToHandle(handle_));
  handle_ = -1;
}

}  // namespace platform
