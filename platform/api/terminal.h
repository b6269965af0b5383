#pragma once

// What a command-line run learns of the terminal it was started from.

namespace platform {

// True when standard error goes to a terminal (a progress line is worth drawing).
bool StandardErrorIsTerminal();

}  // namespace platform
