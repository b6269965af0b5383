/*
 * Runs one collection from the command line and turns its outcome into the exit status. The two
 * information options are answered before the machine is opened, so they work even where opening
 * would fail. Otherwise the opened machine feeds the collectors, and both go to the run object,
 * whose result is returned unchanged.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "agent/collect/machine_collectors.h"
#include "agent/run/data_module.h"
#include "platform/api/machine.h"
#include "platform/api/terminal.h"
#include "platform/api/write_errors.h"
#include "shared/text/codepage.h"

#ifndef INVENTORY_VERSION
// A build may define its own value; it must be a string literal, because it is joined to the
// program name at compile time.
#define INVENTORY_VERSION "1.33"
#endif

namespace {

constexpr char kUsage[] =
    "Usage: mevrix [/SMART] [ARGUMENT...]\n"
    "       mevrix \xE2\x84\x96          (the numero sign alone: ask for the inventory number)\n"
    "       mevrix --help | --version\n"
    "One collection run: the computer's configuration into its configuration file.\n"
    "Settings: mevrix.ini beside the program; when that folder takes no files and holds\n"
    "none, /etc/mevrix/mevrix.ini.\n"
    "  /SMART      the start from the autostart entry (RunMode=1); not recorded\n"
    "  ARGUMENT    recorded in [Info] as Param_1, Param_2, ...; names the file when\n"
    "              MACaddrToFileName is 11 to 19\n"
    "  --help      this text\n"
    "  --version   the program's version\n"
    "Exit status: 0 the run is done (also a run the settings end early: RunMode=1, no\n"
    "network card with NoBadMACaddr=1); 1 the settings file or the configuration file\n"
    "cannot be opened; 2 the configuration file was not written or not delivered.\n";

}  // namespace

int main(int argc, char** argv) {
  // Only as the one argument: any other argument is the run's own (a Param_n value).
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::puts("mevrix " INVENTORY_VERSION);
    return 0;
  }
  // A write past the file-size limit fails and is reported instead of ending the run.
  platform::ReportFileSizeLimitAsWriteError();
  auto machine = platform::OpenMachine();
  if (!machine.ok()) {
    // The error text is in code page 1251 and is converted to UTF-8 for the terminal.
    std::fprintf(stderr, "mevrix: %s\n", shared::text::Cp1251ToUtf8(machine.error().Text()).c_str());
    return 1;
  }
  std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
  agent::collect::MachineCollectors collectors(**machine);
  // Declared after the machine and the collectors, so it is destroyed before both. The arguments
  // are moved in and must not be used afterwards.
  agent::run::TDataModule1 run(**machine, collectors, std::move(arguments));
  return run.DataModule1Create();
}
