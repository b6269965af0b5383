#pragma once

// Realistic configuration files of a whole office, for tests and benchmarks: what the
// agents of many computers leave in their output folder after a few days of runs.
// The same options and seed give the same bytes on every machine.

#include <string>
#include <vector>

namespace test_support::fleet {

struct FleetOptions {
  unsigned seed = 1;
  int computers = 100;
  int target_size = 30000;  // bytes per file, approximately
  int broken_every = 0;     // every Nth file is broken (no MAC, garbage or truncated); 0 for none
  bool signed_files = true;
  int adapters_max = 3;  // network cards per computer, 1 to this
  int change_days = 3;   // days of runs recorded in [Config_changes]
};

struct FleetFile {
  std::string name;     // file name as the agent gives it
  std::string mac;      // [Info] MAC_Addr; empty when the file carries none
  std::string content;  // code page 1251, lines ended by CR LF
  bool broken = false;
};

std::vector<FleetFile> MakeFleet(const FleetOptions& options);

// Creates the folder (and its parents) and writes every file into it; throws
// std::runtime_error when a file cannot be written, since a half-written fleet
// would only mislead the test or benchmark that asked for it.
void WriteFleet(const std::string& folder, const std::vector<FleetFile>& files);

}  // namespace test_support::fleet
