// The add-node dialog as the console opens it: the copy of the selected node's
// additional data and the reference books behind F1.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "console/archive/additional_data.h"
#include "console/ui/main/qt_node_dialogs.h"
#include "console/ui/nodes/t_add_node_form.h"
#include "shared/qt/qt_text.h"
#include "tests/console_ui_main/demo_archive.h"

namespace ui_test {
namespace {

using console::archive::Answer;
using shared::qt::Rus;

template <typename W>
W* Get(QWidget* window, const char* name) {
  // EXPECT is used because a gtest ASSERT cannot return from a function that yields a value. A
  // wrong name or widget type is reported and the caller receives null.
  W* found = window->findChild<W*>(QLatin1String(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

TEST(QtNodeDialogs, TheAddNodeDialogCopiesTheSelectedNodesDataAndFillsTheNameFromABook) {
  DemoArchive demo;
  // Two lines in the book become the two entries counted later in ListBox2.
  test_support::WriteBytes(demo.program() + "models.spr", Ru("Samsung\r\nDell\r\n"));
  WindowRun run(demo);
  run.core().settings().values().spravki = {{Ru("Модели"), demo.program() + "models.spr"}};
  const auto employee = run.Find("Иванов П.С.");
  ASSERT_NE(employee, console::archive::tree::kNoNode);
  const std::string uno = run.model().NodeUno(employee, run.clock());
  console::archive::MainData data;
  // Index 10 is also the grid row that is read after the copy, where column 1 holds the value.
  data.Set(10, "305");  // aRoom
  ASSERT_TRUE(console::archive::WriteMainData(run.core().tables().other(), uno, data).ok());
  // The question about replacing the name is answered by this default, so no one has to respond
  // during the run.
  run.questions().set_default(Answer::kYes);

  QWidget* parent = &run.window();
  console::ui::QtNodeDialogs dialogs(run.core(), parent);
  QString copied_room, chosen_from_book;
  bool copy_enabled = false;
  // AddNode blocks until its form closes, so the steps are queued first and run inside the form's
  // own event loop. Capturing locals by reference works because they outlive that call.
  QTimer::singleShot(0, [&] {
    QWidget* form = QApplication::activeModalWidget();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->objectName(), QStringLiteral("AddNodeForm"));
    Get<QCheckBox>(form, "CheckBox5")->setChecked(true);
    auto* copy = Get<QPushButton>(form, "BitBtn3");
    // Clicking a disabled button does nothing in Qt, so the state is kept to tell a disabled
    // button from a copy that failed.
    copy_enabled = copy->isEnabled();
    copy->click();
    copied_room = Get<QTableWidget>(form, "StringGrid1")->item(10, 1)->text();
    // F1 opens the books; "Dell" is picked there and replaces the name after the question.
    QTimer::singleShot(0, [&] {
      QWidget* books = QApplication::activeModalWidget();
      ASSERT_NE(books, nullptr);
      auto* values = Get<QListWidget>(books, "ListBox2");
      ASSERT_EQ(values->count(), 2);
      // Item views take mouse events on their viewport, and visualItemRect uses its coordinates.
      // Row 0 is Dell although the file names Samsung first, so the list does not follow file
      // order.
      QTest::mouseClick(values->viewport(), Qt::LeftButton, {}, values->visualItemRect(values->item(0)).center());
      Get<QPushButton>(books, "FillButton")->click();
      // Whatever went wrong above, the books do not stay open.
      if (books->isVisible()) books->close();
    });
    Get<QListWidget>(form, "ListView1")->item(1)->setSelected(true);  // an employee: the name field opens
    // The trigger returns after the books close, which is why the timer above is queued beforehand
    // and Edit1 can be read straight afterwards.
    form->findChild<QAction*>(QStringLiteral("BooksItem"))->trigger();
    chosen_from_book = Get<QLineEdit>(form, "Edit1")->text();
    form->close();
  });
  // The form was closed without adding, so no node comes back.
  EXPECT_FALSE(dialogs.AddNode(run.model().Text(employee), employee).has_value());
  EXPECT_TRUE(copy_enabled);
  EXPECT_EQ(copied_room, QStringLiteral("305"));
  EXPECT_EQ(chosen_from_book, QStringLiteral("Dell"));
  ASSERT_FALSE(run.questions().asked().empty());
  EXPECT_TRUE(Contains(run.questions().asked().back().text, Ru("Заменить\r\nна Dell"))) << run.questions().asked().back().text;
}

}  // namespace
}  // namespace ui_test
