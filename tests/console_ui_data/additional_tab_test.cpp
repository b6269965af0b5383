// The tab of the additional data over a demo archive made by the real programs: what
// it shows, what its writes leave in the additional-data table, and its questions.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

#include "console/ui/common/view_icons.h"
#include "console/ui/data/t_additional_tab.h"
#include "shared/qt/qt_text.h"
#include "tests/console_ui_main/demo_archive.h"
#include "shared/text/trim.h"
#include "tests/support/dbfread_view.h"
#include "tests/support/failing_writer.h"

namespace {

using console::archive::Answer;
using console::archive::TableRow;
using console::archive::tree::NodeHandle;
using shared::qt::FromCp1251;
using shared::qt::Rus;
using shared::qt::ToCp1251;
using ui_test::DemoArchive;
using ui_test::kOffice;
using ui_test::Ru;

// The date of new entries as the test formats it.
const std::string kToday = "05.03.2024";

// Each call opens and flushes the file itself, so calls in a row add up on disk. It is used before
// the TabRun is built, so that the console core starts with the settings in place. A failed ASSERT
// leaves only this helper, not the test that called it.
void WriteSetting(const DemoArchive& demo, const std::string& section, const std::string& key,
                  const std::string& value) {
  auto ini = shared::ini::ProfileFile::Open(demo.program() + "ordla.ini");
  ASSERT_TRUE(ini.ok());
  ini->WriteString(section, key, value);
  ASSERT_TRUE(ini->Flush().ok());
}

// Keys typed with their Cyrillic text, as a keyboard sends them.
void TypeKeys(QWidget* widget, const QString& text) {
  // The character travels in the text of the key event, which is what a line edit inserts; the key
  // code stays unknown. One click is sent per UTF-16 unit, so "215" makes three presses and
  // releases.
  for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// The main window over a console core started as the program starts it, and the tab
// on its page "additionalPage", shown, as the main window holds it.
class TabRun {
 public:
  // The page is brought to the front before the node is selected, because the window loads the
  // selected node into the tab while the tab is shown. Failures are EXPECTs here, since gtest's
  // ASSERT macros cannot return from a constructor.
  explicit TabRun(const DemoArchive& demo) : run_(demo) {
    page_ = run_.Child<QWidget>("additionalPage");
    EXPECT_NE(page_, nullptr);
    run_.Child<QTabWidget>("rightTabs")->setCurrentWidget(page_);
    tab_ = &run_.window().additional_tab();
    // The tab takes its dates from the window's test clock, not from the system, so the captions
    // of new entries can be compared with kToday.
    tab_->SetDates(run_.clock(), shared::text::DateTimeFormats{});
    // Paths that the tab would open are only recorded, so no program starts during a test. The
    // lambda holds `this`, so a TabRun must stay where it was built.
    tab_->open_document = [this](const std::string& path) { opened.push_back(path); };
    QApplication::processEvents();
    // The handle is looked up once and kept. After the tree is loaded anew, look the employee up
    // again with Find, as the test with the second console does.
    employee_ = Find("Иванов П.С.");
    // A node selected in the structure tree, as always when the tab shows one: the main
    // window's keys are live.
    run_.window().SelectNode(employee_);
    // Focus and key events reach the fields only in an active window, so the activation is checked
    // before any test starts to type.
    run_.window().activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &run_.window());
    // This holds for both kinds of user: the action is enabled in an editable archive and disabled
    // in a read-only one.
    EXPECT_EQ(run_.Child<QAction>("actAdd")->isEnabled(), core().protection().editing_enabled);
  }

  console::ui::TAdditionalTab& tab() { return *tab_; }
  ui_test::WindowRun& window_run() { return run_; }
  console::archive::ConsoleCore& core() { return run_.core(); }
  console::archive::ScriptedQuestions& questions() { return run_.questions(); }
  ui_test::ScriptedDialogs& dialogs() { return run_.dialogs(); }
  console::archive::tree::TreeModel& model() { return core().model(); }
  NodeHandle employee() const { return employee_; }
  NodeHandle Computer() { return core().editor().FindComputerByMac(kOffice[0].mac); }
  // Compares the caption in the model's own encoding and returns the first match in pre-order, so
  // of two nodes with the same caption only the upper one is found. Without a match the result is
  // kNoNode.
  NodeHandle Find(const std::string& utf8) {
    for (NodeHandle node : model().PreOrder())
      if (model().Text(node) == Ru(utf8)) return node;
    return console::archive::tree::kNoNode;
  }
  // A monitor beside the employee's computer.
  NodeHandle AddMonitor() { return model().AddChild(employee_, Ru("Монитор 17"), 5); }

  // Searches below the tab's page only, so a widget of the same name elsewhere in the main window
  // is not picked up. A missing widget is reported by its name and null is returned.
  template <typename W>
  W* Child(const QString& name) {
    W* found = page_->findChild<W*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  QLineEdit* Field(const char* name) { return Child<QLineEdit>(QLatin1String(name)); }
  QTreeWidget* Journals() { return Child<QTreeWidget>(QStringLiteral("journalView")); }
  // A real mouse click is sent, so a disabled button ignores it just as it would for the user.
  void Click(const char* name) {
    QTest::mouseClick(Child<QPushButton>(QLatin1String(name)), Qt::LeftButton);
    QApplication::processEvents();
  }
  // Typed by the user: the text replaces what the field held.
  void Type(const char* field, const char* utf8) {
    QLineEdit* edit = Field(field);
    edit->setFocus();
    // With everything selected, the first key typed replaces the old text; without this the new
    // text would be inserted into it.
    edit->selectAll();
    // An empty text sends no keys and would leave the old text standing, so the selection is
    // deleted with Backspace instead.
    if (*utf8 == '\0') {
      QTest::keyClick(edit, Qt::Key_Backspace);
    } else {
      TypeKeys(edit, Rus(utf8));
    }
  }
  // The rows of the node in the additional-data table, live ones only.
  std::vector<TableRow> Rows(NodeHandle node) {
    // A node without a record, or one whose UNO is still empty, has no key to look rows up by, so
    // it yields no rows.
    const auto* record = model().Record(node);
    if (record == nullptr || record->UNO.empty()) return {};
    return core().tables().other().Rows(record->UNO);
  }
  std::string Uno(NodeHandle node) {
    const auto* record = model().Record(node);
    return record ? record->UNO : std::string();
  }
  // name -> text of the rows of one group.
  std::map<std::string, std::string> Group(NodeHandle node, const std::string& group) {
    // Group and name are compared without surrounding blanks, while the text is kept exactly as
    // stored. Two rows of the same name collapse into the later one here; a test that must notice
    // duplicates has to count Rows() instead.
    std::map<std::string, std::string> found;
    for (const TableRow& row : Rows(node))
      if (shared::text::Trim(row.group) == group) found[std::string(shared::text::Trim(row.name))] = row.text;
    return found;
  }
  // The group of a journal entry is the journal's index, a semicolon and the caption, for example
  // "0;N1 , 05.03.2024"; the fields outside the journals are in "Main". Comparing the whole set
  // therefore also shows rows left behind under an old caption.
  std::set<std::string> Groups(NodeHandle node) {
    std::set<std::string> found;
    for (const TableRow& row : Rows(node)) found.insert(std::string(shared::text::Trim(row.group)));
    return found;
  }
  QTreeWidgetItem* Journal(int index) { return Journals()->topLevelItem(index); }
  // Moving the selection is more than a view change: it is one of the moments when the tab offers
  // to write pending changes, so a call may ask a question, write rows or drop a new entry.
  void Select(QTreeWidgetItem* item) {
    Journals()->setCurrentItem(item);
    QApplication::processEvents();
  }
  // Renames the entry in place, as the user does: F2, the new caption, Enter.
  void Rename(QTreeWidgetItem* item, const char* utf8) {
    Select(item);
    Journals()->setFocus();
    QTest::keyClick(Journals(), Qt::Key_F2);
    // The view opens its in-place editor with the keyboard focus, so the focused line edit is the
    // editor. If F2 opened none, the ASSERT ends the helper before any text goes to a wrong
    // widget.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    TypeKeys(editor, Rus(utf8));
    // Enter commits the caption to the tree item. The rows in the table are not moved by this;
    // that waits for the write step.
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
  }
  // A new entry in the journal through the insert key, its question answered yes.
  QTreeWidgetItem* AddEntry(int journal) {
    // The journal itself is selected first, because the insert key works on the current journal.
    // The answer is set up before the key is pressed, since the question comes up while the key is
    // being handled.
    Select(Journal(journal));
    questions().AnswerContaining(Ru("Создать новую запись в журнале"), Answer::kYes);
    Journals()->setFocus();
    QTest::keyClick(Journals(), Qt::Key_Insert);
    QApplication::processEvents();
    // The caption opens for editing; Escape keeps it.
    if (QWidget* editor = QApplication::focusWidget(); editor && editor != Journals()) {
      QTest::keyClick(editor, Qt::Key_Escape);
    }
    QApplication::processEvents();
    // The new entry is expected to be the current item and a child of the given journal. If the
    // current item is a top-level one or there is none, null is returned, which callers check
    // before they use the entry.
    QTreeWidgetItem* entry = Journals()->currentItem();
    EXPECT_TRUE(entry && entry->parent() == Journal(journal)) << "no entry added";
    return entry && entry->parent() ? entry : nullptr;
  }
  // The background of a field tells where its value comes from: the page's Window role
  // (PanelColour) marks an inherited value, the page's Base role (WindowColour) one of the node's
  // own.
  QColor Colour(const char* field) { return Field(field)->palette().color(QPalette::Base); }
  QColor PanelColour() { return page_->palette().color(QPalette::Window); }
  QColor WindowColour() { return page_->palette().color(QPalette::Base); }
  // The window gets a fixed size so that pictures of different runs have the same layout. The
  // picture is not compared with anything; only a failure to save it fails the test.
  void Shot(const std::string& name) {
    run_.window().resize(1280, 720);
    QApplication::processEvents();
    EXPECT_TRUE(page_->grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/" + name + ".png")));
  }

  // Filled by the open_document hook in the order of the calls. It grows over the whole run, so a
  // test with several cases clears it before each.
  std::vector<std::string> opened;

 private:
  // Owns the window, and page_ and tab_ point into it. They are plain pointers that stay valid
  // only as long as this member does.
  ui_test::WindowRun run_;
  QWidget* page_ = nullptr;
  console::ui::TAdditionalTab* tab_ = nullptr;
  NodeHandle employee_ = console::archive::tree::kNoNode;
};

// The employee's room and person responsible, written through the tab.
void GiveTheEmployeeARoom(TabRun& run) {
  // Sets up the inheritance tests: equipment below the employee shows these two values as long as
  // it has none of its own.
  run.tab().LoadAdditionalData(run.employee());
  run.Type("aRoom", "215");
  run.Type("aFIO", "Иванов П.С.");
  run.Click("btnWrite");
  // The whole group is compared, so this also proves that fields left empty get no rows.
  ASSERT_EQ(run.Group(run.employee(), "Main"),
            (std::map<std::string, std::string>{{"aRoom", "215"}, {"aFIO", Ru("Иванов П.С.")}}));
}

// The monitor is added below the employee, so it shows room 215 without a row of its own. Writing
// only the model must then leave a single row; an aRoom or aFIO row would mean that inherited
// values had been copied to the monitor.
TEST(AdditionalTab, EquipmentShowsTheEmployeesRoomAsInheritedAndDoesNotStoreIt) {
  DemoArchive demo;
  TabRun run(demo);
  GiveTheEmployeeARoom(run);
  const NodeHandle monitor = run.AddMonitor();
  run.tab().LoadAdditionalData(monitor);
  EXPECT_EQ(run.Child<QGroupBox>(QStringLiteral("boxEquipment"))->title(), Rus("       Монитор"));
  for (const char* field : {"aRoom", "aFIO"}) {
    SCOPED_TRACE(field);
    EXPECT_EQ(run.Field(field)->text(), FromCp1251(run.Group(run.employee(), "Main")[field]));
    EXPECT_EQ(run.Colour(field), run.PanelColour());
    // The tooltip names the employee's node for both fields. For aRoom, whose text is 215, this
    // shows that it is the source and not the value.
    EXPECT_EQ(run.Field(field)->toolTip(), Rus("Иванов П.С."));
  }
  EXPECT_EQ(run.Colour("aModel"), run.WindowColour());
  EXPECT_TRUE(run.Field("aModel")->toolTip().isEmpty());
  run.Type("aModel", "Samsung 757");
  run.Click("btnWrite");
  EXPECT_EQ(run.Group(monitor, "Main"), (std::map<std::string, std::string>{{"aModel", "Samsung 757"}}));
  EXPECT_TRUE(ui_test::Contains(demo.Log(), Ru("Изменение доп.данных для Монитор 17")));
  // The skip ends the test here, after the checks through the console's own table code have run.
  // What follows reads the same file with an independent reader.
  if (!test_support::HaveDbfread()) GTEST_SKIP() << "python3-dbfread is missing";
  const test_support::DbfreadView view = test_support::ReadWithDbfread(demo.base() + "other.dbf");
  ASSERT_TRUE(view.rows.contains(run.Uno(monitor)));
  EXPECT_EQ(view.rows.at(run.Uno(monitor)),
            (std::vector<test_support::DbfreadRow>{{"Main", "aModel", "Samsung 757"}}));
}

// Runs one field through both directions on the same computer, so the second step starts from what
// the first one stored.
TEST(AdditionalTab, AFieldMadeOwnAndClearedAgainShowsTheInheritedValueAgain) {
  DemoArchive demo;
  TabRun run(demo);
  GiveTheEmployeeARoom(run);
  const NodeHandle computer = run.Computer();
  ASSERT_NE(computer, console::archive::tree::kNoNode);
  struct Step {
    const char* typed;
    const char* shown_after_reload;
    bool own;
    std::map<std::string, std::string> stored;
  };
  // First "301" is stored as the computer's own aRoom and stays after a reload. Then the empty
  // text removes that row, and the reload shows the employee's 215 again in the panel colour with
  // a tooltip.
  const std::vector<Step> steps = {
      {"301", "301", true, {{"aRoom", "301"}}},
      {"", "215", false, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.typed);
    run.tab().LoadAdditionalData(computer);
    run.Type("aRoom", step.typed);
    // Typing makes the field the node's own at once, even when the typed text is empty. The
    // inherited value and its colour return only with the reload after the write.
    EXPECT_EQ(run.Colour("aRoom"), run.WindowColour());
    run.Click("btnWrite");
    EXPECT_EQ(run.Group(computer, "Main"), step.stored);
    run.tab().LoadAdditionalData(computer);
    EXPECT_EQ(run.Field("aRoom")->text(), Rus(step.shown_after_reload));
    EXPECT_EQ(run.Colour("aRoom"), step.own ? run.WindowColour() : run.PanelColour());
    EXPECT_EQ(run.Field("aRoom")->toolTip().isEmpty(), step.own);
  }
}

TEST(AdditionalTab, ANewEntryTakesTheJournalsDefaultsExpanded) {
  DemoArchive demo;
  WriteSetting(demo, "RepairTree", Ru("Картриджи"), "12");
  // The keys count from 0 and the captions from 1: key "0" holds "Колонка 1", which later appears
  // in the label journalCaption1 above Edit1.
  for (int c = 0; c < 4; ++c) WriteSetting(demo, "RepairTreeEdit", std::to_string(c), Ru("Колонка ") + std::to_string(c + 1));
  // Default for the first column only. Its placeholders are replaced when the entry is made, which
  // gives "05.03.2024" and the current user's name; Edit2 has no default and stays empty.
  WriteSetting(demo, "RepairTreeEditDefault", "0", "%DATE% %USER%");
  TabRun run(demo);
  const NodeHandle computer = run.Computer();
  run.tab().LoadAdditionalData(computer);
  // The journal from the settings comes last, after the two that are there without it, so its
  // index is 2. The same index begins the group name of its rows.
  ASSERT_EQ(run.Journals()->topLevelItemCount(), 3);
  EXPECT_EQ(run.Journal(2)->text(0), Rus("Картриджи"));
  QTreeWidgetItem* entry = run.AddEntry(2);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(run.questions().AskedTexts().back(), Ru("Создать новую запись в журнале \"Картриджи\" ?"));
  EXPECT_EQ(entry->parent(), run.Journal(2));
  EXPECT_EQ(entry->text(0), QStringLiteral("N1 , ") + QString::fromStdString(kToday));
  EXPECT_EQ(run.Child<QLabel>(QStringLiteral("journalCaption1"))->text(), Rus("Колонка 1"));
  const std::string first = kToday + " " + run.core().current_user();
  EXPECT_EQ(run.Field("Edit1")->text(), FromCp1251(first));
  EXPECT_TRUE(run.Field("Edit2")->text().isEmpty());
  // The filled-in default already counts as a change, so the entry can be written without typing
  // anything.
  EXPECT_TRUE(run.tab().HasPending());
  run.Click("btnWrite");
  // Only the column with a text gets a row; the columns left empty are not stored.
  EXPECT_EQ(run.Group(computer, "2;N1 , " + kToday), (std::map<std::string, std::string>{{"Edit1", first}}));
  EXPECT_TRUE(ui_test::Contains(demo.Log(), Ru("Изменение журналов для ") + run.model().Text(computer)));
  // The second entry counts on.
  QTreeWidgetItem* second = run.AddEntry(2);
  // The number follows the entry that is already there, so two entries of the same day still have
  // different captions and thus different groups.
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->text(0), QStringLiteral("N2 , ") + QString::fromStdString(kToday));
  // The insert key in the journal view is the journal's, not the structure tree's.
  EXPECT_EQ(run.dialogs().adds, 0);
}

// With "0;" in front each caption takes 31 bytes, and the two differ only after the word
// "питания". Cut to the stored width they could share one group, and the second write would then
// mix with the rows of the first.
TEST(AdditionalTab, LongCaptionsThatAgreeInTheStoredPartKeepRowsOfTheirOwn) {
  DemoArchive demo;
  TabRun run(demo);
  const NodeHandle computer = run.Computer();
  run.tab().LoadAdditionalData(computer);
  const char* const captions[] = {"Замена блока питания (первая)", "Замена блока питания (вторая)"};
  const char* const values[] = {"Сервис-центр", "Мастерская"};
  for (int i = 0; i < 2; ++i) {
    QTreeWidgetItem* entry = run.AddEntry(0);
    ASSERT_NE(entry, nullptr);
    run.Rename(entry, captions[i]);
    run.Type("Edit1", values[i]);
    run.Click("btnWrite");
  }
  const std::set<std::string> groups = run.Groups(computer);
  // Two groups mean that each entry kept a key of its own. One would mean that the rows had been
  // merged.
  ASSERT_EQ(groups.size(), 2u);
  for (const std::string& group : groups) {
    SCOPED_TRACE(group);
    EXPECT_LE(group.size(), console::archive::kJournalGroupWidth);
    // The compared part is 21 bytes long. Both groups share it, so what tells them apart must come
    // after it and still fit into the group's width.
    EXPECT_TRUE(group.starts_with(Ru("0;Замена блока питани")));
  }
  run.tab().LoadAdditionalData(computer);
  ASSERT_EQ(run.Journal(0)->childCount(), 2);
  // Collected as a set, because the test does not depend on the order in which the two entries
  // come back.
  std::set<QString> shown;
  for (int i = 0; i < 2; ++i) {
    run.Select(run.Journal(0)->child(i));
    shown.insert(run.Field("Edit1")->text());
  }
  EXPECT_EQ(shown, (std::set<QString>{Rus(values[0]), Rus(values[1])}));
}

// A rename changes the group that the rows are filed under. Each case stores an entry, renames it,
// leaves the node and then looks at which group the rows are in.
TEST(AdditionalTab, ARenamedEntryKeepsItsRowsUnlessTheWriteIsTurnedDown) {
  struct Case {
    const char* name;
    Answer answer;
    std::string group_after;
    QString caption_after;
  };
  // Answered yes, the rows move from "1;Винчестер" to "1;Новый винчестер". Answered no, the old
  // group stays and the reload brings the old caption back.
  const std::vector<Case> cases = {
      {"written", Answer::kYes, Ru("1;Новый винчестер"), Rus("Новый винчестер")},
      {"turned down", Answer::kNo, Ru("1;Винчестер"), Rus("Винчестер")},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    DemoArchive demo;
    TabRun run(demo);
    const NodeHandle computer = run.Computer();
    run.tab().LoadAdditionalData(computer);
    QTreeWidgetItem* entry = run.AddEntry(1);
    ASSERT_NE(entry, nullptr);
    run.Rename(entry, "Винчестер");
    run.Type("Edit1", "HDD 40 Gb");
    run.Type("Edit3", "1200");
    run.Click("btnWrite");
    const std::map<std::string, std::string> rows = {{"Edit1", "HDD 40 Gb"}, {"Edit3", "1200"}};
    ASSERT_EQ(run.Group(computer, Ru("1;Винчестер")), rows);
    run.tab().LoadAdditionalData(computer);
    run.Rename(run.Journal(1)->child(0), "Новый винчестер");
    // The rows stay where they are until the write step.
    EXPECT_EQ(run.Group(computer, Ru("1;Винчестер")), rows);
    run.questions().AnswerContaining(Ru("Записать изменения"), test.answer);
    // Loading another node forces the decision about the pending rename, so the question appears
    // here and not at the rename itself.
    run.tab().LoadAdditionalData(run.employee());
    EXPECT_EQ(run.questions().AskedTexts().back(), Ru("Записать изменения\r\nдополнительной информации ?"));
    // Exactly one group must be left. A second one would mean that the rows had been copied to the
    // new caption and not moved.
    EXPECT_EQ(run.Groups(computer), std::set<std::string>{test.group_after});
    EXPECT_EQ(run.Group(computer, test.group_after), rows);
    run.tab().LoadAdditionalData(computer);
    ASSERT_EQ(run.Journal(1)->childCount(), 1);
    EXPECT_EQ(run.Journal(1)->child(0)->text(0), test.caption_after);
    run.Select(run.Journal(1)->child(0));
    // Reads a field through the reloaded entry, which shows that caption and rows still belong
    // together after either answer.
    EXPECT_EQ(run.Field("Edit3")->text(), QStringLiteral("1200"));
  }
}

TEST(AdditionalTab, PendingChangesAreOfferedWhenTheNodeOrTheEntryChanges) {
  struct Case {
    const char* name;
    bool auto_write;
    Answer answer;
    bool asked;
    bool written;
  };
  // In the last case the scripted answer is no, yet the change is written: the auto-write box
  // skips the question, so the answer is never used.
  const std::vector<Case> cases = {
      {"answered no", false, Answer::kNo, true, false},
      {"answered yes", false, Answer::kYes, true, true},
      {"written by the auto-write box", true, Answer::kNo, false, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    DemoArchive demo;
    TabRun run(demo);
    run.questions().AnswerContaining(Ru("Записать изменения"), test.answer);
    run.Child<QCheckBox>(QStringLiteral("autoWriteBox"))->setChecked(test.auto_write);
    const NodeHandle computer = run.Computer();
    // A main field, left by a change of the node.
    run.tab().LoadAdditionalData(computer);
    run.Type("aInumber", "000123");
    run.tab().LoadAdditionalData(run.employee());
    // Counts over the whole run, so the expected numbers add up: 1 after leaving the node and 2
    // after leaving the entry, or 0 both times with auto-write.
    const auto asked = [&] {
      const auto texts = run.questions().AskedTexts();
      return std::count(texts.begin(), texts.end(), Ru("Записать изменения\r\nдополнительной информации ?"));
    };
    EXPECT_EQ(asked(), test.asked ? 1 : 0);
    EXPECT_EQ(run.Group(computer, "Main").contains("aInumber"), test.written);
    EXPECT_FALSE(run.tab().HasPending());
    // A journal entry, left by a change of the selected journal item.
    run.tab().LoadAdditionalData(computer);
    QTreeWidgetItem* entry = run.AddEntry(0);
    ASSERT_NE(entry, nullptr);
    run.Type("Edit2", "Не включается");
    // Selecting another journal leaves the entry without leaving the node, which is the second way
    // to trigger the offer.
    run.Select(run.Journal(1));
    EXPECT_EQ(asked(), test.asked ? 2 : 0);
    EXPECT_EQ(run.Group(computer, "0;N1 , " + kToday).contains("Edit2"), test.written);
    // A new entry turned down leaves the view as well.
    EXPECT_EQ(run.Journal(0)->childCount(), test.written ? 1 : 0);
    // The pointer is compared only when the entry was written, as it is no longer in the view
    // otherwise. The same pointer shows that a write keeps the item and does not rebuild the
    // journal.
    if (test.written) {
      EXPECT_EQ(run.Journal(0)->child(0), entry);
    }
    EXPECT_FALSE(run.Child<QPushButton>(QStringLiteral("btnWrite"))->isEnabled());
  }
}

TEST(AdditionalTab, DeletingAnEntryAsksAndRemovesItsRows) {
  DemoArchive demo;
  TabRun run(demo);
  const NodeHandle computer = run.Computer();
  run.tab().LoadAdditionalData(computer);
  for (const char* value : {"Первая", "Вторая"}) {
    run.AddEntry(0);
    run.Type("Edit1", value);
    run.Click("btnWrite");
  }
  ASSERT_EQ(run.Groups(computer).size(), 2u);
  const std::string question = Ru("Удалить записи для\r\nРемонты : N1 , ") + kToday;
  Answer answer = Answer::kNo;
  // The rule holds `answer` by reference, so the loop can change the reply without adding another
  // rule. An empty result leaves other questions to the rest of the script.
  run.questions().AddRule([&answer](const std::string& question) -> std::optional<Answer> {
    if (question.starts_with(Ru("Удалить записи для"))) return answer;
    return std::nullopt;
  });
  // No comes first, because it must leave both entries in place for the second round. Yes then
  // removes the first, and the count goes from 2 to 1.
  for (Answer given : {Answer::kNo, Answer::kYes}) {
    answer = given;
    SCOPED_TRACE(answer == Answer::kYes ? "yes" : "no");
    run.Select(run.Journal(0)->child(0));
    run.Journals()->setFocus();
    QTest::keyClick(run.Journals(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(run.questions().AskedTexts().back(), question);
    EXPECT_EQ(run.Journal(0)->childCount(), answer == Answer::kYes ? 1 : 2);
    EXPECT_EQ(run.Groups(computer).contains("0;N1 , " + kToday), answer == Answer::kNo);
  }
  // The remaining entry keeps its caption N2 and its rows; entries are not renumbered after a
  // deletion.
  EXPECT_EQ(run.Group(computer, "0;N2 , " + kToday), (std::map<std::string, std::string>{{"Edit1", Ru("Вторая")}}));
  // Ctrl+Del in the journal view deleted no tree node.
  for (const std::string& asked : run.questions().AskedTexts()) {
    // The question for a tree node begins with "Удалить запись ", the journal's with "Удалить
    // записи", so the prefix tells the two apart.
    EXPECT_FALSE(asked.starts_with(Ru("Удалить запись "))) << asked;
  }
  EXPECT_NE(run.Computer(), console::archive::tree::kNoNode);
}

TEST(AdditionalTab, DocumentsOpenWhenTheyExistAndProgramsOnlyWhenConfirmed) {
  DemoArchive demo;
  TabRun run(demo);
  const std::string document = demo.program() + "invoice 17.txt";
  const std::string script = demo.program() + "setup.sh";
  test_support::WriteBytes(document, "invoice\r\n");
  test_support::WriteBytes(script, "#!/bin/sh\n");
  struct Case {
    std::string field;
    Answer answer;  // to the question before starting a program
    bool asked;
    std::vector<std::string> opened;
    std::string shown;
  };
  // In order: a quoted path with a space opens without its quotes and without a question; the
  // script is asked about and opens only on yes; a missing file gives a message and no question;
  // the last text does nothing at all.
  const std::vector<Case> cases = {
      {"\"" + document + "\"", Answer::kNo, false, {document}, ""},
      {script, Answer::kNo, true, {}, ""},
      {script, Answer::kYes, true, {script}, ""},
      {demo.program() + "missing.doc", Answer::kNo, false, {}, Ru("Файл не найден : ") + demo.program() + "missing.doc"},
      {" x ", Answer::kNo, false, {}, ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.field);
    run.tab().LoadAdditionalData(run.employee());
    run.opened.clear();
    console::archive::ScriptedQuestions& questions = run.questions();
    // Both counts are taken after the reload, so that only what the click on the button causes is
    // measured.
    const size_t asked = questions.asked().size();
    const size_t shown = questions.shown().size();
    questions.set_default(test.answer);
    run.Field("File_1")->setText(FromCp1251(test.field));
    run.Click("btnOpenDocument");
    EXPECT_EQ(questions.asked().size() - asked, test.asked ? 1u : 0u);
    EXPECT_EQ(run.opened, test.opened);
    EXPECT_EQ(questions.shown().size() - shown, test.shown.empty() ? 0u : 1u);
    // The size is checked again so that back() is not read from an empty list or taken from an
    // earlier case when the message did not come.
    if (!test.shown.empty() && questions.shown().size() > shown) {
      EXPECT_EQ(questions.shown().back().text, test.shown);
    }
    // Back to no, so that a question about unsaved changes during the next reload cannot write
    // this case's file name.
    questions.set_default(Answer::kNo);
  }
}

TEST(AdditionalTab, AReferenceBookValueReplacesTheFocusedFieldAfterTheQuestion) {
  DemoArchive demo;
  TabRun run(demo);
  run.tab().LoadAdditionalData(run.Computer());
  std::vector<std::string> searched;
  // Stands in for the dialog of the reference books: it notes the search text and returns a fixed
  // choice. An empty `searched` thus proves that the dialog was not reached.
  run.tab().choose_reference = [&](const std::string& search) -> std::optional<std::string> {
    searched.push_back(search);
    return std::string("Samsung 757");
  };
  run.Type("aModel", "Sams");
  run.tab().ReferenceBooksClick();
  EXPECT_EQ(run.questions().shown().back().text, Ru("Задайте справочники в Настройках программы"));
  EXPECT_TRUE(searched.empty());
  // Put straight into the settings in memory. The named file is not needed, because the hook above
  // supplies the value.
  run.core().settings().values().spravki.push_back({Ru("Мониторы"), "monitors.txt"});
  // Takes the focus away from the fields. With a reference book set, the click now gets as far as
  // asking for a target field and finds none.
  run.Journals()->setFocus();
  run.tab().ReferenceBooksClick();
  EXPECT_EQ(run.questions().shown().back().text, Ru("Не выбрано поле для заполнения"));
  Answer answer = Answer::kNo;
  run.questions().AddRule([&answer](const std::string& question) -> std::optional<Answer> {
    if (question.find(Ru("Заменить")) != std::string::npos) return answer;
    return std::nullopt;
  });
  for (Answer given : {Answer::kNo, Answer::kYes}) {
    answer = given;
    run.Field("aModel")->setFocus();
    run.tab().ReferenceBooksClick();
    EXPECT_EQ(run.questions().AskedTexts().back(), Ru("Модель : Заменить\r\nна Samsung 757 ?"));
    EXPECT_EQ(run.Field("aModel")->text(), answer == Answer::kYes ? QStringLiteral("Samsung 757") : QStringLiteral("Sams"));
  }
  // After the first answer, no, the field still holds "Sams", so the second search starts from the
  // same text.
  EXPECT_EQ(searched, (std::vector<std::string>{"Sams", "Sams"}));
  // The value put in from the book counts as a change like typed text does, so the ordinary write
  // stores it.
  run.Click("btnWrite");
  EXPECT_EQ(run.Group(run.Computer(), "Main"), (std::map<std::string, std::string>{{"aModel", "Samsung 757"}}));
}

TEST(AdditionalTab, AReadOnlyUserFindsEveryWritingControlDisabledAndWritesNothing) {
  DemoArchive demo("1");
  TabRun run(demo);
  ASSERT_FALSE(run.core().protection().editing_enabled);
  const NodeHandle computer = run.Computer();
  run.tab().LoadAdditionalData(computer);
  run.Select(run.Journal(0));
  std::vector<const char*> names(console::archive::kMainFieldNames.size());
  // data() is handed on as a C string, so the names in kMainFieldNames must end in a zero byte, as
  // string literals do.
  std::transform(console::archive::kMainFieldNames.begin(), console::archive::kMainFieldNames.end(), names.begin(),
                 [](std::string_view name) { return name.data(); });
  for (const char* name : {"File_1", "Edit1", "Edit2", "Edit3", "Edit4", "File_2"}) names.push_back(name);
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(run.Field(name)->isEnabled());
  }
  for (const char* name : {"btnJournalAdd", "btnJournalDelete", "btnWrite"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(run.Child<QPushButton>(QLatin1String(name))->isEnabled());
  }
  EXPECT_FALSE(run.Child<QCheckBox>(QStringLiteral("autoWriteBox"))->isEnabled());
  // Neither the keys of the journal view nor a write get through.
  run.questions().set_default(Answer::kYes);
  // Every question would now be answered yes, so if nothing is added, it is the lock on editing
  // that stops it and not a refusal.
  run.Journals()->setFocus();
  QTest::keyClick(run.Journals(), Qt::Key_Insert);
  EXPECT_EQ(run.Journal(0)->childCount(), 0);
  // The result is true although nothing is stored: with nothing pending there is nothing that
  // could fail. Only the empty table shows that no write took place.
  EXPECT_TRUE(run.tab().AddWriteClick(false));
  EXPECT_FALSE(run.tab().HasPending());
  EXPECT_TRUE(run.Rows(computer).empty());
  EXPECT_TRUE(run.questions().asked().empty());
}

TEST(AdditionalTab, AFailedWriteIsShownAndKeepsBothTheOldRowsAndTheChanges) {
  DemoArchive demo;
  TabRun run(demo);
  const NodeHandle computer = run.Computer();
  run.tab().LoadAdditionalData(computer);
  run.Type("aModel", "Celeron");
  run.Click("btnWrite");
  const std::map<std::string, std::string> before = {{"aModel", "Celeron"}};
  ASSERT_EQ(run.Group(computer, "Main"), before);
  // One change replaces a stored value and one adds a new field, so a write that stopped halfway
  // would show up in the comparison with `before`.
  run.Type("aModel", "Pentium 4");
  run.Type("aZavNum", "SN-77");
  const size_t shown = run.questions().shown().size();
  {
    // The disk is full: not a byte more for the table.
    test_support::FileSizeLimit full(std::filesystem::file_size(demo.base() + "other.dbf"));
    // The size limit lasts until the closing brace. The write has to fail inside it, and the retry
    // below runs without it.
    EXPECT_FALSE(run.tab().AddWriteClick(false));
  }
  EXPECT_EQ(run.questions().shown().size(), shown + 1);
  EXPECT_EQ(run.Group(computer, "Main"), before);
  // The changes stay pending after the failure, so the user can press the button again without
  // typing anything a second time.
  EXPECT_TRUE(run.tab().HasPending());
  EXPECT_TRUE(run.Child<QPushButton>(QStringLiteral("btnWrite"))->isEnabled());
  run.Click("btnWrite");
  EXPECT_EQ(run.Group(computer, "Main"),
            (std::map<std::string, std::string>{{"aModel", "Pentium 4"}, {"aZavNum", "SN-77"}}));
  EXPECT_FALSE(run.tab().HasPending());
}

// Covers three ways in which the main window, and not the tab, forces the write. The line in the
// log is checked for each, as it can still be read after the window has closed.
TEST(AdditionalTab, TheMainWindowWritesWhatTheTabHoldsBeforeAnotherNodeASaveAndTheClose) {
  for (const std::string how : {"select", "save", "close"}) {
    SCOPED_TRACE(how);
    DemoArchive demo;
    TabRun run(demo);
    // The window loaded the selected node into the tab when the tab came up.
    ASSERT_EQ(run.tab().node(), run.employee());
    run.Type("aRoom", "215");
    ASSERT_TRUE(run.tab().HasPending());
    run.questions().AnswerContaining(Ru("Записать изменения"), Answer::kYes);
    if (how == "select") {
      // Equipment shows this tab again (the automatic choice of tabs).
      const NodeHandle monitor = run.AddMonitor();
      run.window_run().window().SelectNode(monitor);
      QApplication::processEvents();
      EXPECT_EQ(run.tab().node(), monitor);
      EXPECT_EQ(run.Field("aRoom")->text(), QStringLiteral("215"));  // inherited from the employee now
      EXPECT_EQ(run.Group(run.employee(), "Main"), (std::map<std::string, std::string>{{"aRoom", "215"}}));
    } else if (how == "save") {
      run.window_run().Trigger("actSave");
      EXPECT_FALSE(run.tab().HasPending());
    } else {
      run.window_run().Close();
    }
    EXPECT_TRUE(ui_test::Contains(demo.Log(), Ru("Изменение доп.данных для Иванов П.С."))) << how;
  }
}

TEST(AdditionalTab, WhatTheTabHoldsIsWrittenForItsNodeWhenAnotherConsolesTreeIsLoaded) {
  DemoArchive demo;
  TabRun run(demo);
  // The UNO is kept as text because the reload replaces the tree. It allows the rows to be checked
  // without going through a node.
  const std::string uno = run.Uno(run.employee());
  ASSERT_FALSE(uno.empty());
  run.Type("aRoom", "215");
  // Another console (another computer: a lock folder of its own) adds a department.
  test_support::WithConsoleTree(demo.program(), demo.data() + "other-", ui_test::kNow,
                                [](auto& model) { model.AddChild(console::archive::tree::kNoNode, Ru("Склад"), 1); });
  run.questions().AnswerContaining(Ru("обновились"), Answer::kYes);
  run.questions().AnswerContaining(Ru("Записать изменения"), Answer::kYes);
  // Only the test clock is moved on, by one minute; the test does not wait.
  shared::text::DateTime later = ui_test::kNow;
  later.minute += 1;
  run.window_run().clock().Set(later);
  run.window_run().window().CheckCurrentConfig();
  // Finding the new department proves that the other console's tree was really loaded. Without it
  // the checks below would say nothing about a reload.
  ASSERT_NE(run.Find("Склад"), console::archive::tree::kNoNode);
  EXPECT_FALSE(run.tab().HasPending());
  // Counts the rows directly, since Group() would hide a duplicate. The next check finds the same
  // row through the employee's node in the new tree.
  EXPECT_EQ(run.core().tables().other().Rows(uno).size(), 1u);
  EXPECT_EQ(run.Group(run.Find("Иванов П.С."), "Main"), (std::map<std::string, std::string>{{"aRoom", "215"}}));
}

TEST(AdditionalTab, TheMainWindowsReferenceItemServesOnlyThisTab) {
  DemoArchive demo;
  TabRun run(demo);
  QAction* reference = run.window_run().Child<QAction>("actReference");
  EXPECT_TRUE(reference->isEnabled());
  run.Field("aModel")->setFocus();
  // The message shows that the menu item ends up in the same place as ReferenceBooksClick, which
  // stops here because no books are set.
  reference->trigger();
  ASSERT_FALSE(run.questions().shown().empty());
  EXPECT_EQ(run.questions().shown().back().text, Ru("Задайте справочники в Настройках программы"));
  run.window_run().window().ShowTab(console::ui::TMain::kArchiveTab);
  QApplication::processEvents();
  EXPECT_FALSE(reference->isEnabled());
}

TEST(AdditionalTab, Screenshots) {
  DemoArchive demo;
  TabRun run(demo);
  GiveTheEmployeeARoom(run);
  run.tab().LoadAdditionalData(run.employee());
  run.Type("aDolgn", "Главный бухгалтер");
  run.Type("aPhone", "2-15");
  run.Click("btnWrite");
  // Loaded again after the write, so the picture shows the values as they come from the table and
  // not as they were typed.
  run.tab().LoadAdditionalData(run.employee());
  run.Shot("additional_tab_employee");
  const NodeHandle computer = run.Computer();
  run.tab().LoadAdditionalData(computer);
  run.Type("aModel", "Celeron 2400 / 512");
  run.Type("aInumber", "000123");
  run.Type("File_1", "/home/docs/invoice 17.pdf");
  run.AddEntry(0);
  run.Type("Edit1", "Сервис-центр \"Альфа\"");
  run.Type("Edit2", "Не включается, заменён блок питания");
  run.Type("Edit3", "850");
  run.Click("btnWrite");
  run.tab().LoadAdditionalData(computer);
  // The fields of an entry are filled only for the selected one, so it is selected before the
  // picture is taken.
  run.Select(run.Journal(0)->child(0));
  run.Shot("additional_tab_computer");
}

}  // namespace
