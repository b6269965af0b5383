/*
 * Builds a complete archive on disk with the separate agent and console programs, then opens it in
 * the main window inside the test process. DemoArchive does the disk work in its constructor, and
 * WindowRun takes the finished archive, starts a core over it and shows the window on that core.
 * The two meet through the folders: both use the same program folder and the same lock folder.
 * Dialogs, questions, clock and waits are replaced by scripted objects that WindowRun owns, so a
 * test prepares an answer first and triggers the command afterwards. The DemoArchive must outlive
 * each WindowRun made over it.
 */
#pragma once

// A demo archive made by the real programs: two agent runs of fixture machines, the
// empty tables of `ordla --batch create-base`, a department with an employee, and
// `ordla --batch update --place` on the agents' files. A window test then starts a
// console core over it in its own process, as the program does.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/archive/console_core.h"
#include "console/ui/main/node_dialogs.h"
#include "console/ui/common/node_icons.h"
#include "console/ui/main/t_main.h"
#include "console/ui/main/wait_sleeper.h"
#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"
#include "tests/support/console_in_process.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace ui_test {

using shared::text::Ru;
using test_support::ReadBytes;
using test_support::WriteBytes;

// The moment given to the tree edits and to the clock of each WindowRun, so that their times do
// not depend on the day of the test. The batch runs are processes of their own and do not get it.
inline constexpr shared::text::DateTime kNow{2024, 3, 5, 14, 7, 0, 0};

// Single quotes keep the shell from splitting a text at spaces or expanding a dollar sign in it.
inline std::string Quote(const std::string& text) { return "'" + text + "'"; }
inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct Machine {
  std::string name;
  std::string mac;
  std::vector<std::string> owner;  // surname, first name, patronymic (UTF-8)
};

// The tests rely on where these two end up. The owner of PC-01 matches the employee "Иванов П.С."
// that DemoArchive adds, so the placement puts this computer below him. The owner of PC-02 has no
// node, so this computer stays below the first node, the holding place.
inline const std::vector<Machine> kOffice = {
    {"PC-01", "00A0C9000001", {"Иванов", "Петр", "Сергеевич"}},
    {"PC-02", "00A0C9000002", {"Петрова", "Анна", "Николаевна"}},
};

class DemoArchive {
 public:
  // `admin_access` is the access level of the user ADMIN, the user of the window tests.
  explicit DemoArchive(const std::string& admin_access = "0") {
    std::filesystem::create_directories(program_);
    std::filesystem::create_directories(data_);
    std::filesystem::create_directories(configs_);
    WriteBytes(program_ + "ordla.ini",
               "[Program]\r\nMainProgram=" + program_ + "ordla " + std::string(console::archive::kVersion) +
                   "\r\n[NewCompDistrib]\r\nNC5=11\r\nValue3=1\r\nValue4=1\r\nValue5=1\r\nValue6=1\r\nNCN1=105\r\n");
    // The order of the next steps matters: the agents leave their files in configs_, create-base
    // makes the tables, the tree gets its department and employee, and only then can the placement
    // find an employee for PC-01.
    for (const Machine& machine : kOffice) RunAgent(machine);
    EXPECT_EQ(Ordla({"create-base"}).status, 0) << Err();
    EXPECT_FALSE(test_support::WithConsoleTree(program_, data_, kNow, [](console::archive::tree::TreeModel& model) {
                   const auto department = model.AddChild(console::archive::tree::kNoNode, Ru("Бухгалтерия"),
                                                          console::archive::tree::kKindDepartment);
                   model.AddChild(department, Ru("Иванов П.С."), console::archive::tree::kKindEmployee);
                 }).failed);
    EXPECT_EQ(Ordla({"update", "--place", "--no-workdir", configs_}).status, 0) << Err();
    // The access of the window's user last: the update ran as the user of this process.
    auto ini = shared::ini::ProfileFile::Open(program_ + "ordla.ini");
    EXPECT_TRUE(ini.ok());
    // A constructor cannot use ASSERT_TRUE, which returns a value from a void expression, so the
    // failure is recorded above and a plain return keeps the unopened file from being used.
    if (!ini.ok()) return;
    ini->WriteString("Users", "ADMIN", admin_access);
    EXPECT_TRUE(ini->Flush().ok());
  }

