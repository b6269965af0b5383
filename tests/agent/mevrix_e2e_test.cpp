#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/api/file_system.h"
#include "platform/fixture/fixture_registry.h"
#include "shared/ini/profile_file.h"
#include "shared/signature/make_signature.h"
#include "shared/text/codepage.h"
#include "tests/support/fixture_machine.h"

namespace {

using shared::ini::ProfileFile;
using shared::text::Ru;
using test_support::FixtureMachine;
using test_support::ReadBytes;
using test_support::WriteBytes;

ProfileFile Parse(const std::string& text) { return ProfileFile::FromText(text); }

std::vector<std::string> Values(const ProfileFile& file, const std::string& section) {
  std::vector<std::string> values;
  for (const std::string& key : file.ReadKeys(section)) values.push_back(file.ReadString(section, key, ""));
  return values;
}

std::unique_ptr<platform::FixtureRegistry> RegistryOf(const FixtureMachine& machine) {
  auto registry = platform::FixtureRegistry::Open(machine.Folder());
  EXPECT_TRUE(registry.ok());
  return registry.ok() ? std::move(*registry) : nullptr;
}

TEST(Mevrix, FreshSettingsFileGreetsRewritesAndCreatesTheOutputFolder) {
  FixtureMachine machine;
  std::filesystem::remove(machine.File("program/mevrix.ini"));
  std::filesystem::remove(machine.File("program/DATE"));
  const auto first = machine.Run();
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_NE(first.output.find("Здравствуйте !"), std::string::npos) << first.output;
  EXPECT_NE(first.output.find("Программа сбора данных о компьютере  v.1.33"), std::string::npos);
  EXPECT_NE(first.output.find(machine.File("program/mevrix.ini")), std::string::npos);
  const std::string exe = machine.File("program/mevrix");
  const std::string out = machine.File("program/DATE/");
  EXPECT_EQ(machine.Settings(),
            "[Program]\r\nProgram=" + exe + "  v.1.33\r\nAutor=Office inventory project (MIT licence), contact: "
            "inventory@example.org\r\nOutputDir=" + out + "\r\nMapNetDisk=\r\nClearThisFile=0\r\nDOSFileName=0\r\n"
            "MACaddrToFileName=1\r\nNoBadMACaddr=0\r\nMaxNameLength=12\r\nCPUspeedAlarm=0\r\n"
            "WindowsCountersAlarms=1\r\nMaxConfigChanges=12\r\nRemoveSharedDirs=0\r\nRunMode=0\r\n"
            "[HardDisk]\r\nmin_drv=1\r\nmax_drv=12\r\nFreeAlarmPercent=10\r\nMaxChangeOfFreeSpace_Mb=100\r\n"
            "[Modules]\r\nWindows_Devices=1\r\nWindows_Updates=1\r\nWindows_Soft=1\r\nCurrent_Config=1\r\n"
            "Remote_Access=1\r\nWindows_StartUp=1\r\nAdditional=1\r\nSharing=1\r\nMevrix_Log=0\r\nHistory=0\r\n"
            "S.M.A.R.T.=1\r\nPost_Accounts=1\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(out));
  EXPECT_FALSE(machine.Output().empty());
  const auto second = machine.Run();
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.output, "");
}

TEST(Mevrix, SettingsThatAreNoNumbersGiveTheirDefaults) {
  FixtureMachine machine;
  machine.SetSettings(
      "[Program]\r\nAutor=x\r\nMaxConfigChanges=many\r\nMaxNameLength=0x\r\n[HardDisk]\r\nmin_drv=3\r\nmax_drv=30\r\n");
  ASSERT_EQ(machine.Run().status, 0);
  const ProfileFile settings = Parse(machine.Settings());
  EXPECT_EQ(settings.ReadString("Program", "MaxConfigChanges", ""), "12");
  EXPECT_EQ(settings.ReadString("HardDisk", "min_drv", ""), "1");  // an invalid range becomes 1 to 5
  EXPECT_EQ(settings.ReadString("HardDisk", "max_drv", ""), "5");
  const ProfileFile output = Parse(machine.Output());
  EXPECT_TRUE(output.HasKey("Computer", "Drive_5"));
  EXPECT_FALSE(output.HasKey("Computer", "Drive_6"));
}

TEST(Mevrix, OutputFolderWrittenWithBackslashesWorksHere) {
  FixtureMachine machine;
  std::string folder = machine.File("program/OUT");
  std::replace(folder.begin(), folder.end(), '/', '\\');
  machine.SetSettings("[Program]\r\nAutor=x\r\nOutputDir=" + folder + "\\\r\n");
  ASSERT_EQ(machine.Run().status, 0);
  EXPECT_TRUE(std::filesystem::exists(machine.File("program/OUT/00A0C9123456")));
}

TEST(Mevrix, UnreadableSettingsFileEndsTheRun) {
  FixtureMachine machine;
  std::filesystem::remove(machine.File("program/mevrix.ini"));
  std::filesystem::create_directory(machine.File("program/mevrix.ini"));
  const auto run = machine.Run();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("ERROR of creation " + machine.File("program/mevrix.ini")), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(machine.OutputPath()));
}

