// The cross-built agent runs under Wine over Wine's own registry and system answers,
// and the native console and watchdog read the configuration file it wrote. Run by
// test.sh after the Windows build: INVENTORY_WINDOWS_MEVRIX names the mevrix.exe, and
// WINEPREFIX the prefix whose server test.sh started.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/archive/run_state.h"
#include "console/archive/tables.h"
#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"
#include "shared/text/upper_case.h"
#include "shared/util/clock.h"
#include "tests/support/ftp_server.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

using shared::ini::ProfileFile;
using shared::text::Cp1251ToUtf8;
using test_support::ReadBytes;
using test_support::RunCommand;
using test_support::RunResult;
using test_support::TempDir;
using test_support::WriteBytes;

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Environment(const char* name, const char* fallback = "") {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// The Windows name of a Linux path: Wine's Z: drive is the Linux root.
std::string WindowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return "Z:" + path;
}

constexpr shared::text::DateTime kNow{2024, 3, 5, 14, 7, 0, 0};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class WineAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    mevrix_ = Environment("INVENTORY_WINDOWS_MEVRIX");
    if (mevrix_.empty()) GTEST_SKIP() << "INVENTORY_WINDOWS_MEVRIX names no Windows build of the agent";
    wine_ = Environment("INVENTORY_WINE", "wine64");
    std::filesystem::create_directories(program_);
    std::filesystem::create_directories(folder_);
    std::filesystem::create_directories(home_);
    std::filesystem::copy_file(mevrix_, program_ + "/mevrix.exe");
    SetOutput(WindowsPath(folder_) + "\\");
    // Each case starts from an agent that has never run on this computer.
    Wine("reg delete 'HKCU\\Software\\QOR_Soft' /f");
  }

  // Under a Russian locale, as the users' systems are: code page 1251, dd.MM.yyyy.
  RunResult Wine(const std::string& arguments) const {
    return RunCommand("LC_ALL=ru_RU.UTF-8 WINEDEBUG=-all " + Quote(wine_) + " " + arguments + " 2>&1 </dev/null");
  }

  // Wine's C: is the build machine's disk, whose free space moves with whatever else
  // runs there: the free-space alarms are off, so that only Wine's answers count.
  void SetOutput(const std::string& output) const {
    WriteBytes(program_ + "/mevrix.ini", "[Program]\r\nAutor=x\r\nClearThisFile=0\r\nOutputDir=" + output +
                                             "\r\n[HardDisk]\r\nFreeAlarmPercent=0\r\nMaxChangeOfFreeSpace_Mb=0\r\n"
                                             "[Hidden]\r\nSignature=1\r\n");
  }

  RunResult Collect() const { return Wine(Quote(program_ + "/mevrix.exe")); }

  // The one configuration file of the folder.
  std::string File() const {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) files.push_back(entry.path().string());
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? std::string() : files.front();
  }

  // The watchdog keeps what it saw in its settings, so they are written only once.
  RunResult Garvel() const {
    if (!std::filesystem::exists(home_ + "/garvel.ini"))
      WriteBytes(home_ + "/garvel.ini", "[Config]\r\nNoSignatureCheck=0\r\nLOG_FileName=" + home_ +
                                            "/garvel.log\r\n[CheckDirs]\r\nPath_0=" + folder_ + "\r\nCount_0=0\r\n");
    return RunCommand("HOME=" + Quote(home_) + " XDG_DATA_HOME=" + Quote(home_ + "/data") + " XDG_CONFIG_HOME=" +
                      Quote(home_ + "/config") + " " + Quote(GARVEL_BINARY) + " --batch --ini " +
                      Quote(home_ + "/garvel.ini") + " 2>&1 </dev/null");
  }

  TempDir dir_;
  std::string mevrix_;
  std::string wine_;
  std::string program_ = dir_.File("program");
  std::string folder_ = dir_.File("cfg");
  std::string home_ = dir_.File("home");
};

TEST_F(WineAgent, WritesTheComputerFromWinesAnswersAndASecondRunReportsNothing) {
  const RunResult first = Collect();
  ASSERT_EQ(first.status, 0) << first.output;
  const std::string path = File();
  const ProfileFile file = ProfileFile::FromText(ReadBytes(path));
  // Wine answers as a Windows NT system: the registry, the drives and the processor.
  EXPECT_TRUE(Contains(file.ReadString("Info", "System", ""), "Windows")) << Cp1251ToUtf8(ReadBytes(path));
  EXPECT_EQ(file.ReadString("Computer", "BIOS", ""), "Blocked in Windows NT");
  EXPECT_TRUE(Contains(file.ReadString("Computer", "CPU", ""), "MHz"));
  EXPECT_NE(file.ReadString("Info", "MAC_Addr", ""), "") << "an adapter address from GetAdaptersAddresses";
  bool system_drive = false;
  for (const std::string& key : file.ReadKeys("Computer")) {
    if (key.rfind("Drive_", 0) == 0 && file.ReadString("Computer", key, "").rfind("C:\\ Hard Disk", 0) == 0)
      system_drive = true;
  }
  EXPECT_TRUE(system_drive) << Cp1251ToUtf8(ReadBytes(path));
  for (const char* section : {"Windows_Devices", "Windows_Soft", "Windows_StartUp"}) {
    SCOPED_TRACE(section);
    EXPECT_FALSE(file.ReadKeys(section).empty()) << Cp1251ToUtf8(ReadBytes(path));
  }
  EXPECT_TRUE(Contains(file.ReadString("Windows_Devices", "Win_Device_0", ""), "CPU"));

  const std::vector<std::string> changes = file.ReadKeys("Config_changes");
  const RunResult second = Collect();
  ASSERT_EQ(second.status, 0) << second.output;
  const ProfileFile again = ProfileFile::FromText(ReadBytes(path));
  EXPECT_EQ(again.ReadKeys("Config_changes"), changes) << Cp1251ToUtf8(ReadBytes(path));
  for (const char* section : {"Windows_Devices", "Windows_Soft", "Windows_StartUp"}) {
    SCOPED_TRACE(section);
    EXPECT_EQ(again.ReadKeys(section).size(), file.ReadKeys(section).size());
  }
}

