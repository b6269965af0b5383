// garvel, the watchdog.

#include <cstdio>
#include <string>

#include "platform/api/write_errors.h"
#include "watchdog/app/garvel_app.h"

#ifndef INVENTORY_VERSION
#define INVENTORY_VERSION "1.33"
#endif

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::puts("garvel " INVENTORY_VERSION);
    return 0;
  }
  // A write past the file-size limit fails and is reported instead of ending the run.
  platform::ReportFileSizeLimitAsWriteError();
  return watchdog::app::RunGarvel(argc, argv);
}