TEST(Mevrix, RunModesRegisterAndUnregisterTheRunEntry) {
  FixtureMachine machine;
  const char* run_key = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  machine.SetSettings("[Program]\r\nAutor=x\r\nClearThisFile=0\r\nRunMode=1\r\n");
  ASSERT_EQ(machine.Run().status, 0);
  EXPECT_FALSE(std::filesystem::exists(machine.OutputPath()));  // registering collects nothing
  {
    auto registry = RegistryOf(machine);
    const auto value = registry->ReadValue(platform::RegRoot::kCurrentUser, run_key, "Mevrix");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->data, "\"" + machine.File("program/mevrix") + "\" /SMART");
  }
  ASSERT_EQ(machine.Run({"/SMART"}).status, 0);
  const ProfileFile collected = Parse(machine.Output());
  EXPECT_FALSE(collected.HasKey("Info", "Param_1"));
  EXPECT_NE(Values(collected, "Windows_StartUp"), std::vector<std::string>{});
  EXPECT_EQ(Values(collected, "Windows_StartUp").front(),
            "Registry Mevrix (\"" + machine.File("program/mevrix") + "\" /SMART)");

  machine.SetSettings("[Program]\r\nAutor=x\r\nClearThisFile=0\r\nRunMode=2\r\n");
  ASSERT_EQ(machine.Run().status, 0);
  auto registry = RegistryOf(machine);
  EXPECT_FALSE(registry->ReadValue(platform::RegRoot::kCurrentUser, run_key, "Mevrix"));
}

TEST(Mevrix, NamingModesGiveTheFileName) {
  struct Case {
    const char* settings;
    const char* adapters;  // [Adapters] lines
    const char* computer;
    std::vector<std::string> arguments;
    const char* file_name;
  };
  const std::vector<Case> cases = {
      {"MACaddrToFileName=1", "0=00A0C9123456", "pc-01", {}, "00A0C9123456"},
      {"MACaddrToFileName=0\r\nMaxNameLength=4", "0=00A0C9123456", "pc-01", {}, "PC-0"},
      {"MACaddrToFileName=2", "0=00A0C9123456", "pc-01", {}, "mevrix.dat"},
      {"MACaddrToFileName=11", "0=00A0C9123456", "pc-01", {"room5"}, "room5"},
      {"MACaddrToFileName=12", "0=00A0C9123456", "pc-01", {"room5"}, "00A0C9123456"},
      {"MACaddrToFileName=1\r\nDOSFileName=1", "0=0000ABCDEF12", "pc-01", {}, "000ABCDE.F12"},
      {"MACaddrToFileName=0\r\nMaxNameLength=20\r\nDOSFileName=1", "0=00A0C9123456", "mycomputername", {},
       "MYCOMPUT.ERN"},
      {"MACaddrToFileName=1", "0=52540012AB01\r\n1=000000000001\r\n2=00A0C9123456 06", "pc-01", {}, "PC-010000000"},  // no address qualifies
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file_name);
    FixtureMachine machine;
    std::string ini = test_support::kDefaultMachine;
    ini.replace(ini.find("0=00A0C9123456 FE"), 17, c.adapters);
    ini.replace(ini.find("pc-01"), 5, c.computer);
    machine.SetMachine(ini);
    machine.SetSettings(std::string("[Program]\r\nAutor=x\r\nClearThisFile=0\r\n") + c.settings + "\r\n");
    const auto run = machine.Run(c.arguments);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(machine.OutputPath(c.file_name)))
        << "files: " << testing::PrintToString(test_support::FolderEntries(machine.File("program/DATE")));
  }
}

TEST(Mevrix, NoAddressWithNoBadMACaddrWritesNothing) {
  FixtureMachine machine;
  std::string ini = test_support::kDefaultMachine;
  ini.replace(ini.find("0=00A0C9123456 FE"), 17, "");
  machine.SetMachine(ini);
  machine.SetSettings("[Program]\r\nAutor=x\r\nClearThisFile=1\r\nNoBadMACaddr=1\r\nRunMode=2\r\n");
  const auto run = machine.Run();
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(test_support::FolderEntries(machine.File("program/DATE")).empty());
}

