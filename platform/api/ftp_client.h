#pragma once

// An FTP connection in passive mode with binary transfers.

#include <memory>
#include <string>

#include "shared/util/result.h"

namespace platform {

class FtpClient {
 public:
  virtual ~FtpClient() = default;
  // Connects and logs in; then changes to `directory` unless it is empty.
  virtual shared::Status Connect(const std::string& host, int port, const std::string& user,
                                 const std::string& password, const std::string& directory) = 0;
  // Copies the remote file of the current directory to `local_path` (overwriting).
  virtual shared::Status Get(const std::string& remote_name, const std::string& local_path) = 0;
  // Sends `local_path` as `remote_name` into the current directory.
  virtual shared::Status Put(const std::string& local_path, const std::string& remote_name) = 0;
  virtual void Close() = 0;
};

std::unique_ptr<FtpClient> CreateFtpClient();

}  // namespace platform
