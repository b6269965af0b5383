// LibreOffice Writer as the independent party: the RTF it saves reads into the model,
// and every RTF we write reads in LibreOffice as the same text. Two soffice runs in all,
// each over several files, with a profile of their own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/reports/rich_text.h"
#include "console/reports/rtf_reader.h"
#include "console/reports/rtf_writer.h"
#include "shared/text/codepage.h"
#include "tests/console_reports/rich_text_support.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace console::reports {
namespace {

using shared::text::Ru;
using test_support::ReadBytes;
using test_support::WriteBytes;

// Drives soffice in both directions around the RichText model. First an HTML page the test writes
// is converted to RTF, read into the model, checked line by line and passed through our writer and
// reader again. Then fixtures, that same document and a report assembled by copying ranges are
// written as RTF and converted to text in a single run. ExpectSameText compares that text with the
// model's own lines, leaving out pictures and forgiving list labels. The order matters: the first
// conversion supplies one of the documents for the second.
std::string Fixture(const std::string& name) { return ReadBytes(std::string(TEST_DATA_DIR) + "/rtf/" + name); }

bool OfficeAvailable() {
  return test_support::RunCommand("command -v soffice >/dev/null 2>&1 && echo yes").output == "yes\n";
}

// Runs soffice with a profile in `dir`, so that parallel runs share nothing.
test_support::RunResult Soffice(const test_support::TempDir& dir, const std::string& arguments) {
  // The cd lets callers name files relative to the temporary directory. Standard error is joined
  // to the output, so a failed conversion can show its message in the assertion.
  return test_support::RunCommand("cd '" + dir.path().string() + "' && soffice -env:UserInstallation=file://" +
                                  dir.File("profile") + " --headless " + arguments + " 2>&1");
}

// LibreOffice's text of a document, as lines in code page 1251.
std::vector<std::string> OfficeLines(const std::string& utf8_file) {
  std::string text = ReadBytes(utf8_file);
  // Drops a UTF-8 byte order mark, which would otherwise stick to the first line and make it
  // differ.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    // Without carriage returns, CRLF and LF files split alike. Splitting by bytes cannot cut a
    // character, since UTF-8 uses these two values for nothing else.
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(shared::text::Utf8ToCp1251(line));
      line.clear();
    } else {
      line += c;
    }
  }
  // Only an unfinished last line is added here: "a\nb" and "a\nb\n" both give two lines, with no
  // empty third.
  if (!line.empty()) lines.push_back(shared::text::Utf8ToCp1251(line));
  return lines;
}

// What the text filter puts before a list paragraph: blanks, a bullet or a number.
std::string WithoutListLabel(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  // 0x95 is the bullet in code page 1251, which OfficeLines has already converted to.
  if (i < line.size() && line[i] == '\x95') {
    ++i;
  } else {
    size_t digits = i;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    // A number counts as a label only with a dot right after it: " 1. x" becomes "x", while "12 x"
    // comes back whole, leading blanks included.
    if (digits == i || digits >= line.size() || line[digits] != '.') return line;
    i = digits + 1;
  }
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return line.substr(i);
}

void ExpectSameText(const RichText& text, const std::vector<std::string>& office) {
  const std::vector<Line> lines = text.Lines();
  // Equal counts are what make office[i] valid below. A failure leaves only this function, so the
  // caller still goes on to its next document.
  ASSERT_EQ(office.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    std::string ours;
    // The model holds a picture as one character, which has no counterpart in the exported text.
    for (char c : lines[i].text) {
      if (c != kPictureChar) ours += c;
    }
    const std::string& theirs = office[i];
    // The unstripped line is tried first, so a list item whose own text begins with something like
    // "1." is not cut when the export added no label.
    if (lines[i].format.list != ListKind::kNone && theirs != ours) {
      EXPECT_EQ(WithoutListLabel(theirs), ours);
    } else {
      EXPECT_EQ(theirs, ours);
    }
  }
}