TEST(Mevrix, TwoRunsRecordExactlyWhatChanged) {
  FixtureMachine machine;
  WriteBytes(machine.File("registry/run.reg"),
             "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
             "\"Antivirus\"=\"C:\\\\av.exe\"\r\n");
  ASSERT_EQ(machine.Run().status, 0);
  ProfileFile first = Parse(machine.Output());
  EXPECT_EQ(Values(first, "Config_changes"), std::vector<std::string>{"First start of mevrix for current User"});
  EXPECT_EQ(first.ReadString("Info", "Record_Date", ""), "5.03.2004");
  EXPECT_EQ(first.ReadString("Info", "IP_Addr", ""), "192.168.0.10 Host: PC-01");
  EXPECT_EQ(first.ReadString("Info", "Computer_Name", ""), "PC-01");
  EXPECT_EQ(first.ReadString("Info", "Current_User_Name", ""), "IVANOV");

  std::string ini = test_support::kDefaultMachine;
  ini.replace(ini.find("MemoryMb=512"), 12, "MemoryMb=1024");
  ini.replace(ini.find("Mhz=2400"), 8, "Mhz=2000");
  ini.replace(ini.find("09:07:03"), 8, "10:00:00");
  machine.SetMachine(ini);
  const char* hklm_run = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  RegistryOf(machine)
      ->WriteValue(platform::RegRoot::kLocalMachine, hklm_run, "Backup", platform::RegValue::String("C:\\b.exe"));
  ASSERT_EQ(machine.Run().status, 0);
  ProfileFile second = Parse(machine.Output());
  const std::vector<std::string> expected = {
      "First start of mevrix for current User",
      "ATTENTION! CPUclock_in_MHz has changed FROM :2400 TO :2000",
      "Computer\\CPU  has changed FROM :Intel Pentium 4 2400 MHz MMX Nortwood TO :Intel Pentium 4 2000 MHz MMX Nortwood",
      "Computer\\Memory_in_Mb  has changed FROM :512 TO :1024",
      "Windows_StartUp counter has changed FROM :1 TO :2",
      "ADDED in Windows_StartUp : Registry Backup (C:\\b.exe)",
  };
  EXPECT_EQ(Values(second, "Config_changes"), expected);
  EXPECT_EQ(second.ReadKeys("Config_changes").back(), "05.03.2004 10:00:00 4");

  // After a change of the operating system no list is compared.
  ini.replace(ini.find("Service Pack 3"), 14, "Service Pack 4");
  ini.replace(ini.find("10:00:00"), 8, "11:00:00");
  machine.SetMachine(ini);
  RegistryOf(machine)->DeleteValue(platform::RegRoot::kLocalMachine, hklm_run, "Backup");
  ASSERT_EQ(machine.Run().status, 0);
  ProfileFile third = Parse(machine.Output());
  std::vector<std::string> with_system = expected;
  with_system.push_back(
      "Info\\System  has changed FROM :Windows XP build 2600/Service Pack 3,Russian TO :Windows XP build 2600/Service "
      "Pack 4,Russian");
  EXPECT_EQ(Values(third, "Config_changes"), with_system);
}

TEST(Mevrix, InventoryNumberIsAskedForWithTheSingleArgument) {
  FixtureMachine machine;
  machine.SetSettings("[Program]\r\nAutor=x\r\nClearThisFile=0\r\n[Modules]\r\nHistory=1\r\n");
  std::string ini = std::string(test_support::kDefaultMachine) + "[Dialogs]\r\nInputBox=INV-1\r\n";
  machine.SetMachine(ini);
  ASSERT_EQ(machine.Run({"№"}).status, 0);
  EXPECT_NE(machine.Messages().find("Mevrix | Инвентарный номер : | Компьютер №"), std::string::npos);
  EXPECT_EQ(Parse(machine.Output()).ReadString("Info", "InventoryNumber", ""), "INV-1");

  ini.replace(ini.find("InputBox=INV-1"), 14, "InputBox=INV-2");
  ini.replace(ini.find("09:07:03"), 8, "10:00:00");
  machine.SetMachine(ini);
  ASSERT_EQ(machine.Run({"№"}).status, 0);
  ProfileFile second = Parse(machine.Output());
  EXPECT_EQ(second.ReadString("Info", "InventoryNumber", ""), "INV-2");
  EXPECT_FALSE(second.HasKey("Info", "Param_1"));
  EXPECT_EQ(Values(second, "Config_changes").back(), "ATTENTION! InventoryNumber has changed FROM :INV-1 TO :INV-2");
  EXPECT_EQ(second.ReadEntries("History"),
            std::vector<std::string>{"05.03.2004 10:00:00=InventoryNumber INV-1 -> INV-2"});

  // Cancel keeps the stored number.
  ini.replace(ini.find("InputBox=INV-2"), 14, "");
  machine.SetMachine(ini);
  ASSERT_EQ(machine.Run({"№"}).status, 0);
  EXPECT_EQ(Parse(machine.Output()).ReadString("Info", "InventoryNumber", ""), "INV-2");
}

TEST(Mevrix, ArgumentsAreRecordedAndStaleOnesRemoved) {
  FixtureMachine machine;
  machine.SetSettings("[Program]\r\nAutor=x\r\nClearThisFile=0\r\n[Modules]\r\nMevrix_Log=1\r\n");
  ASSERT_EQ(machine.Run({"a", "/SMART", "b"}).status, 0);
  ProfileFile first = Parse(machine.Output());
  EXPECT_EQ(first.ReadString("Info", "Param_1", ""), "a");
  EXPECT_EQ(first.ReadString("Info", "Param_2", ""), "b");
  EXPECT_EQ(first.ReadString("Info", "Param_0", ""), machine.File("program/mevrix") + " v.1.33");
  EXPECT_EQ(first.ReadEntries("Mevrix_Log"),
            std::vector<std::string>{"05.03.2004 09:07:03=IVANOV, Run param.: a /SMART b"});
  ASSERT_EQ(machine.Run({"c"}).status, 0);
  ProfileFile second = Parse(machine.Output());
  EXPECT_EQ(second.ReadString("Info", "Param_1", ""), "c");
  EXPECT_FALSE(second.HasKey("Info", "Param_2"));
}

