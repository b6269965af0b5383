// The main window over a demo archive made by the real programs, drawn offscreen: each
// editing command through the window's controls, and what reached the tree files, the
// device table and the work log.

#include <gtest/gtest.h>

#include <map>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "console/archive/dbf/dbf_table.h"
#include "console/archive/run_state.h"
#include "console/archive/tables.h"
#include "platform/api/process_lock.h"
#include "shared/qt/qt_text.h"
#include "tests/console_ui_main/demo_archive.h"
#include "tests/support/dbfread_view.h"

namespace ui_test {
namespace {

using console::archive::Answer;
using console::archive::tree::kKindDepartment;
using console::archive::tree::kNoNode;
using console::archive::tree::NodeHandle;
using console::archive::tree::SearchScope;
using console::archive::tree::TreeEditor;
using shared::qt::FromCp1251;
using shared::qt::Rus;
using test_support::ReadBytes;

// The device table's rows of one MAC (TEXT column, system text).
// The journal rows of a computer as an independent dBase reader (python3-dbfread) sees
// them; the console's own reader where it is not installed.
std::vector<std::string> JournalTexts(const std::string& table, const std::string& mac) {
  std::vector<std::string> texts;
  if (test_support::HaveDbfread()) {
    // The reader gives its rows grouped by the key column, here the MAC. A computer without rows
    // gives an empty list, so a caller's check fails in the ordinary way.
    const test_support::DbfreadView view = test_support::ReadWithDbfread(table);
    const auto found = view.rows.find(mac);
    if (found == view.rows.end()) return texts;
    for (const auto& [group, name, text] : found->second) {
      // The reader delivers UTF-8 while the console's constants are in code page 1251, so the
      // group is converted before the comparison. Containing the group name is enough; the column
      // need not equal it.
      if (shared::text::Utf8ToCp1251(group).find(console::archive::kConfigLogGroup) != std::string::npos)
        texts.push_back(shared::text::Utf8ToCp1251(text));
    }
    return texts;
  }
  console::archive::dbf::OpenOptions options;
  // RowsOfKey looks rows up by this column, so it has to be named when the table is opened.
  options.key_field = "MAC_ADR";
  auto opened = console::archive::dbf::DbfTable::Open(table, options);
  EXPECT_TRUE(opened.ok());
  // The function returns a value, which rules out ASSERT_TRUE; the failure is recorded and an
  // empty list goes back.
  if (!opened.ok()) return texts;
  auto rows = opened.value().RowsOfKey(mac);
  EXPECT_TRUE(rows.ok());
  if (!rows.ok()) return texts;
  const int text = opened.value().FieldIndex("TEXT");
  const int group = opened.value().FieldIndex("GROUP");
  for (const auto& row : rows.value()) {
    if (row.values[static_cast<size_t>(group)].find(console::archive::kConfigLogGroup) != std::string::npos)
      texts.push_back(row.values[static_cast<size_t>(text)]);
  }
  return texts;
}

// An empty list gives false, so a missing journal fails an expectation in the same way as a
// journal without the text.
bool AnyContains(const std::vector<std::string>& texts, const std::string& part) {
  for (const std::string& text : texts)
    if (Contains(text, part)) return true;
  return false;
}

// The point is in the coordinates of the tree's viewport, so mouse and drag events have to be sent
// to the viewport and not to the tree widget. The node's parents must be expanded.
QPoint CentreOf(WindowRun& run, NodeHandle node) {
  return run.window().tree()->visualRect(run.window().item_model().IndexOf(node)).center();
}

TEST(MainWindow, ShowsTheArchiveWithCaptionTabsPathAndTheFortyPercentTree) {
  DemoArchive demo;
  WindowRun run(demo);
  EXPECT_EQ(run.window().windowTitle(), FromCp1251(Ru("Распределение оргтехники  2.19.04")));
  auto* tabs = run.Child<QTabWidget>("rightTabs");
  ASSERT_NE(tabs, nullptr);
  // The count is asserted before the loop because the three indexes below depend on it.
  ASSERT_EQ(tabs->count(), 3);
  const char* const captions[] = {"  Данные архива    ", " Текущая конфигурация    ", " Дополнительно    "};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tabs->tabText(i), FromCp1251(Ru(captions[i])));

  const NodeHandle computer = run.Computer(kOffice[0].mac);
  ASSERT_NE(computer, kNoNode);
  ASSERT_TRUE(run.window().SelectNode(computer));
  EXPECT_EQ(run.Child<QLabel>("pathLabel")->text(), FromCp1251(run.model().GetPath(computer)));
  // The path also proves the placement: PC-01 stands below the employee whose name its agent was
  // given.
  EXPECT_TRUE(Contains(run.model().GetPath(computer), Ru("\\Бухгалтерия\\Иванов П.С.\\")));
  // The menu texts carry the name of the selected node, so they are prepared after the selection
  // and compared only then.
  run.window().PreparePopup();
  const QString quoted = QStringLiteral(" \"") + FromCp1251(run.model().Text(computer)) + QStringLiteral("\"");
  EXPECT_EQ(run.Child<QAction>("popAddBookmark")->text(), FromCp1251(Ru("Сделать закладку")) + quoted);
  EXPECT_EQ(run.Child<QAction>("popDelBookmark")->text(), FromCp1251(Ru("Удалить закладку")) + quoted);
  EXPECT_TRUE(run.Child<QAction>("popCurrentConfig")->isEnabled());
  for (int slot = 1; slot <= 5; ++slot)
    EXPECT_FALSE(run.Child<QToolButton>(("btnBookmark" + std::to_string(slot)).c_str())->isEnabled());

