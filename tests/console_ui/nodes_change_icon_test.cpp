/*
 * Checks the dialog that changes a node's kind and the one that picks an icon, first shown as
 * plain windows and then through their modal Ask() calls. ExtraKinds registers two additional
 * icons in state shared by the whole process and clears them again, so it has to be created before
 * a dialog that should show them. Ask() blocks until the dialog closes, so the user's action is
 * queued on a zero timer beforehand.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "console/ui/common/node_icons.h"
#include "console/ui/nodes/t_change_icon.h"
#include "console/ui/nodes/t_select_icon2.h"
#include "shared/text/codepage.h"
#include "tests/console_ui/common_test_support.h"
#include "tests/support/temp_dir.h"

namespace console_ui_test {
namespace {

using console::archive::AddIcon;
using console::ui::TChangeIcon;
using console::ui::TSelectIcon2;
using shared::text::Ru;

// Two extra kinds of [Add_Icons], one icon file present and one missing.
struct ExtraKinds {
  test_support::TempDir dir;
  ExtraKinds() {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor(200, 0, 200));
    const std::string path = dir.File("safe.png");
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    console::ui::SetExtraIcons(
        {AddIcon{path, Ru("Сейф"), true}, AddIcon{dir.File("gone.ico"), Ru("Сканер-штрих"), false}});
  }
  // The icons are withdrawn before the temporary folder goes, since members are destroyed after
  // this body has run.
  ~ExtraKinds() { console::ui::SetExtraIcons({}); }
};

TEST(ChangeIcon, PreselectsTheNodesKindAndReturnsTheChoice) {
  ExtraKinds extras;
  struct Case {
    int kind;
    int row;  // -1: nothing selected
  };
  // Kind 10 is in row 11 and kind 12 in row 9, so the row must be looked up. The extra kinds 14
  // and 15 follow in rows 13 and 14; kind 40 has no row.
  const std::vector<Case> cases = {{1, 0}, {3, 2}, {10, 11}, {12, 9}, {14, 13}, {15, 14}, {40, -1}};
  TChangeIcon dialog(console::util::NodeTypeList({Ru("Сейф"), Ru("Сканер-штрих")}));
  auto* list = Find<QListWidget>(dialog, "ListView1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    dialog.FormActivate(Rus("Сейф №1"), c.kind);
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(Find<QLabel>(dialog, "Label1")->text(), Rus("Сейф №1"));
    const auto selected = list->selectedItems();
    EXPECT_EQ(selected.isEmpty() ? -1 : list->row(selected.front()), c.row);
    QTest::mouseClick(Find<QPushButton>(dialog, "BitBtn1"), Qt::LeftButton);
    // Accepting without touching the list returns the preselected kind itself.
    EXPECT_EQ(dialog.ChosenKind(), c.row < 0 ? std::nullopt : std::optional<int>(c.kind));
    EXPECT_EQ(dialog.isVisible(), c.row < 0);  // nothing selected: "Сменить" does nothing
    if (c.kind == 15) SaveScreenshot(dialog, "change_icon.png");
    dialog.hide();
  }

  // A selected row must not count when the dialog is left by the cancelling button.
  dialog.FormActivate(Rus("Сейф №1"), 15);
  list->setCurrentRow(5);
  QTest::mouseClick(Find<QPushButton>(dialog, "BitBtn2"), Qt::LeftButton);
  EXPECT_EQ(dialog.ChosenKind(), std::nullopt);
}

// The index is the row plus one: row 0 gives 1 and row 13 gives 14.
TEST(SelectIcon2, ChoosingAnIconClosesAndGivesItsIndex) {
  ExtraKinds extras;
  TSelectIcon2 dialog;
  dialog.show();
  QApplication::processEvents();
  auto* list = Find<QListWidget>(dialog, "ListView1");
  ASSERT_EQ(list->count(), 15);
  EXPECT_EQ(dialog.SelectedIndex(), 1);  // the first is selected
  EXPECT_EQ(list->iconSize(), QSize(32, 32));
  SaveScreenshot(dialog, "select_icon.png");
  QListWidgetItem* item = list->item(13);
  // An item view takes mouse events on its viewport, and visualItemRect uses the viewport's
  // coordinates.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.SelectedIndex(), 14);
}

// The modal calls the main window makes return what the user chose.
TEST(NodeDialogs, ModalCallsReturnTheChoice) {
  TChangeIcon change(console::util::NodeTypeList());
  // Fires once Ask() runs its event loop; queued after the call it would come too late.
  QTimer::singleShot(0, &change, [&change] {
    Find<QListWidget>(change, "ListView1")->setCurrentRow(3);
    Find<QPushButton>(change, "BitBtn1")->click();
  });
  // Opened on kind 3, but row 3 was picked, which is kind 4.
  EXPECT_EQ(change.Ask(Rus("PC-17"), 3), std::optional<int>(4));
  QTimer::singleShot(0, &change, [&change] { Find<QPushButton>(change, "BitBtn2")->click(); });
  EXPECT_EQ(change.Ask(Rus("PC-17"), 3), std::nullopt);

  TSelectIcon2 icons;
  QTimer::singleShot(0, &icons, [&icons] {
    auto* list = Find<QListWidget>(icons, "ListView1");
    // Emitting the signal stands in for a click on row 10, which gives index 11.
    emit list->itemClicked(list->item(10));
  });
  EXPECT_EQ(icons.Ask(), 11);
  QTimer::singleShot(0, &icons, [&icons] { icons.reject(); });
  // A rejected dialog gives -1, which no row can give.
  EXPECT_EQ(icons.Ask(), -1);
}

}  // namespace
}  // namespace console_ui_test
