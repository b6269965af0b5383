#pragma once

// The console's window run: the start-up with its picture, the main window, the closing.

#include "console/app/window_options.h"

namespace console::app {

// The exit code of the run. A build without Qt says so and returns 2.
int RunWindow(const WindowOptions& options, int argc, char** argv);

}  // namespace console::app
