/*
 * Drives one FTP client through connecting, transferring and closing, and turns each step's status
 * into true or false while keeping its error.
 */
#include "agent/network/ftp_delivery.h"

#include "agent/network/ftp_target.h"

namespace agent::network {

// A success replaces the stored error with an empty one, so a failure must be read before the next
// step runs.
bool FtpDelivery::Record(const shared::Status& status) {
  last_error_ = status.ok() ? shared::Error{} : status.error();
  return status.ok();
}

bool FtpDelivery::FtpOpen(std::string_view target) {
  const FtpTarget parsed = ParseFtpTarget(target);
  if (!parsed.port_valid) {
    // Port 21 instead would reach a server the target does not name.
    return Record(shared::Error{"Invalid FTP port", MaskFtpPassword(target)});
  }
  const std::string directory = parsed.directory.size() > 1 ? parsed.directory : std::string();
  return Record(client_.Connect(parsed.host, parsed.port, parsed.user, parsed.password, directory));
}

bool FtpDelivery::FtpGet(const std::string& remote_name, const std::string& local_path) {
  return Record(client_.Get(remote_name, local_path));
}

bool FtpDelivery::FtpPut(const std::string& local_path, const std::string& remote_name) {
  return Record(client_.Put(local_path, remote_name));
}

// Closing records no status, so the error of a failed transfer can still be read afterwards.
void FtpDelivery::FtpClose() { client_.Close(); }

// Attempts follow one another without a pause; a count of zero or less returns false without
// calling `attempt`.
bool Retry(int attempts, const std::function<bool()>& attempt) {
  for (int i = 0; i < attempts; ++i) {
    if (attempt()) return true;
  }
  return false;
}

}  // namespace agent::network
