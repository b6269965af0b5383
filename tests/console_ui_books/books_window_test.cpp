// The reference-book window over a console started on a fresh base, with its books in
// [Spravki]: what the buttons and the lists do to the book files on disk.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/archive/console_core.h"
#include "console/archive/questions.h"
#include "console/archive/tables.h"
#include "console/archive/users.h"
#include "console/ui/books/t_spravki.h"
#include "platform/api/file_system.h"
#include "shared/qt/qt_text.h"
#include "shared/text/codepage.h"
#include "shared/util/clock.h"
#include "tests/support/temp_dir.h"
#include "tests/support/crlf_text.h"

namespace {

using console::archive::Answer;
using console::archive::ConsoleCore;
using console::archive::ScriptedQuestions;
using shared::text::Ru;

// One fixed moment serves both the new tables and the console's clock, so no run depends on the
// real time.
constexpr shared::text::DateTime kNow{2024, 3, 5, 14, 7, 0, 0};

// Waits return at once, so a retry in the console costs the tests no time.
struct NoSleep : console::archive::tree::Sleeper {
  void Sleep(int) override {}
};

using test_support::Crlf;

// A missing file gives a marker instead of an empty string, so a failed comparison tells the two
// apart.
std::string Read(const std::string& path) {
  auto content = platform::ReadWholeFile(path);
  return content ? *content : std::string("<missing>");
}

// A console on a fresh base whose [Spravki] names two books, the second without a file yet.
struct World {
  // Builds the disk state first and starts the console last, as the folder, tables and settings
  // have to be there by then. The access value becomes the right of the ADMIN user.
  explicit World(int access = console::archive::kFullControl) {
    std::filesystem::create_directories(base);
    EXPECT_TRUE(console::archive::CreateEmptyTables(base, kNow).ok());
    // Stored out of order on purpose of the checks: the window lists and writes its values sorted,
    // so a file still in this order has not been rewritten.
    EXPECT_TRUE(platform::ReplaceFile(models, Crlf("Фуджитсу\nHP\nасус\n")).ok());
    EXPECT_TRUE(platform::ReplaceFile(
                    program + "ordla.ini",
                    Crlf("[Program]\nMainProgram=" + program + "ordla " + std::string(console::archive::kVersion) +
                         "\n[Setup]\nUseWorkDir=0\n[Users]\nADMIN=" + std::to_string(access) +
                         "\n[Spravki]\nМодели=" + models + "\nКомнаты=" + rooms + "\n"))
                    .ok());
    console::archive::ConsoleEnvironment environment;
    // Differs from the ADMIN entry only in case; the read-only test depends on that entry's access
    // applying to this logon.
    environment.logon_name = "admin";
    environment.computer_name = "pc1";
    environment.lock_folder = program + "lock";
    environment.executable_path = program + "ordla";
    environment.defaults = console::archive::PlatformDefaults{program + "ordla.tmp", program + "DATA"};
    core = std::make_unique<ConsoleCore>(program, clock, sleeper, questions, environment);
    EXPECT_TRUE(core->StartUp().go_on);
  }
  // The window as ChooseReference makes it, answering through the test's questions.
  std::unique_ptr<console::ui::TSpravki> Window() {
    // The window holds a lambda on this World and refers to its core, so it must be destroyed
    // first. The tests ensure that by declaring the World before the window.
    auto window = std::make_unique<console::ui::TSpravki>(
        core->settings().values().spravki, [this] { return core->ProtectData(); }, questions);
    window->show();
    QApplication::processEvents();
    return window;
  }

