#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/api/file_system.h"
#include "platform/linux/linux_hardware.h"
#include "shared/text/codepage.h"

namespace platform {
namespace {

class LinuxPrograms final : public Programs {
 public:
  shared::Status StartDetached(const std::string& program, const std::string& parameters,
                               const std::string& working_folder) override {
    // The administrator's command line is handed to the shell as it stands, as the
    // system's own program start would; the program path is quoted.
    std::string quoted = "'";
    for (char c : shared::text::Cp1251ToUtf8(program)) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    const std::string command = quoted + " " + shared::text::Cp1251ToUtf8(parameters);
    const std::string folder = shared::text::Cp1251ToUtf8(working_folder);
    const pid_t child = ::fork();
    if (child < 0) return shared::Error{"Cannot start the program", program};
    if (child == 0) {
      // The intermediate child starts a new session and leaves at once, so the program
      // is nobody's child and runs on after the agent ends.
      ::setsid();
      if (::fork() != 0) ::_exit(0);
      if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(127);
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
      }
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return shared::Status::Ok();
  }

  std::string LocalPath(const std::string& path) override { return path; }
  std::optional<std::uint64_t> FileSizeOf(const std::string& path) override { return FileSize(path); }

  std::vector<std::string> ListFiles(const std::string& folder) override {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(shared::text::Cp1251ToUtf8(folder), error)) {
      if (entry.is_regular_file(error)) names.push_back(shared::text::Utf8ToCp1251(entry.path().filename().string()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace

std::unique_ptr<Programs> CreateLinuxPrograms() { return std::make_unique<LinuxPrograms>(); }

}  // namespace platform