TEST(Mevrix, LogsAreTrimmedByMaxConfigChanges) {
  for (int max : {2, 0}) {
    SCOPED_TRACE(max);
    FixtureMachine machine;
    machine.SetSettings("[Program]\r\nAutor=x\r\nClearThisFile=0\r\nMaxConfigChanges=" + std::to_string(max) +
                        "\r\n[Modules]\r\nMevrix_Log=1\r\n");
    std::string ini = test_support::kDefaultMachine;
    for (const char* time : {"09:00:01", "09:00:02", "09:00:03"}) {
      ini.replace(ini.find("Now=05.03.2004 ") + 15, 8, time);
      machine.SetMachine(ini);
      ASSERT_EQ(machine.Run().status, 0);
    }
    const ProfileFile file = Parse(machine.Output());
    if (max == 2) {
      // The log of an over-full day loses that day's oldest entries.
      EXPECT_EQ(file.ReadKeys("Mevrix_Log"), (std::vector<std::string>{"05.03.2004 09:00:02", "05.03.2004 09:00:03"}));
    } else {
      EXPECT_EQ(file.ReadKeys("Mevrix_Log").size(), 3u);
    }
  }
}

TEST(Mevrix, OversizedFileIsRecreated) {
  FixtureMachine machine;
  WriteBytes(machine.OutputPath(), "[Info]\r\nInventoryNumber=5\r\n[Big]\r\nk=" + std::string(70000, 'x') + "\r\n");
  ASSERT_EQ(machine.Run().status, 0);
  const ProfileFile file = Parse(machine.Output());
  EXPECT_FALSE(file.HasSection("Big"));
  EXPECT_EQ(Values(file, "Config_changes"),
            (std::vector<std::string>{"First start of mevrix for current User",
                                      "File size error :" + machine.File("program/DATE/") + "00A0C9123456, new created"}));
}

TEST(Mevrix, FileOfAnotherVersionKeepsOnlyInventoryNumberAndAdditional) {
  FixtureMachine machine;
  WriteBytes(machine.OutputPath(),
             "[Info]\r\nParam_0=C:\\old\\mevrix.exe v.1.20\r\nInventoryNumber=77\r\nSystem=Old\r\n"
             "[Windows_Soft]\r\nWin_Soft_0=old soft\r\n[Additional]\r\nRoom=12\r\n[Config_changes]\r\nold=1\r\n"
             "[smart]\r\nx=1\r\n");
  ASSERT_EQ(machine.Run().status, 0);
  const ProfileFile file = Parse(machine.Output());
  EXPECT_EQ(file.ReadString("Info", "InventoryNumber", ""), "77");
  EXPECT_EQ(file.ReadString("Additional", "Room", ""), "12");
  EXPECT_FALSE(file.HasSection("Windows_Soft"));
  EXPECT_FALSE(file.HasSection("smart"));
  EXPECT_FALSE(file.HasKey("Config_changes", "old"));
  // Nothing is compared with the values of the other version.
  EXPECT_EQ(Values(file, "Config_changes"), std::vector<std::string>{"First start of mevrix for current User"});
}

TEST(Mevrix, GarbageConfigurationFileIsHandledByTheIniRules) {
  FixtureMachine machine;
  std::string garbage = "[Info]\r\nParam_0=x v.1.33\r\n[info]\r\nMAC_Addr=dup\r\n\x01\x02[\r\n=\r\n";
  for (int i = 0; i < 3000; ++i) garbage += static_cast<char>((i * 7919) % 256);
  WriteBytes(machine.OutputPath(), garbage);
  const auto run = machine.Run();
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Parse(machine.Output()).ReadString("Info", "MAC_Addr", ""), "00A0C9123456");
}

TEST(Mevrix, SignatureMatchesTheFileItSigns) {
  FixtureMachine machine;
  machine.SetSettings("[Program]\r\nAutor=x\r\nClearThisFile=0\r\n[Hidden]\r\nSignature=1\r\n");
  ASSERT_EQ(machine.Run().status, 0);
  const ProfileFile file = Parse(machine.Output());
  EXPECT_EQ(file.ReadString("Signature", "0", ""), shared::signature::MakeSignature(file));
  EXPECT_EQ(file.ReadString("Signature", "1", ""), machine.OutputPath() + " 05.03.2004 09:07:03");
  // Any later edit breaks it.
  ProfileFile edited = Parse(machine.Output());
  edited.WriteString("Computer", "Memory_in_Mb", "4096");
  EXPECT_NE(edited.ReadString("Signature", "0", ""), shared::signature::MakeSignature(edited));
}

