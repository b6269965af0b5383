// Selecting a node in the console's window: the time from the change of the selection in
// the structure tree until the right pane is filled and the window has drawn it, for one
// computer (its whole archived configuration) and for a department of 1,000 computers
// (its summary), on an archive of 1,000 loaded configuration files (about 500,000
// device-table rows) and a tree of 10,000 nodes. Runs on the offscreen platform.

#include <QApplication>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/archive/console_core.h"
#include "console/archive/tables.h"
#include "console/ui/common/node_icons.h"
#include "console/ui/main/node_dialogs.h"
#include "console/ui/main/t_main.h"
#include "console/update/update_inf.h"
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

struct NoDialogs : console::ui::NodeDialogs {
  std::optional<console::ui::AddNodeAnswer> AddNode(const std::string&) override { return std::nullopt; }
  std::optional<console::ui::FindAnswer> Find() override { return std::nullopt; }
  std::optional<int> ChangeKind(const std::string&, int) override { return std::nullopt; }
  void ShowMemo(const std::string&, const std::string&) override {}
  void ShowCalculator(const std::string&) override {}
};

struct Figures {
  double mean = 0;
  double worst = 0;
};

void Print(const char* what, const Figures& f) {
  std::printf("%-50s mean %7.2f ms, worst %7.2f ms (%s)\n", what, f.mean, f.worst,
              f.worst <= kTargetMs ? "target 50 ms met" : "ABOVE THE 50 ms TARGET");
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() / "pane_bench";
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

  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  NoDialogs dialogs;
  console::ui::TMain window(core, dialogs, [](int kind) { return console::ui::NodeIcon(kind); });
  window.show();
  window.setWindowState(Qt::WindowNoState);
  window.resize(1200, 800);
  QApplication::processEvents();
  auto* pane_tree = window.findChild<QTreeWidget*>(QStringLiteral("configTree"));

  // From the selection change until the events it caused, the drawing among them, are done.
  auto select = [&](NodeHandle node) {
    const auto start = Clock::now();
    window.SelectNode(node);
    QApplication::processEvents();
    window.repaint();
    return Ms(start, Clock::now());
  };
  auto measure = [&](int runs, auto node_of) {
    Figures f;
    for (int i = 0; i < runs; ++i) {
      window.SelectNode(model.First());  // another node first, so that each run is a change
      QApplication::processEvents();
      const double ms = select(node_of(i));
      f.mean += ms / runs;
      f.worst = std::max(f.worst, ms);
    }
    return f;
  };
  const int runs = std::min<int>(100, static_cast<int>(computers.size()));
  int items = 0;
  const Figures computer = measure(
      runs, [&](int i) { return computers[static_cast<size_t>(i) * computers.size() / static_cast<size_t>(runs)]; });
  for (QTreeWidgetItemIterator it(pane_tree); *it; ++it) ++items;
  std::printf("the last computer's configuration tree: %d items\n", items);
  Print("selection change to a computer, pane filled", computer);
  const Figures department = measure(20, [&](int) { return office; });
  std::printf("the department's summary: %d items\n", pane_tree->topLevelItemCount());
  Print("selection change to the 1,000-computer department", department);
  window.close();
  std::filesystem::remove_all(root);
  return 0;
}
