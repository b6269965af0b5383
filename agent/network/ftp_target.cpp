/*
 * Splits FTP target texts into login, host, directory and port, and hides the password for
 * display. Parsing and masking find the credentials through the same helper, so they agree on
 * where the login ends. Parsing goes by position and does not test the scheme itself, so
 * IsFtpTarget has to be asked first.
 */
#include "agent/network/ftp_target.h"

#include <charconv>

namespace agent::network {
namespace {

constexpr size_t kSchemeLength = sizeof(kFtpScheme) - 1;

// The digit test comes first because from_chars would take a minus sign. An overflowing number
// fails through `error`, and `port` is written only on success.
bool ParsePort(std::string_view text, int& port) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535) return false;
  port = value;
  return true;
}

// Where the credentials lie: between the scheme and the first "@".
struct Credentials {
  bool present = false;
  size_t begin = 0;
  size_t end = 0;  // the position of the "@"
};

Credentials FindCredentials(std::string_view text) {
  const size_t at = text.find('@');
  if (at == std::string_view::npos) return {};
  // An "@" inside the first six characters would put the end before the beginning; the smaller
  // position gives an empty login instead.
  const size_t begin = at < kSchemeLength ? at : kSchemeLength;
  return {true, begin, at};
}

}  // namespace

bool IsFtpTarget(std::string_view text) {
  if (text.size() < kSchemeLength) return false;
  for (size_t i = 0; i < kSchemeLength; ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kFtpScheme[i]) return false;
  }
  return true;
}

FtpTarget ParseFtpTarget(std::string_view text) {
  FtpTarget target;
  const Credentials credentials = FindCredentials(text);
  std::string_view host_part;
  if (credentials.present) {
    host_part = text.substr(credentials.end + 1);
    const std::string_view login = text.substr(credentials.begin, credentials.end - credentials.begin);
    const size_t colon = login.find(':');
    if (colon == std::string_view::npos) {
      target.user = std::string(login);
    } else {
      target.user = std::string(login.substr(0, colon));
      target.password = std::string(login.substr(colon + 1));
    }
  } else {
    host_part = text.size() > kSchemeLength ? text.substr(kSchemeLength) : std::string_view();
  }

  const size_t slash = host_part.find('/');
  // A slash at position 0 is not split off, so an empty host keeps the slash and what follows as
  // its name.
  if (slash != std::string_view::npos && slash > 0) {
    std::string_view directory = host_part.substr(slash + 1);
    host_part = host_part.substr(0, slash);
    const size_t colon = directory.find(':');
    if (colon != std::string_view::npos) {
      target.port_valid = ParsePort(directory.substr(colon + 1), target.port);
      directory = directory.substr(0, colon);
    }
    target.directory = std::string(directory);
  }
  target.host = std::string(host_part);
  return target;
}

std::string MaskFtpPassword(std::string_view target) {
  std::string masked(target);
  if (!IsFtpTarget(target)) return masked;
  const Credentials credentials = FindCredentials(target);
  if (!credentials.present) return masked;
  // The search starts behind the scheme, whose own colon would otherwise match first.
  const size_t colon = target.substr(0, credentials.end).find(':', credentials.begin);
  if (colon == std::string_view::npos) return masked;
  for (size_t i = colon + 1; i < credentials.end; ++i) masked[i] = '*';
  return masked;
}

}  // namespace agent::network
