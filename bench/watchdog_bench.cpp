// A watchdog check with the signature check on over 1,000 and 10,000 generated
// configuration files of about 15 KB, in files per second on one core (target: 5,000
// for a second check of 10,000 files, and the cost per file at 10,000 within 1.5 times
// that at 1,000). The first check reports every file, as the first check of a new
// installation does; the second finds nothing new. Then the cost of reading one file
// for the check and signing it, through ProfileFile and through the view parser.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "platform/api/system_clock.h"
#include "shared/ini/profile_file.h"
#include "shared/ini/profile_view.h"
#include "shared/signature/make_signature.h"
#include "tests/support/fleet/fleet_generator.h"
#include "watchdog/core/check.h"

namespace {

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Seconds per file of the second check.
double CheckFleet(int files) {
  const auto base = std::filesystem::temp_directory_path() / ("watchdog_bench_" + std::to_string(std::random_device{}()));
  const std::string folder = (base / "cfg").string();
  test_support::fleet::FleetOptions options;
  options.computers = files;
  options.target_size = 15000;
  options.signed_files = true;
  test_support::fleet::WriteFleet(folder, test_support::fleet::MakeFleet(options));

  watchdog::core::Settings settings =
      watchdog::core::DefaultSettings((base / "program").string() + "/", (base / "data").string() + "/");
  settings.no_signature_check = false;
  settings.log_file_name.clear();
  settings.folders = {{folder, 0}};
  watchdog::core::Watchdog watchdog(settings, (base / "garvel.ini").string(), "watchdog_bench", "watchdog_bench",
                                    platform::SystemClock());
  const watchdog::core::CheckHooks hooks;

  double per_file = 0;
  for (const char* name : {"first check (every file reported)", "second check (nothing new)"}) {
    watchdog::core::ResultTree tree;
    const auto start = std::chrono::steady_clock::now();
    const watchdog::core::CheckOutcome outcome = watchdog.CheckFiles(tree, hooks);
    const double seconds = Seconds(std::chrono::steady_clock::now() - start);
    std::printf("watchdog %5d files, %s: %d violators, %.0f files/s\n", files, name, outcome.violators,
                outcome.files_checked / seconds);
    per_file = seconds / outcome.files_checked;
  }
  std::error_code ignored;
  std::filesystem::remove_all(base, ignored);
  return per_file;
}

template <typename Read>
double MicrosecondsPerFile(const std::vector<test_support::fleet::FleetFile>& fleet, Read read) {
  size_t sink = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < 5; ++round)
    for (const auto& file : fleet) sink += read(file.content).size();
  const double seconds = Seconds(std::chrono::steady_clock::now() - start);
  if (sink == 0) std::printf("(nothing read)\n");
  return seconds * 1e6 / (5.0 * static_cast<double>(fleet.size()));
}

}  // namespace

int main() {
  const double small = CheckFleet(1000);
  const double large = CheckFleet(10000);
  std::printf("watchdog second check, cost per file at 10,000 / at 1,000: %.2f (target at most 1.5)\n", large / small);

  test_support::fleet::FleetOptions options;
  options.computers = 500;
  options.target_size = 15000;
  const auto fleet = test_support::fleet::MakeFleet(options);
  const double file = MicrosecondsPerFile(fleet, [](const std::string& text) {
    return shared::signature::MakeSignature(shared::ini::ProfileFile::FromText(text));
  });
  const double view = MicrosecondsPerFile(fleet, [](const std::string& text) {
    return shared::signature::MakeSignature(shared::ini::ProfileView::FromText(text));
  });
  std::printf("parse and sign one 15 KB file: ProfileFile %.1f us, ProfileView %.1f us\n", file, view);
  return 0;
}
