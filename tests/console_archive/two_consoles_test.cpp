// Two consoles on one base folder at the same time: one saves the tree and appends
// journal rows while the other reads the tree and appends rows of its own. Nothing
// may be lost and the files must parse afterwards.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "console/archive/dbf/dbf_table.h"
#include "console/archive/tables.h"
#include "console/archive/tree/tree_model.h"
#include "console/archive/tree/tree_store.h"
#include "platform/api/file_system.h"
#include "platform/api/system_clock.h"
#include "tests/support/temp_dir.h"

namespace console::archive {
namespace {

using namespace tree;

struct NoJournal : TreeJournal {
  void AddToLog(const std::string&, const std::string&) override {}
  void Log(const std::string&) override {}
  void LogNode(int, const std::string&) override {}
};

// Another console's save takes a millisecond, so a short wait stands for the second.
struct ShortSleeper : Sleeper {
  void Sleep(int) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
};

struct Host : TreeHost {
  bool failure = false;
  bool ProtectData() override { return failure; }
  bool Failure() const override { return failure; }
  void SetFailure(bool f) override { failure = f; }
  void SetReadOnly() override {}
  bool SubBackup(const std::string& source, const std::string& extension, bool) override {
    return platform::FileExists(source) && platform::CopyFile(source, source + extension).ok();
  }
};

// The console core of one process: the tree in its three files and the device table.
struct Console {
  explicit Console(const std::string& base)
      : store(model, Settings(base), platform::SystemClock(), sleeper, journal, host) {}
  static TreeSettings Settings(const std::string& base) {
    TreeSettings settings;
    settings.base_folder = base;
    settings.current_user = "admin";
    settings.computer_name = "PC1";
    return settings;
  }
  TreeModel model;
  NoJournal journal;
  ShortSleeper sleeper;
  Host host;
  TreeStore store;
};

constexpr int kRounds = 150;

// The department the saving console renames: the first top-level node after the holding place.
NodeHandle Holding(const TreeModel& model) {
  for (NodeHandle node : model.PreOrder()) {
    if (model.Text(node).rfind("Holding", 0) == 0) return node;
  }
  return kNoNode;
}

int AppendRows(const std::string& table_path, const std::string& key_prefix) {
  auto table = dbf::DbfTable::Open(table_path, {dbf::Access::kShared, "MAC_ADR", nullptr});
  if (!table.ok()) return 1;
  for (int i = 0; i < kRounds; ++i) {
    if (!table->Append({key_prefix + std::to_string(100000 + i), "_Config_log_", "05.03.2004 14:07", "row"}).ok()) {
      return 2;
    }
  }
  return 0;
}

TEST(TwoConsoles, SavingAndAppendingAtOnceLosesNothing) {
  test_support::TempDir dir;
  const std::string base = dir.path().string() + "/";
  ASSERT_TRUE(CreateEmptyTables(base, platform::SystemClock().Now()).ok());
  const std::string table_path = base + kDeviceTableFile;
  {
    Console first(base);
    (void)first.store.SetupTreeNode(true);  // the first run of a new base folder
    const NodeHandle department = first.model.AddChild(kNoNode, "Holding", 1);
    first.model.AddChild(department, "Accounting", 1);
    ASSERT_TRUE(first.store.SetupTreeNode(false).ok);
  }

  const pid_t reader = ::fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    // The second console reads the tree again and again and appends its own rows.
    Console second(base);
    int status = 0;
    std::thread rows([&] { status = AppendRows(table_path, "B"); });
    for (int i = 0; i < kRounds; ++i) {
      second.model.Clear();
      (void)second.store.SetupTreeNode(true);
    }
    rows.join();
    ::_exit(status);
  }

  Console saver(base);
  ASSERT_TRUE(saver.store.SetupTreeNode(true).ok);
  std::thread rows([&] { EXPECT_EQ(AppendRows(table_path, "A"), 0); });
  for (int i = 0; i < kRounds; ++i) {
    saver.model.SetText(Holding(saver.model), "Holding " + std::to_string(i));
    EXPECT_TRUE(saver.store.SetupTreeNode(false).ok) << i;
  }
  rows.join();
  int status = 0;
  ASSERT_EQ(::waitpid(reader, &status, 0), reader);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // Every row of both consoles is there, and the tree files parse.
  auto table = dbf::DbfTable::Open(table_path, {dbf::Access::kReadOnly, "MAC_ADR", nullptr});
  ASSERT_TRUE(table.ok());
  for (const char* prefix : {"A", "B"}) {
    for (int i = 0; i < kRounds; ++i) {
      const std::string key = prefix + std::to_string(100000 + i);
      EXPECT_TRUE(table->FindKey(key)) << key;
    }
  }
  Console check(base);
  const TreeOutcome loaded = check.store.SetupTreeNode(true);
  EXPECT_TRUE(loaded.ok);
  ASSERT_NE(Holding(check.model), kNoNode);
  EXPECT_EQ(check.model.Text(Holding(check.model)), "Holding " + std::to_string(kRounds - 1));
}

}  // namespace
}  // namespace console::archive
