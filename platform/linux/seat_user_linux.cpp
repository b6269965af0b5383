#include "platform/linux/seat_user.h"

#include <signal.h>
#include <utmpx.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace platform {
namespace {

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// The KEY=VALUE lines of one of logind's state files.
std::map<std::string, std::string> ReadEnvironmentFile(const std::string& path) {
  std::map<std::string, std::string> values;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos || line[0] == '#') continue;
    values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

std::optional<std::string> LogindSeatUser(const std::string& root) {
  const auto seat = ReadEnvironmentFile(root + "run/systemd/seats/seat0");
  const auto active = seat.find("ACTIVE");
  // A session name is a plain word; anything else would leave the sessions folder.
  if (active == seat.end() || active->second.empty() || active->second.find('/') != std::string::npos ||
      active->second[0] == '.')
    return std::nullopt;
  const auto session = ReadEnvironmentFile(root + "run/systemd/sessions/" + active->second);
  const auto user = session.find("USER");
  const auto kind = session.find("CLASS");
  if (user == session.end() || user->second.empty()) return std::nullopt;
  // The display manager's login screen runs as its own account while nobody is in.
  if (kind != session.end() && kind->second != "user") return std::nullopt;
  return user->second;
}

std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

bool ProcessAlive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// A login at the machine itself: a virtual console, a display, or a terminal opened
// on a local display; remote logins come in on pseudo-terminals from elsewhere.
bool LocalLogin(const utmpx& entry) {
  const std::string line = Field(entry.ut_line, sizeof entry.ut_line);
  const std::string host = Field(entry.ut_host, sizeof entry.ut_host);
  if (line.rfind("pts/", 0) != 0) return true;
  return !host.empty() && host[0] == ':';
}

std::optional<std::string> UtmpSeatUser(const std::string& root) {
  for (const char* place : {"run/utmp", "var/run/utmp"}) {
    std::ifstream in(root + place, std::ios::binary);
    if (!in) continue;
    utmpx entry{};
    while (in.read(reinterpret_cast<char*>(&entry), sizeof entry)) {
      if (entry.ut_type != USER_PROCESS || !ProcessAlive(entry.ut_pid) || !LocalLogin(entry)) continue;
      const std::string user = Field(entry.ut_user, sizeof entry.ut_user);
      if (!user.empty()) return user;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> SeatUserName(const std::string& root) {
  const std::string base = WithSlash(root);
  if (auto user = LogindSeatUser(base)) return user;
  return UtmpSeatUser(base);
}

bool IsSystemAccount(unsigned uid, const std::string& root) {
  unsigned first_user = 1000;
  std::ifstream in(WithSlash(root) + "etc/login.defs");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    unsigned value = 0;
    if (words >> key && key == "UID_MIN" && words >> value) first_user = value;
  }
  return uid < first_user;
}

}  // namespace platform
