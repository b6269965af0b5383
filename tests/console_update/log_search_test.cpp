/*
 * Writes small work logs into temporary folders and checks which lines LogSearch lists from them
 * and in what colour. A typical test sets a search text, calls FindLog and reads back lines, whose
 * text stays in code page 1251 and is turned into UTF-8 for comparison. FindLog also spends the
 * one-time second filter and keeps its result in lines(), so the order of setters and calls
 * matters. The tests at the end feed FindText directly and look at the table of colour words, with
 * no log behind them.
 */
#include "console/update/log_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/text/codepage.h"
#include "shared/util/clock.h"
#include "tests/support/temp_dir.h"

namespace console::update {
namespace {

using shared::text::Cp1251ToUtf8;
using shared::text::Ru;

// Lines as the work log writes them, with a few that lack the stamp.
std::string SampleLog() {
  // Thirteen lines carry text and one is blank, and eight start with 05.03.2004 and a blank; the
  // tests below count on these numbers. The ends are mixed as well: CR LF, a lone LF after the
  // .zip line, and none after the last line.
  return Ru(
      "04.03.2004 09:00:01 admin Компьютер PC-01 добавлен в отдел Бухгалтерия\r\n"
      "04.03.2004 09:05:00 admin Изменен компьютер pc-02\r\n"
      "05.03.2004 10:00:00 ИВАНОВ Чтение таблицы\r\n"
      "05.03.2004 10:01:00 иванов Запись таблицы\r\n"
      "05.03.2004 10:02:00 admin Компьютер PC-03 перемещен\r\n"
      "05.03.2004 10:03:00 admin Удален компьютер PC-04, добавлен PC-05\r\n"
      "05.03.2004 10:04:00 admin Загружен файл 00-1A-2B-3C-4D-5E.cfg\r\n"
      "05.03.2004 10:05:00 admin СБОЙ сети\r\n"
      "05.03.2004 10:06:00 admin Ошибка чтения\r\n"
      "05.03.2004 10:07:00 admin удален и изменен строчными\r\n"
      "ёлка без отметки времени\r\n"
      "\r\n"
      "ЁЛКА копия 05.03.2004.zip\n"
      "хвост без конца строки");
}

std::vector<std::string> Texts(const std::vector<LogLine>& lines) {
  std::vector<std::string> texts;
  for (const LogLine& line : lines) texts.push_back(Cp1251ToUtf8(line.text));
  return texts;
}

TEST(LogSearch, FindLogShowsLinesThatContainTheSearchText) {
  struct Case {
    const char* name;
    const char* search;  // UTF-8
    std::vector<std::string> shown;
  };
  // In the two ёлка cases only the first letter keeps the lines apart: л, к and а do match their
  // capitals, so a search that also folded ё would list two lines instead of one.
  const std::vector<Case> cases = {
      {"lower case finds upper case Cyrillic",
       "иванов",
       {"05.03.2004 10:00:00 ИВАНОВ Чтение таблицы", "05.03.2004 10:01:00 иванов Запись таблицы"}},
      {"upper case finds lower case Cyrillic",
       "ИВАНОВ",
       {"05.03.2004 10:00:00 ИВАНОВ Чтение таблицы", "05.03.2004 10:01:00 иванов Запись таблицы"}},
      {"Latin letters fold both ways", "Pc-02", {"04.03.2004 09:05:00 admin Изменен компьютер pc-02"}},
      {"ё is not folded to Ё", "ёлка", {"ёлка без отметки времени"}},
      {"Ё is not folded to ё", "ЁЛКА", {"ЁЛКА копия 05.03.2004.zip"}},
      {"a line without an end is searched", "хвост", {"хвост без конца строки"}},
      {"no line matches", "принтер", {}},
  };
  test_support::TempDir dir;
  const std::string path = dir.File("ordla.log");
  test_support::WriteBytes(path, SampleLog());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogSearch search(path);
    search.SetSearchText(Ru(c.search));
    EXPECT_EQ(Texts(search.FindLog()), c.shown);
  }
}

TEST(LogSearch, FindLogWithEmptySearchShowsEveryNonEmptyLine) {
  test_support::TempDir dir;
  const std::string path = dir.File("ordla.log");
  test_support::WriteBytes(path, SampleLog());
  LogSearch search(path);
  const std::vector<LogLine>& lines = search.FindLog();
  ASSERT_EQ(lines.size(), 13u);  // CR LF pairs and the blank line leave no empty lines
  for (const LogLine& line : lines) EXPECT_FALSE(line.text.empty());
  EXPECT_EQ(Cp1251ToUtf8(lines.back().text), "хвост без конца строки");
}

TEST(LogSearch, FindLogSplitsOnLoneCrAndLf) {
  test_support::TempDir dir;
  const std::string path = dir.File("ordla.log");
  // The run LF CR CR LF between three and four must not yield empty lines.
  test_support::WriteBytes(path, "one\rtwo\nthree\n\r\r\nfour");
  LogSearch search(path);
  EXPECT_EQ(Texts(search.FindLog()), (std::vector<std::string>{"one", "two", "three", "four"}));
}

TEST(LogSearch, FindLogKeepsLinesLongerThanOneReadBlock) {
  test_support::TempDir dir;
  const std::string path = dir.File("ordla.log");
  // The a's and their CR LF fill 4092 bytes, so this line of 26 + 5000 + 3 = 5029 characters
  // covers offsets 4092 to 9120 and crosses both 4096 and 8192. The search finds END at its tail,
  // and a line cut into pieces would not equal long_line.
  const std::string long_line = "05.03.2004 10:00:00 admin " + std::string(5000, 'x') + "END";
  test_support::WriteBytes(path, std::string(4090, 'a') + "\r\n" + long_line + "\r\n");
  LogSearch search(path);
  search.SetSearchText("end");
  const std::vector<LogLine>& lines = search.FindLog();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, long_line);
}

