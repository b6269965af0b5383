// The passport end to end: the real console loads a configuration file and writes the
// computer's passport, and LibreOffice Writer reads the computer's values out of it.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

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

std::string Quote(const std::string& text) { return "'" + text + "'"; }

std::string ThisUser() {
  const passwd* entry = ::getpwuid(::geteuid());
  return shared::text::UpperCaseConsole(Ru(entry && entry->pw_name ? entry->pw_name : "unknown"));
}

bool OfficeAvailable() {
  return test_support::RunCommand("command -v soffice >/dev/null 2>&1 && echo yes").output == "yes\n";
}

TEST(PassportOffice, APassportMadeByTheConsoleReadsInLibreOfficeWithTheComputersValues) {
  if (const char* skip = std::getenv("INVENTORY_SKIP_OFFICE"); skip != nullptr && std::string(skip) == "1") {
    GTEST_SKIP() << "INVENTORY_SKIP_OFFICE=1";
  }
  ASSERT_TRUE(OfficeAvailable()) << "soffice (LibreOffice Writer) is not installed: install "
                                    "libreoffice-writer-nogui, or set INVENTORY_SKIP_OFFICE=1 to leave this test out";
  test_support::TempDir dir;
  const std::string program = dir.File("program") + "/";
  const std::string home = dir.File("home");
  std::filesystem::create_directories(program + "BASE");
  std::filesystem::create_directories(program + "in");
  std::filesystem::create_directories(home);
  ASSERT_TRUE(console::archive::CreateEmptyTables(program + "BASE/", kCreated).ok());
  WriteBytes(program + "ordla.ini", "[Program]\r\nMainProgram=" + program + "ordla " +
                                        std::string(console::archive::kVersion) + "\r\n[Users]\r\n" + ThisUser() +
                                        "=0\r\n");
  WriteBytes(program + "in/000102030405",
             "[Info]\r\nParam_0=mevrix.exe\r\nMAC_Addr=000102030405\r\nComputer_Name=PC-A\r\nSystem=Windows 98\r\n"
             "[Computer]\r\nCPU=Pentium III\r\nCPU_Freq_in_MHz=866\r\nMemory_in_Mb=512\r\n");
  const std::string env = "HOME=" + Quote(home) + " XDG_DATA_HOME=" + Quote(home + "/share") + " ";
  const std::string ordla = env + Quote(ORDLA_BINARY) + " --batch ";
  const auto update = test_support::RunCommand(ordla + "update --no-workdir " + Quote(program + "in") + " --home " +
                                               Quote(program) + " </dev/null 2>&1; echo rc=$?");
  ASSERT_NE(update.output.find("rc=0"), std::string::npos) << update.output;
  const auto report = test_support::RunCommand(
      ordla + "report passport --select " + Quote("Неоприходованная техника\\Компьютер") + " --out " +
      Quote(dir.File("passport.rtf")) + " --home " + Quote(program) + " </dev/null 2>&1; echo rc=$?");
  ASSERT_NE(report.output.find("rc=0"), std::string::npos) << report.output;

  const auto converted = test_support::RunCommand(
      "cd " + Quote(dir.path().string()) + " && soffice -env:UserInstallation=file://" + dir.File("profile") +
      " --headless --convert-to 'txt:Text (encoded):UTF8' --outdir text passport.rtf 2>&1");
  const std::string txt = dir.File("text/passport.txt");
  ASSERT_TRUE(std::filesystem::exists(txt)) << converted.output;
  const std::string text = ReadBytes(txt);
  for (const char* value :
       {"Паспорт компьютера", "Основные сведения", "Процессор :\tPentium III", "Оперативная память, Мб :\t512",
        "Операционная система :\tWindows 98", "Частота процессора, МГц :\t866", "Дата составления : "}) {
    SCOPED_TRACE(value);
    EXPECT_NE(text.find(value), std::string::npos) << text;
  }
}

}  // namespace