  // Runs the console program in batch mode with its home and data folders moved into the demo,
  // away from those of the real user. Input comes from /dev/null, so a prompt cannot hang the
  // test. Error output replaces ordla.err on each call, which is why Err() speaks of the latest
  // run alone.
  test_support::RunResult Ordla(const std::vector<std::string>& arguments) const {
    std::string command =
        "HOME=" + Quote(data_) + " XDG_DATA_HOME=" + Quote(data_ + "share") + " " + Quote(ORDLA_BINARY) + " --batch";
    for (const std::string& argument : arguments) command += " " + Quote(argument);
    return test_support::RunCommand(command + " --home " + Quote(program_) + " </dev/null 2>" +
                                    Quote(program_ + "ordla.err"));
  }
  std::string Err() const { return ReadBytes(program_ + "ordla.err"); }
  const std::string& program() const { return program_; }
  const std::string& data() const { return data_; }
  std::string base() const { return program_ + "BASE/"; }
  std::string Log() const { return ReadBytes(program_ + "ordla.log"); }

 private:
  // Gives one agent run a folder of its own with the machine described in files, and lets it write
  // to configs_, which both runs share. The owner's name parts go in as separate quoted arguments
  // after the machine name.
  void RunAgent(const Machine& machine) const {
    const std::string dir = root_.File("agent-" + machine.name) + "/";
    std::filesystem::create_directories(dir + "program");
    std::filesystem::create_directories(dir + "temp");
    std::filesystem::create_directories(dir + "registry");
    WriteBytes(dir + "registry/system.reg",
               "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\ComputerName\\ComputerName]"
               "\r\n\"ComputerName\"=\"" +
                   machine.name + "\"\r\n");
    WriteBytes(dir + "program/mevrix.ini",
               "[Program]\r\nAutor=test\r\nClearThisFile=0\r\nOutputDir=" + configs_ + "\r\n");
    WriteBytes(dir + "machine.ini",
               "[Identity]\r\nComputerName=" + machine.name + "\r\nUserName=user\r\n[Adapters]\r\n0=" + machine.mac +
                   " FE\r\n[Hosts]\r\n" + machine.name +
                   "=192.168.0.10\r\n[System]\r\nMemoryMb=512\r\nProcessorCount=1\r\n[Clock]\r\n"
                   "Now=05.03.2004 09:07:03\r\n[Windows]\r\nMajor=5\r\nMinor=1\r\nBuild=2600\r\n"
                   "ServicePack=Service Pack 3\r\n[Processor]\r\nMhz=2400\r\n[CPUID]\r\n"
                   "Leaf0=0000000D 756E6547 6C65746E 49656E69\r\nLeaf1=00000F29 00000009 00000000 00800000\r\n"
                   "[Drives]\r\nC=fixed;SYSTEM;1A2B3C4D;NTFS;40000;20000\r\n");
    std::string command = "INVENTORY_FIXTURE_MACHINE=" + Quote(dir) + " " + Quote(MEVRIX_BINARY) + " " + machine.name;
    for (const std::string& part : machine.owner) command += " " + Quote(part);
    const test_support::RunResult run = test_support::RunCommand(command + " </dev/null 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
  }

  // root_ has to stay the first member: the three paths below are built from it, and members are
  // initialised in the order of their declaration.
  test_support::TempDir root_;
  std::string program_ = root_.File("program") + "/";
  std::string data_ = root_.File("data") + "/";
  std::string configs_ = root_.File("DATA") + "/";
};

// The node dialogs as a script: each answers what the test put in.
struct ScriptedDialogs : console::ui::NodeDialogs {
  // An answer stays in force until the test replaces it, and an empty one is returned as nullopt.
  // Opening a dialog is counted either way, so a test can prove that a command arrived without
  // giving it an answer.
  std::optional<console::ui::AddNodeAnswer> add;
  std::optional<console::ui::FindAnswer> find;
  std::optional<int> kind;
  std::vector<std::string> calculators;
  int adds = 0, finds = 0, kinds = 0;  // how often each dialog was opened
  std::optional<console::ui::AddNodeAnswer> AddNode(const std::string&, console::archive::tree::NodeHandle) override {
    ++adds;
    return add;
  }
  std::optional<console::ui::FindAnswer> Find() override {
    ++finds;
    return find;
  }
  std::optional<int> ChangeKind(const std::string&, int) override {
    ++kinds;
    return kind;
  }
  void ShowMemo(const std::string&, const std::string&) override {}
  void ShowCalculator(const std::string& caption) override { calculators.push_back(caption); }
};

// The console's own node icons, as the program shows them.
inline QIcon StandInIcon(int kind) { return console::ui::NodeIcon(kind); }

struct NoSleep : console::archive::tree::Sleeper {
  void Sleep(int) override {}
};

inline console::archive::ConsoleEnvironment WindowEnvironment(const DemoArchive& demo, const std::string& logon) {
  console::archive::ConsoleEnvironment environment;
  environment.logon_name = logon;
  environment.computer_name = "admin-pc";
  // Where the real `ordla` of DemoArchive::Ordla takes its single-instance lock too.
  environment.lock_folder = demo.data() + "share/ordla";
  // The same path as in the MainProgram entry that DemoArchive writes to ordla.ini.
  environment.executable_path = demo.program() + "ordla";
  environment.defaults = console::archive::PlatformDefaults{demo.data() + "ordla.tmp", demo.data() + "DATA"};
  return environment;
}

// The main window over a console core started as the program starts it.
class WindowRun {
 public:
  // `real_waits`: the wait for another console's save takes its real time, as the
  // window waits.
  explicit WindowRun(const DemoArchive& demo, const std::string& logon = "admin", bool real_waits = false)
      : core_(demo.program(), clock_,
              real_waits ? static_cast<console::archive::tree::Sleeper&>(wait_sleeper_) : sleeper_, questions_,
              WindowEnvironment(demo, logon)) {
    // The core has to be started before the window is built, because the window takes its tree and
    // tables from it.
    const console::archive::CoreOutcome started = core_.StartUp();
    EXPECT_TRUE(started.go_on);
    window_ = std::make_unique<console::ui::TMain>(core_, dialogs_, StandInIcon);
    window_->resize(1000, 640);
    window_->show();
    QApplication::processEvents();
    // Nodes below a collapsed parent have no rectangle in the view, and CentreOf needs one for its
    // mouse clicks.
    window_->tree()->expandAll();
    QApplication::processEvents();
  }
  ~WindowRun() {
    if (window_) window_->close();
  }

