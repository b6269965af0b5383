/*
 * Finds the folder of the running executable and the home folder of the user, and tests whether a
 * folder can be written to. Paths are UTF-8 towards the system and code page 1251 towards the
 * caller.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/api/program_folders.h"
#include "shared/text/codepage.h"

namespace platform {
namespace {

// An empty path becomes "/".
std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

}  // namespace

std::string ProgramFolder() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without a readable link the working folder stands in.
  if (error) return shared::text::Utf8ToCp1251(WithSlash(std::filesystem::current_path(error).string()));
  return shared::text::Utf8ToCp1251(WithSlash(exe.parent_path().string()));
}

bool FolderTakesFiles(const std::string& folder) {
  // Creating an entry in a folder takes both write and search permission.
  return ::access(shared::text::Cp1251ToUtf8(folder).c_str(), W_OK | X_OK) == 0;
}

std::string StartBrowseFolder() {
  // A HOME that is unset or relative is passed over for the password database, and "/" is the last
  // resort.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
    return shared::text::Utf8ToCp1251(WithSlash(home));
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
    return shared::text::Utf8ToCp1251(WithSlash(pw->pw_dir));
  return "/";
}

}  // namespace platform
