#include "agent/inventory/inventory.h"

#include <gtest/gtest.h>

#include <map>

#include "agent/inventory/reg_walk.h"
#include "platform/common/memory_registry.h"
#include "platform/common/reg_file.h"
#include "shared/text/codepage.h"

namespace agent::inventory {
namespace {

using platform::RegRoot;
using platform::RegType;
using platform::RegValue;
using shared::text::Ru;
using Lines = std::vector<std::string>;

class FakePrograms : public platform::Programs {
 public:
  shared::Status StartDetached(const std::string&, const std::string&, const std::string&) override {
    return shared::Status::Ok();
  }
  std::string LocalPath(const std::string& path) override { return path; }
  std::optional<std::uint64_t> FileSizeOf(const std::string& path) override {
    const auto found = sizes.find(path);
    if (found == sizes.end()) return std::nullopt;
    return found->second;
  }
  std::vector<std::string> ListFiles(const std::string& folder) override {
    const auto found = folders.find(folder);
    return found == folders.end() ? std::vector<std::string>() : found->second;
  }

  std::map<std::string, std::uint64_t> sizes;
  std::map<std::string, std::vector<std::string>> folders;
};

// A machine described by a registry export (written in UTF-8 here, loaded as the
// system text).
class InventoryTest : public ::testing::Test {
 protected:
  void Load(std::string_view reg_text) {
    auto file = platform::ParseRegFile(Ru(reg_text));
    ASSERT_TRUE(file.ok()) << file.error().Text();
    registry_.Load(*file);
  }
  static Lines RuLines(const Lines& utf8) {
    Lines lines;
    for (const auto& line : utf8) lines.push_back(Ru(line));
    return lines;
  }
  std::string MemoryValue(const std::string& name) {
    const auto value = registry_.ReadValue(RegRoot::kCurrentUser, changes::kMemoryKey, name);
    return value ? value->data : "<none>";
  }

