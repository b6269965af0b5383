// A build without Qt has no windows; ordla runs its batch commands only.

#include <iostream>

#include "console/app/window_run.h"

namespace console::app {

PdfWriter BatchPdfWriter() { return {}; }

int RunWindow(const WindowOptions&, int, char**) {
  std::cerr << "ordla: the windows are not part of this build; use ordla --batch COMMAND or ordla --help\n";
  return 2;
}

}  // namespace console::app
