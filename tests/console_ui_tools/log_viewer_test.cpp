// The log viewer over a real log file: what Enter, the two buttons and the first
// listing for a computer show, and in which colour.

#include <gtest/gtest.h>

#include <QColor>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "console/ui/tools/t_find_in_log.h"
#include "tests/console_ui/common_test_support.h"

namespace {

using console_ui_test::Find;
using console_ui_test::Rus;
using console_ui_test::ToCp1251;

struct Shown {
  QString text;
  QColor colour;
};

// Copies the rows of ListBox1 from top to bottom, so an index in the result is the row number in
// the list.
std::vector<Shown> ListedLines(const console::ui::TFindInLog& viewer) {
  std::vector<Shown> shown;
  auto* list = Find<QListWidget>(viewer, "ListBox1");
  for (int i = 0; i < list->count(); ++i) shown.push_back({list->item(i)->text(), list->item(i)->foreground().color()});
  return shown;
}

// Gives each test its own folder with a five-line log: two lines of 20.12.2026 and three of
// 21.12.2026, the day the clock stands on. The row counts in the tests rest on this split.
class LogViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath(QStringLiteral("ordla.log")).toStdString();
    // Written by the console in code page 1251 with CR LF.
    const std::string log = ToCp1251(Rus(
        "20.12.2026 10:00:01 Иванов И.И. добавлен в отдел\r\n"
        "20.12.2026 10:05:00 Загружен 00-11-22-33-44-55\r\n"
        "21.12.2026 09:00:00 ИВАНОВ: Изменен кабинет\r\n"
        "21.12.2026 09:30:00 Удален Петров, добавлен Сидоров\r\n"
        "21.12.2026 09:40:00 Ёлкин: СБОЙ записи"));
    // Binary mode keeps CR LF as given. The unnamed stream is destroyed at the end of the
    // statement, which flushes and closes the file before a viewer reads it.
    std::ofstream(path_, std::ios::binary) << log;
  }

  QTemporaryDir dir_;
  std::string path_;
  shared::FixedClock clock_{shared::text::DateTime{2026, 12, 21, 12, 0, 0, 0}};
};

TEST_F(LogViewerTest, EnterListsTheLinesHoldingTheTextInTheirColours) {
  struct Case {
    const char* search;
    std::vector<std::pair<int, QColor>> lines;  // line number in the log, colour
  };
  const QColor green(0, 128, 0), blue(0, 0, 255), navy(0, 0, 128), red(255, 0, 0);
  const std::vector<Case> cases = {
      {"иванов", {{0, green}, {2, blue}}},
      {"", {{0, green}, {1, navy}, {2, blue}, {3, green}, {4, red}}},
      // ё is not folded to Ё.
      {"ёлкин", {}},
      {"00-11-22", {{1, navy}}},
  };
  // The same five lines as in SetUp, but as Unicode and split at LF, so that log[n] is the text
  // expected for line n. A change to one list must be made in the other too.
  const QStringList log = Rus(
      "20.12.2026 10:00:01 Иванов И.И. добавлен в отдел\n"
      "20.12.2026 10:05:00 Загружен 00-11-22-33-44-55\n"
      "21.12.2026 09:00:00 ИВАНОВ: Изменен кабинет\n"
      "21.12.2026 09:30:00 Удален Петров, добавлен Сидоров\n"
      "21.12.2026 09:40:00 Ёлкин: СБОЙ записи").split(QLatin1Char('\n'));
  console::ui::TFindInLog viewer(path_, clock_, {}, {});
  viewer.show();
  // One viewer serves all cases, so Enter must replace the previous listing: rows left over from
  // "иванов" would spoil the counts that follow.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    auto* edit = Find<QLineEdit>(viewer, "Edit1");
    edit->setText(Rus(c.search));
    QTest::keyClick(edit, Qt::Key_Return);
    const std::vector<Shown> shown = ListedLines(viewer);
    // Must stop the test on a mismatch, because the loop below indexes c.lines by the rows shown.
    ASSERT_EQ(shown.size(), c.lines.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].text, log[c.lines[i].first]);
      EXPECT_EQ(shown[i].colour, c.lines[i].second);
    }
    EXPECT_TRUE(viewer.isVisible()) << "Enter must not close the viewer";
  }
  Find<QLineEdit>(viewer, "Edit1")->setText(Rus("иванов"));
  QTest::keyClick(Find<QLineEdit>(viewer, "Edit1"), Qt::Key_Return);
  console_ui_test::SaveScreenshot(viewer, "log_viewer.png");
}

TEST_F(LogViewerTest, FirstListingForAComputerAlsoShowsItsMacThenEnterOnlyTheName) {
  console::ui::TFindInLog viewer(path_, clock_, ToCp1251(Rus("иванов")), "00-11-22-33-44-55");
  viewer.show();
  EXPECT_EQ(ListedLines(viewer).size(), 3U);
  QTest::keyClick(Find<QLineEdit>(viewer, "Edit1"), Qt::Key_Return);
  EXPECT_EQ(ListedLines(viewer).size(), 2U);
}

TEST_F(LogViewerTest, ButtonsShowTodayAndTheWholeLog) {
  console::ui::TFindInLog viewer(path_, clock_, ToCp1251(Rus("ёлкин")), {});
  viewer.show();
  // "ёлкин" matches no line, so the rows counted below can come from the buttons alone.
  EXPECT_TRUE(ListedLines(viewer).empty());
  Find<QPushButton>(viewer, "TodayLog")->click();
  // The button puts the clock's date and a blank into Edit1; the three lines that begin with
  // 21.12.2026 match.
  EXPECT_EQ(Find<QLineEdit>(viewer, "Edit1")->text(), QStringLiteral("21.12.2026 "));
  EXPECT_EQ(ListedLines(viewer).size(), 3U);
  Find<QPushButton>(viewer, "WholeLog")->click();
  EXPECT_TRUE(Find<QLineEdit>(viewer, "Edit1")->text().isEmpty());
  EXPECT_EQ(ListedLines(viewer).size(), 5U);
  Find<QPushButton>(viewer, "ExitButton")->click();
  EXPECT_FALSE(viewer.isVisible());
  // Leaving through ExitButton must also empty the search's own result, not just hide the window.
  EXPECT_TRUE(viewer.search().lines().empty());
}

TEST_F(LogViewerTest, MissingLogIsNamed) {
  const std::string missing = dir_.filePath(QStringLiteral("none.log")).toStdString();
  console::ui::TFindInLog viewer(missing, clock_, {}, {});
  viewer.show();
  const std::vector<Shown> shown = ListedLines(viewer);
  ASSERT_EQ(shown.size(), 1U);
  EXPECT_EQ(shown[0].text, Rus("Файл не найден ") + QString::fromStdString(missing));
}

}  // namespace