  platform::MemoryRegistry registry_;
  FakePrograms programs_;
  shared::FixedClock clock_{{2004, 3, 5, 9, 7, 3, 0}};
  changes::RegistryMemory memory_{registry_, false, "mevrix.exe", clock_, {}};
  changes::ChangeList changes_;
  InventoryContext context_{registry_, programs_, memory_, changes_, true, 0, 0, "", {}};
};

TEST_F(InventoryTest, RenderRegValueFollowsTheValueType) {
  struct Case {
    const char* name;
    RegValue value;
    std::string expected;
  };
  const std::string long_bytes(300, 'x');
  const std::vector<Case> cases = {
      {"text is kept as it is", RegValue::String("a=b\tc "), "a=b\tc "},
      {"binary stops at the first zero", {RegType::kBinary, std::string("AB\0CD", 5)}, "AB"},
      {"binary keeps at most 255 bytes", {RegType::kBinary, long_bytes}, std::string(255, 'x')},
      {"binary keeps non-ASCII bytes", {RegType::kBinary, Ru("Принтер")}, Ru("Принтер")},
      {"expandable text: = made :, others blank, trimmed",
       {RegType::kExpandString, Ru("\t%Root%\\x=1 ы\x01z ")},
       "%Root%\\x:1   z"},
      {"expandable text keeps at most 256 bytes", {RegType::kExpandString, long_bytes}, std::string(256, 'x')},
      {"dword read raw", RegValue::Dword(0x41), "A"},
      {"dword of unprintable bytes", RegValue::Dword(1), ""},
      {"multi-string is empty", {RegType::kMultiString, std::string("one\0two\0\0", 9)}, ""},
      {"other types are empty", {RegType::kOther, "abc"}, ""},
  };
  registry_.CreateKey(RegRoot::kLocalMachine, "\\Key");
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ASSERT_TRUE(registry_.WriteValue(RegRoot::kLocalMachine, "\\Key", "Value", test.value));
    EXPECT_EQ(RenderRegValue(registry_, RegRoot::kLocalMachine, "\\Key", "Value"), test.expected);
  }
  EXPECT_EQ(RenderRegValue(registry_, RegRoot::kLocalMachine, "\\Key", "Missing"), "");
}

TEST_F(InventoryTest, RenderRegValueReadsRawValuesOfOtherRootsFromLocalMachine) {
  Load(R"(REGEDIT4

[HKEY_CURRENT_USER\Both]
"Text"="user text"
"Path"=hex(2):75,73,65,72,00
[HKEY_CURRENT_USER\UserOnly]
"Path"=hex(2):75,73,65,72,00
[HKEY_LOCAL_MACHINE\Both]
"Path"=hex(2):6d,61,63,68,69,6e,65,00
)");
  EXPECT_EQ(RenderRegValue(registry_, RegRoot::kCurrentUser, "\\Both", "Text"), "user text");
  EXPECT_EQ(RenderRegValue(registry_, RegRoot::kCurrentUser, "\\Both", "Path"), "machine");
  EXPECT_EQ(RenderRegValue(registry_, RegRoot::kCurrentUser, "\\UserOnly", "Path"), "");
}

TEST_F(InventoryTest, CollectRegValuesJoinsOrSeparatesTheValuesOfAKey) {
  Load(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Walk\A]
"Second"="two"
"First"="one"
[HKEY_LOCAL_MACHINE\Walk\A\Deeper]
"First"="not reached below a key that answers"
[HKEY_LOCAL_MACHINE\Walk\B\C]
"Second"="without the first value"
[HKEY_LOCAL_MACHINE\Walk\B\D]
"First"="x"
[HKEY_LOCAL_MACHINE\Walk\E]
"First"=hex(7):31,00,00
"Second"="e2"
[HKEY_CURRENT_USER\Walk\U]
"First"="user"
)");
  struct Case {
    RegRoot root;
    WalkMode mode;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {RegRoot::kLocalMachine, WalkMode::kJoined, {"one two", "e2"}},
      {RegRoot::kLocalMachine, WalkMode::kSeparate, {"First one", "Second two", "First x", "Second e2"}},
      {RegRoot::kCurrentUser, WalkMode::kJoined, {"user"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(static_cast<int>(test.mode) * 10 + static_cast<int>(test.root));
    Lines lines = {"kept"};
    CollectRegValues({registry_, test.root, test.mode}, "\\Walk", {"First", "Second"}, lines);
    Lines expected = {"kept"};
    expected.insert(expected.end(), test.expected.begin(), test.expected.end());
    EXPECT_EQ(lines, expected);
  }
}

TEST(InventoryFilters, DeviceFilterDropsLeadingWordsAndContainedTexts) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Printer LPT1 HP LaserJet 4", false},
      {"PRINTER upper case", false},
      {"Printers folder", true},
      {"System", true},
      {"hdc Primary IDE Channel", false},
      {"HDC Secondary IDE Channel", false},
      {"USB Root Hub", false},
      {"MEDIA Microsoft Kernel", false},
      {"MEDIA Legacy Audio Drivers", false},
      {"media legacy drivers", true},
      {"Net Intel PRO Miniport", false},
      {"Display Standard Generic VGA", false},
      {"Modem " + Ru("Стандартный модем"), false},
      {"Keyboard " + Ru("Драйвер ядра"), false},
      {"Keyboard" + Ru("ядра"), true},
      {"CDROM CD-ROM Drive", false},
      {"Keyboard Logitech Keyboard", true},
  };
  for (const auto& [line, kept] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(PassesDeviceFilter(line), kept);
  }
}

TEST(InventoryFilters, UpdateFilterKeepsUpdatesAndMicrosoftProducts) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Q828026 v.1,0", true},
      {"q147222", true},
      {"IE4 Data v.4,0", true},
      {"W98_SP1 v.1", true},
      {"Internet Explorer Help v.6", true},
      {"Windows Desktop Update v.6,0", true},
      {"Microsoft VM v.5", true},
      {"Outlook Express v.6", true},
      {"Windows Security Center v.1,0", true},
      {"MSN ??indows v.1", true},
      {"Windows Media Player v.9", false},
      {"Address Book AddressBook v.2,0", false},
      {"A Q at the end", false},
  };
  for (const auto& [line, kept] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(PassesUpdateFilter(line), kept);
  }
}

TEST(InventoryFilters, ServiceStartNames) {
  const std::vector<std::pair<unsigned, std::string>> cases = {
      {0, "Boot"}, {1, "Sys."}, {2, "Auto"}, {3, "Man."}, {4, "Dis."}, {5, "<5>"}, {4294967295u, "<4294967295>"}};
  for (const auto& [start, name] : cases) {
    SCOPED_TRACE(start);
    EXPECT_EQ(ServiceStartName(start), name);
  }
}

