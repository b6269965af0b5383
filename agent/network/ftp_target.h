#pragma once

// The agent's FTP targets: "FTP://" [user [":" password] "@"] host ["/" directory [":" port]].
// The port follows the directory, as the agent has always written it; a port written
// after the host stays part of the host name, so such a target fails to connect
// instead of reaching another server.

#include <string>
#include <string_view>

namespace agent::network {

inline constexpr char kFtpScheme[] = "FTP://";
inline constexpr char kAnonymousUser[] = "anonymous";
// Anonymous FTP asks for an e-mail address as the password.
inline constexpr char kAnonymousPassword[] = "mevrix@localhost";
inline constexpr int kDefaultFtpPort = 21;

struct FtpTarget {
  std::string host;
  std::string directory;
  std::string user = kAnonymousUser;
  std::string password = kAnonymousPassword;
  int port = kDefaultFtpPort;
  // False when a port was written but is not a number in 1..65535.
  bool port_valid = true;
};

// True when the text names an FTP target rather than a folder.
bool IsFtpTarget(std::string_view text);

// Splits a target. The first "@" ends the credentials, so a password cannot hold
// one (the rest becomes part of the host name). Expects a text IsFtpTarget accepts.
FtpTarget ParseFtpTarget(std::string_view text);

// The target with each character of its password replaced by "*", for logs and
// screens; any other text comes back unchanged.
std::string MaskFtpPassword(std::string_view target);

}  // namespace agent::network