TEST(Mevrix, SignatureSectionOfAnyCaseEndsSigned) {
  const std::vector<std::string> sections = {"[Signature]", "[SIGNATURE]", "[signature]"};
  for (const std::string& header : sections) {
    SCOPED_TRACE(header);
    FixtureMachine machine;
    machine.SetSettings("[Program]\r\nAutor=x\r\nClearThisFile=0\r\n[Hidden]\r\nSignature=1\r\n");
    WriteBytes(machine.OutputPath(), "[Info]\r\nParam_0=x v.1.33\r\nInventoryNumber=9\r\n" + header +
                                         "\r\n0=edited\r\n1=by hand\r\n[Additional]\r\nRoom=12\r\n");
    ASSERT_EQ(machine.Run().status, 0);
    const ProfileFile file = Parse(machine.Output());
    EXPECT_EQ(file.ReadString("Signature", "0", ""), shared::signature::MakeSignature(file));
    EXPECT_EQ(file.ReadString("Additional", "Room", ""), "12");
    EXPECT_EQ(file.ReadString("Info", "InventoryNumber", ""), "9");
  }
}

TEST(Mevrix, UnwritableOutputFolderFallsBackToTheTemporaryCopy) {
  FixtureMachine machine;
  WriteBytes(machine.OutputPath(), "[Info]\r\nParam_0=x v.1.33\r\nInventoryNumber=9\r\n");
  std::string user;
  if (::geteuid() == 0) {
    // Root writes anywhere: run the agent as an ordinary user instead.
    user = "nobody";
    for (const char* folder : {"", "program", "temp", "registry"}) ::chmod(machine.File(folder).c_str(), 0777);
    ::chmod(machine.File("machine.ini").c_str(), 0666);
    ::chmod(machine.File("registry/system.reg").c_str(), 0666);
  }
  ::chmod(machine.File("program/DATE").c_str(), 0555);
  const auto run = machine.Run({}, user);
  EXPECT_EQ(run.status, 0) << run.output;
  // The copy back failed as well, so the working copy stays for the next run.
  EXPECT_EQ(ReadBytes(machine.OutputPath()), "[Info]\r\nParam_0=x v.1.33\r\nInventoryNumber=9\r\n");
  const ProfileFile working = Parse(ReadBytes(machine.File("temp/00A0C9123456")));
  EXPECT_EQ(working.ReadString("Info", "InventoryNumber", ""), "9");
  EXPECT_EQ(working.ReadString("Info", "MAC_Addr", ""), "00A0C9123456");

  // Once the folder is writable again the file is worked on in place.
  ::chmod(machine.File("program/DATE").c_str(), 0777);
  const auto again = machine.Run({}, user);
  EXPECT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(Parse(ReadBytes(machine.OutputPath())).ReadString("Info", "MAC_Addr", ""), "00A0C9123456");
}

// While the console holds the file (it stamps a value into it), the write test fails
// without touching the file, and the run goes to the working copy.
TEST(Mevrix, FileHeldByTheConsoleIsLeftAsItIsAndTheWorkingCopyTakesTheRun) {
  FixtureMachine machine;
  machine.SetSettings("[Program]\r\nAutor=x\r\nClearThisFile=0\r\n[Hidden]\r\nSignature=1\r\n");
  ASSERT_EQ(machine.Run().status, 0);
  const std::string signed_file = machine.Output();
  {
    auto held = platform::HeldFile::Acquire(machine.OutputPath());
    ASSERT_TRUE(held.ok());
    const auto run = machine.Run();
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(machine.Output(), signed_file);
    EXPECT_EQ(test_support::FolderEntries(machine.File("program/DATE")), std::vector<std::string>{"00A0C9123456"});
    const std::string working = ReadBytes(machine.File("temp/00A0C9123456"));
    const ProfileFile copy = Parse(working);
    EXPECT_EQ(copy.ReadString("Signature", "0", ""), shared::signature::MakeSignature(copy));
    EXPECT_EQ(copy.ReadString("Signature", "1", ""), machine.File("temp/00A0C9123456") + " 05.03.2004 09:07:03");
  }
  // Let go, the next run works in place again.
  const auto again = machine.Run();
  EXPECT_EQ(again.status, 0) << again.output;
  const ProfileFile file = Parse(machine.Output());
  EXPECT_EQ(file.ReadString("Signature", "0", ""), shared::signature::MakeSignature(file));
  EXPECT_EQ(file.ReadString("Signature", "1", ""), machine.OutputPath() + " 05.03.2004 09:07:03");
}

}  // namespace