TEST_F(InventoryTest, CurrentConfigOfWindows98TakesRunningDevicesByBusAndClass) {
  Load(R"(REGEDIT4

[HKEY_DYN_DATA\Config Manager\Enum\C1000000]
"HardWareKey"="esdi\\DISK_TYPE47\\0000"
[HKEY_DYN_DATA\Config Manager\Enum\C2000000]
"HardWareKey"="SCSI\\TOSHIBA\\0000"
[HKEY_DYN_DATA\Config Manager\Enum\C3000000]
"HardWareKey"="PCI\\VEN_10EC\\BUS_00"
[HKEY_DYN_DATA\Config Manager\Enum\C4000000]
"HardWareKey"="PCI\\VEN_8086\\BUS_00"
[HKEY_DYN_DATA\Config Manager\Enum\C5000000]
"HardWareKey"="MONITOR\\DEFAULT_MONITOR\\0001"
[HKEY_DYN_DATA\Config Manager\Enum\C6000000]
"HardWareKey"="PCI\\VEN_5333\\BUS_01"
[HKEY_DYN_DATA\Config Manager\Enum\C7000000]
"HardWareKey"="PCIX\\VEN_1111\\BUS_02"

[HKEY_LOCAL_MACHINE\Enum\ESDI\DISK_TYPE47\0000]
"Class"="DiskDrive"
"DeviceDesc"="GENERIC IDE  DISK TYPE47"
"CurrentDriveLetterAssignment"="CE"
[HKEY_LOCAL_MACHINE\Enum\SCSI\TOSHIBA\0000]
"Class"="CDROM"
"DeviceDesc"="TOSHIBA CD-ROM"
"CurrentDriveLetterAssignment"="D"
[HKEY_LOCAL_MACHINE\Enum\PCI\VEN_10EC\BUS_00]
"Class"="Net"
"DeviceDesc"="Realtek RTL8139 GENERIC PCI Fast Ethernet"
[HKEY_LOCAL_MACHINE\Enum\PCI\VEN_8086\BUS_00]
"Class"="System"
"DeviceDesc"="Intel 82371AB"
[HKEY_LOCAL_MACHINE\Enum\PCI\VEN_1234\NOT_RUNNING]
"Class"="Net"
"DeviceDesc"="Removed card"
[HKEY_LOCAL_MACHINE\Enum\MONITOR\DEFAULT_MONITOR\0001]
"Class"="Monitor"
"DeviceDesc"="Plug and Play Monitor"
"FriendlyName"="Samsung SyncMaster"
"SerialNum"="HVCQ123456"
[HKEY_LOCAL_MACHINE\Enum\PCI\VEN_5333\BUS_01]
"Class"="DISPLAY"
"DeviceDesc"="S3 Trio64V2"
[HKEY_LOCAL_MACHINE\Enum\PCIX\VEN_1111\BUS_02]
"Class"="Display"
"DeviceDesc"="On a bus nobody asks for"
)");
  context_.nt = false;
  context_.drive_size_gb['C' - 'A'] = 20.25;
  context_.drive_size_gb['E' - 'A'] = 19.5;
  EXPECT_EQ(CurrentConfig(context_),
            RuLines({"HDD GENERIC IDE  DISK TYPE47 39.75Gb Drive CE", "CDROM TOSHIBA CD-ROM Drive D",
                     "Net Realtek RTL8139 PCI Fast Ethernet", "Display S3 Trio64V2",
                     "Monitor PnP Samsung SyncMaster зав.NHVCQ123456"}));
}

TEST_F(InventoryTest, CurrentConfigOfWindowsNtTakesVideoServicesMonitorsCardsAndDisks) {
  Load(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\nv4]
"Group"="Video"
"Start"=dword:00000003
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\ati2mtag]
"Group"="Video"
"Start"=dword:00000004
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\VgaSave]
"Group"="Video Save"
"Start"=dword:00000001
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\PCI\VEN_10DE&DEV_0110\4&2B]
"Class"="Display"
"Service"="NV4"
"DeviceDesc"="NVIDIA GeForce2 MX/MX 400"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\PCI\VEN_1002&DEV_5159\4&1C]
"Class"="Display"
"Service"="ati2mtag"
"DeviceDesc"="RADEON 7000"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\PCI\VEN_8086&DEV_2448\3&61]
"Class"="System"
"Service"="nv4"
"DeviceDesc"="Hub interface"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\Root\LEGACY_NV4\0000]
"Class"="LegacyDriver"
"DeviceDesc"="nv4"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\Root\LEGACY_VGASAVE\0000]
"DeviceDesc"="VgaSave"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\DISPLAY\SAM0027\4&1]
"DeviceDesc"="Not started"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\DISPLAY\SAM0027\5&2]
"DeviceDesc"="Plug and Play Monitor"
"FriendlyName"="SyncMaster 753DF"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\DISPLAY\SAM0027\5&2\Control]
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\DISPLAY\SAM0027\6&3]
"DeviceDesc"="Second instance"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\DISPLAY\SAM0027\6&3\Control]
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\DISPLAY\Default_Monitor\1&8\Control]
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion\NetworkCards\2]
"Description"="Intel(R) PRO/100 VE"
[HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\Scsi\Scsi Port 0\Scsi Bus 0\Target Id 0\Logical Unit Id 0]
"Identifier"="WDC WD400BB-00DEA0"
"Type"="DiskPeripheral"
[HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\Scsi\Scsi Port 1\Scsi Bus 0\Target Id 0\Logical Unit Id 0]
"Identifier"="HL-DT-ST DVD"
"Type"="CdRomPeripheral"
)");
  EXPECT_EQ(CurrentConfig(context_),
            (Lines{"Display NVIDIA GeForce2 MX/MX 400", "Display nv4", "Monitor PnP SyncMaster 753DF", "Monitor ?",
                   "Net Intel(R) PRO/100 VE", "HDD WDC WD400BB-00DEA0", "CdRom HL-DT-ST DVD"}));
}

