#pragma once

// The agent's FTP session: open a target text, fetch or send files by name in the
// target's directory, close. Each step answers true or false as the agent's run
// needs it; the last failure stays readable for the log (it never holds the password).

#include <functional>
#include <string>
#include <string_view>

#include "platform/api/ftp_client.h"
#include "shared/util/result.h"

namespace agent::network {

class FtpDelivery {
 public:
  // The client stays the caller's and must outlive the delivery.
  explicit FtpDelivery(platform::FtpClient& client) : client_(client) {}

  // Connects and logs in as the target says; enters the directory only when it is
  // longer than one character (a lone "/" or "." means the login directory).
  bool FtpOpen(std::string_view target);
  bool FtpGet(const std::string& remote_name, const std::string& local_path);
  bool FtpPut(const std::string& local_path, const std::string& remote_name);
  void FtpClose();

  // What the last failed step reported; empty after a success.
  const shared::Error& last_error() const { return last_error_; }

 private:
  bool Record(const shared::Status& status);

  platform::FtpClient& client_;
  shared::Error last_error_;
};

inline constexpr int kDownloadAttempts = 4;
inline constexpr int kUploadAttempts = 3;

// Runs `attempt` until it succeeds, at most `attempts` times; true on a success.
bool Retry(int attempts, const std::function<bool()>& attempt);
inline bool DownloadWithRetries(const std::function<bool()>& attempt) { return Retry(kDownloadAttempts, attempt); }
inline bool UploadWithRetries(const std::function<bool()>& attempt) { return Retry(kUploadAttempts, attempt); }

}  // namespace agent::network
