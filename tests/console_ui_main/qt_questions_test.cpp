// The question seam answered by message boxes, and the wait for another console's save.

#include "console/ui/common/qt_questions.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "console/ui/main/wait_sleeper.h"
#include "shared/qt/qt_text.h"
#include "shared/text/codepage.h"

namespace console::ui {
namespace {

using console::archive::Answer;
using shared::qt::Rus;

// Ask blocks in a modal box until it closes, so the answer is queued with a zero timer before the
// call and runs inside the box's own event loop. Closed without a button, the box must answer
// kCancel where that is offered and kNo where just yes and no are.
TEST(QtQuestions, OffersTheRussianButtonsAndAnswersTheOneClicked) {
  struct Case {
    unsigned buttons;
    const char* click;  // nullptr: the box is closed without a button
    QStringList offered;
    Answer expected;
  };
  const std::vector<Case> cases = {
      {console::archive::kYesNo, "Да", {Rus("Да"), Rus("Нет")}, Answer::kYes},
      {console::archive::kYesNo, "Нет", {Rus("Да"), Rus("Нет")}, Answer::kNo},
      {console::archive::kYesNoAll, "Да для всех", {Rus("Да"), Rus("Нет"), Rus("Да для всех")}, Answer::kYesToAll},
      {console::archive::kYesNoCancel, "Отмена", {Rus("Да"), Rus("Нет"), Rus("Отмена")}, Answer::kCancel},
      {console::archive::kYesNoCancel, nullptr, {Rus("Да"), Rus("Нет"), Rus("Отмена")}, Answer::kCancel},
      {console::archive::kYesNo, nullptr, {Rus("Да"), Rus("Нет")}, Answer::kNo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.click ? c.click : "closed");
    QStringList offered;
    QString text;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      text = box->text();
      QAbstractButton* wanted = nullptr;
      for (QAbstractButton* button : box->buttons()) {
        offered << button->text();
        if (c.click != nullptr && button->text() == Rus(c.click)) wanted = button;
      }
      if (wanted != nullptr) {
        wanted->click();
      } else {
        box->reject();
      }
    });
    QtQuestions questions;
    EXPECT_EQ(questions.Ask(shared::text::Ru("Удалить запись \"PC-01\""), c.buttons), c.expected);
    // Both lists are sorted, which ties the test to the captions offered but not to the order in
    // which the box lays them out.
    offered.sort();
    QStringList expected = c.offered;
    expected.sort();
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(text, Rus("Удалить запись \"PC-01\""));
  }
}

// The zero timer can fire during Sleep only if Sleep runs the event loop, so served proves that
// events flow. The cursor and waiting() are sampled inside that timer, while the wait is on.
TEST(WaitCursorSleeper, ShowsTheWaitCursorAndKeepsTheEventsFlowingWhileItWaits) {
  WaitCursorSleeper sleeper;
  bool served = false;
  // Starts as another shape, so a missing override cursor fails the check below.
  Qt::CursorShape during = Qt::ArrowCursor;
  bool waiting = false;
  QTimer::singleShot(0, [&] {
    served = true;
    waiting = WaitCursorSleeper::waiting();
    if (QApplication::overrideCursor() != nullptr) during = QApplication::overrideCursor()->shape();
  });
  sleeper.Sleep(50);
  EXPECT_TRUE(served);
  EXPECT_TRUE(waiting);
  EXPECT_FALSE(WaitCursorSleeper::waiting());
  EXPECT_EQ(during, Qt::WaitCursor);
  // Override cursors form a stack in Qt; null here means the sleeper took off what it put on.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace console::ui
