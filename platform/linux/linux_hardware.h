/*
 * Declares factories that return their objects in a unique_ptr, so the caller owns each result.
 */
#pragma once

#include <memory>

#include "platform/api/hardware.h"

namespace platform {

std::unique_ptr<Processor> CreateLinuxProcessor();
std::unique_ptr<Volumes> CreateLinuxVolumes();
std::unique_ptr<Programs> CreateLinuxPrograms();
std::unique_ptr<SmartDevice> CreateLinuxSmartDevice();

}  // namespace platform
