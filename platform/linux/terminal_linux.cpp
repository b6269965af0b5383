/*
 * Checks for a terminal and converts the arguments from UTF-8 to the programs' code page.
 */
#include "platform/api/terminal.h"

#include <unistd.h>

#include "shared/text/codepage.h"

namespace platform {

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  // Starts at 1 to leave out the program name.
  for (int i = 1; i < argc; ++i) arguments.push_back(shared::text::Utf8ToCp1251(argv[i]));
  return arguments;
}

}  // namespace platform
