#pragma once

// The watchdog reads the disk-attribute names file as the console does.

#include "shared/ini/smart_names.h"

namespace watchdog::core {

using shared::ini::DecodeSmartLine;
using shared::ini::kSmartAttributeCount;
using shared::ini::LoadSmartNames;
using shared::ini::SmartNames;

}  // namespace watchdog::core
