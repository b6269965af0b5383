#pragma once

// Network folders connected as drive letters, so that a "\\server\share" folder can be
// read through a short local name.

#include <string>

#include "shared/util/result.h"

namespace platform {

// Connects `remote` to `drive` ("F:") as a disk resource with the credentials of the
// user running the program. Fails where the system has no drive letters.
shared::Status ConnectDrive(const std::string& drive, const std::string& remote);
// Cancels any connection of the drive; nothing happens when there is none.
void DisconnectDrive(const std::string& drive);

}  // namespace platform
