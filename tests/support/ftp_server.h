#pragma once

// A real FTP server on 127.0.0.1 for one test: tests/support/ftp_server.py run as a
// child process, serving a folder to one user with a password and to anonymous
// users, writable by both. It goes away with the object.

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

class FtpServer {
 public:
  static constexpr char kUser[] = "collector";
  static constexpr char kPassword[] = "s3cret-Pa55";

  explicit FtpServer(const std::filesystem::path& root) {
    // Debian's interpreter is the one that sees the python3-pyftpdlib package; a
    // python3 earlier on PATH (pyenv, a virtualenv) may not have it.
    const std::string python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    const std::string script = TEST_DATA_DIR "/../support/ftp_server.py";
    std::vector<std::string> args = {python, script, root.string(), kUser, kPassword};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int to_child[2];
    int from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0) return;
    if (::pipe2(from_child, O_CLOEXEC) != 0) {
      ::close(to_child[0]);
      ::close(to_child[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(to_child[0], STDIN_FILENO);
      ::dup2(from_child[1], STDOUT_FILENO);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    stdin_ = to_child[1];
    if (pid_ < 0) {
      ::close(from_child[0]);
      return;
    }
    // The server prints its port once it listens, so no connection can come too early.
    std::string line;
    char c = 0;
    while (::read(from_child[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(from_child[0]);
    try {
      port_ = std::stoi(line);
    } catch (...) {
      port_ = 0;
    }
  }

  ~FtpServer() {
    if (stdin_ >= 0) ::close(stdin_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }

  FtpServer(const FtpServer&) = delete;
  FtpServer& operator=(const FtpServer&) = delete;

  // 0 when the server did not start.
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
};

}  // namespace test_support
