#pragma once

// The operating system's own machine; each backend (linux/, windows/) defines it, and
// the build links the one platform/CMakeLists.txt picks.

#include <memory>

#include "platform/api/machine.h"

namespace platform {

std::unique_ptr<Machine> CreateNativeMachine();

}  // namespace platform
