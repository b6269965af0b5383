// LibreOffice Writer on both ends of a user report: it saves the template (from a page
// the test writes), the engine expands it, and it reads the report back as text.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "console/reports/report_engine.h"
#include "console/reports/rtf_writer.h"
#include "tests/console_report_engine/report_fixture.h"
#include "tests/support/fake_questions.h"
#include "tests/support/run_command.h"

namespace console::reports {
namespace {

using test_support::ReadBytes;
using test_support::WriteBytes;

bool OfficeAvailable() {
  return test_support::RunCommand("command -v soffice >/dev/null 2>&1 && echo yes").output == "yes\n";
}

// The profile lies in the test's own folder, so a run does not depend on the user's LibreOffice
// settings or on another running instance. The cd lets callers pass relative file names, and 2>&1
// puts error messages into the output that the assertions print.
test_support::RunResult Soffice(const test_support::TempDir& dir, const std::string& arguments) {
  return test_support::RunCommand("cd '" + dir.path().string() + "' && soffice -env:UserInstallation=file://" +
                                  dir.File("profile") + " --headless " + arguments + " 2>&1");
}

// The non-empty lines of LibreOffice's text, trailing blanks cut (UTF-8).
std::vector<std::string> TextLines(const std::string& file) {
  std::string text = ReadBytes(file);
  // A UTF-8 byte order mark would otherwise stay glued to the first line and make its comparison
  // fail.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::vector<std::string> lines;
  std::string line;
  // Cuts blanks and carriage returns from the end of the collected line, keeps it only if
  // something is left, and starts the next one. Empty paragraphs in LibreOffice's text thus do not
  // matter to the comparison.
  auto flush = [&] {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
    line.clear();
  };
  for (char c : text) {
    if (c == '\n') {
      flush();
    } else {
      line += c;
    }
  }
  // The last line may end without a newline, and the loop alone would lose it.
  flush();
  return lines;
}

// The way is HTML to RTF by LibreOffice, RTF to report by the engine, and report to text by
// LibreOffice again. The angle brackets of the marker lines are written as HTML entities, because
// as plain brackets they would be read as tags and vanish from the template.
TEST(OfficeReport, TemplateSavedByLibreOfficeExpandsIntoAReportItReads) {
  if (!OfficeAvailable()) {
    // A missing LibreOffice fails the test unless the variable is exactly "1", so that a machine
    // without it does not pass unnoticed. The null check comes first because std::string must not
    // be built from a null pointer.
    if (const char* skip = std::getenv("INVENTORY_SKIP_OFFICE"); skip != nullptr && std::string(skip) == "1") {
      GTEST_SKIP() << "soffice is not installed and INVENTORY_SKIP_OFFICE=1";
    }
    FAIL() << "soffice (LibreOffice Writer) is not installed: install libreoffice-writer-nogui, "
              "or set INVENTORY_SKIP_OFFICE=1 to leave this test out";
  }
  ReportArchive a;
  WriteBytes(a.dir.File("template.html"),
             "<html><head><meta charset=\"utf-8\"></head><body>"
             "<p align=\"center\"><b>Паспорта на [GET|CurrDate]</b></p>"
             "<p><font color=\"#ff0000\">&lt;DETAIL_START&gt;&lt;A&gt;&lt;2&gt; Do not Delete</font></p>"
             "<p>Компьютер: <b>[GET|DevName]</b>, система <i>[DEVICE|Info|System]</i></p>"
             "<p>Программы: [DEVICE|Windows_Soft|? office]</p>"
             "<p>&lt;DETAIL_END&gt;</p>"
             "<p align=\"right\">Итого [TP|From|Get_Name]</p>"
             "</body></html>");
  const auto made = Soffice(a.dir, "--infilter='HTML (StarWriter)' --convert-to rtf template.html");
  // Success is judged by the file that should have appeared, and the command's output is shown if
  // it has not.
  ASSERT_TRUE(std::filesystem::exists(a.dir.File("template.rtf"))) << made.output;

  test_support::FakeQuestions questions(false);
  ASSERT_TRUE(a.setup.LoadReportsFromFile(a.dir.File("template.rtf"), questions).ok());
  // The scope comes from the <A> in the red line, so the marker line is still recognised after
  // LibreOffice has wrapped it in its own formatting.
  EXPECT_EQ(a.setup.scope(), ReportScope::kEnterprise);
  ExpandOptions options;
  options.selected = a.pc1;
  const ExpandResult result = MakeUserReports(a.setup, a.Sources(), options);
  // One row for each of pc1, pc2 and pc3. The printer is left out, as only type 2 is listed.
  EXPECT_EQ(result.detail_rows, 3u);
  std::filesystem::create_directories(a.dir.File("out"));
  WriteBytes(a.dir.File("out/report.rtf"), WriteRtf(result.output));

  const auto converted = Soffice(a.dir, "--convert-to 'txt:Text (encoded):UTF8' --outdir text out/report.rtf");
  const std::string txt = a.dir.File("text/report.txt");
  ASSERT_TRUE(std::filesystem::exists(txt)) << converted.output;
  // PC2 has no Windows_Soft rows and PC3 no address node, so their program lines shrink to the
  // bare label once the trailing blank is cut. The TP marker shows itself in capitals because no
  // moving request was given.
  EXPECT_EQ(TextLines(txt), (std::vector<std::string>{
                                "Паспорта на 21.12.2026",
                                "Компьютер: Компьютер №1234, система Windows 2000",
                                "Программы: Microsoft Office 2000; OpenOffice.org 1.1",
                                "Компьютер: PC2, система Windows XP",
                                "Программы:",
                                "Компьютер: PC3, система",
                                "Программы:",
                                "Итого <[TP|FROM|GET_NAME]>",
                            }));
}

}  // namespace
}  // namespace console::reports