TEST_F(InventoryTest, WindowsDevicesOfWindowsNt) {
  Load(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\ACPI\PNP0C0C\1]
"Class"="System"
"DeviceDesc"="ACPI Power Button"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\ACPI\PNP0303\4]
"Class"="Keyboard"
"DeviceDesc"="Logitech Keyboard"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\IDE\DiskWDC_WD400BB\5&1]
"Class"="DiskDrive"
"Service"="disk"
"DeviceDesc"="Disk drive"
"FriendlyName"="WDC WD400BB-00DEA0"
"LocationInformation"="0"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\LPTENUM\HPLaserJet\1]
"Class"="Printer"
"DeviceDesc"="HP LaserJet 4"
"LocationInformation"="LPT1"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\PCI\VEN_1\1]
"Class"="Modem"
"DeviceDesc"="Стандартный модем 56000 bps"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\Root\LEGACY_BEEP\0000]
"Class"="LegacyDriver"
"DeviceDesc"="Beep"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Printers]
"DefaultSpoolDirectory"="C:\\WINDOWS\\System32\\spool\\PRINTERS"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Printers\HP LaserJet 4]
"Port"="LPT1:"
"Printer Driver"="HP LaserJet 4"
[HKEY_LOCAL_MACHINE\HARDWARE\DESCRIPTION\System]
"Identifier"="AT/AT COMPATIBLE"
"SystemBIOSDate"="04/02/04"
"SystemBIOSVersion"=hex(7):41,57,41,52,44,00,00
"VideoBIOSDate"="08/25/03"
"VideoBIOSVersion"=hex(7):41,57,41,52,44,00,00
[HKEY_LOCAL_MACHINE\HARDWARE\DESCRIPTION\System\CentralProcessor\0]
"Identifier"="x86 Family 6 Model 8 Stepping 3"
[HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\Scsi\Scsi Port 0\Scsi Bus 0\Target Id 0\Logical Unit Id 0]
"Identifier"="WDC WD400BB-00DEA0"
"Type"="DiskPeripheral"
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion\NetworkCards\2]
"Description"="Intel(R) PRO/100 VE"
"ServiceName"="{4D36E972}"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\{4D36E972}\Parameters\Tcpip]
"IPAddress"=hex(7):31,39,32,2e,31,36,38,2e,31,2e,35,00,00
"SubnetMask"=hex(7):32,35,35,2e,32,35,35,2e,32,35,35,2e,30,00,00
"DefaultGateway"="0.0.0.0"
"DhcpServer"="192.168.1.1"
"DhcpIPAddress"="192.168.1.5"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\{4D36E972}]
"HardwareAddress"="00A0C9123456"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\PersistentRoutes]
"192.168.5.0,255.255.255.0,192.168.1.254,1"=""
"0.0.0.0,0.0.0.0,192.168.1.1,1"=""
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\{4D36E972}]
"NameServer"="192.168.1.1"
"Domain"="office.local"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\{Loopback}]
"NameServer"=""
)");
  EXPECT_EQ(
      GetWinDevices(context_),
      (Lines{"Keyboard Logitech Keyboard", "DiskDrive Disk drive WDC WD400BB-00DEA0 0", "disk WDC WD400BB-00DEA0",
             "Printer LPT1: HP LaserJet 4", "BIOS 04/02/04", "BIOS (video) 08/25/03",
             "CPU x86 Family 6 Model 8 Stepping 3", "DiskPeripheral WDC WD400BB-00DEA0",
             "Net [1]Card Intel(R) PRO/100 VE", "Net [1]DhcpServer 192.168.1.1", "Net [1]DhcpIPAddress 192.168.1.5",
             "Net [1]HardwareAddress 00A0C9123456", "Net Route0 192.168.5.0,255.255.255.0,192.168.1.254,1",
             "Net DNSconfig 192.168.1.1", "Net Domain office.local"}));
}

