#pragma once

// What a command-line run learns of the terminal it was started from.

#include <string>
#include <vector>

namespace platform {

// The program's arguments after its name, in code page 1251. A Linux terminal passes
// UTF-8; Windows hands `argv` over in the system's ANSI code page, so there the wide
// command line is read instead.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// True when standard error goes to a terminal (a progress line is worth drawing).
bool StandardErrorIsTerminal();

}  // namespace platform
