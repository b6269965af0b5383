// The console `ordla`: its window, and the same binary runs the batch operations
// without a window.

#include <iostream>
#include <string>
#include <vector>

#include "console/app/batch.h"
#include "console/app/window_options.h"
#include "console/app/window_run.h"
#include "platform/api/terminal.h"
#include "platform/api/write_errors.h"
#include "shared/text/codepage.h"

#ifndef INVENTORY_VERSION
#define INVENTORY_VERSION "1.33"
#endif

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::cout << "ordla " INVENTORY_VERSION "\n";
    return 0;
  }
  // A table write past the file-size limit must come back as an error the update reports.
  platform::ReportFileSizeLimitAsWriteError();
  // The programs work in code page 1251; the terminal speaks UTF-8.
  const std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
  if (!arguments.empty() && (arguments.front() == "--batch" || arguments.front() == "--help")) {
    console::app::BatchSystem system = console::app::SystemForThisComputer();
    if (platform::StandardErrorIsTerminal()) system.progress = &std::cerr;
    system.write_pdf = console::app::BatchPdfWriter();
    const int result = console::app::RunBatch(arguments, std::cout, std::cerr, system);
    if (arguments.front() == "--help") std::cout << "\n" << console::app::WindowUsage();
    return result;
  }
  console::app::WindowOptions options;
  if (const std::string complaint = console::app::ParseWindowOptions(arguments, options); !complaint.empty()) {
    std::cerr << "ordla: " << shared::text::Cp1251ToUtf8(complaint) << "\nTry: ordla --help\n";
    return console::app::kBatchBadArguments;
  }
  return console::app::RunWindow(options, argc, argv);
}
