#include "platform/api/network_drive.h"

namespace platform {

// Linux names no drives: shares are mounted by the administrator, and a folder given
// as "\\server\share" is read as it stands.
shared::Status ConnectDrive(const std::string& drive, const std::string& remote) {
  return shared::Error{"Drive letters do not exist on this system: " + drive, remote};
}

void DisconnectDrive(const std::string&) {}

}  // namespace platform
