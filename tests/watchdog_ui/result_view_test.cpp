/*
 * Exercises the result tree from its icons up to the results page. SampleTree builds a fixed tree
 * whose node indices the tests use directly; ResultTreeView shows it and maps between nodes and
 * items, passing the selected node to callbacks. The page tests put the same tree into the form
 * through results() and then call ShowResults, or BeginCheck and EndCheck, to bring it on screen.
 * Changing the order of nodes in SampleTree therefore changes what the numbers in the tests mean.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QImage>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "shared/text/codepage.h"
#include "tests/watchdog_ui/ui_test_support.h"
#include "watchdog/ui/result_icons.h"
#include "watchdog/ui/result_tree_view.h"

namespace {

using namespace watchdog_ui_test;
using shared::text::Ru;
using watchdog::core::ResultTree;
namespace core = watchdog::core;

// A check's tree as the check builds it: start, a folder with a flagged computer and
// its change lines, a count change, end.
ResultTree SampleTree(const std::string& file) {
  // Add returns the new node's index, and a parent of -1 makes a top-level node. The indices come
  // out as 0 start, 1 folder, 2 computer, 3 to 6 change lines, 7 count change and 8 end, which
  // leaves four nodes at the top level: 0, 1, 7 and 8.
  ResultTree tree;
  tree.Add(-1, Ru("Начало проверки 21.12.2026 11:00:00"));
  const int folder = tree.Add(-1, "\\\\server\\cfg", core::kIconFolder, core::kNoMark, file);
  const int computer = tree.Add(folder, Ru("Компьютер :BUH-01, Пользователь :Иванова Анна"), core::kIconComputer,
                                core::kMarkFlagged, file);
  // Set on the computer alone; the view is expected to open the folder above it as well.
  tree[computer].expand = true;
  tree.Add(computer, "21.12.2026 09:15:02=ADDED in Sharing: D:\\Docs", core::kIconShareAdded, core::kMarkRuleMatched, file);
  tree.Add(computer, "21.12.2026 09:15:03=REMOVED Printer HP LaserJet", core::kIconRemoved, core::kNoMark, file);
  tree.Add(computer, "21.12.2026 09:15:04=ATTENTION! SMART attribute [5] Reallocated Sectors Count", core::kIconSmart,
           core::kNoMark, file);
  tree.Add(computer, "21.12.2026 09:15:05=Modem ADDED USR 56k", core::kIconModem, core::kNoMark, file);
  tree.Add(-1, Ru("Число файлов в \\\\server\\cfg увеличилось с 0 до 12"));
  tree.Add(-1, Ru("Окончание проверки 21.12.2026 11:00:05, проверено 12 конф., обнаружено нарушителей : 1"));
  return tree;
}

// Valid picture indices run from 1 to 12, and the indices just outside, 0 and 13, must give a null
// pixmap.
TEST(ResultIcons, EveryIndexHasItsOwnPicture) {
  std::vector<QImage> images;
  for (int icon = 1; icon <= 12; ++icon) {
    SCOPED_TRACE(icon);
    const QPixmap pixmap = watchdog::ui::IconPixmap(icon);
    ASSERT_FALSE(pixmap.isNull());
    const QImage image = pixmap.toImage();
    // Each picture is compared with all those before it, so a copied picture is caught whichever
    // pair it falls in. Slot 0 holds icon 1, hence the + 1 in the message.
    for (size_t other = 0; other < images.size(); ++other)
      EXPECT_NE(image, images[other]) << "same picture as icon " << other + 1;
    images.push_back(image);
  }
  EXPECT_TRUE(watchdog::ui::IconPixmap(0).isNull());
  EXPECT_TRUE(watchdog::ui::IconPixmap(13).isNull());
}

TEST(ResultIcons, MarksChangeTheNodePicture) {
  // All three are rendered at the same size, so a difference between the images comes from the
  // mark and not from scaling.
  const QImage plain = watchdog::ui::NodeIcon(core::kIconComputer, core::kNoMark).pixmap(watchdog::ui::kNodeIconSize).toImage();
  const QImage flagged =
      watchdog::ui::NodeIcon(core::kIconComputer, core::kMarkFlagged).pixmap(watchdog::ui::kNodeIconSize).toImage();
  const QImage matched =
      watchdog::ui::NodeIcon(core::kIconComputer, core::kMarkRuleMatched).pixmap(watchdog::ui::kNodeIconSize).toImage();
  EXPECT_NE(plain, flagged);
  EXPECT_NE(plain, matched);
  EXPECT_NE(flagged, matched);
  // An icon-less node stays without a picture only when it has no mark either; a mark alone is
  // enough to produce one.
  EXPECT_TRUE(watchdog::ui::NodeIcon(core::kNoIcon, core::kNoMark).isNull());
  EXPECT_FALSE(watchdog::ui::NodeIcon(core::kNoIcon, core::kMarkFlagged).isNull());
}

// Checks the shape of the widget tree first, then walks all nodes to see that the mapping and
// icons hold.
TEST(ResultTreeView, ShowsEveryNodeUnderItsParentWithIcons) {
  watchdog::ui::ResultTreeView view;
  const ResultTree tree = SampleTree("/srv/cfg/BUH-01");
  view.ShowTree(tree, false);
  ASSERT_EQ(view.topLevelItemCount(), 4);
  QTreeWidgetItem* folder = view.topLevelItem(1);
  ASSERT_EQ(folder->childCount(), 1);
  QTreeWidgetItem* computer = folder->child(0);
  EXPECT_EQ(computer->text(0), Rus("Компьютер :BUH-01, Пользователь :Иванова Анна"));
  EXPECT_EQ(computer->childCount(), 4);
  EXPECT_TRUE(computer->isExpanded()) << "a rule asked to expand it";
  EXPECT_TRUE(folder->isExpanded()) << "so that the expanded computer is seen";
  EXPECT_FALSE(computer->child(0)->isExpanded());
  for (int node = 0; node < tree.size(); ++node) {
    SCOPED_TRACE(node);
    const QTreeWidgetItem* item = view.ItemOf(node);
    ASSERT_NE(item, nullptr);
    // ItemOf and NodeOf must be inverses, since commands translate the selected item back into a
    // node index.
    EXPECT_EQ(view.NodeOf(item), node);
    // The item has no icon exactly when both values are negative, as for the start node, which was
    // added without icon or mark.
    EXPECT_EQ(item->icon(0).isNull(), tree[node].icon < 0 && tree[node].mark < 0);
  }
  EXPECT_EQ(view.CurrentNode(), 0) << "first node selected";
}

TEST(ResultTreeView, ExpandAllExpandsEveryNode) {
  ResultTree tree = SampleTree("");
  // Drops the sample's own request to expand the computer, so the second argument of ShowTree
  // alone decides the state of nodes 1 and 2.
  tree[2].expand = false;
  for (bool expand_all : {false, true}) {
    SCOPED_TRACE(expand_all);
    watchdog::ui::ResultTreeView view;
    view.ShowTree(tree, expand_all);
    EXPECT_EQ(view.topLevelItem(1)->isExpanded(), expand_all);
    EXPECT_EQ(view.ItemOf(2)->isExpanded(), expand_all);
  }
}

// The callbacks record a name and a node number in one list, so a single comparison covers which
// command ran, for which node and in what order.
TEST(ResultTreeView, CommandsReachTheirCallbacksWithSelectedNode) {
  watchdog::ui::ResultTreeView view;
  view.show();
  view.ShowTree(SampleTree("/srv/cfg/BUH-01"), true);
  std::vector<std::string> calls;
  view.on_view_config = [&](int node) { calls.push_back("view " + std::to_string(node)); };
  view.on_copy_line = [&](int node) { calls.push_back("copy " + std::to_string(node)); };
  view.on_amnesty = [&](int node) { calls.push_back("amnesty " + std::to_string(node)); };
  EXPECT_EQ(view.view_action()->text(), Rus("Просмотреть конфигурацию !"));
  EXPECT_EQ(view.copy_action()->text(), Rus("Скопировать строку"));
  EXPECT_EQ(view.amnesty_action()->text(), Rus("Амнистия !"));
  EXPECT_EQ(view.copy_action()->shortcut(), QKeySequence("Ctrl+C"));

  // Node 3 is the first change line. Return and Ctrl+C arrive as key presses, while the amnesty is
  // triggered through its action.
  view.setCurrentItem(view.ItemOf(3));
  QTest::keyClick(&view, Qt::Key_Return);
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  view.amnesty_action()->trigger();
  EXPECT_EQ(calls, (std::vector<std::string>{"view 3", "copy 3", "amnesty 3"}));
}

// Node 1 is the top-level folder and must not open a viewer; node 2 is the computer inside it and
// node 4 one of the computer's change lines.
TEST(ResultTreeView, DoubleClickViewsOnlyNodesWithParent) {
  struct Case {
    int node;
    bool viewed;
  };
  for (const Case& c : std::vector<Case>{{1, false}, {2, true}, {4, true}}) {
    SCOPED_TRACE(c.node);
    watchdog::ui::ResultTreeView view;
    view.resize(900, 400);
    view.show();
    // Everything is expanded because an item under a collapsed parent has no visible rectangle to
    // click on.
    view.ShowTree(SampleTree("/srv/cfg/BUH-01"), true);
    // The click positions depend on the laid-out window, so the test waits until it is really on
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    std::vector<int> viewed;
    view.on_view_config = [&](int node) { viewed.push_back(node); };
    QTreeWidgetItem* item = view.ItemOf(c.node);
    // Scrolling comes before the rectangle is read, since visualItemRect is relative to the
    // viewport and shifts with the scroll position.
    view.scrollToItem(item);
    const QPoint at = view.visualItemRect(item).center();
    // The events of a real mouse: the first click, then the double click (Qt 6.4's
    // QTest::mouseDClick is not taken by item views as one).
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // Item views receive mouse events through their viewport, so the event carries viewport
    // coordinates and is sent there rather than to the view.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), view.viewport()->mapToGlobal(QPointF(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &twice);
    // Comparing whole lists also catches a callback that fires twice for one double click.
    EXPECT_EQ(viewed, c.viewed ? std::vector<int>{c.node} : std::vector<int>{});
  }
}

TEST(ResultsPage, CopyLinePutsNodeTextOnClipboard) {
  FormFixture f;
  // results() gives access to the form's own tree, so the assignment replaces it; ShowResults then
  // has to be called to bring the view in line before an item is selected.
  f.form->results() = SampleTree("");
  f.form->ShowResults();
  f.form->result_view()->setCurrentItem(f.form->result_view()->ItemOf(4));
  f.form->result_view()->copy_action()->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "21.12.2026 09:15:03=REMOVED Printer HP LaserJet");
}

TEST(ResultsPage, SaveWritesIndentedTextWithDefaultExtension) {
  FormFixture f;
  f.form->results() = SampleTree("");
  // An empty pair of BeginCheck and EndCheck puts the page into its after-check state, where
  // saving is offered, without discarding the tree set above.
  f.form->BeginCheck();
  f.form->EndCheck();
  // The form is not shown in this test, so isVisible() would be false for any child; isVisibleTo
  // asks whether the button would appear along with the form.
  EXPECT_TRUE(f.Find<QPushButton>("SaveButton")->isVisibleTo(f.form.get()));
  // The chosen name has no extension. The page must add "txt", so the file is looked for as
  // results.txt below.
  f.dialogs.answers.push_back(QString::fromStdString(f.dir.File("results")));
  f.Find<QPushButton>("SaveButton")->click();
  ASSERT_EQ(f.dialogs.asked.size(), 1u);
  EXPECT_TRUE(f.dialogs.asked[0].endsWith("|txt"));
  EXPECT_EQ(test_support::ReadBytes(f.dir.File("results.txt")), f.form->results().IndentedText());
  // A change line lies two levels down, below folder and computer, so it is written with two
  // leading tabs.
  EXPECT_NE(test_support::ReadBytes(f.dir.File("results.txt")).find("\t\t21.12.2026 09:15:03=REMOVED"), std::string::npos);
}

// Exit must be unavailable between BeginCheck and EndCheck and come back afterwards, when both
// progress bars are gone as well.
TEST(ResultsPage, CheckFrameDisablesExitAndShowsResults) {
  FormFixture f;
  f.Show();
  f.form->BeginCheck();
  EXPECT_EQ(f.form->CurrentPage(), watchdog::ui::kResultsPage);
  EXPECT_FALSE(f.Find<QPushButton>("ExitButton")->isEnabled());
  f.form->EndCheck();
  EXPECT_TRUE(f.Find<QPushButton>("ExitButton")->isEnabled());
  EXPECT_FALSE(f.form->folder_progress()->isVisible());
  EXPECT_FALSE(f.form->file_progress()->isVisible());
}

TEST(ResultsPage, StartButtonRunsBoundCheck) {
  FormFixture f;
  f.Show();
  int started = 0;
  // Pressed before the counter is bound, so this click must leave it at 0; the final count of 1
  // comes from the second click alone.
  f.Find<QPushButton>("StartButton")->click();
  f.form->on_start_check = [&] { ++started; };
  f.Find<QPushButton>("StartButton")->click();
  EXPECT_EQ(started, 1);
}

TEST(ResultsPage, Screenshot) {
  FormFixture f;
  f.Show();
  ResultTree tree = SampleTree("");
  // The sample already fills indices 0 to 8, so this folder becomes node 9 and its computer node
  // 10.
  const int folder = tree.Add(-1, "/srv/cfg/office", core::kIconFolder);
  const int computer = tree.Add(folder, Ru("Компьютер :PEO-07, Пользователь :Соколов Николай"), core::kIconComputer);
  tree[computer].expand = true;
  // These five icons do not occur in SampleTree; together with it they give the picture a wider
  // choice of nodes.
  const std::vector<std::pair<int, const char*>> lines = {
      {core::kIconCounter, "21.12.2026 08:01:10=Memory counter changed 512 Mb -> 1024 Mb"},
      {core::kIconOther, "21.12.2026 08:01:11=Current_User_Name changed"},
      {core::kIconRemote, "21.12.2026 08:01:12=Remote_Access ADDED entry"},
      {core::kIconWarning, "21.12.2026 08:01:13=ATTENTION! Serial number changed"},
      {core::kIconAdded, "21.12.2026 08:01:14=ADDED Program 7-Zip 4.65"},
  };
  for (const auto& [icon, text] : lines) tree.Add(computer, text, icon);
  f.form->results() = tree;
  f.form->BeginCheck();
  f.form->EndCheck();
  SaveScreenshot(*f.form, "watchdog_results.png");
}

}  // namespace