  // The declaration order matters: each path below is built from the one above it, and the folder
  // outlives everything that uses it.
  test_support::TempDir dir;
  std::string program = dir.path().string() + "/";
  std::string base = program + "BASE/";
  std::string models = base + "models.spr";
  std::string rooms = base + "rooms.spr";
  shared::FixedClock clock{kNow};
  NoSleep sleeper;
  ScriptedQuestions questions{Answer::kNo};
  // Declared last, so the console is destroyed before the clock, sleeper and questions it was
  // given.
  std::unique_ptr<ConsoleCore> core;
};

// EXPECT is used because ASSERT cannot stand in a function that returns a value; the message names
// the widget that was not found.
template <typename T>
T* Find(QWidget& window, const char* name) {
  T* found = window.findChild<T*>(QLatin1String(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// Keeps the order shown on screen, so comparing the result also checks the sorting.
QStringList Items(QWidget& window, const char* list_name) {
  QStringList items;
  auto* list = Find<QListWidget>(window, list_name);
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  return items;
}

QStringList Rus(std::initializer_list<const char*> texts) {
  QStringList list;
  for (const char* text : texts) list << QString::fromUtf8(text);
  return list;
}

// Replaces the whole entry, so nothing from an earlier value is left in it.
void Type(QWidget& window, const char* utf8) { Find<QLineEdit>(window, "Edit971")->setText(QString::fromUtf8(utf8)); }

// Qt's click() does nothing on a disabled button, so this cannot be used to get past one.
void Click(QWidget& window, const char* button) {
  Find<QPushButton>(window, button)->click();
  QApplication::processEvents();
}

// A real mouse click at the row's centre, so selection happens the way it does for a user.
void ClickValue(QWidget& window, int row) {
  auto* list = Find<QListWidget>(window, "ListBox2");
  const QRect rect = list->visualItemRect(list->item(row));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// Changes stay in the window until the book is left, either for another book or by closing.
// Leaving it then writes the whole list, and creates the file if there was none.
TEST(ReferenceBooks, BookIsCreatedByItsFirstValueAndWrittenOnSwitchAndOnClose) {
  World w;
  auto window = w.Window();
  EXPECT_EQ(Items(*window, "ListBox1"), Rus({"Модели", "Комнаты"}));
  EXPECT_EQ(Items(*window, "ListBox2"), Rus({"HP", "асус", "Фуджитсу"}));
  EXPECT_FALSE(Find<QPushButton>(*window, "FillButton")->isEnabled());

  // This book has no file yet, which must look like an empty book and raise no message.
  Find<QListWidget>(*window, "ListBox1")->setCurrentRow(1);
  EXPECT_TRUE(Items(*window, "ListBox2").isEmpty());
  Type(*window, "305");
  Click(*window, "AddButton");
  Type(*window, "Бухгалтерия");
  Click(*window, "AddButton");
  EXPECT_EQ(Items(*window, "ListBox2"), Rus({"305", "Бухгалтерия"}));
  EXPECT_FALSE(platform::FileExists(w.rooms)) << "nothing is written before the book is left";

  // Going back to the first book is what writes the second one.
  Find<QListWidget>(*window, "ListBox1")->setCurrentRow(0);
  EXPECT_EQ(Read(w.rooms), Crlf("305\nБухгалтерия\n"));
  Type(*window, "Асер");
  Click(*window, "AddButton");
  EXPECT_EQ(Read(w.models), Crlf("Фуджитсу\nHP\nасус\n")) << "written only when left";
  Click(*window, "CloseButton");
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->result(), QDialog::Rejected);
  // Case is ignored in the order: by character codes the capital in "Фуджитсу" would put it before
  // "асус".
  EXPECT_EQ(Read(w.models), Crlf("HP\nАсер\nасус\nФуджитсу\n"));
  EXPECT_TRUE(w.questions.shown().empty());
}

TEST(ReferenceBooks, BlankEntryIsNotAddedAndSaysSo) {
  World w;
  auto window = w.Window();
  // Blanks alone count as empty: each entry gives exactly one message and leaves the three values
  // as they were.
  for (const char* entry : {"", "   "}) {
    SCOPED_TRACE(std::string("entry '") + entry + "'");
    const size_t before = w.questions.shown().size();
    Type(*window, entry);
    Click(*window, "AddButton");
    ASSERT_EQ(w.questions.shown().size(), before + 1);
    EXPECT_EQ(w.questions.shown().back().text, Ru("Не заполнено поле для добавления"));
    EXPECT_EQ(Items(*window, "ListBox2").size(), 3);
  }
  window->close();
  // A rewrite would have sorted the lines, so the original order shows that the file was left
  // alone.
  EXPECT_EQ(Read(w.models), Crlf("Фуджитсу\nHP\nасус\n")) << "an unchanged book is not rewritten";
}

// Removing moves the value into the entry field, so Add can undo it, even after the deletion has
// been written to disk.
TEST(ReferenceBooks, DeletedValueGoesIntoTheEntryFieldAndComesBackWithAdd) {
  World w;
  auto window = w.Window();
  // Row 1 of the sorted list is "асус", although it is the third line of the file.
  ClickValue(*window, 1);
  EXPECT_TRUE(Find<QPushButton>(*window, "FillButton")->isEnabled());
  Click(*window, "RemoveButton");
  EXPECT_EQ(Find<QLineEdit>(*window, "Edit971")->text(), QString::fromUtf8("асус"));
  EXPECT_EQ(Items(*window, "ListBox2"), Rus({"HP", "Фуджитсу"}));
  // Leaving the book writes the deletion.
  Find<QListWidget>(*window, "ListBox1")->setCurrentRow(1);
  EXPECT_EQ(Read(w.models), Crlf("HP\nФуджитсу\n"));
  // Nothing is typed before Add: the removed value has to survive both changes of book in the
  // entry field.
  Find<QListWidget>(*window, "ListBox1")->setCurrentRow(0);
  Click(*window, "AddButton");
  EXPECT_EQ(Items(*window, "ListBox2"), Rus({"HP", "асус", "Фуджитсу"}));
  EXPECT_EQ(Find<QListWidget>(*window, "ListBox2")->currentItem()->text(), QString::fromUtf8("асус"));
  window->close();
  EXPECT_EQ(Read(w.models), Crlf("HP\nасус\nФуджитсу\n"));
}

// A failed write must cancel the change of book, or the values typed so far would be lost.
TEST(ReferenceBooks, BookThatCannotBeWrittenStaysOpenWithItsValues) {
  World w;
  // The folder does not exist, so the file cannot be created there.
  const std::string unwritable = w.program + "no-such-folder/rooms.spr";
  // Built directly instead of through Window(), to give it other books; the lambda returning false
  // means that writing is not barred.
  console::ui::TSpravki window({{Ru("Комнаты"), unwritable}, {Ru("Модели"), w.models}}, [] { return false; },
                               w.questions);
  window.show();
  QApplication::processEvents();
  Type(window, "305");
  Click(window, "AddButton");
  Find<QListWidget>(window, "ListBox1")->setCurrentRow(1);
  ASSERT_EQ(w.questions.shown().size(), 1u);
  EXPECT_EQ(w.questions.shown()[0].kind, console::archive::MessageKind::kError);
  // The selection has to jump back to the book that could not be saved, with its value still
  // listed and still marked as modified.
  EXPECT_EQ(Find<QListWidget>(window, "ListBox1")->currentRow(), 0);
  EXPECT_EQ(Items(window, "ListBox2"), Rus({"305"}));
  EXPECT_TRUE(window.spravki().modified());
}

// Runs the modal call once for each way out: two return a value, two return nothing.
TEST(ReferenceBooks, ChooseReferenceReturnsTheValueDoubleClickedOrFilledAndNothingOtherwise) {
  struct Case {
    const char* name;
    std::function<void(QWidget&)> act;
    std::optional<std::string> chosen;
  };
  const std::vector<Case> cases = {
      {"double click",
       [](QWidget& window) {
         // A real double click begins with a plain click, so both are sent to the same point.
         auto* list = Find<QListWidget>(window, "ListBox2");
         const QPoint at = list->visualItemRect(list->item(2)).center();
         QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
         QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
       },
       Ru("Фуджитсу")},
      {"fill button",
       [](QWidget& window) {
         ClickValue(window, 0);
         Click(window, "FillButton");
       },
       std::string("HP")},
      {"close button", [](QWidget& window) { Click(window, "CloseButton"); }, std::nullopt},
      {"escape", [](QWidget& window) { QTest::keyClick(&window, Qt::Key_Escape); }, std::nullopt},
  };
  // Shared by the four cases, which is possible because choosing a value changes no book.
  World w;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString entry_at_start;
    bool acted = false;
    // Queued before the modal call and run by its event loop, so the locals captured by reference
    // are still alive.
    QTimer::singleShot(0, [&] {
      QWidget* window = QApplication::activeModalWidget();
      ASSERT_NE(window, nullptr);
      entry_at_start = Find<QLineEdit>(*window, "Edit971")->text();
      // An ASSERT inside the lambda leaves only the lambda, so this flag tells the test that the
      // action was reached.
      acted = true;
      c.act(*window);
      // If an action fails to close the window, closing it here lets ChooseReference return
      // instead of hanging the run.
      if (window->isVisible()) window->close();
    });
    // The last argument is the text the entry field starts with, not a value that must be in a
    // book.
    const std::optional<std::string> chosen = console::ui::ChooseReference(nullptr, *w.core, Ru("мод"));
    EXPECT_TRUE(acted);
    EXPECT_EQ(entry_at_start, QString::fromUtf8("мод"));
    EXPECT_EQ(chosen, c.chosen);
  }
  EXPECT_EQ(Read(w.models), Crlf("Фуджитсу\nHP\nасус\n"));
}

TEST(ReferenceBooks, ReadOnlyUserFindsTheEditingButtonsDisabledAndNothingIsWritten) {
  World w(console::archive::kReadOnly);
  // Without write protection in force the checks below would prove nothing, so the test stops
  // here.
  ASSERT_TRUE(w.core->ProtectData());
  auto window = w.Window();
  EXPECT_FALSE(Find<QPushButton>(*window, "AddButton")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(*window, "RemoveButton")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(*window, "CloseButton")->isEnabled());
  // Choosing values stays possible.
  ClickValue(*window, 0);
  EXPECT_TRUE(Find<QPushButton>(*window, "FillButton")->isEnabled());
  // Even a change that gets past the buttons stays off the disk.
  Type(*window, "Z");
  // Called directly because a click on the disabled button would have no effect. This shows that
  // saving is barred by itself, not just through the buttons.
  window->AddClick();
  // Changing the book and closing are the two moments that normally write, so both are tried.
  Find<QListWidget>(*window, "ListBox1")->setCurrentRow(1);
  Type(*window, "101");
  window->AddClick();
  window->close();
  EXPECT_EQ(Read(w.models), Crlf("Фуджитсу\nHP\nасус\n"));
  EXPECT_FALSE(platform::FileExists(w.rooms));
}

TEST(ReferenceBooks, Screenshot) {
  World w;
  auto window = w.Window();
  Type(*window, "Леново");
  ClickValue(*window, 1);
  QDir().mkpath(QString::fromUtf8(SCREENSHOT_DIR));
  EXPECT_TRUE(window->grab().save(QString::fromUtf8(SCREENSHOT_DIR "/reference_books.png"), "PNG"));
  // A narrow book list: the entry field and the buttons stay beside the values.
  auto* splitter = Find<QSplitter>(*window, "Splitter1");
  // Squeezes the book list to a small share, 80 against 600, the case in which the entry row could
  // drift away from the values.
  splitter->setSizes({80, 600});
  QApplication::processEvents();
  auto* values = Find<QListWidget>(*window, "ListBox2");
  auto* entry = Find<QLineEdit>(*window, "Edit971");
  // Both positions are mapped to the window, since x() alone is relative to each widget's own
  // parent.
  EXPECT_EQ(entry->mapTo(window.get(), QPoint()).x(), values->mapTo(window.get(), QPoint()).x());
  EXPECT_EQ(entry->width(), values->width());
}

}  // namespace
