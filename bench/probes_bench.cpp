// Collection time of each probe on this machine, the processor clock measurement
// aside (it sleeps five seconds by design), and of all the collectors together.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "agent/changes/registry_memory.h"
#include "agent/collect/machine_collectors.h"
#include "agent/probes/cpu_info.h"
#include "platform/api/machine.h"
#include "platform/common/memory_registry.h"

namespace {

// Wall-clock time of a single call, so waiting on the disk or on other processes counts too.
double Milliseconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  auto opened = platform::OpenMachine();
  if (!opened.ok()) return 1;
  // A reference into `opened`, which must therefore outlive the collectors and everything else
  // built on the machine.
  platform::Machine& machine = **opened;
  agent::collect::MachineCollectors collectors(machine);
  platform::MemoryRegistry scratch;  // keeps the benchmark out of the agent's own memory
  agent::changes::RegistryMemory memory(scratch, false, "bench", machine.clock(), machine.date_time_formats());
  // The list probes share this change list, the memory and the context, and nothing here resets
  // them between runs. The first run of a list can therefore meet a different state than the four
  // after it.
  agent::changes::ChangeList changes;
  agent::collect::ListContext context{changes, memory, 0, 0, {}, "", "", "/tmp/", {}};
  // Gives the S.M.A.R.T. probe a file object built from empty text, without opening a
  // configuration file.
  shared::ini::ProfileFile scratch_file = shared::ini::ProfileFile::FromText("");

  // The closures capture the locals of main by reference, so a Probe is usable only while those
  // are alive.
  struct Probe {
    const char* name;
    std::function<void()> work;
  };
  using agent::collect::ListKind;
  // Probes run and print in this order. Their results are discarded because only the time counts,
  // and GetCPUInfo receives a callback that does nothing.
  const std::vector<Probe> probes = {
      {"operating system", [&] { (void)collectors.OperatingSystem(); }},
      {"BIOS", [&] { (void)collectors.Bios(); }},
      {"processor (without the clock)",
       [&] { (void)agent::probes::GetCPUInfo(machine.processor(), [](int) {}); }},
      {"memory", [&] { (void)collectors.MemoryMb(); }},
      {"drives", [&] { (void)collectors.Drives(1, 26, 10); }},
      {"S.M.A.R.T.", [&] { collectors.Smart(scratch_file, changes); }},
      {"Current_Config", [&] { (void)collectors.List(ListKind::kCurrentConfig, context); }},
      {"Windows_Devices", [&] { (void)collectors.List(ListKind::kWindowsDevices, context); }},
      {"Windows_Updates", [&] { (void)collectors.List(ListKind::kWindowsUpdates, context); }},
      {"Windows_StartUp", [&] { (void)collectors.List(ListKind::kWindowsStartUp, context); }},
      {"Windows_Soft", [&] { (void)collectors.List(ListKind::kWindowsSoft, context); }},
      {"Remote_Access", [&] { (void)collectors.List(ListKind::kRemoteAccess, context); }},
      {"Post_Accounts", [&] { (void)collectors.List(ListKind::kPostAccounts, context); }},
      {"Sharing", [&] { (void)collectors.List(ListKind::kSharing, context); }},
  };
  std::printf("collection time of each probe on this machine (median of 5)\n");
  double total = 0;
  for (const Probe& probe : probes) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) times.push_back(Milliseconds(probe.work));
    // Sorting puts the median at times[2]: runs of 9, 2, 3, 2 and 4 ms become 2, 2, 3, 4, 9 and
    // report 3 ms, so a slow first run does not distort the figure.
    std::sort(times.begin(), times.end());
    // Adds up the medians, so the last line is a sum of separate figures and not the time of one
    // pass through all the probes.
    total += times[2];
    std::printf("  %-32s %9.2f ms\n", probe.name, times[2]);
  }
  std::printf("  %-32s %9.2f ms\n", "all of them", total);
  return 0;
}
