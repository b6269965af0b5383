#pragma once

// Runs a shell command line and takes what it prints on standard output, for the tests
// that start the real programs.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace test_support {

struct RunResult {
  int status = -1;     // the exit status; -1 when the command did not end normally
  std::string output;  // what the program printed (UTF-8)
};

inline RunResult RunCommand(const std::string& command) {
  RunResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace test_support
