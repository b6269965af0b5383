// The inventory-number windows over a demo archive made by the real programs: the
// writing run into the agents' configuration files, the check and the synchronisation
// with its choice dialog answered by clicking its buttons.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/archive/console_core.h"
#include "console/archive/questions.h"
#include "console/archive/users.h"
#include "console/ui/tools/t_inv_vedom.h"
#include "console/ui/tools/t_inventory_num.h"
#include "console/update/inventory.h"
#include "platform/api/file_system.h"
#include "shared/ini/profile_file.h"
#include "shared/qt/qt_text.h"
#include "tests/console_ui_main/demo_archive.h"

namespace {

using console::archive::Answer;
using console::archive::ConsoleCore;
using console::archive::ScriptedQuestions;
using console::archive::tree::NodeHandle;
using console::ui::InvVedomMode;
using console::ui::TAskInv;
using console::ui::TInventoryNumForm;
using shared::text::Ru;
using ui_test::DemoArchive;
using ui_test::kOffice;

// EXPECT_NE is used because a fatal gtest assertion needs a void function and this one returns a
// value. A missing widget is therefore reported by name, but the null pointer still goes back to
// callers, which dereference it at once.
template <typename T>
T* Find(const QWidget& window, const char* name) {
  T* found = window.findChild<T*>(QLatin1String(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// Labels are tried first and buttons second, so one helper reads both kinds. A name that is
// neither fails inside Find, which reports it.
QString Text(const QWidget& window, const char* name) {
  if (auto* label = window.findChild<QLabel*>(QLatin1String(name))) return label->text();
  return Find<QPushButton>(window, name)->text();
}

void Shot(QWidget& window, const char* name) {
  // Pending layout and paint events are handled first so that grab() takes the window in its
  // current state.
  QApplication::processEvents();
  // QPixmap::save does not create folders, so the target folder has to exist before it.
  QDir().mkpath(QString::fromUtf8(SCREENSHOT_DIR));
  EXPECT_TRUE(window.grab().save(QString::fromUtf8(SCREENSHOT_DIR) + QLatin1Char('/') + QLatin1String(name), "PNG"));
}

// An absent file gives a marker text and not an empty string, so a failed comparison shows whether
// the file was missing or merely empty.
std::string Read(const std::string& path) {
  auto content = platform::ReadWholeFile(path);
  return content ? *content : std::string("<missing>");
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A console core started over the demo archive as the window program starts it.
struct World {
  // A fatal assertion cannot be used in a constructor, so a failed start is recorded as a plain
  // failure and the test body still runs.
  explicit World(const std::string& access = "0") : demo(access) {
    core = std::make_unique<ConsoleCore>(demo.program(), clock, sleeper, questions,
                                         ui_test::WindowEnvironment(demo, "admin"));
    EXPECT_TRUE(core->StartUp().go_on);
  }
  console::archive::tree::TreeModel& model() { return core->model(); }
  NodeHandle Computer(const std::string& mac) { return core->editor().FindComputerByMac(mac); }
  // The agents' folder the demo archive was loaded from.
  std::string Configs() const {
    // Going up twice reaches the folder that holds both the program and DATA: /x/prog/ and
    // /x/prog/file both lead to /x/DATA/. The closing slash matters, because tests compare this
    // exact string with the window's list and with the log.
    return std::filesystem::path(demo.program()).parent_path().parent_path().string() + "/DATA/";
  }
  // The configuration file of the computer with this MAC.
  std::string ConfigOf(const std::string& mac) const {
    // Files are matched by the MAC stored inside them, not by file name, and directory order is
    // unspecified. A file that does not open is skipped; if none matches, the test is marked
    // failed and the returned path is empty.
    for (const auto& entry : std::filesystem::directory_iterator(Configs())) {
      auto file = shared::ini::ProfileFile::Open(entry.path().string());
      if (file.ok() && file->ReadString("Info", "MAC_Addr", "") == mac) return entry.path().string();
    }
    ADD_FAILURE() << "no configuration file for " << mac;
    return {};
  }
  std::string InventoryNumberIn(const std::string& mac) const {
    auto file = shared::ini::ProfileFile::Open(ConfigOf(mac));
    return file.ok() ? file->ReadString("Info", "InventoryNumber", "<none>") : "<unreadable>";
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    for (const auto& shown : questions.shown()) texts.push_back(shown.text);
    return texts;
  }
  // Returns the first department in pre-order, or kNoNode when there is none, which callers assert
  // against before adding children.
  NodeHandle Department() {
    for (NodeHandle node : model().PreOrder()) {
      if (model().Kind(node) == console::archive::tree::kKindDepartment) return node;
    }
    return console::archive::tree::kNoNode;
  }

  // Order matters here: members are destroyed in reverse, so core, declared last, goes first,
  // while the archive, clock, sleeper and questions it was built with still exist.
  DemoArchive demo;
  shared::FixedClock clock{ui_test::kNow};
  ui_test::NoSleep sleeper;
  ScriptedQuestions questions{Answer::kNo};
  std::unique_ptr<ConsoleCore> core;
};

// The numbers are set only in the model after start-up, so they can reach the configuration files
// only through the run. Files, message, log and progress bars are then compared with the same
// values.
TEST(InventoryWindows, WritingRunPutsTheComputerTextsIntoTheDemoArchivesConfigurationFiles) {
  World w;
  const NodeHandle first = w.Computer(kOffice[0].mac);
  const NodeHandle second = w.Computer(kOffice[1].mac);
  ASSERT_NE(first, console::archive::tree::kNoNode);
  ASSERT_NE(second, console::archive::tree::kNoNode);
  w.model().SetText(first, Ru("Компьютер №101"));
  w.model().SetText(second, Ru("Компьютер №102"));
  const std::string owner = w.model().Text(w.model().Parent(first));

  console::update::TInventoryNum inventory(w.model(), w.clock, w.core->program_folder());
  inventory.FormCreate();
  // The second argument fills ListBox1 and the third fills Edit1. The fourth is the protection
  // flag: the read-only test passes ProtectData() there and expects BitBtn1 to be disabled.
  TInventoryNumForm window(inventory, {w.Configs()}, w.core->settings().values().setup.ini_path, false,
                           w.questions);
  window.show();
  QApplication::processEvents();
  auto* folders = Find<QListWidget>(window, "ListBox1");
  ASSERT_EQ(folders->count(), 1);
  EXPECT_EQ(folders->item(0)->text(), QString::fromStdString(w.Configs()));
  EXPECT_EQ(Find<QLineEdit>(window, "Edit1")->text(),
            shared::qt::FromCp1251(w.core->settings().values().setup.ini_path));
  EXPECT_EQ(Text(window, "BitBtn2"), QString::fromUtf8("Отмена"));

  // click() emits its signal synchronously, and no events are processed before the checks, so the
  // whole run has to finish inside this call.
  Find<QPushButton>(window, "BitBtn1")->click();
  EXPECT_EQ(w.InventoryNumberIn(kOffice[0].mac), Ru("Компьютер №101"));
  EXPECT_EQ(w.InventoryNumberIn(kOffice[1].mac), Ru("Компьютер №102"));
  const std::string log_path = w.core->program_folder() + "inventory.log";
  // Comparing the whole list also proves that no other message, such as the duplicate warning, was
  // shown.
  EXPECT_EQ(w.Shown(), (std::vector<std::string>{Ru("Обработано файлов - 2\r\nпротокол инвентаризации сохранен в\r\n") +
                                                  log_path}));
  const std::string log = Read(log_path);
  // The time can be written out literally because the log is stamped from the fixed clock given to
  // the inventory object.
  EXPECT_TRUE(Contains(log, Ru("Простановка инвентарных номеров 05.03.2024 14:07:00\r\n") + w.Configs() + "\r\n"))
      << log;
  EXPECT_TRUE(Contains(log, Ru("Компьютер №101 \t") + owner + "\r\n")) << log;
  EXPECT_EQ(Text(window, "BitBtn2"), QString::fromUtf8("Готово!"));
  for (const char* bar_name : {"ProgressBar1", "ProgressBar2"}) {
    auto* bar = Find<QProgressBar>(window, bar_name);
    EXPECT_EQ(bar->value(), bar->maximum()) << bar_name;
  }
  // The maximum is the same 2 that the final message gives as the number of processed files.
  EXPECT_EQ(Find<QProgressBar>(window, "ProgressBar1")->maximum(), 2);
  Shot(window, "inventory_num.png");
  Find<QPushButton>(window, "BitBtn2")->click();
  EXPECT_FALSE(window.isVisible());
}

// The two texts differ in kind name but share number 5, and among computers that already counts as
// a duplicate. The warning comes first, yet the run still processes both files and writes the
// number.
TEST(InventoryWindows, WritingRunNamesDuplicateComputerNumbersAndGoesOn) {
  World w;
  w.model().SetText(w.Computer(kOffice[0].mac), Ru("Компьютер №5"));
  w.model().SetText(w.Computer(kOffice[1].mac), Ru("Ноутбук №5"));
  // The duplicate is the computer met second in the tree's order.
  NodeHandle second = console::archive::tree::kNoNode;
  // There is no break on purpose: the last match wins, so the result is whichever of the two
  // computers comes later in pre-order. If kOffice[1] is met first, second ends as kOffice[0].
  for (NodeHandle node : w.model().PreOrder()) {
    if (node == w.Computer(kOffice[0].mac) || node == w.Computer(kOffice[1].mac)) second = node;
  }
  const std::string second_owner = w.model().Text(w.model().Parent(second));
  console::update::TInventoryNum inventory(w.model(), w.clock, w.core->program_folder());
  TInventoryNumForm window(inventory, {w.Configs()}, {}, false, w.questions);
  window.show();
  Find<QPushButton>(window, "BitBtn1")->click();
  const std::vector<std::string> shown = w.Shown();
  // Fatal, because the next lines index both messages.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], Ru("Обнаружены дублирующиеся инвентарные номера (см.протокол)!"));
  EXPECT_TRUE(Contains(shown[1], Ru("Обработано файлов - 2")));
  const std::string log = Read(w.core->program_folder() + "inventory.log");
  // rfind with position 0 can match only at the start, so this is a prefix test: the duplicate
  // block must open the log, naming the parent of the second computer and the shared number.
  EXPECT_EQ(log.rfind(Ru("ВНИМАНИЕ ! Дублируются инвентарные номера :\r\n") + second_owner + Ru(" №5\r\n"), 0), 0u)
      << shared::text::Cp1251ToUtf8(log);
  EXPECT_EQ(w.InventoryNumberIn(kOffice[1].mac), Ru("Ноутбук №5"));
}

// The rows share one core and depend on their order, since each opening starts from the list the
// previous one left: two folders, then none after both removals, then still none, then the folder
// from the update dialog.
TEST(InventoryWindows, FolderListButtonsAndTheListKeptBetweenOpenings) {
  World w;
  QWidget main_window;
  const std::string other = w.demo.program();
  // update_folders is passed to the opening, act works on the live window, listed_after is the
  // folder list just before closing, and shown holds only the messages added during this opening.
  struct Opening {
    std::vector<std::string> update_folders;
    std::function<void(QWidget&)> act;
    QStringList listed_after;
    std::vector<std::string> shown;
  };
  const std::vector<Opening> openings = {
      // An empty list takes the update dialog's folders; a folder is added from the field.
      {{w.Configs()},
       [&](QWidget& window) {
         Find<QLineEdit>(window, "Edit1")->setText(QString::fromStdString(other));
         Find<QPushButton>(window, "Button1")->click();
       },
       {QString::fromStdString(w.Configs()), QString::fromStdString(other)},
       {}},
      // The list kept is shown again, not the update dialog's; the selected folder is removed.
      {{"/nowhere"},
       [&](QWidget& window) {
         Find<QListWidget>(window, "ListBox1")->setCurrentRow(0);
         Find<QPushButton>(window, "Button2")->click();
         // After the first removal the remaining folder moves up to row 0, so selecting row 0
         // again picks the second one.
         Find<QListWidget>(window, "ListBox1")->setCurrentRow(0);
         Find<QPushButton>(window, "Button2")->click();
       },
       {},
       {}},
      // Emptied, it takes the update dialog's list again; without folders "Пуск" says how to fill it.
      {{},
       [&](QWidget& window) { Find<QPushButton>(window, "BitBtn1")->click(); },
       {},
       {Ru("Для заполнения перечня каталогов нажмите на кнопку \"Добавить\"")}},
      // A run from the window opened by the menu tells the main window when it reads the tree.
      {{w.Configs()},
       [&](QWidget& window) { Find<QPushButton>(window, "BitBtn1")->click(); },
       {QString::fromStdString(w.Configs())},
       {Ru("Обработано файлов - 2\r\nпротокол инвентаризации сохранен в\r\n") + w.core->program_folder() +
        "inventory.log"}},
  };
  // Collected over all four openings. The expected single true and false pair therefore also shows
  // that the third opening, started without folders, never sent the signal.
  std::vector<bool> suspended;
  for (size_t i = 0; i < openings.size(); ++i) {
    SCOPED_TRACE(i);
    const Opening& opening = openings[i];
    QStringList listed;
    bool acted = false;
    // The recorded messages pile up over the openings, so the count beforehand marks where this
    // opening's own messages begin.
    const size_t shown_before = w.questions.shown().size();
    // The window is modal and blocks OpenInventoryNum, so the steps are queued beforehand and run
    // in its event loop. Capturing locals by reference works because the call returns only after
    // the window has closed.
    QTimer::singleShot(0, [&] {
      QWidget* window = QApplication::activeModalWidget();
      // A fatal assertion leaves only this lambda, not the test; acted then stays false and the
      // check after the call fails as well.
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Простановка инвентарных номеров"));
      opening.act(*window);
      auto* list = Find<QListWidget>(*window, "ListBox1");
      for (int row = 0; row < list->count(); ++row) listed << list->item(row)->text();
      acted = true;
      // Closing the window ends the modal loop. Without this click OpenInventoryNum would not
      // return and the test would hang.
      Find<QPushButton>(*window, "BitBtn2")->click();
    });
    console::ui::OpenInventoryNum(&main_window, *w.core, w.clock, opening.update_folders,
                                  [&](bool suspend) { suspended.push_back(suspend); });
    EXPECT_TRUE(acted);
    EXPECT_EQ(listed, opening.listed_after);
    const std::vector<std::string> shown = w.Shown();
    EXPECT_EQ(std::vector<std::string>(shown.begin() + static_cast<std::ptrdiff_t>(shown_before), shown.end()),
              opening.shown);
  }
  EXPECT_EQ(suspended, (std::vector<bool>{true, false}));
}

// Added nodes stay in the tree, so the steps build on each other: monitor 5 exists first, printer
// 5 joins it without a clash, and a second monitor 5 makes the duplicate. The clean step must come
// first, as it expects error.log not to exist yet.
TEST(InventoryWindows, CheckFindsADuplicateAndSavesItsReport) {
  World w;
  const NodeHandle department = w.Department();
  ASSERT_NE(department, console::archive::tree::kNoNode);
  const std::string error_log = w.core->program_folder() + "error.log";
  w.model().AddChild(department, Ru("Монитор №5"), 5);
  struct Step {
    const char* added;  // a node added before the check
    std::string message_start;
    bool report_saved;
  };
  const std::vector<Step> steps = {
      // A printer with the monitor's number is no duplicate: the kind names differ.
      {"Принтер №5", Ru("Проверено "), false},
      {"Монитор №5", Ru("Обнаружены дублирующиеся инвентарные номера !\r\nПодробности смотри в \r\n") + error_log,
       true},
  };
  NodeHandle last = console::archive::tree::kNoNode;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.added);
    // The printer is added with kind 6 and the monitor with 5; the node is kept because the report
    // must later name the path of the last one added.
    last = w.model().AddChild(department, Ru(step.added), std::string(step.added).find("Принтер") == 0 ? 6 : 5);
    const size_t before = w.questions.shown().size();
    EXPECT_TRUE(console::ui::RunInvVedom(nullptr, *w.core, w.clock, InvVedomMode::kTest));
    // Each check must add exactly one message; the assertion is fatal because back() is read next.
    ASSERT_EQ(w.questions.shown().size(), before + 1);
    EXPECT_EQ(w.questions.shown().back().text.rfind(step.message_start, 0), 0u) << w.questions.shown().back().text;
    EXPECT_EQ(platform::FileExists(error_log), step.report_saved);
  }
  const std::string report = Read(error_log);
  EXPECT_TRUE(Contains(report, Ru("Результаты проверки инвентарных номеров\r\n05.03.2024 14:07:00\r\n"))) << report;
  EXPECT_TRUE(Contains(report, Ru(".Инв.№ ") + w.model().GetPath(last) + Ru(" дублируется с :")))
      << report;
  // Check mode must finish without putting a question to the user.
  EXPECT_TRUE(w.questions.asked().empty());
}

// Each node has one number in its text and another in its additional data. TreeButton copies the
// text's number to the data (10 replaces 20), AddDataButton copies the data's number into the text
// (№30 becomes №40), and skipping or closing leaves both as they were.
TEST(InventoryWindows, SynchronisationTakesTheNumberClickedInTheChoiceDialog) {
  World w;
  w.questions.AnswerContaining(Ru("Синхронизировать инвентарные номера"), Answer::kYes);
  const NodeHandle department = w.Department();
  ASSERT_NE(department, console::archive::tree::kNoNode);
  struct Case {
    const char* text;
    const char* add_number;
    const char* button;  // clicked in the choice dialog
    const char* text_after;
    const char* number_after;
  };
  const std::vector<Case> cases = {
      {"Монитор №10", "20", "TreeButton", "Монитор №10", "10"},
      {"Принтер №30", "40", "AddDataButton", "Принтер №40", "40"},
      {"Сканер №50", "60", "SkipButton", "Сканер №50", "60"},
      // Closed without a button: nothing changes either.
      {"Плоттер №70", "80", nullptr, "Плоттер №70", "80"},
  };
  std::vector<NodeHandle> nodes;
  console::archive::ArchiveTable& other = w.core->tables().other();
  for (const Case& c : cases) {
    const NodeHandle node = w.model().AddChild(department, Ru(c.text), 5);
    // The new record's UNO is the key that ties the node to its row in the other table, where the
    // second, conflicting number is stored.
    const std::string uno = w.model().NewAddData(node, w.clock).UNO;
    ASSERT_TRUE(other.AppendRow(uno, "Main", "aInumber", c.add_number).ok());
    nodes.push_back(node);
  }
  // Holds pointers into cases, which is const and outlives the map. The keys are the source texts,
  // the same form in which the dialog's label is read back.
  std::map<std::string, const Case*> by_text;
  for (const Case& c : cases) by_text[c.text] = &c;
  std::vector<std::string> asked;
  bool shots_taken = false;
  // Passed to the run to answer each choice dialog: it shows the dialog, checks it, clicks and
  // returns, so no modal loop is needed.
  const auto ask = [&](TAskInv& dialog) {
    dialog.show();
    QApplication::processEvents();
    const std::string text = Text(dialog, "NodeText").toStdString();
    asked.push_back(text);
    // at() throws for a text outside the table, so a dialog about an unexpected node cannot pass
    // unnoticed.
    const Case* c = by_text.at(text);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Выберите номер"));
    // section() from index 1 keeps what follows the first "№", so "Монитор №10" gives "10".
    EXPECT_EQ(Text(dialog, "TreeButton"), QString::fromUtf8(c->text).section(QString::fromUtf8("№"), 1));
    EXPECT_EQ(Text(dialog, "AddDataButton"), QString::fromUtf8(c->add_number));
    EXPECT_EQ(Text(dialog, "TreeNumber"), Text(dialog, "TreeButton"));
    EXPECT_EQ(Text(dialog, "AddDataNumber"), Text(dialog, "AddDataButton"));
    // nodes[0] serves for all four dialogs because every added node hangs under the same
    // department and so has the same parent path.
    EXPECT_EQ(Text(dialog, "ParentPath"), shared::qt::FromCp1251(w.model().ParentPathReport(nodes[0])));
    // Pictures are taken only at the first dialog, so later ones do not overwrite them. The
    // dialog's parent is the progress window, whose bar must already have moved.
    if (!shots_taken) {
      shots_taken = true;
      Shot(dialog, "ask_inv.png");
      Shot(*dialog.parentWidget(), "inv_vedom.png");
      EXPECT_GT(Find<QProgressBar>(*dialog.parentWidget(), "ProgressBar1")->value(), 0);
    }
    if (c->button == nullptr) {
      dialog.reject();
    } else {
      Find<QPushButton>(dialog, c->button)->click();
    }
  };
  std::string proposed;
  const std::string export_path = w.demo.data() + "export.txt";
  // Stands in for the file dialog: it records the path the run offers and returns another one
  // inside the demo data folder.
  const auto save = [&](QWidget*, const std::string& offered) -> std::optional<std::string> {
    proposed = offered;
    return export_path;
  };
  EXPECT_TRUE(console::ui::RunInvVedom(nullptr, *w.core, w.clock, InvVedomMode::kSinhro, save, ask));
  // Every conflicting node is asked about once, in the order the nodes were added.
  EXPECT_EQ(asked, (std::vector<std::string>{"Монитор №10", "Принтер №30", "Сканер №50", "Плоттер №70"}));
  EXPECT_EQ(proposed, w.core->program_folder() + "uno_inventN.txt");
  // The export must hold the values after the choices: the second row carries 40 and "Принтер
  // №40". Comparing the whole file also shows that it has no rows beyond these four.
  std::string expected = "Index\t" + Ru("Инвентарный") + "\tRemark\r\n";
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].text);
    const std::string uno = w.model().Record(nodes[i])->UNO;
    EXPECT_EQ(w.model().Text(nodes[i]), Ru(cases[i].text_after));
    EXPECT_EQ(console::update::AddDataNumber(other, uno), cases[i].number_after);
    expected += uno + "\t" + cases[i].number_after + "\t" + Ru(cases[i].text_after) + "\r\n";
  }
  EXPECT_EQ(Read(export_path), expected);
  EXPECT_TRUE(w.questions.shown().empty());
}