TEST_F(InventoryTest, WindowsDevicesOfWindows98) {
  Load(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Enum\ESDI\GENERIC_IDE__DISK_TYPE47_\MF&CHILD0000]
"Class"="DiskDrive"
"CurrentDriveLetterAssignment"="C"
"DeviceDesc"="GENERIC IDE  DISK TYPE47"
[HKEY_LOCAL_MACHINE\Enum\SCSI\TOSHIBA_CD-ROM_XM-6202B\MF&CHILD0001]
"Class"="CDROM"
"CurrentDriveLetterAssignment"="D"
"DeviceDesc"="TOSHIBA CD-ROM XM-6202B"
[HKEY_LOCAL_MACHINE\Enum\Root\*PNP0C01\0000]
"Class"="System"
"DeviceDesc"="System board"
"BIOSName"="Award"
"BIOSDate"="01/15/01"
"BIOSVersion"="4.51 PG"
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\Class\NetTrans\0000]
"IPAddress"="192.168.0.7"
"IPMask"="255.255.255.0"
"DefaultGateway"="192.168.0.1"
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\Class\NetTrans\0001]
"IPAddress"="0.0.0.0"
"IPMask"="0.0.0.0"
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\VxD\MSTCP]
"NameServer"="192.168.0.1,192.168.0.2"
"Domain"=""
"Hostname"="buh-1"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\PersistentRoutes]
"192.168.5.0,255.255.255.0,192.168.1.254,1"=""
)");
  context_.nt = false;
  EXPECT_EQ(GetWinDevices(context_),
            (Lines{"CDROM D TOSHIBA CD-ROM XM-6202B", "BIOS Award 01/15/01 4.51 PG", "CPU", "Net IPAddress 192.168.0.7",
                   "Net IPMask 255.255.255.0", "Net DefaultGateway 192.168.0.1",
                   "Net DNSconfig 192.168.0.1,192.168.0.2", "Net Hostname buh-1"}));
}

constexpr char kUpdates[] = R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Active Setup\Installed Components\{A}]
"Version"="5,0,2919,6307"
@="Microsoft Internet Explorer"
"ComponentID"="IE5"
[HKEY_LOCAL_MACHINE\Software\Microsoft\Active Setup\Installed Components\{B}]
"Version"="1,0"
@="Q828026"
[HKEY_LOCAL_MACHINE\Software\Microsoft\Active Setup\Installed Components\{C}]
"Version"="2,0"
@="Address Book"
"ComponentID"="AddressBook"
[HKEY_LOCAL_MACHINE\Software\Microsoft\Active Setup\Installed Components\{D}]
"Version"="6,0"
@="Outlook Outlook Express"
[HKEY_LOCAL_MACHINE\Software\Microsoft\Active Setup\Installed Components\{E}]
@="Windows Desktop Update"
[HKEY_LOCAL_MACHINE\Software\Microsoft\Active Setup\Installed Components\{F}]
"Version"="1,0"
@="Windows Security Center"
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Hotfix\KB823980]
"Installed"=dword:00000001
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Hotfix\Q147222]
)";

TEST_F(InventoryTest, WindowsUpdatesMoveTheVersionToTheEndAndAddHotfixesOnNt) {
  Load(kUpdates);
  const Lines components = {"Microsoft Internet Explorer IE5 v.5,0,2919,6307", "Q828026 v.1,0", "Outlook Express v.6,0",
                            "Windows Security Center v.1,0"};
  for (const bool nt : {true, false}) {
    SCOPED_TRACE(nt);
    context_.nt = nt;
    Lines expected = components;
    if (nt) expected.insert(expected.end(), {"KB823980", "Q147222"});
    EXPECT_EQ(GetWinUpdates(context_), expected);
  }
}

