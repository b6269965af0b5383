// Selecting a node in the console: the whole view of one computer (its rows read in one
// pass and arranged into panels, lists, gauges and the configuration tree) and the
// summary of a department of 1,000 computers, on an archive of 1,000 loaded
// configuration files (about 500,000 device-table rows) and a tree of 10,000 nodes.
// Also the rows of the department's 1,000 computers read at once and the hosts export.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "console/archive/console_core.h"
#include "console/archive/tables.h"
#include "console/update/update_inf.h"
#include "console/view/admin_exports.h"
#include "console/view/configuration_view.h"
#include "tests/support/fleet/fleet_generator.h"

namespace {

using Clock = std::chrono::steady_clock;
using console::archive::tree::kKindComputer;
using console::archive::tree::kKindDepartment;
using console::archive::tree::kKindEmployee;
using console::archive::tree::kNoNode;
using console::archive::tree::NodeHandle;
using console::archive::tree::TreeModel;

constexpr int kComputers = 1000;
constexpr int kTreeNodes = 10000;
constexpr double kTargetMs = 50;

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

struct NoSleep : console::archive::tree::Sleeper {
  void Sleep(int) override {}
};

struct Figures {
  double mean = 0;
  double worst = 0;
};

void Print(const char* what, const Figures& f) {
  std::printf("%-44s mean %7.2f ms, worst %7.2f ms (%s)\n", what, f.mean, f.worst,
              f.worst <= kTargetMs ? "target 50 ms met" : "ABOVE THE 50 ms TARGET");
}

template <class Work>
Figures Measure(int runs, Work work) {
  Figures f;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work(i);
    const double ms = Ms(start, Clock::now());
    f.mean += ms / runs;
    f.worst = std::max(f.worst, ms);
  }
  return f;
}

}  // namespace

int main() {
  const std::filesystem::path root = std::filesystem::temp_directory_path() / "view_bench";
  std::filesystem::remove_all(root);
  const std::string folder = (root / "DATE").string() + "/";
  const std::string program = (root / "program").string() + "/";
  const std::string base = program + "BASE/";

  test_support::fleet::FleetOptions options;
  options.computers = kComputers;
  options.target_size = 30000;
  const auto fleet = test_support::fleet::MakeFleet(options);
  test_support::fleet::WriteFleet(folder, fleet);
  std::filesystem::create_directories(base);
  if (!console::archive::CreateEmptyTables(base, {2024, 3, 5, 14, 7, 0, 0}).ok()) return 1;
  {
    std::FILE* ini = std::fopen((program + "ordla.ini").c_str(), "wb");
    if (!ini) return 1;
    std::fprintf(ini, "[Program]\r\nMainProgram=%sordla %s\r\n[Setup]\r\nLogOfMovingSize=10\r\n[Users]\r\nBENCH=0\r\n",
                 program.c_str(), std::string(console::archive::kVersion).c_str());
    std::fclose(ini);
  }

  NoSleep sleeper;
  console::archive::ScriptedQuestions questions;
  const shared::FixedClock clock{{2024, 3, 5, 14, 7, 0, 0}};
  console::archive::ConsoleEnvironment environment;
  environment.logon_name = "bench";
  environment.computer_name = "bench-pc";
  environment.lock_folder = program + "lock";
  environment.executable_path = program + "ordla";
  environment.defaults = console::archive::PlatformDefaults{program + "ordla.tmp", program + "DATA"};
  console::archive::ConsoleCore core(program, clock, sleeper, questions, environment);
  if (!core.StartUp().go_on || !core.FirstActivation().go_on) {
    std::fprintf(stderr, "console core did not start in %s\n", program.c_str());
    return 1;
  }
  {
    console::update::TUpdateInf update(core, clock, questions);
    update.FormCreate();
    update.FormActivate();
    update.options().folders = {{folder, true}};
    update.options().copy_files = false;
    const auto start = Clock::now();
    const console::update::StartResult result = update.Start();
    if (!result.ran || !result.status) {
      std::fprintf(stderr, "update did not run: %s\n", result.message.c_str());
      return 1;
    }
    std::printf("loaded %d configuration files in %.1f s\n", update.counters().configs, Ms(start, Clock::now()) / 1000);
  }

  // The office: one department of 100 sections of 10 employees, each employee with a
  // computer and other equipment, up to 10,000 nodes.
  TreeModel& model = core.model();
  std::vector<NodeHandle> computers;
  for (NodeHandle node : model.PreOrder()) {
    if (model.IsComputer(node)) computers.push_back(node);
  }
  const NodeHandle office = model.AddChild(kNoNode, "Office", kKindDepartment);
  std::vector<NodeHandle> employees;
  for (int s = 0; s < 100; ++s) {
    const NodeHandle section = model.AddChild(office, "Section " + std::to_string(s), kKindDepartment);
    for (int e = 0; e < 10; ++e)
      employees.push_back(model.AddChild(section, "Employee " + std::to_string(e), kKindEmployee));
  }
  for (size_t i = 0; i < computers.size(); ++i) model.Move(computers[i], employees[i % employees.size()]);
  for (size_t i = 0; model.Count() < static_cast<size_t>(kTreeNodes); ++i) {
    model.AddChild(employees[i % employees.size()], "Equipment " + std::to_string(i), 5 + static_cast<int>(i % 9));
  }
  console::archive::ArchiveTable& device = core.tables().device();
  std::printf("archive: %zu computers, %zu tree nodes, %u device-table rows\n", computers.size(), model.Count(),
              device.RecordCount());

  console::view::ConfigurationView view(core.settings().values().setup.smart_code);
  size_t items = 0;
  const int runs = std::min<int>(200, static_cast<int>(computers.size()));
  const Figures computer = Measure(runs, [&](int i) {
    const NodeHandle node = computers[static_cast<size_t>(i) * computers.size() / static_cast<size_t>(runs)];
    const console::view::NodeView shown = console::view::ViewOfNode(model, node, device, view, core.settings());
    items += static_cast<size_t>(shown.computer_view.tree.size());
  });
  std::printf("view of a computer: %zu tree items on average\n", items / static_cast<size_t>(runs));
  Print("selecting a computer (its whole view)", computer);

  size_t kinds = 0;
  const Figures department = Measure(20, [&](int) {
    kinds = static_cast<size_t>(console::view::ViewOfNode(model, office, device, view, core.settings()).summary.size());
  });
  Print("selecting the 1,000-computer department", department);

  std::vector<std::string> macs;
  for (NodeHandle node : computers) macs.push_back(model.ComputerMac(node));
  size_t rows = 0;
  const Figures all_rows = Measure(3, [&](int) {
    rows = 0;
    for (const auto& key_rows : device.RowsOfKeys(macs)) rows += key_rows.size();
  });
  std::printf("%-44s mean %7.2f ms for %zu rows (%zu summary items above)\n",
              "rows of the department's computers at once", all_rows.mean, rows, kinds);
  size_t lines = 0;
  const Figures hosts = Measure(3, [&](int) {
    auto exported = console::view::ForAdmins(device, console::view::ExportKind::kHosts);
    lines = exported ? exported->size() : 0;
  });
  std::printf("%-44s mean %7.2f ms for %zu lines\n", "hosts export of the whole table", hosts.mean, lines);
  core.Close();
  std::filesystem::remove_all(root);
  return 0;
}
