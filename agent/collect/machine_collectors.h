#pragma once

// The collectors of a run on a given machine. A Windows machine (or a fixture that
// describes one) is collected by the Windows algorithms over the registry and the
// system's answers; any other machine by the Linux sources, which fill the same
// sections with the same line prefixes. Processor, memory, drives, SMART and the
// additional module share one algorithm over the platform interfaces.

#include <memory>

#include "agent/collect/collectors.h"
#include "agent/linux/linux_sources.h"
#include "platform/api/machine.h"

namespace agent::collect {

class MachineCollectors : public Collectors {
 public:
  explicit MachineCollectors(platform::Machine& machine);

  std::string OperatingSystem() override;
  std::string Bios() override;
  ProcessorInfo Processor() override;
  long long MemoryMb() override;
  DriveScan Drives(int min_drv, int max_drv, int free_alarm_percent) override;
  void Smart(shared::ini::ProfileFile& file, changes::ChangeList& changes) override;
  std::vector<std::string> List(ListKind kind, ListContext& context) override;
  void Additional(shared::ini::ProfileFile& file, ListContext& context) override;

 private:
  platform::Machine& machine_;
  platform::WindowsInfo* windows_;
  std::unique_ptr<linux_sources::LinuxSources> linux_;  // set when the machine is no Windows system
};

}  // namespace agent::collect
