/*
 * Finds the user's data and runtime folders from the environment, with fallbacks, and returns them
 * in code page 1251 with a closing slash.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/api/user_folders.h"
#include "shared/text/codepage.h"

namespace platform {
namespace {

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// Tries an absolute HOME, then the account's passwd entry, then /tmp.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  return "/tmp";
}

}  // namespace

std::string UserDataFolder() {
  // The XDG rules ignore relative values.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
    return shared::text::Utf8ToCp1251(WithSlash(data));
  return shared::text::Utf8ToCp1251(WithSlash(HomeFolder()) + ".local/share/");
}

// Without an absolute XDG_RUNTIME_DIR, runtime files share the data folder.
std::string UserRuntimeFolder() {
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run != nullptr && run[0] == '/')
    return shared::text::Utf8ToCp1251(WithSlash(run));
  return UserDataFolder();
}

}  // namespace platform
