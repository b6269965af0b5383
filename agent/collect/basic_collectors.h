/*
 * Declares a collector that needs only the machine's system facts and registry, and overrides
 * every step of the Collectors interface.
 */
#pragma once

// The collectors built on the machine's simple facts and its registry.

#include "agent/collect/collectors.h"
#include "platform/api/machine.h"

namespace agent::collect {

class BasicCollectors : public Collectors {
 public:
  explicit BasicCollectors(platform::Machine& machine) : machine_(machine) {}

  std::string OperatingSystem() override;
  std::string Bios() override;
  ProcessorInfo Processor() override;
  long long MemoryMb() override;
  DriveScan Drives(int min_drv, int max_drv, int free_alarm_percent) override;
  void Smart(shared::ini::ProfileFile& file, changes::ChangeList& changes) override;
  std::vector<std::string> List(ListKind kind, ListContext& context) override;
  void Additional(shared::ini::ProfileFile&, ListContext&) override {}

 private:
  // Gives the lines of the start-up list, for List.
  std::vector<std::string> RunKeys();

  // Held by reference, so the machine must outlive the collector.
  platform::Machine& machine_;
};

}  // namespace agent::collect
