#pragma once

// A lock that one process at a time holds through a lock file, for work that several
// programs must not do at once (the consoles sharing one base folder saving its tree).
// The lock file is created when missing and never removed, so that every taker locks
// the same file; the lock is given up when its holder ends in whatever way, so a
// killed holder never keeps the others out. Two takers in one process exclude each
// other as two processes do.

#include <cstdint>
#include <string>

#include "shared/util/result.h"

namespace platform {

class ProcessLock {
 public:
  // Tries once: held() is false while another taker holds the lock; an error when the
  // lock file cannot be opened or created.
  static shared::Result<ProcessLock> TryAcquire(const std::string& path);

  ProcessLock() = default;
  ProcessLock(ProcessLock&& other) noexcept;
  ProcessLock& operator=(ProcessLock&& other) noexcept;
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;
  ~ProcessLock();

  bool held() const { return handle_ >= 0; }
  void Release();

 private:
  explicit ProcessLock(std::intptr_t handle) : handle_(handle) {}

  std::intptr_t handle_ = -1;
};

}  // namespace platform
