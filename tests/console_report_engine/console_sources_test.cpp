// A user report over a running console: its tree and its tables as the start-up opened them.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "console/archive/console_core.h"
#include "console/archive/run_state.h"
#include "platform/api/file_system.h"
#include "tests/console_report_engine/report_fixture.h"
#include "tests/support/console_in_process.h"
#include "tests/support/fake_questions.h"

namespace console::reports {
namespace {

// StartUp takes a Sleeper for its waits. This one returns at once, so a wait costs the test no
// time.
struct NoSleep : archive::tree::Sleeper {
  void Sleep(int) override {}
};

// The rows are written through the tables the started core holds, and the report reads them back
// through SourcesOf, so the test fails if the two do not meet in the same tree and tables.
TEST(ConsoleSources, ReportReadsTheConsolesTreeAndTables) {
  static constexpr shared::text::DateTime kNow{2026, 12, 21, 9, 30, 0, 0};
  test_support::TempDir dir;
  const std::string program = dir.File("program") + "/";
  std::filesystem::create_directories(program + "BASE");
  // The empty tables and the ini file have to be on disk before StartUp, which is asked to go on
  // with what it finds there.
  ASSERT_TRUE(archive::CreateEmptyTables(program + "BASE/", kNow).ok());
  ASSERT_TRUE(platform::ReplaceFile(program + "ordla.ini", "[Program]\r\nMainProgram=" + program + "ordla " +
                                                               std::string(archive::kVersion) +
                                                               "\r\n[Users]\r\nADMIN=0\r\n")
                  .ok());
  shared::FixedClock clock{kNow};
  NoSleep sleeper;
  test_support::FakeQuestions questions{false};
  archive::ConsoleCore core(program, clock, sleeper, questions,
                            test_support::ConsoleEnvironmentFor(program, program, "pc1"));
  ASSERT_TRUE(core.StartUp().go_on);

  auto& model = core.model();
  const NodeHandle employee = model.AddChild(kNoNode, Ru("Сидоров"), archive::tree::kKindEmployee);
  const NodeHandle computer = model.AddChild(employee, "WS-7", archive::tree::kKindComputer);
  // The text of the address node is the key of the device rows: the row appended below carries the
  // same twelve characters, and that is how the computer gets its "Windows 98".
  model.AddChild(computer, "0011223344AA", archive::tree::kKindMac);
  ASSERT_TRUE(core.tables().device().AppendRow("0011223344AA", "Info", "System", "Windows 98").ok());
  archive::MainData data;
  data.Set(10, "214");  // aRoom
  // The room is stored under the employee, not the computer. The 214 in the computer's row is
  // therefore an inherited value.
  ASSERT_TRUE(archive::WriteMainData(core.tables().other(), model.NodeUno(employee, clock), data).ok());

  TReportsSetup setup;
  setup.SetTemplate(
      Lines({"[GET|CurrDate]", "<DETAIL_START><C><2>", "[GET|DevName] [DEVICE|Info|System] [OTHER|Main|aRoom]"}));
  ExpandOptions options;
  // Scope C takes the nodes of the employee above the selected computer, and type 2 lets only
  // computers through, so one detail row follows the date line.
  options.selected = computer;
  const ExpandResult result = MakeUserReports(setup, SourcesOf(core, "21.12.2026"), options);
  EXPECT_EQ(result.output.PlainText(), "21.12.2026\nWS-7 Windows 98 214\n");
}

}  // namespace
}  // namespace console::reports
