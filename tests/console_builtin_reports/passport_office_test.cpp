// The reports end to end: the real console loads a configuration file and writes the
// computer's passport and the enterprise summary; LibreOffice Writer reads the RTF,
// poppler the PDF, and the PDF's pages are kept as pictures to be looked at.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/archive/console_core.h"
#include "console/archive/tables.h"
#include "shared/text/codepage.h"
#include "shared/text/upper_case.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

using shared::text::Ru;
using test_support::ReadBytes;
using test_support::WriteBytes;

constexpr shared::text::DateTime kCreated{2024, 3, 5, 14, 7, 0, 0};

// Within single quotes the shell leaves spaces and backslashes alone, which the tree path in
// kComputer needs.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

// The name of the effective user in cp1251 and upper case, which SetUp writes as a key under
// [Users]. A user without a passwd entry becomes UNKNOWN.
std::string ThisUser() {
  const passwd* entry = ::getpwuid(::geteuid());
  return shared::text::UpperCaseConsole(Ru(entry && entry->pw_name ? entry->pw_name : "unknown"));
}

// Prints yes only when the shell finds soffice on its path; the line end from echo is part of the
// comparison.
bool OfficeAvailable() {
  return test_support::RunCommand("command -v soffice >/dev/null 2>&1 && echo yes").output == "yes\n";
}

// An archive of one computer, loaded by the real console from its configuration file.
class ReportsOfTheConsole : public ::testing::Test {
 protected:
  // The order matters: folders, then empty tables, the ini and the configuration file must be in
  // place before the update command reads them. A failed ASSERT here keeps the test body from
  // running on a half-built archive.
  void SetUp() override {
    // Ends in a slash because file names are appended to it directly.
    program_ = dir_.File("program") + "/";
    const std::string home = dir_.File("home");
    std::filesystem::create_directories(program_ + "BASE");
    std::filesystem::create_directories(program_ + "in");
    std::filesystem::create_directories(home);
    ASSERT_TRUE(console::archive::CreateEmptyTables(program_ + "BASE/", kCreated).ok());
    // The path and version come from this run and this build, so the ini needs no change when
    // kVersion does.
    WriteBytes(program_ + "ordla.ini", "[Program]\r\nMainProgram=" + program_ + "ordla " +
                                           std::string(console::archive::kVersion) + "\r\n[Users]\r\n" + ThisUser() +
                                           "=0\r\n");
    // The file is named after the address inside it. Its values are the ones the tests look for
    // later, so the two must change together.
    WriteBytes(program_ + "in/000102030405",
               "[Info]\r\nParam_0=mevrix.exe\r\nMAC_Addr=000102030405\r\nComputer_Name=PC-A\r\nSystem=Windows 98\r\n"
               "[Computer]\r\nCPU=Pentium III\r\nCPU_Freq_in_MHz=866\r\nMemory_in_Mb=512\r\n"
               "MotherBoard=Intel D815EEA\r\n");
    // HOME and XDG_DATA_HOME point into the temporary folder, so the console finds no settings of
    // the person running the tests and leaves none behind.
    ordla_ = "HOME=" + Quote(home) + " XDG_DATA_HOME=" + Quote(home + "/share") + " " + Quote(ORDLA_BINARY) +
             " --batch ";
    // Input from /dev/null ends at once should the console ask something. The exit code is echoed
    // as text because the checks look at the output alone.
    const auto update = test_support::RunCommand(ordla_ + "update --no-workdir " + Quote(program_ + "in") +
                                                 " --home " + Quote(program_) + " </dev/null 2>&1; echo rc=$?");
    ASSERT_NE(update.output.find("rc=0"), std::string::npos) << update.output;
  }

  // The console's output and its exit code as "rc=N" at the end.
  std::string Report(const std::string& arguments) {
    return test_support::RunCommand(ordla_ + "report " + arguments + " --home " + Quote(program_) +
                                    " </dev/null 2>&1; echo rc=$?")
        .output;
  }

  test_support::TempDir dir_;
  std::string program_;
  // The start of a command line: environment, program and --batch with a space at the end, ready
  // for a subcommand.
  std::string ordla_;
};

// The path of the loaded computer in the tree, levels parted by a backslash. Nothing in SetUp
// names this place, so the tests rely on the update command putting the computer there.
constexpr const char* kComputer = "Неоприходованная техника\\Компьютер";

