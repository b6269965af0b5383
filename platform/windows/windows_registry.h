#pragma once

#include <memory>

#include "platform/api/registry.h"

namespace platform {

// The system's own registry through the Win32 registry functions.
std::unique_ptr<Registry> CreateWindowsRegistry();

}  // namespace platform
