// A base folder without tables at the window's start: the empty pair is created there
// on request, or the folder of a table file the user picks becomes the base.

#include <gtest/gtest.h>

#include <filesystem>

#include "console/app/window_run.h"
#include "tests/console_ui_main/demo_archive.h"

namespace ui_test {
namespace {

using console::archive::Answer;

// A yes to the question gives the proposed folder and creates both tables; a no falls back to the
// picked file. For a pick, the folder part comes back with its closing slash, so
// elsewhere/device.dbf gives elsewhere/. With neither, the result is nullopt and no table exists.
TEST(BaseChoice, CreatesTheEmptyTablesOnRequestElseTakesThePickedTablesFolder) {
  test_support::TempDir dir;
  struct Case {
    const char* what;
    Answer create;
    std::string picked;  // the table file the user picks; empty: none
    std::optional<std::string> expected;
    bool tables_created;
  };
  const std::string proposed = dir.File("BASE") + "/";
  const std::vector<Case> cases = {
      {"create", Answer::kYes, "", proposed, true},
      {"pick", Answer::kNo, dir.File("elsewhere") + "/device.dbf", dir.File("elsewhere") + "/", false},
      {"nothing", Answer::kNo, "", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case leaves both tables on disk; without this removal the later cases would find
    // them and fail on tables_created.
    std::filesystem::remove_all(proposed);
    console::archive::ScriptedQuestions questions;
    questions.AnswerContaining(Ru("Создать пустые таблицы"), c.create);
    const std::optional<std::string> chosen =
        console::app::ChooseBaseFolder(questions, proposed, Ru("Не могу найти dbf-файлы"), [&] { return c.picked; });
    EXPECT_EQ(chosen, c.expected);
    EXPECT_EQ(std::filesystem::exists(proposed + "device.dbf") && std::filesystem::exists(proposed + "other.dbf"),
              c.tables_created);
    // The warning has to be the first text shown. The list is checked for emptiness before that,
    // because front() needs an element.
    ASSERT_FALSE(questions.shown().empty());
    EXPECT_EQ(questions.shown().front().text, Ru("Не могу найти dbf-файлы"));
  }
}

// The same choice inside a whole start: the core gets ChooseBaseFolder through the choose_base
// hook of its environment, and BASE below the program folder becomes the base.
TEST(BaseChoice, AStartWithoutTablesGoesOnOverTheCreatedPair) {
  test_support::TempDir dir;
  const std::string program = dir.File("program") + "/";
  std::filesystem::create_directories(program);
  WriteBytes(program + "ordla.ini", "[Program]\r\nMainProgram=" + program + "ordla " +
                                        std::string(console::archive::kVersion) + "\r\n[Users]\r\nADMIN=0\r\n");
  shared::FixedClock clock{kNow};
  NoSleep sleeper;
  console::archive::ScriptedQuestions questions;
  questions.AnswerContaining(Ru("Создать пустые таблицы"), Answer::kYes);
  console::archive::ConsoleEnvironment environment;
  environment.logon_name = "admin";
  environment.computer_name = "admin-pc";
  environment.lock_folder = dir.File("lock");
  environment.executable_path = program + "ordla";
  environment.defaults = console::archive::PlatformDefaults{dir.File("work"), dir.File("DATA")};
  // The picker returns an empty string, which counts as no pick, so the yes prepared above is what
  // lets the start go on.
  environment.choose_base = [&](const std::string& base, const std::string& warning) {
    return console::app::ChooseBaseFolder(questions, base, warning, [] { return std::string(); });
  };
  console::archive::ConsoleCore core(program, clock, sleeper, questions, environment);
  const console::archive::CoreOutcome started = core.StartUp();
  // A failed start ends the test here, because the tables and the protection read below belong to
  // a started core.
  ASSERT_TRUE(started.go_on);
  EXPECT_TRUE(std::filesystem::exists(program + "BASE/device.dbf"));
  EXPECT_TRUE(core.tables().device().IsOpen());
  EXPECT_TRUE(core.protection().editing_enabled) << core.protection().label;
  EXPECT_TRUE(core.FirstActivation().go_on);
  EXPECT_FALSE(core.Close().failed);
}

}  // namespace
}  // namespace ui_test
