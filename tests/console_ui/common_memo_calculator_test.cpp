/*
 * Drives the memo window and the calculator as a user would, with clicks and keys, and reads the
 * outcome from child widgets found by object name. Events are processed after showing or resizing,
 * so that the layout has settled before it is measured. The calculator test is one continuous run
 * in which each step starts from the state the last one left.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "console/ui/common/calculator.h"
#include "console/ui/common/t_memo_form.h"
#include "shared/text/codepage.h"
#include "tests/console_ui/common_test_support.h"

namespace console_ui_test {
namespace {

using console::ui::TCalculator;
using console::ui::TMemoForm;
using shared::text::Ru;

TEST(MemoForm, ShowsTheLinesReadOnlyWithTheCloseButtonAtTheRight) {
  TMemoForm memo;
  EXPECT_EQ(memo.windowTitle(), Rus("Подробности"));
  memo.SetLines(
      {Ru("Компьютер 00A0C9123456 закреплен за Иванов И.И."), Ru(">>> Не смог автораспределить компьютер PC-17")});
  memo.show();
  QApplication::processEvents();
  auto* text = Find<QPlainTextEdit>(memo, "Memo1");
  EXPECT_TRUE(text->isReadOnly());
  EXPECT_EQ(text->toPlainText(), Rus("Компьютер 00A0C9123456 закреплен за Иванов И.И.\n"
                                     ">>> Не смог автораспределить компьютер PC-17"));
  SaveScreenshot(memo, "memo.png");
  auto* close = Find<QPushButton>(memo, "BitBtn1");
  // Two sizes show that the button follows the right edge instead of keeping a fixed place.
  for (const QSize size : {QSize(400, 300), QSize(900, 600)}) {
    memo.resize(size);
    QApplication::processEvents();
    // The button's right edge is mapped into the window's coordinates, since its own position is
    // relative to its parent.
    const int right_gap = memo.width() - close->mapTo(&memo, QPoint(close->width(), 0)).x();
    EXPECT_LT(right_gap, 20) << size.width();
    EXPECT_GT(text->width(), memo.width() - 40);
  }
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_FALSE(memo.isVisible());
}

TEST(Calculator, ButtonsAndKeyboardPressTheKeys) {
  TCalculator calculator(Rus("Калькулятор"));
  calculator.show();
  QApplication::processEvents();
  EXPECT_EQ(calculator.windowTitle(), Rus("Калькулятор"));
  auto* display = Find<QLineEdit>(calculator, "Display");
  for (const char* name : {"Key1", "Key2", "KeyMultiply", "Key3", "KeyEquals"}) {
    QTest::mouseClick(Find<QPushButton>(calculator, name), Qt::LeftButton);
  }
  EXPECT_EQ(display->text(), QStringLiteral("36"));
  QTest::keyClick(&calculator, Qt::Key_Escape);
  EXPECT_TRUE(calculator.isVisible());  // Escape clears, the window stays
  QTest::keyClicks(&calculator, QStringLiteral("7.5/2"));
  QTest::keyClick(&calculator, Qt::Key_Return);
  // The point is accepted as typed, but the result is shown with a comma.
  EXPECT_EQ(display->text(), QStringLiteral("3,75"));
  EXPECT_TRUE(calculator.isVisible());
  QTest::keyClick(&calculator, Qt::Key_Backspace);
  // Backspace does not edit a finished result.
  EXPECT_EQ(display->text(), QStringLiteral("3,75"));
  QTest::keyClicks(&calculator, QStringLiteral("1/0="));
  EXPECT_EQ(display->text(), Rus("Деление на ноль невозможно"));
  SaveScreenshot(calculator, "calculator.png");
  // Typing after the error message starts afresh, with no clearing key: 12,5 + 0,5 = 13, shown
  // without decimals.
  QTest::keyClicks(&calculator, QStringLiteral("12,5+0,5="));
  EXPECT_EQ(display->text(), QStringLiteral("13"));
}

}  // namespace
}  // namespace console_ui_test
