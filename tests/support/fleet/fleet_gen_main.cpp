// Writes a fleet of configuration files into a folder, for benchmarks and for trying
// the console and the watchdog on a realistic office by hand.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tests/support/fleet/fleet_generator.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: fleet_gen FOLDER [--count N] [--seed S] [--size BYTES] [--broken-every K] [--unsigned]\n");
  return 2;
}

// The whole text has to be a number: "12x" stops at x and empty text stops at its start, and both
// are refused. The upper limit keeps the cast to int exact and also refuses the clamped result
// strtol gives on overflow. On failure value is left unchanged.
bool ParseNumber(const char* text, int& value) {
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || number < 0 || number > 100000000) return false;
  value = static_cast<int>(number);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  test_support::fleet::FleetOptions options;
  for (int i = 2; i < argc; ++i) {
    const std::string flag = argv[i];
    // This flag takes no value, so it is handled before the code below demands a number after the
    // flag.
    if (flag == "--unsigned") {
      options.signed_files = false;
      continue;
    }
    int value = 0;
    if (i + 1 >= argc || !ParseNumber(argv[i + 1], value)) return Usage();
    ++i;
    if (flag == "--count") options.computers = value;
    else if (flag == "--seed") options.seed = static_cast<unsigned>(value);
    else if (flag == "--size") options.target_size = value;
    else if (flag == "--broken-every") options.broken_every = value;
    else return Usage();
  }
  // Failures while making or writing the fleet end with code 1, which keeps them apart from the 2
  // of a wrong command line.
  try {
    const auto fleet = test_support::fleet::MakeFleet(options);
    test_support::fleet::WriteFleet(argv[1], fleet);
    std::printf("%zu files written to %s\n", fleet.size(), argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "fleet_gen: %s\n", error.what());
    return 1;
  }
  return 0;
}
