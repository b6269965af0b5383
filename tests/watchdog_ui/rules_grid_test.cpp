/*
 * Tests the grid in which the check's string rules are edited. SetRules fills the rows and Rules()
 * reads them back as text and mode, while ModeOf gives the mode behind the text in a row's second
 * column. Keyboard tests press real keys on a shown grid, and the editing tests open a cell
 * editor, whose text reaches Rules() once PostEdit has been called.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "shared/text/codepage.h"
#include "tests/watchdog_ui/ui_test_support.h"
#include "watchdog/ui/rules_grid.h"

namespace {

using namespace watchdog_ui_test;
using shared::text::Ru;
using watchdog::core::StringRule;
using watchdog::ui::RulesGrid;

// Each rule's mode equals its row number, so the three modes are covered in order.
std::vector<StringRule> ThreeRules() { return {{"first", 0}, {"second", 1}, {"third", 2}}; }

std::vector<std::string> Texts(const RulesGrid& grid) {
  std::vector<std::string> texts;
  for (const StringRule& rule : grid.Rules()) texts.push_back(rule.text);
  return texts;
}

TEST(RulesGrid, ShowsBothColumnsWithTheirCaptions) {
  RulesGrid grid;
  ASSERT_EQ(grid.columnCount(), 2);
  EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), Rus("Строки, содержащие текст :"));
  EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), Rus("Действие"));
}

// With row 1 current, the empty row takes index 1 and "second" moves down to 2; the current row
// stays on the new one, ready for typing.
TEST(RulesGrid, InsertKeyInsertsRowBeforeCurrent) {
  RulesGrid grid;
  grid.show();
  grid.SetRules(ThreeRules());
  grid.setCurrentCell(1, 0);
  QTest::keyClick(&grid, Qt::Key_Insert);
  EXPECT_EQ(Texts(grid), (std::vector<std::string>{"first", "", "second", "third"}));
  EXPECT_EQ(grid.currentRow(), 1);
  EXPECT_EQ(grid.ModeOf(1), -1) << "a new row has no mode until one is chosen";
}

TEST(RulesGrid, InsertKeyInEmptyGridAddsFirstRow) {
  RulesGrid grid;
  grid.show();
  QTest::keyClick(&grid, Qt::Key_Insert);
  EXPECT_EQ(grid.rowCount(), 1);
  ASSERT_EQ(grid.Rules().size(), 1u);
  // ModeOf reports -1 for a row without a chosen mode, but Rules() turns that into kIgnore so that
  // a valid number gets saved.
  EXPECT_EQ(grid.Rules()[0].mode, watchdog::core::kIgnore) << "saved as a number all the same";
}

TEST(RulesGrid, CtrlDeleteDeletesCurrentRowAndPlainDeleteDoesNot) {
  RulesGrid grid;
  grid.show();
  grid.SetRules(ThreeRules());
  grid.setCurrentCell(1, 0);
  // Plain Delete must leave the rows alone; removing one takes Ctrl as well.
  QTest::keyClick(&grid, Qt::Key_Delete);
  EXPECT_EQ(grid.rowCount(), 3);
  QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(Texts(grid), (std::vector<std::string>{"first", "third"}));
}

TEST(RulesGrid, RowsAreColouredByMode) {
  struct Case {
    int mode;
    QColor colour;
  };
  const std::vector<Case> cases = {
      {0, QColor(189, 253, 234)}, {1, QColor(253, 213, 204)}, {2, QColor(253, 215, 244)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    RulesGrid grid;
    grid.SetRules({{"x", c.mode}});
    EXPECT_EQ(grid.item(0, 0)->background().color(), c.colour);
    EXPECT_EQ(grid.item(0, 1)->background().color(), c.colour);
  }
  // Modes outside 0 to 2 yield an invalid QColor, including the -1 of a new row.
  EXPECT_FALSE(watchdog::ui::ModeColour(3).isValid());
  EXPECT_FALSE(watchdog::ui::ModeColour(-1).isValid());
}

// The typed text must be the beginning of a pick list entry. "Отм" begins the second entry and
// gives 1, and the empty text begins all of them, so the first wins with 0. "Отмечать все" departs
// from "Отмечать (!)" after the space, matches nothing and falls back to 0.
TEST(RulesGrid, ModeTextGivesFirstPickListEntryItBegins) {
  struct Case {
    const char* text;
    int mode;
  };
  const std::vector<Case> cases = {
      {"Игнорировать", 0}, {"Отмечать (!)", 1}, {"Разворачивать", 2}, {"Отм", 1},
      {"Р", 2},            {"", 0},             {"Удалять", 0},       {"Отмечать все", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RulesGrid grid;
    grid.SetRules({{"x", 0}});
    grid.item(0, 1)->setText(Rus(c.text));
    EXPECT_EQ(grid.ModeOf(0), c.mode);
    EXPECT_EQ(grid.Rules()[0].mode, c.mode);
    // The row's colour has to follow the edited text at once, without another SetRules.
    EXPECT_EQ(grid.item(0, 0)->background().color(), watchdog::ui::ModeColour(c.mode));
  }
}

TEST(RulesGrid, SetRulesShowsModeTextsOfPickList) {
  RulesGrid grid;
  grid.SetRules(ThreeRules());
  EXPECT_EQ(grid.item(0, 1)->text(), Rus("Игнорировать"));
  EXPECT_EQ(grid.item(1, 1)->text(), Rus("Отмечать (!)"));
  EXPECT_EQ(grid.item(2, 1)->text(), Rus("Разворачивать"));
}

TEST(RulesGrid, TextIsLimitedToHundredCharacters) {
  RulesGrid grid;
  grid.show();
  // The limit applies on two paths: rules set from code are cut from 150 characters to 100, and
  // the cell editor refuses to take more than 100.
  grid.SetRules({{std::string(150, 'a'), 1}});
  EXPECT_EQ(grid.Rules()[0].text, std::string(100, 'a'));
  grid.setCurrentCell(0, 0);
  grid.editItem(grid.item(0, 0));
  QApplication::processEvents();
  auto* editor = grid.viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->maxLength(), 100);
}

// While the editor is open the cell still holds "old"; PostEdit has to commit the typed text, or
// reading the rules would lose it.
TEST(RulesGrid, PendingEditIsPostedBeforeReading) {
  RulesGrid grid;
  grid.show();
  grid.SetRules({{"old", 1}});
  grid.setCurrentCell(0, 0);
  grid.editItem(grid.item(0, 0));
  QApplication::processEvents();
  auto* editor = grid.viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setFocus();
  editor->setText(Rus("Новое"));
  grid.PostEdit();
  EXPECT_EQ(grid.Rules()[0].text, Ru("Новое"));
}

TEST(RulesGrid, Screenshot) {
  FormFixture f;
  f.Show();
  // Uses all three modes, so each row colour appears in the picture.
  f.form->rules_grid()->SetRules({{Ru("Принтер"), 0},
                                  {"ADDED in Sharing", 1},
                                  {"SMART", 2},
                                  {"Remote_", 1},
                                  {Ru("Обновление антивируса"), 0}});
  f.form->ShowPage(watchdog::ui::kRulesPage);
  SaveScreenshot(*f.form, "watchdog_rules.png");
}

}  // namespace
