#pragma once

// A file shared by several processes that take turns through advisory locks on byte
// ranges (the dBase tables of the console, opened by several consoles at once).

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/util/result.h"

namespace platform {

// A file opened for positioned reads and writes. Paths are system text (code page 1251).
class LockableFile {
 public:
  // Opens an existing file; `writable` asks for reading and writing.
  static shared::Result<LockableFile> Open(const std::string& path, bool writable);

  LockableFile(LockableFile&& other) noexcept;
  LockableFile& operator=(LockableFile&& other) noexcept;
  LockableFile(const LockableFile&) = delete;
  LockableFile& operator=(const LockableFile&) = delete;
  ~LockableFile();

  const std::string& path() const { return path_; }
  bool writable() const { return writable_; }
  std::intptr_t handle() const { return handle_; }

  // Reads up to `size` bytes at `offset`; fewer only at the end of the file.
  shared::Result<size_t> ReadAt(std::uint64_t offset, char* data, size_t size) const;
  shared::Status WriteAt(std::uint64_t offset, std::string_view data);
  shared::Result<std::uint64_t> Size() const;
  // Sets the length of the file to `size` bytes (cuts what lies beyond).
  shared::Status Truncate(std::uint64_t size);

 private:
  LockableFile(std::string path, std::intptr_t handle, bool writable)
      : path_(std::move(path)), handle_(handle), writable_(writable) {}
  void Close();

  std::string path_;
  std::intptr_t handle_ = -1;
  bool writable_ = false;
};

enum class LockMode { kShared, kExclusive };

// An advisory lock on a byte range of one open LockableFile, released when the lock
// is destroyed. The lock belongs to that open of the file: two opens in one process
// exclude each other just as two processes do, and closing another open of the same
// file leaves it in place. The range may lie beyond the end of the file; a length of
// 0 reaches to the end and beyond. An exclusive lock needs a writable file.
class FileLock {
 public:
  // Waits until no conflicting lock is held.
  static shared::Result<FileLock> Acquire(const LockableFile& file, LockMode mode, std::uint64_t offset = 0,
                                          std::uint64_t length = 0);
  // Fails at once while another open of the file holds a conflicting lock.
  static shared::Result<FileLock> TryAcquire(const LockableFile& file, LockMode mode, std::uint64_t offset = 0,
                                             std::uint64_t length = 0);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  FileLock(std::intptr_t handle, std::uint64_t offset, std::uint64_t length)
      : handle_(handle), offset_(offset), length_(length) {}
  static shared::Result<FileLock> Take(const LockableFile& file, LockMode mode, std::uint64_t offset,
                                       std::uint64_t length, bool wait);
  void Release();

  std::intptr_t handle_ = -1;
  std::uint64_t offset_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace platform
