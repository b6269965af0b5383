#pragma once

// What every console benchmark sets up: a program folder with the empty tables and an
// `ordla.ini` for the user BENCH, and the environment of the console it starts there.

#include <string>

#include "console/archive/console_core.h"

namespace bench {

// `program` ends with the separator; `extra_ini` is appended to the settings as it stands
// (sections with CR LF). False, with a line on standard error, when it cannot be made.
bool MakeProgramFolder(const std::string& program, const std::string& extra_ini = {});

console::archive::ConsoleEnvironment BenchEnvironment(const std::string& program);

}  // namespace bench
