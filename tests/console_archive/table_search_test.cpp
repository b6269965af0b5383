// The search of nodes in the additional data and the configurations: from the first row,
// or on after the last hit, and only rows whose node is in the tree.

#include "console/archive/table_search.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "console/archive/console_core.h"
#include "platform/api/file_system.h"
#include "shared/text/codepage.h"
#include "tests/support/fake_questions.h"
#include "tests/support/temp_dir.h"

namespace console::archive {
namespace {

using shared::text::Ru;
using tree::kKindDepartment;
using tree::kNoNode;
using tree::NodeHandle;
using tree::SearchScope;

constexpr shared::text::DateTime kNow{2024, 3, 5, 14, 7, 0, 0};

struct NoSleep : tree::Sleeper {
  void Sleep(int) override {}
};

TEST(TableSearch, GoesOnAfterTheLastHitAndStartsOverWhenNothingIsLeft) {
  test_support::TempDir dir;
  const std::string program = dir.File("program") + "/";
  std::filesystem::create_directories(program + "BASE");
  ASSERT_TRUE(CreateEmptyTables(program + "BASE/", kNow).ok());
  ASSERT_TRUE(platform::ReplaceFile(program + "ordla.ini", "[Program]\r\nMainProgram=" + program + "ordla " +
                                                               std::string(kVersion) + "\r\n[Users]\r\nADMIN=0\r\n")
                  .ok());
  shared::FixedClock clock{kNow};
  NoSleep sleeper;
  test_support::FakeQuestions questions(false);
  ConsoleEnvironment environment;
  environment.logon_name = "admin";
  environment.computer_name = "pc1";
  environment.lock_folder = program + "lock";
  environment.executable_path = program + "ordla";
  environment.defaults = PlatformDefaults{program + "ordla.tmp", program + "DATA"};
  ConsoleCore core(program, clock, sleeper, questions, environment);
  ASSERT_TRUE(core.StartUp().go_on);
  auto& model = core.model();
  const NodeHandle a = model.AddChild(kNoNode, "A", kKindDepartment);
  const NodeHandle b = model.AddChild(kNoNode, "B", kKindDepartment);
  const std::string uno_a = model.NodeUno(a, clock);
  const std::string uno_b = model.NodeUno(b, clock);
  ArchiveTable& other = core.tables().other();
  // Rows of one node in append order; a row of a node that is not in the tree.
  for (const auto& [uno, text] : std::vector<std::pair<std::string, std::string>>{{uno_b, Ru("Кабинет 1")},
                                                                                  {"NOSUCHNODE00", Ru("Кабинет 9")},
                                                                                  {uno_a, Ru("Кабинет 2")},
                                                                                  {uno_b, Ru("Склад")},
                                                                                  {uno_b, Ru("Кабинет 3")}}) {
    ASSERT_TRUE(other.AppendRow(uno, "Main", "aRoom", text).ok());
  }
  TableSearch search;
  // Index order: the rows of the smaller UNO first, each node's rows in append order;
  // after the last hit nothing is found, and the next search starts over.
  const bool a_first = uno_a < uno_b;
  const std::vector<NodeHandle> hits =
      a_first ? std::vector<NodeHandle>{a, b, b, kNoNode, a} : std::vector<NodeHandle>{b, b, a, kNoNode, b};
  for (size_t i = 0; i < hits.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(search.Find(core.tables(), core.editor(), SearchScope::kAdditionalData, Ru("кабинет"), false, i == 0),
              hits[i]);
  }
  EXPECT_EQ(search.Find(core.tables(), core.editor(), SearchScope::kAdditionalData, Ru("Кабинет 2"), true, true), a);
  EXPECT_EQ(search.Find(core.tables(), core.editor(), SearchScope::kAdditionalData, Ru("кабинет 2"), true, true),
            kNoNode);
  EXPECT_EQ(search.Find(core.tables(), core.editor(), SearchScope::kStructure, "A", false, true), kNoNode);
  core.Close();
}

}  // namespace
}  // namespace console::archive
