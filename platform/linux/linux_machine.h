/*
 * Declares the factory that gives the caller a new Linux machine.
 */
#pragma once

#include <memory>

#include "platform/api/machine.h"

namespace platform {

std::unique_ptr<Machine> CreateLinuxMachine();

}  // namespace platform
