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

struct NoDialogs : console::ui::NodeDialogs {
  std::optional<console::ui::AddNodeAnswer> AddNode(const std::string&, console::archive::tree::NodeHandle) override {
    return std::nullopt;
  }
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
  bench::OfficeArchive archive("pane_bench", kComputers, kTreeNodes);
  if (!archive.ok()) return 1;
  console::archive::ConsoleCore& core = archive.core();
  TreeModel& model = core.model();
  const std::vector<NodeHandle>& computers = archive.computers();
  const NodeHandle office = archive.office();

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
  // The parts of the window the change made dirty are painted as the events are handled,
  // as on a screen; ORDLA_BENCH_FULL_REPAINT=1 paints the whole window on top.
  const bool full_repaint = std::getenv("ORDLA_BENCH_FULL_REPAINT") != nullptr;
  auto select = [&](NodeHandle node) {
    const auto start = Clock::now();
    window.SelectNode(node);
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    if (full_repaint) window.repaint();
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
  return 0;
}
