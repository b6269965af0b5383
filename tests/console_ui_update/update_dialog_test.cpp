/*
 * Drives the update window and the placement command as a user would, against a real console core
 * on a temporary program folder. World creates the base and the settings file, starts the core and
 * writes folders of computer files; the tests then fill and click widgets found by object name.
 * What came of it is read back from the counters, the device table, the tree model, the settings
 * and the log file. A click on BitBtn1 returns when the run is over, so whatever must happen
 * during a run is done by a zero-interval timer started before the click.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/archive/console_core.h"
#include "console/archive/questions.h"
#include "console/archive/tables.h"
#include "console/archive/users.h"
#include "console/ui/common/t_memo_form.h"
#include "console/ui/update/t_update_inf.h"
#include "platform/api/file_system.h"
#include "shared/qt/qt_text.h"
#include "shared/text/codepage.h"
#include "shared/util/clock.h"
#include "tests/support/temp_dir.h"
#include "tests/support/crlf_text.h"

namespace {

using console::archive::Answer;
using console::archive::ConsoleCore;
using console::archive::ScriptedQuestions;
using console::archive::TableRow;
using console::archive::tree::kKindComputer;
using console::archive::tree::kKindDepartment;
using console::archive::tree::kKindEmployee;
using console::archive::tree::kKindMac;
using console::archive::tree::kNoNode;
using console::archive::tree::NodeHandle;
using console::ui::TMemoForm;
using console::ui::TUpdateInfForm;
using shared::text::Ru;

constexpr shared::text::DateTime kNow{2024, 3, 5, 14, 7, 0, 0};

// Makes the waits that the core asks for through this interface return at once, so they cost the
// tests no time.
struct NoSleep : console::archive::tree::Sleeper {
  void Sleep(int) override {}
};

using test_support::Crlf;

// Pads the number with zeros to six digits: Mac(2) gives "00A0C9000002". The number must lie
// between 0 and 999999, since a seventh digit would make the unsigned 6 - digits.size() wrap
// round.
std::string Mac(int i) {
  std::string digits = std::to_string(i);
  return "00A0C9" + std::string(6 - digits.size(), '0') + digits;
}

// A console started on a fresh base in a temporary program folder.
struct World {
  // The member initialisers have already set program and base here. Tables and settings file must
  // both exist before Start, which opens the console on them.
  World() {
    std::filesystem::create_directories(base);
    // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(console::archive::CreateEmptyTables(base, kNow).ok());
    // WorkDir is where the placement test looks for move.log, and the read-only test searches this
    // text for "ADMIN=0", so both entries must keep their form.
    Write(program + "ordla.ini", "[Program]\nMainProgram=" + program + "ordla " +
                                     std::string(console::archive::kVersion) + "\n[Setup]\nUseWorkDir=0\nWorkDir=" +
                                     program + "work\n[Users]\nADMIN=0\n");
    Start();
  }
  // Can be called again on the same folder once the previous core is closed and gone. A failing
  // ASSERT leaves Start alone; the calling test goes on.
  void Start() {
    console::archive::ConsoleEnvironment environment;
    environment.logon_name = "admin";
    environment.computer_name = "pc1";
    environment.lock_folder = program + "lock";
    environment.executable_path = program + "ordla";
    environment.defaults = console::archive::PlatformDefaults{program + "ordla.tmp", program + "DATA"};
    core = std::make_unique<ConsoleCore>(program, clock, sleeper, startup_questions, environment);
    ASSERT_TRUE(core->StartUp().go_on);
  }
  // Closes the console and opens it again: what the archive holds on disk.
  void Reopen() {
    // The old core must be destroyed before Start, because assigning to core would build the new
    // one while the old one still exists. Handles and references taken from the old core end here
    // and have to be fetched again.
    core->Close();
    core.reset();
    Start();
  }
  static void Write(const std::string& path, const std::string& utf8) {
    ASSERT_TRUE(platform::ReplaceFile(path, Crlf(utf8)).ok());
  }
  // Writes pc100.ini, pc101.ini and so on. Numbering from 100 keeps the names equally long, so
  // name order is number order for up to 900 files. File i carries Mac(i) and the name PC with i,
  // by which the tests find its rows later.
  std::string Folder(int computers) {
    const std::string folder = program + "in";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < computers; ++i) {
      Write(folder + "/pc" + std::to_string(100 + i) + ".ini",
            "[Info]\nParam_0=mevrix.exe\nMAC_Addr=" + Mac(i) + "\nComputer_Name=PC" + std::to_string(i) +
                "\n[Computer]\nMemory_in_Mb=512\n");
    }
    return folder;
  }
  void Screenshot(QWidget& window, const char* name) {
    EXPECT_TRUE(window.grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/" + name + ".png")));
  }

  // The order of the members matters: program is built from dir and base from program. The core
  // comes last, so it is destroyed before the clock, the sleeper and the questions it was given.
  test_support::TempDir dir;
  std::string program = dir.path().string() + "/";
  std::string base = program + "BASE/";
  shared::FixedClock clock{kNow};
  NoSleep sleeper;
  ScriptedQuestions startup_questions{Answer::kNo};
  std::unique_ptr<ConsoleCore> core;
};

// Looks through all descendants of the window for an object of type T with this object name. The
// function returns a value, so it cannot use ASSERT; after the failure is reported with the name,
// null is still returned.
template <typename T>
T* Find(QWidget& window, const char* name) {
  T* found = window.findChild<T*>(QLatin1String(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// Reads the label whose name is "Counter" plus the number, so 2 means "Counter2".
QString Counter(QWidget& window, int number) {
  return Find<QLabel>(window, ("Counter" + std::to_string(number)).c_str())->text();
}

TEST(UpdateDialog, RunShowsItsCountersAndProtocolAndSavesTheChosenFolders) {
  World w;
  const std::string folder = w.Folder(3);
  ScriptedQuestions questions{Answer::kNo};
  TUpdateInfForm form(*w.core, w.clock, questions);
  form.show();
  EXPECT_FALSE(Find<QPushButton>(form, "BitBtn4")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(form, "BitBtn3")->isHidden());
  Find<QLineEdit>(form, "DirectoryEdit1")->setText(shared::qt::FromCp1251(folder));
  Find<QPushButton>(form, "Button1")->click();
  ASSERT_EQ(Find<QListWidget>(form, "CheckListBox1")->count(), 1);

  // What the bars show while files are loaded.
  bool bars_seen = false;
  // A zero interval fires whenever the run lets the event loop work. The picture is taken at the
  // first tick that finds ProgressBar2 visible and Counter2 at 2 of 3 files; bars_seen keeps later
  // ticks from taking it again.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!bars_seen && Find<QProgressBar>(form, "ProgressBar2")->isVisible() && Counter(form, 2) == QStringLiteral("2")) {
      bars_seen = true;
      w.Screenshot(form, "update_dialog_running");
    }
  });
  watch.start(0);
  Find<QPushButton>(form, "BitBtn1")->click();
  watch.stop();
  EXPECT_TRUE(bars_seen);

  // One folder with three files was loaded, hence 1 in the first counter and 3 in the others.
  EXPECT_EQ(Counter(form, 1), QStringLiteral("1"));
  EXPECT_EQ(Counter(form, 2), QStringLiteral("3"));
  EXPECT_EQ(Counter(form, 3), QStringLiteral("3"));
  EXPECT_EQ(Counter(form, 4), QStringLiteral("3"));
  EXPECT_EQ(Find<QPushButton>(form, "BitBtn2")->text(), shared::qt::Rus("Выход"));
  EXPECT_TRUE(Find<QPushButton>(form, "BitBtn1")->isHidden());
  EXPECT_FALSE(Find<QProgressBar>(form, "ProgressBar1")->isVisible());
  w.Screenshot(form, "update_dialog_done");

  Find<QPushButton>(form, "BitBtn3")->click();
  // Ask for the details after the click on BitBtn3, and check the pointer before its text is read.
  TMemoForm* details = form.details();
  ASSERT_NE(details, nullptr);
  const QString text = details->Text();
  EXPECT_TRUE(text.contains(shared::qt::Rus("Новый МАС-адрес ") + QString::fromStdString(Mac(2)))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("====<< END >>====")));
  w.Screenshot(*details, "update_dialog_details");
  details->close();

  Find<QPushButton>(form, "BitBtn2")->click();
  EXPECT_FALSE(form.isVisible());
  // The folder typed into DirectoryEdit1 must have reached the settings by the time the window is
  // closed.
  EXPECT_EQ(w.core->settings().values().upd_patches, std::vector<std::string>{folder});
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(w.core->tables().device().Rows(Mac(i)).empty());
}

TEST(UpdateDialog, CancelHalfwayStopsBetweenFilesAndKeepsEveryLoadedComputer) {
  struct Case {
    const char* what;
    std::function<void(TUpdateInfForm&)> cancel;
  };
  const std::vector<Case> cases = {
      {"Отмена", [](TUpdateInfForm& form) { Find<QPushButton>(form, "BitBtn2")->click(); }},
      {"the window's close button", [](TUpdateInfForm& form) { form.close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh World for each case, so that computers loaded in the first case cannot be counted in
    // the second.
    World w;
    constexpr int kFiles = 10;
    const std::string folder = w.Folder(kFiles);
    // The scripted answer is yes, so a placement question would be accepted if it came up. That
    // the list of asked texts stays empty shows that none did.
    ScriptedQuestions questions{Answer::kYes};
    TUpdateInfForm form(*w.core, w.clock, questions);
    form.show();
    Find<QLineEdit>(form, "DirectoryEdit1")->setText(shared::qt::FromCp1251(folder));
    Find<QPushButton>(form, "Button1")->click();

    // The user cancels once half the files are done; the window hears it between two files.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      // kFiles / 2 is 5. The timer stops itself before cancelling, so that a further tick cannot
      // cancel a second time.
      if (Counter(form, 2).toInt() >= kFiles / 2) {
        user.stop();
        c.cancel(form);
      }
    });
    user.start(0);
    Find<QPushButton>(form, "BitBtn1")->click();
    user.stop();

    ASSERT_TRUE(form.update().cancelled());
    // Holds for both cases: closing the window during a run cancels the run and leaves the window
    // open.
    EXPECT_TRUE(form.isVisible());
    const int loaded = Counter(form, 3).toInt();
    EXPECT_GE(loaded, kFiles / 2);
    EXPECT_LT(loaded, kFiles);
    // No placement question after a cancelled run.
    EXPECT_TRUE(questions.AskedTexts().empty());

    // Reads the base through a new core, so that only rows which reached the disk count.
    w.Reopen();
    int intact = 0;
    for (int i = 0; i < kFiles; ++i) {
      SCOPED_TRACE(Mac(i));
      const std::vector<TableRow> rows = w.core->tables().device().Rows(Mac(i));
      // A file the run did not get to leaves no rows at all. A computer that has rows must have
      // both values checked below; one without the other would mean that a file was loaded by
      // half.
      if (rows.empty()) continue;
      ++intact;
      bool has_memory = false;
      bool has_name = false;
      for (const TableRow& row : rows) {
        has_memory |= row.group == "Computer" && row.name == "Memory_in_Mb" && row.text == "512";
        has_name |= row.group == "Info" && row.name == "Computer_Name" && row.text == "PC" + std::to_string(i);
      }
      EXPECT_TRUE(has_memory);
      EXPECT_TRUE(has_name);
    }
    // The counter on the form and the computers found on disk must agree, so nothing was counted
    // that was not stored.
    EXPECT_EQ(intact, loaded);
  }
}

struct Placeable {
  NodeHandle pc;
  NodeHandle employee;
};

// A computer in the holding place whose agent values name an employee of the tree.
Placeable PlaceableComputer(World& w) {
  auto& model = w.core->model();
  Placeable made;
  // The computer goes under the first node of the model. Its child of kind MAC carries the key
  // under which the device rows below are stored, which ties the node to its values.
  made.pc = model.AddChild(model.First(), Ru("Компьютер"), kKindComputer);
  model.AddChild(made.pc, "00AA00000001", kKindMac);
  const NodeHandle dept = model.AddChild(kNoNode, Ru("Бухгалтерия"), kKindDepartment);
  made.employee = model.AddChild(dept, Ru("Иванов Иван Иванович"), kKindEmployee);
  auto& device = w.core->tables().device();
  // Param_2 to Param_4 joined with blanks give "Иванов Иван Иванович", the exact text of the
  // employee node. Change them together, or the computer will find no owner.
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"Param_1", "PC1"}, {"Computer_Name", "pc1"}, {"Param_2", Ru("Иванов")}, {"Param_3", Ru("Иван")},
           {"Param_4", Ru("Иванович")}}) {
    EXPECT_TRUE(device.AppendRow("00AA00000001", "Info", name, value).ok());
  }
  return made;
}

TEST(PlacementCommand, PlacesTheComputerSavesMoveLogAndShowsIt) {
  World w;
  const Placeable made = PlaceableComputer(w);
  ScriptedQuestions questions{Answer::kYes};
  QWidget parent;
  console::update::MoveCommandOutcome outcome;
  TMemoForm* shown = console::ui::PlaceNewComputers(&parent, *w.core, questions, &outcome);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(outcome.pass.placed, 1);
  // PlaceableComputer put the node under the first node of the model, so the new parent proves the
  // move.
  EXPECT_EQ(w.core->model().Parent(made.pc), made.employee);
  const std::string log_path = w.program + "work/move.log";
  const auto saved = platform::ReadWholeFile(log_path);
  ASSERT_TRUE(saved.ok()) << log_path;
  // The file holds code page 1251 text with CR LF, so the expected line is converted with Ru and
  // compared with its line end.
  EXPECT_NE(saved->find(Ru("Компьютер 00AA00000001 закреплен за Иванов Иван Иванович") + "\r\n"), std::string::npos);
  EXPECT_TRUE(shown->Text().contains(shared::qt::Rus("Распределено компьютеров 1")));
  w.Screenshot(*shown, "placement_protocol");
}

TEST(ReadOnlyUser, CannotStartAnUpdateNorPlaceComputers) {
  World w;
  PlaceableComputer(w);
  // The nodes and rows exist in the running core; they must be saved before Close to be there
  // after the restart.
  ASSERT_TRUE(w.core->SaveAll().saved);
  w.core->Close();
  w.core.reset();
  const std::string ini = w.program + "ordla.ini";
  std::string settings = platform::ReadWholeFile(ini).value();
  const size_t at = settings.find("ADMIN=0");
  ASSERT_NE(at, std::string::npos);
  // 7 is the length of "ADMIN=0". The file is changed between Close and Start so that the new core
  // starts with the changed right.
  settings.replace(at, 7, "ADMIN=" + std::to_string(console::archive::kReadOnly));
  ASSERT_TRUE(platform::ReplaceFile(ini, settings).ok());
  w.Start();
  auto& model = w.core->model();
  NodeHandle pc = kNoNode;
  // The handle returned by PlaceableComputer belongs to the destroyed model, so the computer is
  // looked up again by its kind; the test added one.
  for (NodeHandle node : model.PreOrder()) {
    if (model.Kind(node) == kKindComputer) pc = node;
  }
  ASSERT_NE(pc, kNoNode);
  ScriptedQuestions questions{Answer::kYes};
  TUpdateInfForm form(*w.core, w.clock, questions);
  form.show();
  EXPECT_FALSE(Find<QPushButton>(form, "BitBtn1")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(form, "BitBtn4")->isEnabled());
  // The refusal comes before any question: null is returned, the computer stays under the first
  // node, and no move.log appears although the scripted answer is yes.
  EXPECT_EQ(console::ui::PlaceNewComputers(&form, *w.core, questions), nullptr);
  EXPECT_EQ(model.Parent(pc), model.First());
  EXPECT_TRUE(questions.AskedTexts().empty());
  EXPECT_FALSE(platform::FileExists(w.program + "work/move.log"));
}

}  // namespace