constexpr char kStartUp[] = R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Run]
"Antivirus"="C:\\AV\\av.exe /startup"
"Mevrix"="\\\\server\\inv\\mevrix.exe /SMART1 /FTP=inv.office /HKLM"
[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\RunServices]
"Spooler"="spool32.exe"
[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Run-]
"OldTool"="tool.exe"
[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall]
"NotRun"="x.exe"
[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run]
"ICQ"="C:\\ICQ\\icq.exe -minimize"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Alerter]
"DependOnService"=hex(7):4c,61,6e,6d,61,6e,57,6f,72,6b,73,74,61,74,69,6f,6e,00,00
"DisplayName"="Alerter"
"ImagePath"=hex(2):25,53,79,73,74,65,6d,52,6f,6f,74,25,5c,53,79,73,74,65,6d,33,32,5c,73,76,63,68,6f,73,74,2e,65,78,65,20,2d,6b,20,4c,6f,63,61,6c,53,65,72,76,69,63,65,00
"Start"=dword:00000004
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Atapi]
"Group"="SCSI miniport"
"Start"=dword:00000000
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Dhcp]
"DependOnService"="Tcpip"
"Group"="TDI"
"Start"=dword:00000002
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Spooler]
"Group"="SpoolerGroup"
"DisplayName"="Print Spooler"
"ImagePath"="C:\\WINDOWS\\system32\\spoolsv.exe"
"Start"=dword:00000002
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Tcpip]
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders]
"Common Desktop"="C:\\All Users\\Desktop"
"Common Startup"="C:\\All Users\\Startup"
[HKEY_CURRENT_USER\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders]
"Startup"="C:\\ivanov\\Startup"
)";

TEST_F(InventoryTest, StartUpListsRunKeysServicesAndStartupFolders) {
  Load(kStartUp);
  programs_.folders = {{"C:\\All Users\\Desktop", {"Word.lnk"}},
                       {"C:\\All Users\\Startup", {"desktop.ini", "Outlook.lnk"}},
                       {"C:\\ivanov\\Startup", {"ICQ.lnk"}}};
  const Lines run = {"Registry Antivirus (C:\\AV\\av.exe /startup)",
                     "Registry Mevrix (\\\\server\\inv\\mevrix.exe /SMART1)", "Registry Spooler (spool32.exe)",
                     "Registry <Disabled> OldTool (tool.exe)", "Registry ICQ (C:\\ICQ\\icq.exe -minimize)"};
  const Lines all_services = {
      "Service Alerter ( Alerter%SystemRoot%\\System32\\svchost.exe -k LocalService) Dis.Startup",
      "Service SCSI miniport Atapi BootStartup", "Service Tcpip TDI Dhcp AutoStartup",
      "Service SpoolerGroup Spooler ( Print SpoolerC:\\WINDOWS\\system32\\spoolsv.exe) AutoStartup", "Service Tcpip"};
  const Lines started_services = {all_services[1], all_services[2], all_services[3]};
  const Lines folders = {"Common Startup desktop.ini", "Common Startup Outlook.lnk", "Startup ICQ.lnk"};
  struct Case {
    bool nt;
    int scan_nt_service;
    Lines services;
  };
  const std::vector<Case> cases = {{true, 0, {}}, {true, 1, all_services}, {true, 2, started_services}, {false, 1, {}}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.scan_nt_service + (test.nt ? 0 : 100));
    context_.nt = test.nt;
    context_.scan_nt_service = test.scan_nt_service;
    Lines expected = run;
    expected.insert(expected.end(), test.services.begin(), test.services.end());
    expected.insert(expected.end(), folders.begin(), folders.end());
    EXPECT_EQ(StartUpProgramm(context_), expected);
  }
}

TEST_F(InventoryTest, StartUpKeepsTheStartFileSizesInTheRegistryMemory) {
  context_.system_root = "C:\\WINDOWS";
  programs_.sizes = {{"c:\\config.sys", 120}, {"c:\\boot.ini", 211}, {"C:\\WINDOWS\\SYSTEM32\\autoexec.nt", 2151}};
  EXPECT_EQ(StartUpProgramm(context_), Lines{});
  EXPECT_EQ(MemoryValue("Size of config.sys"), "120");
  EXPECT_EQ(MemoryValue("Size of autoexec.bat"), "0");
  EXPECT_EQ(MemoryValue("Size of boot.ini"), "211");
  EXPECT_EQ(MemoryValue("Size of autoexec.nt"), "2151");
  EXPECT_EQ(MemoryValue("Size of config.nt"), "0");

  changes_.clear();
  programs_.sizes["c:\\config.sys"] = 130;
  context_.nt = false;
  StartUpProgramm(context_);
  EXPECT_EQ(changes_, changes::ChangeList{"ATTENTION! Size of config.sys has changed FROM :120 TO :130"});
}

