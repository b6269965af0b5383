// The update dialog's responsiveness: 1,000 configuration files of about 30 KB loaded
// from the dialog into an empty archive and again into the full one, while a timer
// ticks every 10 ms; the largest gap between two ticks is the longest time the window
// could not paint or hear "Отмена" (the pack and the protocol after the last file
// included). Target: under 100 ms.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/bench_console.h"
#include "console/archive/console_core.h"
#include "console/archive/questions.h"
#include "console/archive/tables.h"
#include "console/ui/update/t_update_inf.h"
#include "tests/support/fleet/fleet_generator.h"

namespace {

constexpr int kFiles = 1000;
constexpr qint64 kTargetMs = 100;

struct NoSleep : console::archive::tree::Sleeper {
  void Sleep(int) override {}
};

struct Figures {
  qint64 longest_gap_ms = 0;
  qint64 total_ms = 0;
  int ticks = 0;
  int configs = 0;
};

Figures RunFromDialog(const std::string& program, const std::string& folder) {
  NoSleep sleeper;
  console::archive::ScriptedQuestions questions;
  const shared::FixedClock clock{{2024, 3, 5, 14, 7, 0, 0}};
  console::archive::ConsoleCore core(program, clock, sleeper, questions, bench::BenchEnvironment(program));
  Figures figures;
  if (!core.StartUp().go_on || !core.FirstActivation().go_on) {
    std::fprintf(stderr, "console core did not start in %s\n", program.c_str());
    return figures;
  }
  core.settings().values().upd_patches = {folder};
  core.settings().values().setup.use_work_dir = false;
  {
    console::ui::TUpdateInfForm form(core, clock, questions);
    form.show();
    QApplication::processEvents();
    QElapsedTimer since_tick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      figures.longest_gap_ms = std::max(figures.longest_gap_ms, since_tick.restart());
      ++figures.ticks;
    });
    ticker.start(10);
    since_tick.start();
    QElapsedTimer total;
    total.start();
    form.BitBtn1Click();
    // The gap up to the first tick after the run belongs to the run.
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    figures.total_ms = total.elapsed();
    ticker.stop();
    figures.configs = form.update().counters().configs;
  }
  core.Close();
  return figures;
}

void Report(const char* what, const Figures& f) {
  std::printf("%-26s longest pause %4lld ms (%s), %d ticks of 10 ms in %lld ms, %d configurations\n", what,
              static_cast<long long>(f.longest_gap_ms), f.longest_gap_ms < kTargetMs ? "target met" : "ABOVE TARGET",
              f.ticks, static_cast<long long>(f.total_ms), f.configs);
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const std::filesystem::path root = std::filesystem::temp_directory_path() / "update_dialog_bench";
  std::filesystem::remove_all(root);
  const std::string folder = (root / "DATE").string() + "/";
  const std::string program = (root / "program").string() + "/";

  test_support::fleet::FleetOptions options;
  options.computers = kFiles;
  options.target_size = 30000;
  test_support::fleet::WriteFleet(folder, test_support::fleet::MakeFleet(options));
  if (!bench::MakeProgramFolder(program)) return 1;
  std::printf("update dialog: %d files of about 30 KB, timer every 10 ms\n", kFiles);
  Report("into an empty archive", RunFromDialog(program, folder));
  Report("into the full archive", RunFromDialog(program, folder));
  std::filesystem::remove_all(root);
  return 0;
}
