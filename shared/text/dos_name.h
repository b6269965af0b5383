#pragma once

// The 8.3 form of a file name under which the agent writes its configuration file when
// told to, and under which the console looks for it: while the name is longer than 11
// characters a leading "0" is removed, or else the last character; then the first 8
// characters, ".", and the next 3.

#include <string>

namespace shared::text {

std::string ConvertToDOS(std::string name);

}  // namespace shared::text