namespace {

// The real machine: names the file after the primary adapter (or by the computer
// name where no adapter qualifies) and finds nothing new on the second run.
TEST(MevrixOnThisMachine, WritesARealFileAndASecondRunReportsNoChanges) {
  test_support::TempDir dir;
  const std::filesystem::path program = dir.path() / "mevrix";
  std::filesystem::copy_file(MEVRIX_BINARY, program);
  std::filesystem::create_directories(dir.path() / "home");
  // The free space of a shared disk moves between two runs while other programs write
  // (the test suite itself, builds): only a change of the machine may count here.
  WriteBytes((dir.path() / "mevrix.ini").string(),
             "[Program]\r\nAutor=x\r\nClearThisFile=0\r\n[HardDisk]\r\nMaxChangeOfFreeSpace_Mb=100000000\r\n");
  std::filesystem::create_directories(dir.path() / "DATE");
  const std::string command = "cd '" + dir.path().string() + "' && HOME='" + (dir.path() / "home").string() +
                              "' XDG_CONFIG_HOME= ./mevrix < /dev/null 2>&1";
  for (int run = 0; run < 2; ++run) ASSERT_EQ(std::system(command.c_str()), 0);
  const std::vector<std::string> files = test_support::FolderEntries(dir.path() / "DATE");
  ASSERT_EQ(files.size(), 1u);
  const ProfileFile file = Parse(ReadBytes((dir.path() / "DATE" / files[0]).string()));
  EXPECT_EQ(file.ReadString("Info", "MAC_Addr", ""), files[0]);
  EXPECT_EQ(files[0].size(), 12u);
  EXPECT_FALSE(file.ReadString("Info", "System", "").empty());
  // The clock is measured over half-second samples; on a machine busy with other work a
  // run can measure it more than the 5 % off that the agent reports, which is no change
  // of this machine.
  std::vector<std::string> changes = Values(file, "Config_changes");
  std::erase_if(changes, [](const std::string& line) { return line.find("CPUclock_in_MHz has changed") != std::string::npos; });
  EXPECT_EQ(changes, std::vector<std::string>{"First start of mevrix for current User"});
  EXPECT_LT(std::filesystem::file_size(dir.path() / "DATE" / files[0]), 60000u);

  // The values agree with what the system's own tools say.
  const auto command_output = [](const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
      ::pclose(pipe);
    }
    return out;
  };
  const long long mem_total_kb = std::atoll(command_output("awk '/^MemTotal:/ {print $2}' /proc/meminfo").c_str());
  EXPECT_NEAR(file.ReadInteger("Computer", "Memory_in_Mb", 0), mem_total_kb / 1024.0, 4.0);
  const int cpus = std::atoi(command_output("grep -c '^processor' /proc/cpuinfo").c_str());
  const std::string cpu = file.ReadString("Computer", "CPU", "");
  EXPECT_EQ(cpus >= 2, cpu.rfind(std::to_string(cpus) + "x ", 0) == 0) << cpu;
  const long long root_mb = std::atoll(command_output("df -B1M --output=size / | tail -n 1").c_str());
  // C: is the root file system; other disks may add to the total.
  EXPECT_GE(static_cast<double>(file.ReadInteger("Computer", "Total_HDD_in_Mb", 0)), root_mb * 0.99 - 2);
  if (std::system("command -v apt-mark > /dev/null 2>&1") == 0) {
    const int manual = std::atoi(command_output("apt-mark showmanual | wc -l").c_str());
    EXPECT_EQ(static_cast<int>(Values(file, "Windows_Soft").size()), manual);
  }
  for (const char* section : {"Current_Config", "Windows_Devices", "Windows_Soft"}) {
    EXPECT_FALSE(Values(file, section).empty()) << section;
  }
}

}  // namespace

#include "tests/support/ftp_server.h"

namespace {

TEST(MevrixOverFtp, FetchesCollectsAndSendsTheFileBack) {
  FixtureMachine machine;
  test_support::TempDir server_root;
  std::filesystem::create_directories(server_root.path() / "inv");
  WriteBytes((server_root.path() / "inv" / "00A0C9123456").string(),
             "[Info]\r\nParam_0=x v.1.33\r\nInventoryNumber=31\r\n[Computer]\r\nMemory_in_Mb=256\r\n");
  test_support::FtpServer server(server_root.path());
  ASSERT_GT(server.port(), 0);
  const std::string target = std::string("ftp://") + test_support::FtpServer::kUser + ":" +
                             test_support::FtpServer::kPassword + "@127.0.0.1/inv:" + std::to_string(server.port());
  machine.SetSettings("[Program]\r\nAutor=\r\nClearThisFile=0\r\nOutputDir=" + target + "\r\n");
  const auto run = machine.Run();
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find(test_support::FtpServer::kPassword), std::string::npos);  // the greeting masks it
  EXPECT_NE(run.output.find("ftp://collector:***********@127.0.0.1/inv:"), std::string::npos) << run.output;
  const ProfileFile sent = Parse(ReadBytes((server_root.path() / "inv" / "00A0C9123456").string()));
  EXPECT_EQ(sent.ReadString("Info", "InventoryNumber", ""), "31");
  EXPECT_EQ(Values(sent, "Config_changes").back(), "Computer\\Memory_in_Mb  has changed FROM :256 TO :512");
  EXPECT_FALSE(std::filesystem::exists(machine.File("temp/00A0C9123456")));  // sent, so no copy is kept
}