TEST(RtfOffice, ReadsWhatLibreOfficeSavesAndLibreOfficeReadsWhatWeWrite) {
  if (!OfficeAvailable()) {
    // Only the exact value "1" skips. Unset or set to anything else, a missing soffice fails the
    // test rather than passing unnoticed.
    if (const char* skip = std::getenv("INVENTORY_SKIP_OFFICE"); skip != nullptr && std::string(skip) == "1") {
      GTEST_SKIP() << "soffice is not installed and INVENTORY_SKIP_OFFICE=1";
    }
    FAIL() << "soffice (LibreOffice Writer) is not installed: install libreoffice-writer-nogui, "
              "or set INVENTORY_SKIP_OFFICE=1 to leave this test out";
  }
  test_support::TempDir dir;

  // A document written by LibreOffice from a page the test writes.
  WriteBytes(dir.File("office.html"),
             "<html><head><meta charset=\"utf-8\"></head><body>"
             "<p align=\"center\"><b>Учетная карточка</b></p>"
             "<ul><li>Модель [OTHER|Main|aModel]</li><li>Владелец [GET|DevOvner]</li></ul>"
             "<table border=\"1\"><tr><td>Имя</td><td>[GET|DevName]</td></tr><tr><td>Ещё</td><td>x</td></tr></table>"
             "<ol><li>Первый пункт</li></ol><p>Конец<br>вторая строка</p></body></html>");
  // The import filter is named so that the page opens as a Writer document. Its name has a space
  // and parentheses, hence the shell quotes.
  const auto made = Soffice(dir, "--infilter='HTML (StarWriter)' --convert-to rtf office.html");
  ASSERT_TRUE(std::filesystem::exists(dir.File("office.rtf"))) << made.output;
  auto office = ReadRtf(ReadBytes(dir.File("office.rtf")));
  ASSERT_TRUE(office.ok());
  EXPECT_EQ(office->PlainText(), Ru("Учетная карточка\nМодель [OTHER|Main|aModel]\nВладелец [GET|DevOvner]\n"
                                    "Имя\n[GET|DevName]\nЕщё\nx\nПервый пункт\nКонец\nвторая строка\n"));
  const std::vector<Line> office_lines = office->Lines();
  EXPECT_EQ(office_lines[0].format.align, Align::kCenter);
  EXPECT_TRUE(office->FormatAt(0).bold);
  EXPECT_EQ(office_lines[1].format.list, ListKind::kBullet);
  EXPECT_TRUE(office_lines[3].format.in_table);
  EXPECT_EQ(office_lines[7].format.list, ListKind::kNumbered);
  EXPECT_EQ(office_lines[8].format.list, ListKind::kNone);
  size_t rows = 0;
  for (const Unit& u : office->Units()) rows += u.kind == UnitKind::kRowEnd;
  EXPECT_EQ(rows, 2u);
  auto office_again = ReadRtf(WriteRtf(*office));
  ASSERT_TRUE(office_again.ok());
  EXPECT_TRUE(*office_again == *office);

  // A report built the engine's way: a detail with a picture and a table repeated.
  auto templ = ReadRtf("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\pard\\qc\\b " + Ru("Отчёт") +
                       "\\b0\\par\\pard " + Ru("Узел") + " {\\pict\\picw1\\pich1\\pngblip\\bin" +
                       std::to_string(TinyPng().size()) + " " + TinyPng() +
                       "} [GET|DevName]\\tab\\u945?\\par\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row"
                       "\\pard\\page " +
                       Ru("Итог") + "\\par}");
  ASSERT_TRUE(templ.ok());
  // The first six positions are the five letters of the heading and its paragraph end. The closing
  // paragraph likewise takes the last five, four letters and the end, and the detail is what lies
  // between.
  RichText report = templ->CopyRange(0, 6);
  const RichText detail = templ->CopyRange(6, templ->Length() - 5);
  for (const std::string& name : {std::string("PC-01"), Ru("Бухгалтерия\r\nкомната 5")}) {
    // Taken before Append, so the search covers only the new copy. The find result counts from
    // start and has to be added back to it; 13 is the length of the marker.
    const size_t start = report.Length();
    report.Append(detail);
    const size_t at = start + report.Text(start, report.Length()).find("[GET|DevName]");
    report.ReplaceRange(at, at + 13, name);
  }
  report.Append(templ->CopyRange(templ->Length() - 5, templ->Length()));

  struct Written {
    std::string name;
    RichText text;
  };
  std::vector<Written> written;
  for (const char* file : {"rich_edit_template.rtf", "unicode_template.rtf", "table_template.rtf", "wmf_picture.rtf"}) {
    auto read = ReadRtf(Fixture(file));
    ASSERT_TRUE(read.ok()) << file;
    written.push_back({std::filesystem::path(file).stem().string(), std::move(*read)});
  }
  // The document and the report are moved from here on, so later checks must go through `written`.
  written.push_back({"office", std::move(*office)});
  written.push_back({"report", std::move(report)});
  std::filesystem::create_directories(dir.path() / "ours");
  std::string files;
  for (const Written& w : written) {
    WriteBytes(dir.File("ours/" + w.name + ".rtf"), WriteRtf(w.text));
    files += " ours/" + w.name + ".rtf";
  }
  const auto converted = Soffice(dir, "--convert-to 'txt:Text (encoded):UTF8' --outdir text" + files);
  for (const Written& w : written) {
    SCOPED_TRACE(w.name);
    const std::string txt = dir.File("text/" + w.name + ".txt");
    ASSERT_TRUE(std::filesystem::exists(txt)) << converted.output;
    ExpectSameText(w.text, OfficeLines(txt));
  }
}

}  // namespace
}  // namespace console::reports
