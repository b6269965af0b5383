#pragma once

// One running instance of a program per user and computer. The lock belongs to the
// process: it is given up when the holder ends in whatever way, so a crashed program
// never keeps the next start out.

#include <cstdint>
#include <string>

#include "shared/util/result.h"

namespace platform {

class InstanceLock {
 public:
  // Takes the lock named `name` in `folder` (created when missing). The result holds
  // an InstanceLock whose held() is false when another process holds it; an error
  // when the lock cannot be tried at all.
  static shared::Result<InstanceLock> Acquire(const std::string& folder, const std::string& name);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

  bool held() const { return handle_ >= 0; }
  void Release();

 private:
  explicit InstanceLock(std::intptr_t handle) : handle_(handle) {}

  std::intptr_t handle_ = -1;
};

}  // namespace platform