TEST_F(InventoryTest, StartUpRecordsTheAgentsOwnEntryWithoutItsArguments) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"("MevrixAgent"="mevrix.exe /SMART0 /Hidden")", "Registry MevrixAgent (mevrix.exe /SMART0)"},
      {R"("mevrix"="mevrix.exe /SMART")", "Registry mevrix (mevrix.exe /SMART)"},
      {R"("Mevrix"="mevrix.exe /FTP")", "Registry Mevrix (mevrix.exe /FTP)"},
      {R"("Other"="other.exe /SMART1 /x")", "Registry Other (other.exe /SMART1 /x)"},
  };
  for (const auto& [value, line] : cases) {
    SCOPED_TRACE(value);
    registry_.Clear();
    Load("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n" + value + "\n");
    EXPECT_EQ(StartUpProgramm(context_), Lines{line});
  }
}

TEST_F(InventoryTest, WindowsSoftListsProductIdsBrowserClientAndInstalledPrograms) {
  Load(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion]
"ProductId"="55274-OEM-0011903-00102"
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Office\8.0\Registration\ProductID]
@="53491-460-0000000-00000"
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Office\11.0\Registration\{90110419-6000-11D3-8CFE-0150048383C9}]
"ProductID"="73931-640-0000106-57256"
"DigitalProductID"=hex:a4,00,00,00
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Office\11.0\Registration\{Without an identifier}]
"Type"=dword:00000001
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Office\Common\Registration-less]
"ProductID"="not a product key"
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Internet Explorer]
"W2kVersion"="6.0.2800.1106"
"Version"="6.0.2900.2180"
[HKEY_LOCAL_MACHINE\SOFTWARE\Novell\NetWareWorkstation\CurrentVersion]
"Description"="Novell Client for Windows"
"MajorVersion"=dword:00000004
"MinorVersion"=dword:0000005a
"Revision"=dword:00000000
"Level"=dword:00000000
"BuildNumber"="12"
[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\7-Zip]
"DisplayName"="7-Zip 4.42"
[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\AddressBook]
[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\{AC76BA86}]
"DisplayName"="Adobe Reader 7.0.8"
"DisplayVersion"="7.0.8"
)");
  EXPECT_EQ(GetWinSoft(context_),
            (Lines{"Microsoft Windows ID 55274-OEM-0011903-00102", "Microsoft Office 8.0 ID 53491-460-0000000-00000",
                   "Microsoft Office 11.0 ID 73931-640-0000106-57256", "Microsoft Internet Explorier 6.0.2900.2180",
                   "Novell Client for Windows 4.90.0.0 12", "7-Zip 4.42", "Adobe Reader 7.0.8 7.0.8"}));
}

TEST_F(InventoryTest, WindowsSoftReadsOlderBrowserAndClientKeys) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer]\n\"W2kVersion\"=\"5.00.2920.0000\"",
       "Microsoft Internet Explorier 5.00.2920.0000"},
      {"[HKEY_LOCAL_MACHINE\\Network\\Novell\\System Config\\Install\\Client Version]\n"
       "\"Major Version\"=dword:00000003\n\"Minor Version\"=dword:00000002\n\"Revision\"=dword:00000000",
       "Novell Client 3.2.0."},
      {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Novell\\NetWareWorkstation\\CurrentVersion]\n"
       "\"MajorVersion\"=\"4\"\n\"BuildNumber\"=dword:0000000c",
       "Novell Client 4. 12"},
  };
  for (const auto& [key, line] : cases) {
    SCOPED_TRACE(line);
    registry_.Clear();
    Load("REGEDIT4\n\n" + key + "\n");
    EXPECT_EQ(GetWinSoft(context_), Lines{line});
  }
}

TEST_F(InventoryTest, RemoteAccessShowsEachProfileWithItsTextValues) {
  Load(R"(REGEDIT4

[HKEY_CURRENT_USER\RemoteAccess\Profile\Provider]
"User"="ivanov"
"Terminal"=hex:00,01
"Domain"=""
[HKEY_CURRENT_USER\RemoteAccess\Profile\Office]
"Mode"=hex:01,00,00,00
[HKEY_LOCAL_MACHINE\RemoteAccess\Profile\Machine]
"User"="not the user's"
)");
  EXPECT_EQ(GetRemoteAccess(context_), (Lines{"Provider ( User:ivanov Domain: )", "Office"}));
}