TEST(LogSearch, LinesAreColouredByTheFirstWordOfTheTable) {
  struct Case {
    const char* search;
    LogColour colour;
  };
  // Each search text occurs in exactly one line of the sample; otherwise the size check below
  // stops the test before lines[0] is read.
  const std::vector<Case> cases = {
      {"PC-01", kLogGreen},           // добавлен
      {"pc-02", kLogBlue},            // Изменен
      {"10:00:00", kLogOlive},        // Чтение
      {"10:01:00", kLogMaroon},       // Запись
      {"PC-03", kLogPurple},          // перемещен
      {"PC-04", kLogGreen},           // Удален and добавлен: добавлен comes first in the table
      {"00-1A-2B", kLogNavy},         // Загружен
      {"сети", kLogRed},              // СБОЙ
      {"10:06:00", kLogRed},          // Ошибка, though "чтения" is there in lower case
      {"строчными", kLogBlack},       // the words are case-sensitive
      {"ёлка", kLogBlack},            // no word at all
  };
  test_support::TempDir dir;
  const std::string path = dir.File("ordla.log");
  test_support::WriteBytes(path, SampleLog());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    LogSearch search(path);
    search.SetSearchText(Ru(c.search));
    const std::vector<LogLine>& lines = search.FindLog();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].colour, c.colour);
  }
}

// The second filter adds lines to those of the search text instead of narrowing them: PC-05 and
// the MAC stand in different lines and both are listed. FindLog empties the filter, so the
// repeated call falls back to the search text alone.
TEST(LogSearch, SecondFilterShowsMacLinesOnlyInTheFirstListing) {
  test_support::TempDir dir;
  const std::string path = dir.File("ordla.log");
  test_support::WriteBytes(path, SampleLog());
  LogSearch search(path);
  search.SetSearchText(Ru("PC-05"));
  search.SetSecondFilter("00-1A-2B-3C-4D-5E");
  EXPECT_EQ(Texts(search.FindLog()),
            (std::vector<std::string>{"05.03.2004 10:03:00 admin Удален компьютер PC-04, добавлен PC-05",
                                      "05.03.2004 10:04:00 admin Загружен файл 00-1A-2B-3C-4D-5E.cfg"}));
  EXPECT_TRUE(search.second_filter().empty());
  EXPECT_EQ(Texts(search.FindLog()),
            (std::vector<std::string>{"05.03.2004 10:03:00 admin Удален компьютер PC-04, добавлен PC-05"}));
}

