// Archive update speed: 1,000 configuration files of about 30 KB loaded into an empty
// archive and then the same files again into the full one, through the console core
// as the update dialog runs it (copy option off). The files phase is split into the
// reading of the files (a separate pass that parses them the way the update does) and
// the rest, which is the writing of the device table; the tail after the last file is
// the pack of the table and the protocol.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_console.h"
#include "console/archive/console_core.h"
#include "console/archive/tables.h"
#include "console/update/update_inf.h"
#include "console/util/tux_ini_file.h"
#include "tests/support/fleet/fleet_generator.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFiles = 1000;
constexpr int kTarget = 2000;  // files per second

double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

struct NoSleep : console::archive::tree::Sleeper {
  void Sleep(int) override {}
};

using AnswerNo = console::archive::ScriptedQuestions;

// What the update reads of every file: the MAC, then every key of every section.
double ReadPass(const std::string& folder, const std::vector<std::string>& names, size_t& values) {
  const auto start = Clock::now();
  for (const std::string& name : names) {
    auto file = console::util::TuxIniFile::Create(folder + name, true);
    if (!file) continue;
    (void)(*file)->ReadString("Info", "MAC_Addr", "?");
    console::util::Lines sections;
    (*file)->ReadSections(sections);
    for (const std::string& section : sections) {
      console::util::Lines keys;
      (*file)->ReadSection(section, keys);
      for (const std::string& key : keys) values += (*file)->ReadString(section, key, "").size() >= 2 ? 1 : 0;
    }
  }
  return Seconds(start, Clock::now());
}

struct RunFigures {
  double total = 0;
  double files = 0;  // up to the last file
  int configs = 0;
};

RunFigures RunUpdate(const std::string& program, const std::string& folder) {
  NoSleep sleeper;
  AnswerNo questions;
  const shared::FixedClock clock{{2024, 3, 5, 14, 7, 0, 0}};
  console::archive::ConsoleCore core(program, clock, sleeper, questions, bench::BenchEnvironment(program));
  RunFigures figures;
  if (!core.StartUp().go_on || !core.FirstActivation().go_on) {
    std::fprintf(stderr, "console core did not start in %s\n", program.c_str());
    return figures;
  }
  console::update::TUpdateInf update(core, clock, questions);
  update.FormCreate();
  update.FormActivate();
  update.options().folders = {{folder, true}};
  update.options().copy_files = false;
  Clock::time_point last_file;
  update.set_progress([&](const console::update::UpdateProgress& progress) {
    // The bars are set to 100 again after the pack: only the first full bar counts.
    if (last_file == Clock::time_point{} && progress.files_total > 0 && progress.files_done == progress.files_total) {
      last_file = Clock::now();
    }
  });
  const auto start = Clock::now();
  const console::update::StartResult result = update.Start();
  const auto end = Clock::now();
  if (!result.ran || !result.status) std::fprintf(stderr, "update did not run: %s\n", result.message.c_str());
  figures.total = Seconds(start, end);
  figures.files = last_file == Clock::time_point{} ? figures.total : Seconds(start, last_file);
  figures.configs = update.counters().configs;
  core.Close();
  return figures;
}

void Report(const char* what, const RunFigures& run, double read) {
  const double rate = run.total > 0 ? kFiles / run.total : 0;
  std::printf("%-28s %7.0f files/s (%s %d) total %6.3f s: reading %6.3f s, table writing %6.3f s, pack and protocol %6.3f s\n",
              what, rate, rate >= kTarget ? "target met," : "BELOW TARGET,", run.configs, run.total, read,
              std::max(0.0, run.files - read), run.total - run.files);
}

}  // namespace

int main() {
  const std::filesystem::path root = std::filesystem::temp_directory_path() / "update_bench";
  std::filesystem::remove_all(root);
  const std::string folder = (root / "DATE").string() + "/";
  const std::string program = (root / "program").string() + "/";
  const std::string base = program + "BASE/";

  test_support::fleet::FleetOptions options;
  options.computers = kFiles;
  options.target_size = 30000;
  const auto fleet = test_support::fleet::MakeFleet(options);
  test_support::fleet::WriteFleet(folder, fleet);
  std::vector<std::string> names;
  size_t bytes = 0;
  for (const auto& file : fleet) {
    names.push_back(file.name);
    bytes += file.content.size();
  }

  if (!bench::MakeProgramFolder(program)) return 1;

  std::printf("archive update: %d files, %.1f KB each on average\n", kFiles, bytes / 1024.0 / kFiles);
  size_t values = 0;
  const double read = ReadPass(folder, names, values);
  std::printf("%-28s %7.0f files/s (%zu values of 2 characters or more)\n", "reading alone (TuxIniFile)",
              read > 0 ? kFiles / read : 0, values);
  const RunFigures empty = RunUpdate(program, folder);
  Report("into an empty archive", empty, read);
  const RunFigures full = RunUpdate(program, folder);
  Report("into the full archive", full, read);
  std::printf("device table after both runs: %.1f MB\n",
              std::filesystem::file_size(base + console::archive::kDeviceTableFile) / 1048576.0);
  std::filesystem::remove_all(root);
  return 0;
}