// The chosen path lies in a folder that does not exist, so writing fails. The run must then return
// false and show exactly one message, of the error kind.
TEST(InventoryWindows, ExportListThatCannotBeWrittenIsReported) {
  World w;
  w.questions.AnswerContaining(Ru("Синхронизировать"), Answer::kYes);
  const std::string missing_folder = w.demo.data() + "no-such-folder/list.txt";
  EXPECT_FALSE(console::ui::RunInvVedom(nullptr, *w.core, w.clock, InvVedomMode::kSinhro,
                                        [&](QWidget*, const std::string&) { return std::optional(missing_folder); }));
  ASSERT_EQ(w.questions.shown().size(), 1u);
  EXPECT_EQ(w.questions.shown()[0].kind, console::archive::MessageKind::kError);
  EXPECT_FALSE(platform::FileExists(missing_folder));
}

TEST(InventoryWindows, ReadOnlyUserMayCheckButNotWriteOrSynchronise) {
  World w(std::to_string(console::archive::kReadOnly));
  // Fatal, because without active protection the refusals checked below would prove nothing.
  ASSERT_TRUE(w.core->ProtectData());
  // The model now differs from the file, so a write that slipped through would change the content
  // saved in before.
  w.model().SetText(w.Computer(kOffice[0].mac), Ru("Компьютер №101"));
  const std::string before = Read(w.ConfigOf(kOffice[0].mac));

  console::update::TInventoryNum inventory(w.model(), w.clock, w.core->program_folder());
  TInventoryNumForm window(inventory, {w.Configs()}, {}, w.core->ProtectData(), w.questions);
  window.show();
  QApplication::processEvents();
  EXPECT_FALSE(Find<QPushButton>(window, "BitBtn1")->isEnabled());
  // The handler is called directly because click() does nothing on a disabled button; this shows
  // that the handler itself refuses to write too.
  window.BitBtn1Click();
  EXPECT_EQ(Read(w.ConfigOf(kOffice[0].mac)), before);
  window.close();

  // Yes is scripted so that a refusal cannot come from a No answer. The empty asked list then
  // shows that the run stopped before its question, and saved shows that it never got to choosing
  // a file.
  w.questions.AnswerContaining(Ru("Синхронизировать"), Answer::kYes);
  bool saved = false;
  EXPECT_FALSE(console::ui::RunInvVedom(nullptr, *w.core, w.clock, InvVedomMode::kSinhro,
                                        [&](QWidget*, const std::string&) -> std::optional<std::string> {
                                          saved = true;
                                          return std::nullopt;
                                        }));
  EXPECT_TRUE(w.questions.asked().empty());
  EXPECT_FALSE(saved);
  EXPECT_EQ(w.model().Text(w.Computer(kOffice[0].mac)), Ru("Компьютер №101"));
  // Counted only now, so that anything shown by the refused synchronisation is not taken for the
  // check's message.
  const size_t shown = w.questions.shown().size();
  EXPECT_TRUE(console::ui::RunInvVedom(nullptr, *w.core, w.clock, InvVedomMode::kTest));
  ASSERT_EQ(w.questions.shown().size(), shown + 1);
  EXPECT_EQ(w.questions.shown().back().text.rfind(Ru("Проверено "), 0), 0u);
}

}  // namespace