TEST(LogSearch, FindLogReportsMissingLog) {
  test_support::TempDir dir;
  const std::string path = dir.File("ordla.log");
  LogSearch search(path);
  search.SetSecondFilter("00-1A-2B-3C-4D-5E");
  // A missing file comes back as a listing of one black line that holds the path, and the second
  // filter is spent here as well.
  const std::vector<LogLine>& lines = search.FindLog();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, Ru("Файл не найден ") + path);
  EXPECT_EQ(lines[0].colour, kLogBlack);
  EXPECT_TRUE(search.second_filter().empty());
}

TEST(LogSearch, FindLogOfEmptyLogShowsNothing) {
  test_support::TempDir dir;
  const std::string path = dir.File("ordla.log");
  test_support::WriteBytes(path, "");
  LogSearch search(path);
  EXPECT_TRUE(search.FindLog().empty());
  test_support::WriteBytes(path, "\r\n\r\n");
  EXPECT_TRUE(search.FindLog().empty());
}

TEST(LogSearch, ShowTodayMatchesOnlyTheStampsOfToday) {
  test_support::TempDir dir;
  const std::string path = dir.File("ordla.log");
  test_support::WriteBytes(path, SampleLog());
  LogSearch search(path);
  const shared::FixedClock clock({2004, 3, 5, 12, 0, 0, 0});
  const std::vector<LogLine>& lines = search.ShowToday(clock);
  // Day 5 and month 3 are padded to two digits, and the closing blank belongs to the search text:
  // ten characters of date and one blank, the eleven compared below.
  EXPECT_EQ(search.search_text(), "05.03.2004 ");
  // Eight lines of the day; "05.03.2004.zip" has no blank after the date.
  EXPECT_EQ(lines.size(), 8u);
  for (const LogLine& line : lines) EXPECT_EQ(line.text.substr(0, 11), "05.03.2004 ");
}

TEST(LogSearch, ShowWholeLogEmptiesTheSearchAndExitEmptiesTheList) {
  test_support::TempDir dir;
  const std::string path = dir.File("ordla.log");
  test_support::WriteBytes(path, SampleLog());
  LogSearch search(path);
  search.SetSearchText(Ru("иванов"));
  EXPECT_EQ(search.FindLog().size(), 2u);
  EXPECT_EQ(search.ShowWholeLog().size(), 13u);
  EXPECT_TRUE(search.search_text().empty());
  search.Exit();
  EXPECT_TRUE(search.lines().empty());
}

TEST(LogSearch, ReplacedWordsColourAndEmptyWordsNever) {
  LogSearch search("unused");
  // The empty word stands first in the table and the first word found sets the colour, so if it
  // counted as found both lines would be red.
  search.SetColourWords({{"", kLogRed}, {"added", kLogGreen}});
  EXPECT_TRUE(search.FindText("node added"));
  EXPECT_TRUE(search.FindText("node removed"));
  // An empty line is refused and not stored, although no search text is set.
  EXPECT_FALSE(search.FindText(""));
  ASSERT_EQ(search.lines().size(), 2u);
  EXPECT_EQ(search.lines()[0].colour, kLogGreen);
  EXPECT_EQ(search.lines()[1].colour, kLogBlack);
}

TEST(LogSearch, TranslateElementsKeepsBuiltInWordsWithoutLanguage) {
  LogSearch search("unused");
  search.TranslateElements();
  // The ends of the table are checked along with its size, because order decides the colour when a
  // line holds two words, as the PC-04 line does.
  const std::vector<ColourWord> words = search.colour_words();
  ASSERT_EQ(words.size(), 9u);
  EXPECT_EQ(words[0].word, Ru("добавлен"));
  EXPECT_EQ(words[8].word, Ru("Ошибка"));
  EXPECT_EQ(words[8].colour, kLogRed);
}

}  // namespace
}  // namespace console::update