  // Two widths show that the share holds after a resize and not just at the start. The handle
  // belongs to neither side and is taken off first: a splitter of 1005 with a handle of 5 leaves
  // 1000, so the tree should be 400 wide, give or take 2 pixels for rounding.
  for (const int width : {1000, 1400}) {
    SCOPED_TRACE(width);
    run.window().resize(width, 640);
    QApplication::processEvents();
    const auto* tree = run.window().tree();
    const auto* splitter = run.Child<QSplitter>("mainSplitter");
    const int total = splitter->width() - splitter->handleWidth();
    EXPECT_NEAR(tree->width(), total * 40 / 100, 2);
  }
  // Back to the width that WindowRun sets, so that the picture has the usual size.
  run.window().resize(1000, 640);
  run.Shot("main_window_computer");
}

// Each case sends a real key press to the tree and then looks for the effect of its command. The
// dialogs have no answers prepared, so the find, add and kind commands are seen by their counters
// and leave the tree as it was.
TEST(MainWindow, TheKeysReachTheirCommands) {
  DemoArchive demo;
  WindowRun run(demo);
  run.window().activateWindow();
  QApplication::processEvents();
  // Qt delivers a shortcut only in the active window, so without this check each key would seem to
  // be broken.
  ASSERT_EQ(QApplication::activeWindow(), &run.window());
  const NodeHandle department = run.Find("Бухгалтерия");
  const NodeHandle employee = run.Find("Иванов П.С.");
  auto* tree = run.window().tree();
  struct Case {
    const char* what;
    QKeyCombination key;
    std::function<bool()> done;
  };
  // The cases build on each other and cannot be reordered freely. The find counter goes from 1 to
  // 2, and each expand case needs the collapse before it, as the tree starts fully expanded.
  // Rename comes last because it leaves an editor open in the tree.
  const std::vector<Case> cases = {
      {"F7 find", QKeyCombination(Qt::Key_F7), [&] { return run.dialogs().finds == 1; }},
      {"Ctrl+F find", QKeyCombination(Qt::CTRL, Qt::Key_F), [&] { return run.dialogs().finds == 2; }},
      {"Ins add", QKeyCombination(Qt::Key_Insert), [&] { return run.dialogs().adds == 1; }},
      {"Ctrl+T kind", QKeyCombination(Qt::CTRL, Qt::Key_T), [&] { return run.dialogs().kinds == 1; }},
      {"F5 collapse", QKeyCombination(Qt::Key_F5),
       [&] { return !tree->isExpanded(run.window().item_model().IndexOf(department)); }},
      {"F4 expand", QKeyCombination(Qt::Key_F4),
       [&] { return tree->isExpanded(run.window().item_model().IndexOf(department)); }},
      {"Ctrl+F5 collapse all", QKeyCombination(Qt::CTRL, Qt::Key_F5),
       [&] { return !tree->isExpanded(run.window().item_model().IndexOf(department)); }},
      {"Ctrl+F4 expand all", QKeyCombination(Qt::CTRL, Qt::Key_F4),
       [&] { return tree->isExpanded(run.window().item_model().IndexOf(employee)); }},
      {"Ctrl+Z shift down", QKeyCombination(Qt::CTRL, Qt::Key_Z), [&] { return run.model().Row(department) == 1; }},
      {"Ctrl+S save", QKeyCombination(Qt::CTRL, Qt::Key_S),
       [&] { return run.Child<QLabel>("protectionLabel")->text().startsWith(FromCp1251(Ru("Данные сохранены"))); }},
      {"F2 rename", QKeyCombination(Qt::Key_F2), [&] { return tree->indexWidget(tree->currentIndex()) != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The commands work on the selected node, and an earlier case may have moved the selection, so
    // it is set again each time.
    ASSERT_TRUE(run.window().SelectNode(department));
    QTest::keyClick(tree, c.key.key(), c.key.keyboardModifiers());
    QApplication::processEvents();
    EXPECT_TRUE(c.done());
  }
  // Ctrl+M picks the selected node for a move.
  QTest::keyClick(tree, Qt::Key_Escape);
  ASSERT_TRUE(run.window().SelectNode(employee));
  QTest::keyClick(tree, Qt::Key_M, Qt::ControlModifier);
  EXPECT_TRUE(run.core().editor().IsSelected(employee));
}

TEST(MainWindow, AddsRenamesAndDeletesNodesAndSavesThemAtTheClose) {
  DemoArchive demo;
  std::string added_uno;
  {
    // The block ends the window's life before the files are read; what is checked after it was
    // written by then.
    WindowRun run(demo);
    const NodeHandle department = run.Find("Бухгалтерия");
    ASSERT_TRUE(run.window().SelectNode(department));
    console::ui::AddNodeAnswer add;
    add.request.name = Ru("Склад");
    add.request.kind = kKindDepartment;
    // The grid of "Дополнительно ...": the model in row 1, the telephone in row 14.
    add.additional.assign(15, "");
    // The spaces around the model are deliberate: the table is expected to hold the text without
    // them.
    add.additional[0] = "  HP LaserJet 1100 ";
    add.additional[13] = "2-12-85";
    run.dialogs().add = add;
    run.Trigger("actAdd");
    const NodeHandle added = run.Find("Склад");
    ASSERT_NE(added, kNoNode);
    // The record goes away with the window, so the key is copied now. It finds the node's row in
    // other.dbf after the block.
    added_uno = run.model().Record(added)->UNO;
    add.additional.clear();
    EXPECT_EQ(run.window().SelectedNode(), added);
    // The new department becomes a sibling of the selected one and not its child.
    EXPECT_EQ(run.model().Parent(added), run.model().Parent(department));

    run.Trigger("actRename");
    // Renaming happens in an editor inside the tree. The view hands it out as the widget of the
    // current index, and the cast gives nullptr if no line editor is open there.
    auto* editor = qobject_cast<QLineEdit*>(run.window().tree()->indexWidget(run.window().tree()->currentIndex()));
    ASSERT_NE(editor, nullptr);
    editor->setText(FromCp1251(Ru("Склад №2")));
    // Setting the text alone does not change the node; the Return key ends the editing and passes
    // the text on to the model.
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(run.model().Text(added), Ru("Склад №2"));

    run.dialogs().kind = 11;
    run.Trigger("actChangeKind");
    EXPECT_EQ(run.model().Kind(added), 11);
    run.Trigger("actCalculator");
    EXPECT_EQ(run.dialogs().calculators, std::vector<std::string>{Ru("Калькулятор")});

    // A node to delete, and one whose deletion is not confirmed.
    add.request.name = Ru("Лишний");
    run.dialogs().add = add;
    run.Trigger("actAdd");
    const NodeHandle extra = run.Find("Лишний");
    ASSERT_NE(extra, kNoNode);
    run.Trigger("actDelete");  // answered no
    EXPECT_TRUE(run.model().IsAlive(extra));
    // The scripted questions answer no as long as nothing else is prepared, which is how the
    // deletion above was refused. From here on the same question gets a yes.
    run.questions().AnswerContaining(Ru("Удалить запись"), Answer::kYes);
    run.Trigger("actDelete");
    EXPECT_FALSE(run.model().IsAlive(extra));
    // Deleting the selected node must leave another one selected, so that the next command has a
    // node to work on.
    EXPECT_NE(run.window().SelectedNode(), kNoNode);
    run.Close();
  }
  const std::string tree = ReadBytes(demo.base() + "struct");
  EXPECT_TRUE(Contains(tree, Ru("Склад №2"))) << tree;
  // The extra node was added and deleted within the same run, so the saved tree must not hold it,
  // while the work log tells of its deletion.
  EXPECT_FALSE(Contains(tree, Ru("Лишний")));
  const std::string log = demo.Log();
  EXPECT_TRUE(Contains(log, Ru("Склад добавлен")));
  EXPECT_TRUE(Contains(log, Ru("Изменено ")) && Contains(log, Ru("на Склад №2"))) << log;
  EXPECT_TRUE(Contains(log, Ru("Лишний Удалено !")));
  // This part reads the table with the independent reader and is passed over where that is not
  // installed.
  if (test_support::HaveDbfread()) {
    const test_support::DbfreadView other = test_support::ReadWithDbfread(demo.base() + "other.dbf");
    const auto rows = other.rows.find(added_uno);
    ASSERT_NE(rows, other.rows.end());
    std::map<std::string, std::string> fields;
    for (const auto& [group, name, text] : rows->second) fields[name] = text;
    EXPECT_EQ(fields["aModel"], "HP LaserJet 1100");
    EXPECT_EQ(fields["aPhone"], "2-12-85");
    // Fifteen cells went in and thirteen were empty. Exactly two rows show that an empty cell is
    // not stored.
    EXPECT_EQ(fields.size(), 2u);
  }
}

// The move takes two gestures: a Ctrl+click picks the computer and starts the move mode, and a
// double click on the target ends it after a yes. Label, cursor and font are compared in both
// states, since each has to be set back by the window.
TEST(MainWindow, MovesPickedNodesByCtrlClickAndDoubleClickAndJournalsTheComputer) {
  DemoArchive demo;
  std::string old_path;
  {
    WindowRun run(demo);
    const NodeHandle computer = run.Computer(kOffice[1].mac);
    const NodeHandle target = run.Find("Бухгалтерия");
    ASSERT_NE(computer, kNoNode);
    // The tree's viewport receives the mouse, so the click goes there at the centre of the node.
    QTest::mouseClick(run.window().tree()->viewport(), Qt::LeftButton, Qt::ControlModifier, CentreOf(run, computer));
    ASSERT_TRUE(run.core().editor().InMoveMode());
    auto* label = run.Child<QLabel>("protectionLabel");
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), FromCp1251(TreeEditor::MoveModeLabel()));
    EXPECT_EQ(run.window().tree()->viewport()->cursor().shape(), Qt::DragMoveCursor);
    const QModelIndex picked = run.window().item_model().IndexOf(computer);
    // The picked node is marked by an italic font that the item model supplies.
    EXPECT_TRUE(picked.data(Qt::FontRole).value<QFont>().italic());
    run.Shot("main_window_move_mode");

    run.questions().AnswerContaining(Ru("Переместить"), Answer::kYes);
    QTest::mouseDClick(run.window().tree()->viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(run, target));
    EXPECT_FALSE(run.core().editor().InMoveMode());
    EXPECT_EQ(run.model().Parent(computer), target);
    // An ordinary node has no font of its own, so the role gives an invalid value again once the
    // move is done.
    EXPECT_FALSE(run.window().item_model().IndexOf(computer).data(Qt::FontRole).isValid());
    EXPECT_EQ(run.window().tree()->viewport()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_NE(run.Child<QLabel>("protectionLabel")->text(), FromCp1251(TreeEditor::MoveModeLabel()));
    run.Close();
  }
  const std::vector<std::string> journal = JournalTexts(demo.base() + "device.dbf", kOffice[1].mac);
  // The log-on name was given as "admin", and the journal carries it in capitals.
  EXPECT_TRUE(AnyContains(journal, Ru("Перемещено ADMIN в Бухгалтерия"))) << testing::PrintToString(journal);
  EXPECT_TRUE(Contains(demo.Log(), Ru("перемещен из")));
  EXPECT_TRUE(Contains(ReadBytes(demo.base() + "struct"), Ru("Бухгалтерия")));
}

TEST(MainWindow, DropsANodeBeforeAnotherAndRefusesADropBeforeTheFirstNode) {
  DemoArchive demo;
  WindowRun run(demo);
  auto& items = run.window().item_model();
  const NodeHandle holding = run.model().First();
  const NodeHandle department = run.Find("Бухгалтерия");
  const NodeHandle computer = run.Computer(kOffice[1].mac);
  ASSERT_EQ(run.model().Parent(computer), holding);
  // mimeData hands its result over to the caller, so the test has to own and free it.
  std::unique_ptr<QMimeData> dragged(items.mimeData({items.IndexOf(computer)}));
  ASSERT_NE(dragged, nullptr);
  // The view asks canDropMimeData on every move of the mouse (the cursor shows the
  // refusal) and hands the drop to dropMimeData.
  EXPECT_FALSE(items.canDropMimeData(dragged.get(), Qt::MoveAction, -1, 0, items.IndexOf(holding)));
  EXPECT_TRUE(items.canDropMimeData(dragged.get(), Qt::MoveAction, -1, 0, items.IndexOf(department)));
  EXPECT_FALSE(items.dropMimeData(dragged.get(), Qt::MoveAction, -1, 0, items.IndexOf(department)));  // answered no
  // Without a prepared answer the question gets a no, and the tree must be unchanged.
  EXPECT_EQ(run.model().Parent(computer), holding);
  run.questions().AnswerContaining(Ru("перед"), Answer::kYes);
  items.dropMimeData(dragged.get(), Qt::MoveAction, -1, 0, items.IndexOf(department));
  // Dropping on the department means going before it, not into it. As the department stands at the
  // top level, the computer loses its parent and becomes the department's direct neighbour.
  EXPECT_EQ(run.model().Parent(computer), kNoNode);
  EXPECT_EQ(run.model().NextSibling(computer), department);
  // The view shows the node at its new place.
  EXPECT_EQ(items.index(run.model().Row(computer), 0).data().toString(), FromCp1251(run.model().Text(computer)));
}

// The same rule as in the test of the item model, this time through the events that the view
// handles itself, so that a setting of the view that blocks drops would show up.
TEST(MainWindow, TheViewRefusesADragOverTheFirstNodeAndDropsBeforeAnother) {
  DemoArchive demo;
  WindowRun run(demo);
  auto& items = run.window().item_model();
  QWidget* viewport = run.window().tree()->viewport();
  const NodeHandle holding = run.model().First();
  const NodeHandle department = run.Find("Бухгалтерия");
  const NodeHandle computer = run.Computer(kOffice[1].mac);
  std::unique_ptr<QMimeData> dragged(items.mimeData({items.IndexOf(computer)}));
  // What the view does while the mouse drags the computer: enter, move over a node,
  // drop; a refused move leaves the event ignored, which is the refusing cursor.
  const auto over = [&](NodeHandle node) {
    const QPointF at = CentreOf(run, node);
    // The view expects a drag to enter before it moves, so both events are sent for each node, and
    // the answer is read from the move.
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::MoveAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    return move.isAccepted();
  };
  EXPECT_FALSE(over(holding));
  EXPECT_TRUE(over(department));
  run.questions().AnswerContaining(Ru("перед"), Answer::kYes);
  // The drop follows an accepted move over the same node, with the yes prepared beforehand because
  // the question comes up while the event is handled.
  QDropEvent drop(CentreOf(run, department), Qt::MoveAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  QApplication::processEvents();
  EXPECT_EQ(run.model().NextSibling(computer), department);
  EXPECT_TRUE(run.model().IsAlive(computer));  // the view removed no row of its own
  EXPECT_TRUE(Contains(run.questions().AskedTexts().back(), Ru("перед")));
}

// Rows count within one parent. The department starts in row 1 behind the first node and cannot
// move up, the first node cannot move down, and PC-02 is already at the top below its parent. All
// three keep their row and stay selected.
TEST(MainWindow, ShiftsNodesUpAndDownAndKeepsTheFirstNodeFirst) {
  DemoArchive demo;
  WindowRun run(demo);
  const NodeHandle first = run.model().First();
  const NodeHandle department = run.Find("Бухгалтерия");
  ASSERT_EQ(run.model().Row(department), 1);
  struct Case {
    NodeHandle node;
    const char* action;
    int row_after;
  };
  const Case cases[] = {
      {department, "actShiftUp", 1},  // nothing goes before the holding place
      {first, "actShiftDown", 0},     // the holding place keeps its place
      {run.Computer(kOffice[1].mac), "actShiftUp", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    ASSERT_TRUE(run.window().SelectNode(c.node));
    run.Trigger(c.action);
    EXPECT_EQ(run.model().Row(c.node), c.row_after);
    EXPECT_EQ(run.window().SelectedNode(), c.node);
  }
  // The shifts must not have touched a computer elsewhere in the tree: PC-01 is still below its
  // employee.
  const NodeHandle employee = run.Find("Иванов П.С.");
  const NodeHandle placed = run.Computer(kOffice[0].mac);
  ASSERT_EQ(run.model().Parent(placed), employee);
}

TEST(MainWindow, FindsInTheStructureTheConfigurationsAndTheAdditionalData) {
  DemoArchive demo;
  WindowRun run(demo);
  const NodeHandle employee = run.Find("Иванов П.С.");
  // The row added next has to carry the employee's own key, as this is how a hit in the additional
  // data leads back to his node.
  const std::string uno = run.model().NodeUno(employee, run.clock());
  ASSERT_TRUE(run.core().tables().other().AppendRow(uno, "Main", "aRoom", Ru("Кабинет 12")).ok());
  auto* tabs = run.Child<QTabWidget>("rightTabs");
  struct Case {
    const char* text;
    SearchScope scope;
    NodeHandle expected;
    int tab;
  };
  // A structure search leaves the tab to the selection: AutoViewSelect shows an
  // employee's additional data.
  const Case cases[] = {
      {"иванов", SearchScope::kStructure, employee, 2},
      {"PC-02", SearchScope::kConfigurations, run.Computer(kOffice[1].mac), 0},
      {"кабинет 12", SearchScope::kAdditionalData, employee, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case starts from the first node and from tab 1, which is none of the expected tabs. A
    // search that did nothing would therefore fail on both checks.
    run.window().SelectNode(run.model().First());
    tabs->setCurrentIndex(1);
    run.dialogs().find = console::ui::FindAnswer{Ru(c.text), c.scope, false, true};
    run.Trigger("actFind");
    EXPECT_EQ(run.window().SelectedNode(), c.expected);
    EXPECT_EQ(tabs->currentIndex(), c.tab);
  }
  // Going on after the last hit in the additional data finds no other row.
  run.dialogs().find = console::ui::FindAnswer{Ru("кабинет"), SearchScope::kAdditionalData, false, false};
  run.Trigger("actFind");
  run.Trigger("actFind");
  ASSERT_FALSE(run.questions().shown().empty());
  // Only the last text shown is compared, so it does not matter which of the two searches reported
  // the end.
  EXPECT_EQ(run.questions().shown().back().text, TreeEditor::NotFoundMessage());
  EXPECT_EQ(TreeEditor::NotFoundMessage(), Ru("Контекст не найден"));
}

TEST(MainWindow, CommentsShowInThePaneAndTheirEditsAreSaved) {
  DemoArchive demo;
  {
    WindowRun run(demo);
    const NodeHandle department = run.Find("Бухгалтерия");
    ASSERT_TRUE(run.window().SelectNode(department));
    auto* pane = run.Child<QPlainTextEdit>("commentPane");
    // A node without a comment keeps the pane hidden; adding one or selecting a node that has one
    // brings it up.
    EXPECT_FALSE(pane->isVisible());
    run.Trigger("actAddComment");
    EXPECT_TRUE(pane->isVisible());
    // The text reaches the record while it is being changed, without a save or a change of
    // selection, as the checks that follow show.
    pane->setPlainText(FromCp1251(Ru("Второй этаж")));
    ASSERT_NE(run.model().Record(department), nullptr);
    ASSERT_TRUE(run.model().Record(department)->Comments.has_value());
    EXPECT_EQ(*run.model().Record(department)->Comments, std::vector<std::string>{Ru("Второй этаж")});
    // Going to another node and back proves that the pane is filled from the record and does not
    // just keep its old text.
    run.window().SelectNode(run.model().First());
    EXPECT_FALSE(pane->isVisible());
    run.window().SelectNode(department);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->toPlainText(), FromCp1251(Ru("Второй этаж")));
    // A second node's comment is deleted after the question.
    const NodeHandle employee = run.Find("Иванов П.С.");
    run.window().SelectNode(employee);
    run.Trigger("actAddComment");
    pane->setPlainText(FromCp1251(Ru("Уволен")));
    run.questions().AnswerContaining(Ru("Удалить комментарий для"), Answer::kYes);
    run.Trigger("actDelComment");
    EXPECT_FALSE(pane->isVisible());
    // The deletion empties the optional itself. A record with an empty comment would still count
    // as one that has a comment.
    EXPECT_FALSE(run.model().Record(employee)->Comments.has_value());
    run.Close();
  }
  const std::string comments = ReadBytes(demo.base() + "add_Data");
  EXPECT_TRUE(Contains(comments, Ru("Второй этаж")));
  // The second comment was typed and deleted before the close, so its text must not reach the
  // file.
  EXPECT_FALSE(Contains(comments, Ru("Уволен")));
}

// The window is still open when the tree file is read, so the new node can only have got there
// through the automatic save and not through the one at the close.
TEST(MainWindow, AutoSaveSavesOnTheNextSelectionChange) {
  DemoArchive demo;
  WindowRun run(demo);
  // Setting the box goes through its signal to the core, which is asserted next; without it the
  // rest of the test would prove nothing.
  run.Child<QCheckBox>("autoSaveBox")->setChecked(true);
  ASSERT_TRUE(run.core().auto_save());
  const NodeHandle department = run.Find("Бухгалтерия");
  run.window().SelectNode(department);
  console::ui::AddNodeAnswer add;
  add.request.name = Ru("Касса");
  run.dialogs().add = add;
  run.Trigger("actAdd");  // selects the new node: the change of selection saves
  EXPECT_TRUE(Contains(demo.Log(), Ru("АвтоЗапись >> On")));
  EXPECT_TRUE(Contains(ReadBytes(demo.base() + "struct"), Ru("Касса")));
  // The save has also cleared the mark for unsaved changes.
  EXPECT_FALSE(run.model().changed());
}

TEST(MainWindow, SaveAllShowsItsTextInTheLabel) {
  DemoArchive demo;
  WindowRun run(demo);
  run.window().SelectNode(run.Find("Бухгалтерия"));
  run.Trigger("actSave");
  auto* label = run.Child<QLabel>("protectionLabel");
  EXPECT_TRUE(label->isVisible());
  // Only the beginning is compared; the rest of the label is left open.
  EXPECT_TRUE(label->text().startsWith(FromCp1251(Ru("Данные сохранены ")))) << label->text().toStdString();
}

TEST(MainWindow, ASaveWaitsUnderTheWaitCursorForAnotherConsolesSaveAndThenSaves) {
  DemoArchive demo;
  // The third argument selects the sleeper that really waits. The one without a wait would not let
  // the timer below run during the save.
  WindowRun run(demo, "admin", true);
  console::ui::AddNodeAnswer add;
  add.request.name = Ru("Архив");
  run.dialogs().add = add;
  run.Trigger("actAdd");
  // Another console saving: it holds the lock of the tree files.
  auto taken = platform::ProcessLock::TryAcquire(run.core().store().LockFile());
  ASSERT_TRUE(taken.ok());
  // Taking the lock can succeed as a call and still not give the lock, so both are asserted.
  ASSERT_TRUE(taken->held());
  // The optional makes it possible to let go of the lock at a chosen moment: reset() destroys the
  // lock object and so releases it.
  std::optional<platform::ProcessLock> other(std::move(*taken));
  // Starts with a shape other than the expected one, so the check fails if the timer did not fire
  // during the wait.
  Qt::CursorShape during = Qt::ArrowCursor;
  // A timer of 0 fires as soon as events are handled. That is inside the wait of the save
  // triggered below, which finds the lock taken. The callback notes the cursor first and then
  // frees the lock, so the save can go on.
  QTimer::singleShot(0, [&] {
    // The window's events still come while it waits: the other console ends its save.
    if (QApplication::overrideCursor() != nullptr) during = QApplication::overrideCursor()->shape();
    other.reset();
  });
  run.Trigger("actSave");
  EXPECT_EQ(during, Qt::WaitCursor);
  // The override cursor must be gone again, or the whole program would keep showing the wait
  // cursor.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(run.Child<QLabel>("protectionLabel")->text().startsWith(FromCp1251(Ru("Данные сохранены"))));
  EXPECT_TRUE(Contains(ReadBytes(demo.base() + "struct"), Ru("Архив")));
}

TEST(MainWindow, AReadOnlyUserFindsEveryEditingControlDisabled) {
  // Access level 1 allows reading only. DemoArchive writes it after its own update, so the archive
  // is filled before editing is shut off.
  DemoArchive demo("1");
  WindowRun run(demo);
  ASSERT_FALSE(run.core().protection().editing_enabled);
  run.window().SelectNode(run.Computer(kOffice[0].mac));
  // The entries of the popup menu are brought up to date by this call, so it comes before their
  // state is checked.
  run.window().PreparePopup();
  for (const char* name : {"actSave", "actRename", "actAdd", "actMove", "actDelete", "actChangeKind", "actShiftUp",
                           "actShiftDown", "actAddComment", "actDelComment", "popRename", "popAdd", "popMove",
                           "popDelete", "popChangeKind", "popShiftUp", "popShiftDown", "popAddComment"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(run.Child<QAction>(name)->isEnabled());
  }
  for (const char* name : {"btnSave", "btnAdd", "btnDelete"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(run.Child<QToolButton>(name)->isEnabled());
  }
  EXPECT_FALSE(run.Child<QCheckBox>("autoSaveBox")->isEnabled());
  // Without this flag the view opens no editor on the node, which closes the way to a rename that
  // bypasses the actions.
  EXPECT_FALSE(run.window().item_model().flags(run.window().tree()->currentIndex()) & Qt::ItemIsEditable);
  EXPECT_TRUE(run.Child<QLabel>("protectionLabel")->isVisible());
  EXPECT_EQ(run.Child<QLabel>("protectionLabel")->text(), FromCp1251(run.core().protection().label));
  // Ctrl+click picks nothing either.
  const NodeHandle computer = run.Computer(kOffice[0].mac);
  // The click does not go through an action, so the disabled controls do not cover it and the
  // refusal is checked on its own.
  QTest::mouseClick(run.window().tree()->viewport(), Qt::LeftButton, Qt::ControlModifier, CentreOf(run, computer));
  EXPECT_FALSE(run.core().editor().InMoveMode());
  run.Shot("main_window_read_only");
}

// There are five slots for six nodes. After the sixth bookmark, slot 1 holds node 1 and slot 5
// holds node 5; node 0 has dropped out. Deleting node 2 then leaves nodes 1, 3, 4 and 5 in slots 1
// to 4 and slot 5 empty.
TEST(MainWindow, BookmarksUpToTheSixthFollowTheToolbarAndStayForTheNextStart) {
  DemoArchive demo;
  std::vector<NodeHandle> nodes;
  std::vector<std::string> texts;
  {
    WindowRun run(demo);
    const std::vector<NodeHandle> all = run.model().PreOrder();
    // Six different nodes are needed, and the copy below would run past the end of a shorter list.
    ASSERT_GE(all.size(), 6u);
    nodes.assign(all.begin(), all.begin() + 6);
    auto* bar = run.Child<QToolBar>("bookmarksToolBar");
    ASSERT_NE(bar, nullptr);
    // With no bookmarks the bar is hidden and the command to show it is disabled. The first
    // bookmark brings the bar up by itself.
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(run.Child<QAction>("actShowBookmarks")->isEnabled());
    for (size_t i = 0; i < nodes.size(); ++i) {
      ASSERT_TRUE(run.window().SelectNode(nodes[i]));
      run.Trigger("actAddBookmark");
      // The texts are kept for the second start, when the handles of the first run no longer
      // apply.
      texts.push_back(run.model().Text(nodes[i]));
      if (i == 0) {
        EXPECT_TRUE(bar->isVisible());
        auto* first = run.Child<QToolButton>("btnBookmark1");
        EXPECT_TRUE(first->isEnabled());
        EXPECT_EQ(first->text(), FromCp1251(texts[0]));
        EXPECT_EQ(first->toolTip(), FromCp1251(run.model().GetPath(nodes[0])));
      }
      if (i == 4) {
        EXPECT_EQ(run.core().bookmarks().Node(5), nodes[4]);  // four used: the fifth takes slot 5
      }
    }
    // The sixth pushed out the first.
    for (int slot = 1; slot <= 5; ++slot) {
      SCOPED_TRACE(slot);
      auto* button = run.Child<QToolButton>(("btnBookmark" + std::to_string(slot)).c_str());
      EXPECT_EQ(button->text(), FromCp1251(texts[static_cast<size_t>(slot)]));
      EXPECT_TRUE(button->isEnabled());
    }
    run.Shot("main_window_bookmarks");
    // Deleting slot 2's bookmark moves the later ones down.
    ASSERT_TRUE(run.window().SelectNode(nodes[2]));
    run.Trigger("actDelBookmark");
    EXPECT_EQ(run.core().bookmarks().Node(2), nodes[3]);
    EXPECT_FALSE(run.Child<QToolButton>("btnBookmark5")->isEnabled());
    // A button selects its node.
    run.Child<QToolButton>("btnBookmark3")->click();
    QApplication::processEvents();
    // Slot 3 holds node 4 because the deletion moved it down by one.
    EXPECT_EQ(run.window().SelectedNode(), nodes[4]);
    // F10 hides and shows the bar.
    run.Trigger("actShowBookmarks");
    EXPECT_FALSE(bar->isVisible());
    run.Trigger("actShowBookmarks");
    EXPECT_TRUE(bar->isVisible());
    run.Close();
  }
  const std::string ini = ReadBytes(demo.program() + "ordla.ini");
  // Slot 1 holds the node at position 1 of the tree order, and the empty fifth slot is written as
  // -1.
  EXPECT_TRUE(Contains(ini, "BM1=1\r\n")) << ini;
  EXPECT_TRUE(Contains(ini, "BM5=-1\r\n")) << ini;
  EXPECT_TRUE(Contains(ini, "BMU1=")) << ini;
  // The first window and its core are gone by now. A second one beside them would be refused as a
  // console already at work.
  WindowRun again(demo);
  for (int slot = 1; slot <= 4; ++slot) {
    SCOPED_TRACE(slot);
    // Node 2 was deleted from the bookmarks, so the numbers jump after the first slot: slot 1
    // gives text 1, slot 2 gives text 3 and slot 4 gives text 5.
    const size_t expected = slot == 1 ? 1 : static_cast<size_t>(slot + 1);
    EXPECT_EQ(again.Child<QToolButton>(("btnBookmark" + std::to_string(slot)).c_str())->text(),
              FromCp1251(texts[expected]));
  }
  EXPECT_TRUE(again.Child<QToolBar>("bookmarksToolBar")->isVisible());
}

TEST(MainWindow, TheUpdateThePlacementTheImportAndTheLogViewerOpenTheirWindows) {
  for (const std::string access : {"0", "1"}) {
    SCOPED_TRACE(access);
    DemoArchive demo(access);
    WindowRun run(demo);
    const bool writable = access == "0";
    EXPECT_EQ(run.Child<QAction>("actUpdate")->isEnabled(), writable);
    EXPECT_EQ(run.Child<QAction>("actPlace")->isEnabled(), writable);
    EXPECT_EQ(run.Child<QAction>("actBulkData")->isEnabled(), writable);
    // A reader cannot open these windows, so the disabled actions are all there is to check.
    if (!writable) continue;
    // Each window is closed as soon as it shows.
    std::vector<QString> shown;
    // A modal window keeps Trigger from returning until it is closed. The timer goes on firing in
    // that window's own event loop, notes the title and closes it; without it the test would hang.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        shown.push_back(modal->windowTitle());
        modal->close();
      }
    });
    closer.start(50);
    run.Trigger("actUpdate");
    run.Trigger("actPlace");
    run.Trigger("actBulkData");
    EXPECT_EQ(shown.back(), Rus("Заполнение дополнительных данных"));
    ASSERT_TRUE(run.window().SelectNode(run.Computer(kOffice[0].mac)));
    run.Trigger("actViewLog");
    closer.stop();
    ASSERT_GE(shown.size(), 2u);
    // The first title belongs to the update and the last to the log viewer. Windows that came up
    // in between are closed as well, and their number is left open.
    EXPECT_EQ(shown.front(), Rus("Обновление данных"));
    EXPECT_EQ(shown.back(), Rus("Просмотр журнала работы"));
  }
}

TEST(MainWindow, TheInventoryCommandsRunFromTheirMenu) {
  {
    DemoArchive demo("1");
    WindowRun run(demo);
    EXPECT_FALSE(run.Child<QAction>("actSyncNumbers")->isEnabled());
    EXPECT_FALSE(run.Child<QAction>("actWriteNumbers")->isEnabled());
    // Checking the numbers changes nothing, so it stays open to a reader, unlike the two commands
    // before it.
    EXPECT_TRUE(run.Child<QAction>("actCheckNumbers")->isEnabled());
    // The statement comes with the reports.
    EXPECT_FALSE(run.Child<QAction>("actStatement")->isEnabled());
  }
  DemoArchive demo;
  WindowRun run(demo);
  const NodeHandle computer = run.Computer(kOffice[0].mac);
  // The number is put into the computer's name in the tree, which is where the synchronisation is
  // to find it.
  run.model().SetText(computer, run.model().Text(computer) + Ru(" №7"));
  // Every question without an answer of its own now gets a yes, so the commands run through to
  // their end.
  run.questions().set_default(Answer::kYes);
  const std::string export_path = demo.program() + "numbers.txt";
  std::string proposed;
  // Takes the place of the file dialog: it keeps the proposed name for the check and returns a
  // fixed path in the demo.
  run.window().set_export_dialog([&](QWidget*, const std::string& name) -> std::optional<std::string> {
    proposed = name;
    return export_path;
  });
  run.Trigger("actSyncNumbers");
  // Only the part after the last separator is compared. A name without a separator is compared
  // whole, because npos + 1 wraps round to 0.
  EXPECT_EQ(proposed.substr(proposed.find_last_of("/\\") + 1), "uno_inventN.txt");
  // The tree number went into the additional data and the export list.
  const std::string uno = run.model().Record(computer)->UNO;
  bool stored = false;
  for (const console::archive::TableRow& row : run.core().tables().other().Rows(uno))
    stored = stored || (row.name == "aInumber" && row.text == "7");
  EXPECT_TRUE(stored);
  // One line of the export is the node's key, a tab, the number and another tab.
  EXPECT_TRUE(Contains(ReadBytes(export_path), uno + "\t7\t")) << ReadBytes(export_path);

  run.Trigger("actCheckNumbers");
  ASSERT_FALSE(run.questions().shown().empty());
  EXPECT_TRUE(Contains(run.questions().shown().back().text, Ru("Ошибок не обнаружено."))) << run.questions().shown().back().text;

  std::vector<QString> shown;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&shown] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      shown.push_back(modal->windowTitle());
      modal->close();
    }
  });
  closer.start(50);
  run.Trigger("actWriteNumbers");
  closer.stop();
  // Exactly one window must have come up, so a further message would fail the test here.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.front(), Rus("Простановка инвентарных номеров"));
}

