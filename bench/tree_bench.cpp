// Loading and saving a structure tree of 10,000 nodes through the real files.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "console/archive/tree/tree_model.h"
#include "console/archive/tree/tree_store.h"
#include "platform/api/system_clock.h"

namespace {

using namespace console::archive::tree;

// Discards the journal entries, so the timings contain no logging work.
struct NullJournal : TreeJournal {
  void AddToLog(const std::string&, const std::string&) override {}
  void Log(const std::string&) override {}
  void LogNode(int, const std::string&) override {}
};
struct NoSleep : Sleeper {
  void Sleep(int) override {}
};
// Keeps the failure flag in memory and reports backups as successful without making them, so
// backup work stays out of the figures.
struct Host : TreeHost {
  bool failure = false;
  bool ProtectData() override { return failure; }
  bool Failure() const override { return failure; }
  void SetFailure(bool f) override { failure = f; }
  void SetReadOnly() override {}
  bool SubBackup(const std::string&, const std::string&, bool) override { return true; }
};

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main() {
  constexpr int kNodes = 10000;
  // The random suffix keeps runs at the same time out of each other's folder.
  const auto base = std::filesystem::temp_directory_path() / ("tree_bench_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(base);
  TreeSettings settings;
  settings.base_folder = base.string();
  NullJournal journal;
  NoSleep sleeper;
  Host host;
  const shared::Clock& clock = platform::SystemClock();

  TreeModel model;
  TreeStore store(model, settings, clock, sleeper, journal, host);
  (void)store.SetupTreeNode(true);  // first run: the root
  // 50 departments, 10 employees each, computers with MAC nodes and monitors below.
  int count = 1;
  // A full department takes 1 + 10 * (1 + 4 * 3) = 131 nodes. Counting the root as 1, the loop
  // completes 76 departments and cuts the next one short when `count` reaches exactly 10000.
  for (int d = 0; count < kNodes; ++d) {
    const NodeHandle dept = model.AddChild(kNoNode, "Department " + std::to_string(d), kKindDepartment);
    ++count;
    for (int e = 0; e < 10 && count < kNodes; ++e) {
      const NodeHandle emp = model.AddChild(dept, "Employee " + std::to_string(e), kKindEmployee);
      ++count;
      // Tests for room for three nodes, so a computer always comes with its MAC node and monitor.
      // Near the end employees without computers fill the last places.
      for (int p = 0; p < 4 && count + 3 <= kNodes; ++p) {
        const NodeHandle pc = model.AddChild(emp, "PC-" + std::to_string(count), kKindComputer);
        // `count` grows with each computer, so the addresses are unique, and adding 100000 keeps
        // six digits: the first computer is PC-3 with 00A0C9100003.
        model.AddChild(pc, "00A0C9" + std::to_string(100000 + count), kKindMac);
        model.AddChild(pc, "Monitor", 5);
        count += 3;
      }
    }
  }
  // Gives the save and the load a comment to carry as well as the nodes.
  model.SetComments(model.First(), std::vector<std::string>{"a comment line"});

  auto t0 = std::chrono::steady_clock::now();
  // With false the store writes the model to its files; with true, as below, it reads them. Each
  // time point ends one stage and starts the next.
  const bool saved = store.SetupTreeNode(false).ok;
  auto t1 = std::chrono::steady_clock::now();
  // A separate, empty model makes sure that the nodes counted after the load came from the files
  // and not from memory.
  TreeModel reloaded;
  TreeStore reader(reloaded, settings, clock, sleeper, journal, host);
  const bool loaded = reader.SetupTreeNode(true).ok;
  auto t2 = std::chrono::steady_clock::now();
  const bool resaved = reader.SetupTreeNode(false).ok;
  auto t3 = std::chrono::steady_clock::now();

  std::printf("tree of %zu nodes (%s)\n", model.Count(), saved && loaded && resaved ? "ok" : "FAILED");
  std::printf("  first save (UNOs created): %8.1f ms\n", Ms(t1 - t0));
  std::printf("  load of the three files:   %8.1f ms (%zu nodes)\n", Ms(t2 - t1), reloaded.Count());
  std::printf("  save of the loaded tree:   %8.1f ms\n", Ms(t3 - t2));
  std::filesystem::remove_all(base);
  // Success also requires the node counts to match, which catches a load that reports ok but loses
  // nodes. Names and comments are not compared.
  return saved && loaded && resaved && reloaded.Count() == model.Count() ? 0 : 1;
}
