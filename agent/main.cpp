#include <cstdio>
#include <string>
#include <vector>

#include "agent/collect/machine_collectors.h"
#include "agent/run/data_module.h"
#include "platform/api/machine.h"
#include "platform/api/write_errors.h"
#include "shared/text/codepage.h"

int main(int argc, char** argv) {
  // A write past the file-size limit fails and is reported instead of ending the run.
  platform::ReportFileSizeLimitAsWriteError();
  auto machine = platform::OpenMachine();
  if (!machine.ok()) {
    std::fprintf(stderr, "mevrix: %s\n", shared::text::Cp1251ToUtf8(machine.error().Text()).c_str());
    return 1;
  }
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(shared::text::Utf8ToCp1251(argv[i]));
  agent::collect::MachineCollectors collectors(**machine);
  agent::run::TDataModule1 run(**machine, collectors, std::move(arguments));
  return run.DataModule1Create();
}