TEST(MainWindow, ASecondConsoleOfTheUserIsRefused) {
  DemoArchive demo;
  WindowRun run(demo);
  shared::FixedClock clock{kNow};
  NoSleep sleeper;
  console::archive::ScriptedQuestions questions;
  // The second core has the same environment and so the same lock folder as the one in run, which
  // is still open and holds the lock. A console with another lock folder would count as another
  // computer.
  console::archive::ConsoleCore second(demo.program(), clock, sleeper, questions, WindowEnvironment(demo, "admin"));
  const console::archive::CoreOutcome outcome = second.StartUp();
  EXPECT_FALSE(outcome.go_on);
  ASSERT_FALSE(outcome.messages.empty());
  // The refusal comes back in the outcome and is not asked as a question.
  EXPECT_EQ(outcome.messages.front(), "Program already works !");
}

TEST(MainWindow, ATreeSavedByAnotherConsoleIsLoadedAsOneResetAndTheFirstNodeSelected) {
  DemoArchive demo;
  WindowRun run(demo);
  run.window().SelectNode(run.Find("Бухгалтерия"));
  // The counters are read before the change, so that the load is measured by the difference alone.
  const int resets = run.window().item_model().resets();
  const int inserts = run.window().item_model().inserts();
  // Another console (another computer: a lock folder of its own) adds a department.
  test_support::WithConsoleTree(demo.program(), demo.data() + "other-", kNow,
                                [](auto& model) { model.AddChild(kNoNode, Ru("Склад"), kKindDepartment); });
  run.questions().AnswerContaining(Ru("обновились"), Answer::kYes);
  shared::text::DateTime later = kNow;
  later.minute += 1;
  // The clock moves from 14:07 to 14:08 before the check, which is called directly instead of
  // waiting for the window to make it.
  run.clock().Set(later);
  run.window().CheckCurrentConfig();
  // back() must not be called on an empty list, so an empty text stands in and the assertion fails
  // in the ordinary way.
  ASSERT_TRUE(Contains(run.questions().AskedTexts().empty() ? std::string() : run.questions().AskedTexts().back(),
                       Ru("обновились")));
  EXPECT_NE(run.Find("Склад"), kNoNode);
  EXPECT_EQ(run.window().item_model().resets(), resets + 1);
  // The whole tree is to arrive as one reset. Inserts for single nodes would make the view work
  // through each of them.
  EXPECT_EQ(run.window().item_model().inserts(), inserts);
  EXPECT_EQ(run.window().SelectedNode(), run.model().First());
  // The view's top level must agree with the model: the children of kNoNode are the nodes without
  // a parent.
  EXPECT_EQ(run.window().item_model().rowCount(), static_cast<int>(run.model().Children(kNoNode).size()));
}

}  // namespace
}  // namespace ui_test
