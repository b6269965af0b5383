/*
 * Tests the tree search dialog: its history, its default button and the request it returns.
 * Search() plays one round on a dialog object that is kept and shown again, so history and last
 * text carry over from round to round. The closing button decides the result code: 1 for a search
 * from the start, 8 for the next hit, 0 for a cancel.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "console/ui/nodes/t_tree_find.h"
#include "shared/text/codepage.h"
#include "tests/console_ui/common_test_support.h"

namespace console_ui_test {
namespace {

using console::ui::FindScope;
using console::ui::TTreeFind;
using shared::text::Ru;

// One search as the user makes it: the dialog opens, the text is typed, a button clicked.
int Search(TTreeFind& find, const QString& text, const char* button) {
  find.show();
  QApplication::processEvents();
  auto* combo = Find<QComboBox>(find, "ComboBox1");
  combo->setEditText(text);
  QTest::mouseClick(Find<QPushButton>(find, button), Qt::LeftButton);
  return find.result();
}

// Texts are compared with regard to case: a second "Иванов" adds nothing, while "иванов" becomes
// an entry of its own. Five rounds therefore leave two entries, oldest first.
TEST(TreeFind, HistoryHoldsEachTextOnce) {
  TTreeFind find;
  EXPECT_EQ(Search(find, Rus("Иванов"), "BitBtn1"), 1);
  EXPECT_EQ(Search(find, Rus("Иванов"), "BitBtn2"), 8);
  EXPECT_EQ(Search(find, Rus("иванов"), "BitBtn2"), 8);
  EXPECT_EQ(Search(find, Rus("Склад"), "BitBtn3"), 0);  // a cancel adds nothing
  EXPECT_EQ(Search(find, QString(), "BitBtn1"), 1);     // nor does an empty text
  EXPECT_EQ(find.History(), (std::vector<std::string>{Ru("Иванов"), Ru("иванов")}));
  auto* combo = Find<QComboBox>(find, "ComboBox1");
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(0), Rus("Иванов"));
  EXPECT_EQ(combo->itemText(1), Rus("иванов"));
}

TEST(TreeFind, DefaultButtonFollowsTheText) {
  TTreeFind find;
  find.show();
  QApplication::processEvents();
  auto* from_start = Find<QPushButton>(find, "BitBtn1");
  auto* next = Find<QPushButton>(find, "BitBtn2");
  EXPECT_EQ(find.DefaultButton(), from_start);  // blank text
  SaveScreenshot(find, "find.png");

  // Needed to give the dialog a last text, against which the reopened one compares its field.
  Search(find, Rus("Принтер"), "BitBtn1");
  find.show();
  QApplication::processEvents();
  EXPECT_EQ(find.DefaultButton(), next);  // the last text is there: go on from the hit
  // A key that only moves the caret leaves the text, and so the default button, as it was. It also
  // puts the caret at the end for the letter typed next.
  QTest::keyClick(Find<QComboBox>(find, "ComboBox1"), Qt::Key_End);
  EXPECT_EQ(find.DefaultButton(), next);
  QTest::keyClick(Find<QComboBox>(find, "ComboBox1"), Qt::Key_A);
  EXPECT_EQ(find.DefaultButton(), from_start);  // a changed text starts over
  // Return presses the default button, so result 1 confirms that the changed text searches from
  // the start.
  QTest::keyClick(Find<QComboBox>(find, "ComboBox1"), Qt::Key_Return);
  EXPECT_EQ(find.result(), 1);
  EXPECT_EQ(find.Request().text, Ru("Принтерa"));
}

TEST(TreeFind, AskReturnsTheClosingButton) {
  TTreeFind find;
  // The timer is queued before Ask(), because the call does not return until a button closes the
  // dialog.
  QTimer::singleShot(0, &find, [&find] {
    Find<QComboBox>(find, "ComboBox1")->setEditText(QStringLiteral("PC-17"));
    Find<QPushButton>(find, "BitBtn2")->click();
  });
  const auto request = find.Ask();
  EXPECT_EQ(request.result, 8);
  EXPECT_EQ(request.text, "PC-17");
  QTimer::singleShot(0, &find, [&find] { Find<QPushButton>(find, "BitBtn3")->click(); });
  EXPECT_EQ(find.Ask().result, 0);
}

// The scope and case boxes are set before Search(), which changes only the text, so both must
// survive into the request.
TEST(TreeFind, RequestCarriesScopeAndCase) {
  TTreeFind find;
  find.show();
  QApplication::processEvents();
  EXPECT_TRUE(Find<QRadioButton>(find, "ScopeStructure")->isChecked());
  Find<QRadioButton>(find, "ScopeAdditional")->setChecked(true);
  Find<QCheckBox>(find, "CheckBox1")->setChecked(true);
  Search(find, QStringLiteral("A12"), "BitBtn2");
  auto request = find.Request();
  EXPECT_TRUE(request.Confirmed());
  EXPECT_EQ(request.result, 8);
  EXPECT_EQ(request.text, "A12");
  EXPECT_EQ(request.scope, FindScope::kAdditional);
  EXPECT_TRUE(request.case_sensitive);

  // The same text and scope count as unconfirmed once the dialog is cancelled.
  Search(find, QStringLiteral("A12"), "BitBtn3");
  EXPECT_FALSE(find.Request().Confirmed());

  find.SetScopeEnabled(false);
  EXPECT_FALSE(Find<QGroupBox>(find, "RadioGroup1")->isEnabled());
  // Looking at a radio button too shows that the disabled state reaches the choices, not just the
  // frame.
  EXPECT_FALSE(Find<QRadioButton>(find, "ScopeConfigurations")->isEnabled());
}

}  // namespace
}  // namespace console_ui_test
