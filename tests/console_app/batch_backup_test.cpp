// A backup that fails at the start of a batch run: the command still runs (as the
// window's start goes on), but the failure and its reason go to standard error and
// the work log, and the run does not end as a success.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "console/archive/console_core.h"
#include "console/archive/run_state.h"
#include "console/archive/tables.h"
#include "console/app/batch.h"
#include "platform/api/file_system.h"
#include "shared/text/codepage.h"
#include "tests/support/fake_questions.h"
#include "tests/support/temp_dir.h"

namespace console::app {
namespace {

using shared::text::Cp1251ToUtf8;
using shared::text::Ru;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

constexpr shared::text::DateTime kNow{2024, 3, 5, 14, 7, 0, 0};

struct NoSleep : archive::tree::Sleeper {
  void Sleep(int) override {}
};

// The window's start goes on after a failed backup, with the warning among its
// messages when [Setup] ShowBackupError asks for it; the failure is there either way.
TEST(BatchBackup, WindowStartGoesOnAfterAFailedBackup) {
  for (const bool show : {true, false}) {
    SCOPED_TRACE(show);
    TempDir dir;
    const std::string program = dir.path().string() + "/";
    std::filesystem::create_directories(program + "BASE/device.ba_/x");
    ASSERT_TRUE(archive::CreateEmptyTables(program + "BASE/", kNow).ok());
    WriteBytes(program + "ordla.ini", "[Program]\r\nMainProgram=" + program + "ordla " +
                                          std::string(archive::kVersion) + "\r\n[Setup]\r\nShowBackupError=" +
                                          (show ? "1" : "0") + "\r\n[Users]\r\nADMIN=0\r\n");
    shared::FixedClock clock(kNow);
    NoSleep sleeper;
    test_support::FakeQuestions questions(false);
    archive::ConsoleEnvironment environment;
    environment.logon_name = "admin";
    environment.computer_name = "pc1";
    environment.lock_folder = program + "lock";
    environment.defaults = archive::PlatformDefaults{program + "ordla.tmp", program + "DATA"};
    archive::ConsoleCore core(program, clock, sleeper, questions, environment);
    const archive::CoreOutcome started = core.StartUp();
    EXPECT_TRUE(started.go_on);
    ASSERT_EQ(started.failures.size(), 1u);
    EXPECT_NE(started.failures[0].find(program + "BASE/device.ba_\r\nCannot replace file (Is a directory)"),
              std::string::npos);
    const bool shown =
        std::find(started.messages.begin(), started.messages.end(), started.failures[0]) != started.messages.end();
    EXPECT_EQ(shown, show);
    EXPECT_TRUE(core.tables().device().IsOpen());
    EXPECT_FALSE(core.ProtectData()) << "a failed backup makes no failure of the run";
    core.Close();
  }
}

TEST(BatchBackup, FailedBackupAtTheStartIsReportedAndFailsTheRun) {
  struct Case {
    std::string name;
    std::string setup;         // [Setup] keys
    std::string blocked;       // a folder standing where the backup writes; empty for none
    std::string log_before;    // ordla.log before the run
    std::string failed_copy;   // the target named in the failure
  };
  const std::string big_log(1024 * 1024 + 1, 'x');
  const std::vector<Case> cases = {
      {"nothing in the way", "", "", "", ""},
      {"device table", "", "BASE/device.ba_", "", "BASE/device.ba_"},
      {"device table, errors not shown", "ShowBackupError=0\r\n", "BASE/device.ba_", "", "BASE/device.ba_"},
      {"log rotation", "LogOfMovingSize=1\r\n", "ordla.ba_", big_log, "ordla.ba_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string program = dir.path().string() + "/";
    const std::string base = program + "BASE/";
    std::filesystem::create_directories(base);
    ASSERT_TRUE(archive::CreateEmptyTables(base, kNow).ok());
    WriteBytes(program + "ordla.ini", "[Program]\r\nMainProgram=" + program + "ordla " +
                                          std::string(archive::kVersion) + "\r\n[Setup]\r\n" + c.setup +
                                          "[Users]\r\nADMIN=0\r\n");
    if (!c.log_before.empty()) WriteBytes(program + "ordla.log", c.log_before);
    // A folder under the copy's name can be neither replaced nor removed.
    if (!c.blocked.empty()) std::filesystem::create_directories(program + c.blocked + "/x");

    shared::FixedClock clock(kNow);
    BatchSystem system;
    system.clock = &clock;
    system.environment.logon_name = "admin";
    system.environment.computer_name = "pc1";
    system.environment.lock_folder = program + "lock";
    system.environment.executable_path = program + "ordla";
    system.environment.defaults = archive::PlatformDefaults{program + "ordla.tmp", program + "DATA"};
    system.executable_folder = program;
    std::ostringstream out, err;
    const int status = RunBatch({"--batch", "inventory-test", "--home", program}, out, err, system);

    // The command itself ran in every case.
    EXPECT_NE(out.str().find(Cp1251ToUtf8(Ru("Результаты проверки инвентарных номеров"))), std::string::npos);
    const std::string log = ReadBytes(program + "ordla.log");
    if (c.failed_copy.empty()) {
      EXPECT_EQ(status, kBatchSuccess) << err.str();
      continue;
    }
    EXPECT_EQ(status, kBatchFailure);
    const std::string reason = "Cannot replace file (Is a directory)";
    EXPECT_NE(err.str().find(Cp1251ToUtf8(Ru("Ошибка создания резервной копии"))), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(program + c.failed_copy + "\r\n" + reason), std::string::npos) << err.str();
    EXPECT_NE(log.find(Ru("Ошибка создания ") + program + c.failed_copy + ": " + reason), std::string::npos) << log;
    // A log whose backup failed is kept, not deleted.
    if (!c.log_before.empty()) {
      EXPECT_TRUE(log.starts_with(c.log_before));
    }
  }
}

}  // namespace
}  // namespace console::app
