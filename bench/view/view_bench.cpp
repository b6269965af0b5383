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
#include "console/view/admin_exports.h"
#include "console/view/configuration_view.h"
#include "bench/support/office_archive.h"

namespace {

using Clock = std::chrono::steady_clock;
using console::archive::tree::NodeHandle;
using console::archive::tree::TreeModel;

constexpr int kComputers = 1000;
constexpr int kTreeNodes = 10000;
constexpr double kTargetMs = 50;

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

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
  bench::OfficeArchive archive("view_bench", kComputers, kTreeNodes);
  if (!archive.ok()) return 1;
  console::archive::ConsoleCore& core = archive.core();
  TreeModel& model = core.model();
  const std::vector<NodeHandle>& computers = archive.computers();
  const NodeHandle office = archive.office();
  console::archive::ArchiveTable& device = core.tables().device();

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
  return 0;
}