TEST_F(InventoryTest, PostAccountsListsMailAndNewsServersOfTheUser) {
  Load(R"(REGEDIT4

[HKEY_CURRENT_USER\SOFTWARE\Microsoft\Internet Account Manager\Accounts\00000001]
"Account Name"="mail.office.ru"
"POP3 Server"="mail.office.ru"
"POP3 User Name"="ivanov"
"POP3 Password2"=hex:73,65,63,72,65,74
"SMTP Server"="smtp.office.ru"
"SMTP Email Address"="ivanov@office.ru"
"SMTP Display Name"="Иванов"
[HKEY_CURRENT_USER\SOFTWARE\Microsoft\Internet Account Manager\Accounts\00000002]
"Account Name"="news.office.ru"
"NNTP Server"="news.office.ru"
"NNTP Email Address"="ivanov@office.ru"
)");
  EXPECT_EQ(GetPostAccounts(context_), RuLines({"POP3 mail.office.ru ivanov mail.office.ru",
                                                "SMTP smtp.office.ru ivanov@office.ru Иванов mail.office.ru",
                                                "NEWS news.office.ru ivanov@office.ru news.office.ru"}));
}

TEST_F(InventoryTest, SharingOfWindowsNtShowsTheShareSettings) {
  Load(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\LanmanServer\Shares]
"Docs"=hex(7):4d,61,78,55,73,65,73,3d,34,32,39,34,39,36,37,32,39,35,00,50,61,74,68,3d,43,3a,5c,44,6f,63,73,\
  00,50,65,72,6d,69,73,73,69,6f,6e,73,3d,30,00,52,65,6d,61,72,6b,3d,42,75,68,00,54,79,70,65,3d,30,00,00
"Limited"=hex(7):4d,61,78,55,73,65,73,3d,31,30,00,50,61,74,68,3d,44,3a,5c,00,54,79,70,65,3d,30,00,00
"Plain"="Path=E:\\"
)");
  EXPECT_EQ(GetSharedDirs(context_), (Lines{"Docs=Path:C:\\Docs Permissions:0 Remark:Buh Type:0",
                                            "Limited=MaxUses:10 Path:D:\\ Type:0", "Plain=Path=E:\\"}));
}

TEST_F(InventoryTest, SharingOfWindows98MarksPasswordsAndRemovesSharesAsAllowed) {
  constexpr char kShares[] = R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Network\LanMan\DOCS]
"Path"="C:\\DOCS"
"Remark"=hex(1):81,e3,e5,a3,a0,ab,e2,a5,e0,a8,ef,00
"Type"=dword:00000000
"Parm1enc"=hex:73,65,63,72,65,74
"Parm2enc"=hex:
[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Network\LanMan\C$]
"Path"="C:\\"
"Type"=dword:00000000
[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Network\LanMan\PRN]
"Path"="LPT1"
"Type"=dword:00000001
"Parm1enc"=hex:
"Parm2enc"=hex:77,72,69,74,65
)";
  constexpr char kLanMan[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Network\\LanMan\\";
  struct Case {
    int remove_shared_dirs;
    bool docs, admin, printer;  // removed
  };
  const std::vector<Case> cases = {{0, false, false, false},
                                   {1, true, false, false},
                                   {2, true, true, false},
                                   {3, true, false, true},
                                   {4, true, true, true}};
  context_.nt = false;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.remove_shared_dirs);
    registry_.Clear();
    Load(kShares);
    context_.remove_shared_dirs = test.remove_shared_dirs;
    const auto removed = [](bool yes) { return std::string(yes ? ", Removed!" : ""); };
    const Lines lines = GetSharedDirs(context_);
    EXPECT_EQ(lines, (Lines{Ru("DOCS=C:\\DOCS Бухгалтерия ,PassWords:Rd") + removed(test.docs),
                            "C$=C:\\ ,PassWords:None" + removed(test.admin),
                            "PRN=LPT1 ,PassWords:Wr" + removed(test.printer)}));
    EXPECT_NE(registry_.KeyExists(RegRoot::kLocalMachine, std::string(kLanMan) + "DOCS"), test.docs);
    EXPECT_NE(registry_.KeyExists(RegRoot::kLocalMachine, std::string(kLanMan) + "C$"), test.admin);
    EXPECT_NE(registry_.KeyExists(RegRoot::kLocalMachine, std::string(kLanMan) + "PRN"), test.printer);
    for (const auto& line : lines) {
      EXPECT_EQ(line.find("secret"), std::string::npos);
      EXPECT_EQ(line.find("write"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace agent::inventory