TEST_F(ReportsOfTheConsole, APassportMadeByTheConsoleReadsInLibreOfficeWithTheComputersValues) {
  // The value must be exactly 1; with any other value the test runs, and a missing LibreOffice
  // then fails it instead of skipping it.
  if (const char* skip = std::getenv("INVENTORY_SKIP_OFFICE"); skip != nullptr && std::string(skip) == "1") {
    GTEST_SKIP() << "INVENTORY_SKIP_OFFICE=1";
  }
  ASSERT_TRUE(OfficeAvailable()) << "soffice (LibreOffice Writer) is not installed: install "
                                    "libreoffice-writer-nogui, or set INVENTORY_SKIP_OFFICE=1 to leave this test out";
  const std::string report =
      Report("passport --select " + Quote(kComputer) + " --out " + Quote(dir_.File("passport.rtf")));
  ASSERT_NE(report.find("rc=0"), std::string::npos) << report;

  // A profile of its own keeps this run apart from a LibreOffice already open for the same user,
  // which would otherwise take over the call. The cd lets passport.rtf and the text folder be
  // given as relative names.
  const auto converted = test_support::RunCommand(
      "cd " + Quote(dir_.path().string()) + " && soffice -env:UserInstallation=file://" + dir_.File("profile") +
      " --headless --convert-to 'txt:Text (encoded):UTF8' --outdir text passport.rtf 2>&1");
  const std::string txt = dir_.File("text/passport.txt");
  // The exit code of the conversion is not looked at; the written file is the proof, and the
  // converter's output explains its absence.
  ASSERT_TRUE(std::filesystem::exists(txt)) << converted.output;
  const std::string text = ReadBytes(txt);
  for (const char* value :
       {"Паспорт компьютера", "Основные сведения", "Процессор :\tPentium III", "Оперативная память, Мб :\t512",
        "Операционная система :\tWindows 98", "Частота процессора, МГц :\t866", "Дата составления : "}) {
    SCOPED_TRACE(value);
    EXPECT_NE(text.find(value), std::string::npos) << text;
  }
}

#if ORDLA_PRINTS_PDF
// The PDF comes from the windows' printing, in a batch run without a screen. Its text
// is read back by poppler, and its first page is kept as a picture beside the windows'
// screenshots.
TEST_F(ReportsOfTheConsole, ThePassportAndTheEnterpriseSummaryPrintIntoPdfWithTheirValues) {
  struct Case {
    const char* name;
    std::string arguments;
    std::vector<const char*> values;
  };
  // Label and value are looked for separately here, as the layout of a printed page decides the
  // spacing between them. In the summary the counts are 1 because SetUp loads a single computer.
  const std::vector<Case> cases = {
      {"passport", "passport --select " + Quote(kComputer),
       {"Паспорт компьютера", "Основные сведения", "Pentium III", "512", "Windows 98", "866", "Дата составления"}},
      {"svod", "svod",
       {"Сводные данные по предприятию", "учтено компьютеров - 1", "Intel D815EEA - 1 шт.", "Pentium III - 1 шт.",
        "512 Mb - 1 шт.", "Windows 98 - 1 шт.", "Список по структуре предприятия"}},
  };
  ASSERT_EQ(test_support::RunCommand("command -v pdftotext pdftoppm >/dev/null 2>&1 && echo yes").output, "yes\n")
      << "pdftotext and pdftoppm (poppler-utils) are not installed";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = dir_.File(std::string(c.name) + ".pdf");
    const std::string report = Report(c.arguments + " --out " + Quote(pdf));
    ASSERT_NE(report.find("rc=0"), std::string::npos) << report;
    // The PDF signature at the start of the file. A missing or empty file also ends the test here,
    // before poppler is called.
    ASSERT_EQ(ReadBytes(pdf).substr(0, 5), "%PDF-");
    const auto text = test_support::RunCommand("pdftotext -layout " + Quote(pdf) + " - 2>&1");
    for (const char* value : c.values) {
      SCOPED_TRACE(value);
      EXPECT_NE(text.output.find(value), std::string::npos) << text.output;
    }
    // The pictures go outside the temporary folder, so they remain after the test; an existing
    // folder is no error.
    std::filesystem::create_directories(SCREENSHOT_DIR);
    // Takes page 1 at 60 dpi. With -singlefile no page number is added, so the passport becomes
    // report_pdf_passport.png.
    const auto png = test_support::RunCommand("pdftoppm -png -r 60 -f 1 -l 1 -singlefile " + Quote(pdf) + " " +
                                              Quote(std::string(SCREENSHOT_DIR) + "/report_pdf_" + c.name) +
                                              " 2>&1; echo rc=$?");
    EXPECT_NE(png.output.find("rc=0"), std::string::npos) << png.output;
  }
}
#else
// The refusal has three parts: a message, exit code 2 and no file at the requested path, not even
// an empty one.
TEST_F(ReportsOfTheConsole, ABuildWithoutTheWindowsRefusesPdfAndWritesNothing) {
  const std::string pdf = dir_.File("passport.pdf");
  const std::string report = Report("passport --select " + Quote(kComputer) + " --out " + Quote(pdf));
  EXPECT_NE(report.find("PDF needs the windowed build"), std::string::npos) << report;
  EXPECT_NE(report.find("rc=2"), std::string::npos) << report;
  EXPECT_FALSE(std::filesystem::exists(pdf));
}
#endif

}  // namespace
