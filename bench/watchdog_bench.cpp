// A watchdog check over 1,000 generated configuration files with the signature check
// on, in files per second on one core (target: 2,000). The first check reports every
// file, as the first check of a new installation does; the second finds nothing new.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "platform/api/system_clock.h"
#include "tests/support/fleet/fleet_generator.h"
#include "watchdog/core/check.h"

namespace {

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main() {
  constexpr int kFiles = 1000;
  const auto base = std::filesystem::temp_directory_path() / ("watchdog_bench_" + std::to_string(std::random_device{}()));
  const std::string folder = (base / "cfg").string();
  test_support::fleet::FleetOptions options;
  options.computers = kFiles;
  options.signed_files = true;
  test_support::fleet::WriteFleet(folder, test_support::fleet::MakeFleet(options));

  watchdog::core::Settings settings = watchdog::core::DefaultSettings((base / "program").string() + "/", (base / "data").string() + "/");
  settings.no_signature_check = false;
  settings.log_file_name.clear();
  settings.folders = {{folder, 0}};
  watchdog::core::Watchdog watchdog(settings, (base / "garvel.ini").string(), "watchdog_bench", "watchdog_bench",
                                    platform::SystemClock());
  const watchdog::core::CheckHooks hooks;

  for (const char* name : {"first check (every file reported)", "second check (nothing new)"}) {
    watchdog::core::ResultTree tree;
    const auto start = std::chrono::steady_clock::now();
    const watchdog::core::CheckOutcome outcome = watchdog.CheckFiles(tree, hooks);
    const double seconds = Seconds(std::chrono::steady_clock::now() - start);
    std::printf("watchdog %s: %d files, %d violators, %.0f files/s (target 2000)\n", name, outcome.files_checked,
                outcome.violators, outcome.files_checked / seconds);
  }
  std::error_code ignored;
  std::filesystem::remove_all(base, ignored);
  return 0;
}
