#pragma once

// garvel's command line: the options, the batch check and the window.

#include <string>
#include <vector>

namespace watchdog::app {

struct Options {
  std::string ini;         // system text
  std::string screenshot;  // system text
  std::string page = "settings";
  bool help = false;
  bool batch = false;
};

const char* Usage();
// The options, or in `error` the text of what is wrong with them.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error);
// The whole program after main: returns its exit status.
int RunGarvel(int argc, char** argv);

}  // namespace watchdog::app
