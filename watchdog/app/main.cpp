// garvel, the watchdog.

#include "platform/api/write_errors.h"
#include "watchdog/app/garvel_app.h"

int main(int argc, char** argv) {
  // A write past the file-size limit fails and is reported instead of ending the run.
  platform::ReportFileSizeLimitAsWriteError();
  return watchdog::app::RunGarvel(argc, argv);
}