TEST(MevrixOverFtp, UnreachableServerKeepsTheWorkingCopyForTheNextRun) {
  FixtureMachine machine;
  // A port nobody listens on: bind one and close it again.
  test_support::TempDir server_root;
  int port = 0;
  {
    test_support::FtpServer server(server_root.path());
    port = server.port();
  }
  machine.SetSettings("[Program]\r\nAutor=x\r\nClearThisFile=0\r\nOutputDir=FTP://127.0.0.1/inv:" +
                      std::to_string(port) + "\r\n");
  ASSERT_EQ(machine.Run().status, 0);
  const ProfileFile kept = Parse(ReadBytes(machine.File("temp/00A0C9123456")));
  EXPECT_EQ(kept.ReadString("Info", "MAC_Addr", ""), "00A0C9123456");
  // The next run goes on from the kept copy.
  std::string ini = test_support::kDefaultMachine;
  ini.replace(ini.find("MemoryMb=512"), 12, "MemoryMb=768");
  ini.replace(ini.find("09:07:03"), 8, "10:00:00");
  machine.SetMachine(ini);
  ASSERT_EQ(machine.Run().status, 0);
  EXPECT_EQ(Values(Parse(ReadBytes(machine.File("temp/00A0C9123456"))), "Config_changes").back(),
            "Computer\\Memory_in_Mb  has changed FROM :512 TO :768");
}

// libcurl is opened only by a run that goes to an FTP server; a machine where it
// cannot be opened fails the connection as an unreachable server does.
TEST(MevrixOverFtp, WithoutLibcurlTheRunKeepsTheWorkingCopyAndTheServerIsUntouched) {
  FixtureMachine machine;
  test_support::TempDir server_root;
  std::filesystem::create_directories(server_root.path() / "inv");
  const std::string stored = "[Info]\r\nParam_0=x v.1.33\r\nInventoryNumber=31\r\n";
  WriteBytes((server_root.path() / "inv" / "00A0C9123456").string(), stored);
  test_support::FtpServer server(server_root.path());
  ASSERT_GT(server.port(), 0);
  const std::string target = std::string("ftp://") + test_support::FtpServer::kUser + ":" +
                             test_support::FtpServer::kPassword + "@127.0.0.1/inv:" + std::to_string(server.port());
  machine.SetSettings("[Program]\r\nAutor=x\r\nClearThisFile=0\r\nOutputDir=" + target + "\r\n");
  test_support::TempDir broken;
  WriteBytes((broken.path() / "libcurl.so.4").string(), "");  // the loader finds this one first
  ASSERT_EQ(::setenv("LD_LIBRARY_PATH", broken.path().c_str(), 1), 0);
  const auto run = machine.Run();
  ::unsetenv("LD_LIBRARY_PATH");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(ReadBytes((server_root.path() / "inv" / "00A0C9123456").string()), stored);
  const ProfileFile kept = Parse(ReadBytes(machine.File("temp/00A0C9123456")));
  EXPECT_EQ(kept.ReadString("Info", "MAC_Addr", ""), "00A0C9123456");
  EXPECT_EQ(run.output.find(test_support::FtpServer::kPassword), std::string::npos);
}

}  // namespace

namespace {

// A Linux computer described by a file tree: the Linux sources fill the sections, and
// a package installed between two runs shows as exactly one added entry.
TEST(MevrixOnLinuxFixture, InstalledPackageIsOneAddedEntry) {
  FixtureMachine machine;
  std::string ini = test_support::kDefaultMachine;
  ini = ini.substr(0, ini.find("[Windows]"));  // no Windows here
  ini += "[Identity]\r\nHome=home/ivan\r\n";
  machine.SetMachine(ini);
  std::filesystem::copy(TEST_DATA_DIR "/linux/machine", machine.File("root"), std::filesystem::copy_options::recursive);
  ASSERT_EQ(machine.Run().status, 0);
  const ProfileFile first = Parse(machine.Output());
  const std::vector<std::string> first_changes = Values(first, "Config_changes");
  const std::vector<std::string> soft = Values(first, "Windows_Soft");
  ASSERT_FALSE(soft.empty());
  EXPECT_NE(first.ReadString("Info", "System", "").find("Linux"), std::string::npos);

  const std::string status = machine.File("root/var/lib/dpkg/status");
  WriteBytes(status, ReadBytes(status) + "\nPackage: gimp\nStatus: install ok installed\nArchitecture: amd64\n"
                                         "Version: 2.10.34-1\n");
  ini.replace(ini.find("09:07:03"), 8, "10:00:00");
  machine.SetMachine(ini);
  ASSERT_EQ(machine.Run().status, 0);
  const ProfileFile second = Parse(machine.Output());
  std::vector<std::string> second_changes = Values(second, "Config_changes");
  ASSERT_GE(second_changes.size(), first_changes.size());
  second_changes.erase(second_changes.begin(), second_changes.begin() + static_cast<long>(first_changes.size()));
  EXPECT_EQ(second_changes, (std::vector<std::string>{"Windows_Soft counter has changed FROM :" +
                                                          std::to_string(soft.size()) + " TO :" +
                                                          std::to_string(soft.size() + 1),
                                                      "ADDED in Windows_Soft : gimp 2.10.34-1"}));
}

}  // namespace