  console::ui::TMain& window() { return *window_; }
  console::archive::ConsoleCore& core() { return core_; }
  console::archive::ScriptedQuestions& questions() { return questions_; }
  ScriptedDialogs& dialogs() { return dialogs_; }
  shared::FixedClock& clock() { return clock_; }
  console::archive::tree::TreeModel& model() { return core_.model(); }

  // The node with this text; kNoNode when there is none.
  console::archive::tree::NodeHandle Find(const std::string& utf8) {
    // Node texts are in code page 1251, so the searched text is converted first. With equal texts
    // the first node in tree order wins.
    for (auto node : core_.model().PreOrder())
      if (core_.model().Text(node) == Ru(utf8)) return node;
    return console::archive::tree::kNoNode;
  }
  // The computer with this MAC.
  console::archive::tree::NodeHandle Computer(const std::string& mac) { return core_.editor().FindComputerByMac(mac); }
  template <typename W>
  W* Child(const char* name) const {
    return window_->findChild<W*>(QLatin1String(name));
  }
  // The assertion leaves only this helper when the action is missing; the calling test goes on
  // with the failure recorded.
  void Trigger(const char* action) {
    QAction* found = Child<QAction>(action);
    ASSERT_NE(found, nullptr) << action;
    found->trigger();
    QApplication::processEvents();
  }
  void Close() {
    window_->close();
    QApplication::processEvents();
  }
  void Shot(const std::string& name) {
    QApplication::processEvents();
    EXPECT_TRUE(window_->grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/" + name + ".png")));
  }

 private:
  // The core's constructor is handed the clock, a sleeper and the questions, and the window gets
  // the dialogs and the core. Each of these is therefore declared before its user, which also
  // makes the window go first at destruction.
  shared::FixedClock clock_{kNow};
  NoSleep sleeper_;
  console::ui::WaitCursorSleeper wait_sleeper_;
  console::archive::ScriptedQuestions questions_;
  ScriptedDialogs dialogs_;
  console::archive::ConsoleCore core_;
  std::unique_ptr<console::ui::TMain> window_;
};

}  // namespace ui_test