// Windows hands a program its arguments in the ANSI code page; the agent reads the wide
// command line, so a Cyrillic argument arrives whole whatever that code page is.
TEST_F(WineAgent, RecordsACyrillicArgumentAsItWasGiven) {
  const RunResult run = Wine(Quote(program_ + "/mevrix.exe") + " " + Quote("Бухгалтерия") + " /x");
  ASSERT_EQ(run.status, 0) << run.output;
  const ProfileFile file = ProfileFile::FromText(ReadBytes(File()));
  EXPECT_EQ(file.ReadString("Info", "Param_1", ""), shared::text::Ru("Бухгалтерия"))
      << Cp1251ToUtf8(file.ReadString("Info", "Param_1", ""));
  EXPECT_EQ(file.ReadString("Info", "Param_2", ""), "/x");
}

TEST_F(WineAgent, NativeWatchdogAcceptsTheSignatureAndTheConsoleLoadsTheFile) {
  ASSERT_EQ(Collect().status, 0);
  const std::string path = File();

  const RunResult watched = Garvel();
  EXPECT_EQ(watched.status, 1) << "the first run's findings are news" << watched.output;
  EXPECT_TRUE(Contains(watched.output, "\tКомпьютер :")) << watched.output;
  EXPECT_FALSE(Contains(watched.output, "нет или неверна подпись")) << watched.output;
  const RunResult rewatched = Garvel();
  EXPECT_EQ(rewatched.status, 0) << rewatched.output;

  // A byte changed by hand is a broken signature, so the watchdog did check it.
  std::string bytes = ReadBytes(path);
  const size_t at = bytes.find("Computer_Name=");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 1] = 'O';
  WriteBytes(path, bytes);
  const RunResult edited = Garvel();
  EXPECT_EQ(edited.status, 1) << edited.output;
  EXPECT_TRUE(Contains(edited.output, "нет или неверна подпись")) << edited.output;
  bytes[at + 1] = 'o';
  WriteBytes(path, bytes);

  const std::string console = dir_.File("console/");
  std::filesystem::create_directories(console + "BASE");
  ASSERT_TRUE(console::archive::CreateEmptyTables(console + "BASE/", kNow).ok());
  const passwd* user = ::getpwuid(::geteuid());
  WriteBytes(console + "ordla.ini", "[Program]\r\nMainProgram=" + console + "ordla " +
                                        std::string(console::archive::kVersion) + "\r\n[Users]\r\nADMIN=0\r\n" +
                                        shared::text::UpperCaseConsole(user && user->pw_name ? user->pw_name : "unknown") +
                                        "=0\r\n");
  const RunResult update = RunCommand("HOME=" + Quote(home_) + " XDG_DATA_HOME=" + Quote(home_ + "/share") + " " +
                                      Quote(ORDLA_BINARY) + " --batch update --place --no-workdir --home " +
                                      Quote(console) + " " + Quote(folder_) + " 2>&1 </dev/null");
  ASSERT_EQ(update.status, 0) << update.output;
  const std::string mac = ProfileFile::FromText(ReadBytes(path)).ReadString("Info", "MAC_Addr", "");
  shared::FixedClock clock{kNow};
  console::archive::ArchiveTables tables(console + "BASE/" + console::archive::kDeviceTableFile,
                                         console + "BASE/" + console::archive::kOtherTableFile, clock,
                                         [](const std::string&) {});
  ASSERT_TRUE(tables.OpenTable(tables.device()));
  EXPECT_FALSE(tables.device().Rows(mac).empty()) << update.output;
}

// Delivery through WinINet: the file goes to a real FTP server, and the next run fetches
// it back to compare with before it sends the new one.
TEST_F(WineAgent, DeliversTheFileByFtpAndComparesWithWhatTheServerHolds) {
  TempDir remote;
  std::filesystem::create_directories(remote.path() / "inv");
  test_support::FtpServer server(remote.path());
  ASSERT_NE(server.port(), 0);
  SetOutput(std::string("ftp://") + test_support::FtpServer::kUser + ":" + test_support::FtpServer::kPassword +
            "@127.0.0.1/inv:" + std::to_string(server.port()));
  const RunResult first = Collect();
  ASSERT_EQ(first.status, 0) << first.output;
  std::vector<std::filesystem::path> sent;
  for (const auto& entry : std::filesystem::directory_iterator(remote.path() / "inv")) sent.push_back(entry.path());
  ASSERT_EQ(sent.size(), 1u) << first.output;
  const ProfileFile file = ProfileFile::FromText(ReadBytes(sent[0].string()));
  EXPECT_FALSE(file.ReadKeys("Windows_Devices").empty());
  const std::vector<std::string> changes = file.ReadKeys("Config_changes");

  const RunResult second = Collect();
  ASSERT_EQ(second.status, 0) << second.output;
  const ProfileFile again = ProfileFile::FromText(ReadBytes(sent[0].string()));
  EXPECT_EQ(again.ReadKeys("Config_changes"), changes)
      << "the second run compared with the file it fetched\n" << Cp1251ToUtf8(ReadBytes(sent[0].string()));
  EXPECT_NE(again.ReadString("Info", "Record_Date", ""), "");
}

}  // namespace