namespace {

TEST(MevrixAdditionalModule, HarvestsThePreviousOutputAndStartsTheProgramAgain) {
  FixtureMachine machine;
  machine.SetSettings(
      "[Program]\r\nAutor=x\r\nClearThisFile=0\r\n[Additional_Software]\r\nOS=0\r\nDayOfWeek=1234567\r\n"
      "EXEfile=C:\\inv\\collect.exe\r\nEXEparam=/out %MACADR%\r\nOutputDir=C:\\inv\\\r\nOutputFile=%COMPNAME%.ini\r\n"
      "Owner=[User]<Name>\r\nDisk{1}=[Disks]<Model{1}> <Size{1}>\r\n");
  std::filesystem::create_directories(machine.File("drives/C/inv"));
  WriteBytes(machine.File("drives/C/inv/collect.exe"), "program");
  WriteBytes(machine.File("drives/C/inv/PC-01.ini"),
             "[User]\r\nName=Ivanov\r\n[Disks]\r\nModel1=WDC\r\nSize1=40\r\nModel2=ST\r\nSize2=80\r\n");
  ASSERT_EQ(machine.Run().status, 0);
  const ProfileFile file = Parse(machine.Output());
  EXPECT_EQ(file.ReadEntries("Additional"),
            (std::vector<std::string>{"Record_Date=05.03.2004", "Owner=Ivanov", "Disk1=WDC 40", "Disk2=ST 80"}));
  EXPECT_EQ(ReadBytes(machine.File("started.txt")), "C:\\inv\\collect.exe|/out 00A0C9123456|C:\\inv\\\r\n");
}

// An installed agent sits in a folder its user cannot write; it reads the system's
// settings file then, unless a settings file stands beside it (a read-only share).
TEST(Mevrix, SettingsFileBesideTheProgramOrTheSystemsWhenTheFolderTakesNoFiles) {
  struct Case {
    const char* name;
    bool folder_writable;
    bool beside;
    const char* expected_output;  // the folder the run wrote into, below the machine
  };
  const std::vector<Case> cases = {
      {"writable folder with its settings", true, true, "beside-out"},
      {"read-only folder with its settings", false, true, "beside-out"},
      {"read-only folder without settings", false, false, "system-out"},
      {"writable folder without settings", true, false, "program/DATE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureMachine machine;
    // A Linux computer: a Windows one keeps its settings beside the program.
    std::string linux_machine = test_support::kDefaultMachine;
    linux_machine.erase(linux_machine.find("[Windows]"), linux_machine.find("[Processor]") - linux_machine.find("[Windows]"));
    machine.SetMachine(linux_machine);
    std::filesystem::create_directories(machine.File("root/etc/mevrix"));
    for (const char* folder : {"beside-out", "system-out"}) std::filesystem::create_directories(machine.File(folder));
    const std::string system_settings =
        "[Program]\r\nAutor=x\r\nClearThisFile=0\r\nOutputDir=" + machine.File("system-out") + "/\r\n";
    WriteBytes(machine.File("root/etc/mevrix/mevrix.ini"), system_settings);
    if (c.beside) {
      machine.SetSettings("[Program]\r\nAutor=x\r\nClearThisFile=0\r\nOutputDir=" + machine.File("beside-out") + "/\r\n");
    } else {
      std::filesystem::remove(machine.File("program/mevrix.ini"));
    }
    std::string user;
    if (::geteuid() == 0) {
      // Root writes anywhere: the agent runs as an ordinary user instead.
      user = "nobody";
      for (const char* folder : {"", "program", "program/DATE", "temp", "registry", "beside-out", "system-out"})
        ::chmod(machine.File(folder).c_str(), 0777);
      ::chmod(machine.File("machine.ini").c_str(), 0666);
      ::chmod(machine.File("registry/system.reg").c_str(), 0666);
    }
    if (!c.folder_writable) ::chmod(machine.File("program").c_str(), 0555);
    const auto run = machine.Run({}, user);
    ::chmod(machine.File("program").c_str(), 0777);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(machine.File(std::string(c.expected_output) + "/00A0C9123456")));
    for (const char* folder : {"beside-out", "system-out", "program/DATE"}) {
      if (folder == std::string(c.expected_output)) continue;
      EXPECT_FALSE(std::filesystem::exists(machine.File(std::string(folder) + "/00A0C9123456"))) << folder;
    }
    // The system's file is only read: the service account cannot write /etc.
    EXPECT_EQ(ReadBytes(machine.File("root/etc/mevrix/mevrix.ini")), system_settings);
  }
}

}  // namespace
