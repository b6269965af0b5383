#include "agent/linux/linux_sources.h"
#include "platform/api/machine.h"
#include "shared/text/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "agent/linux/device_ids.h"
#include "agent/linux/edid.h"
#include "shared/text/codepage.h"
#include "tests/support/temp_dir.h"

namespace agent::linux_sources {
namespace {

using shared::text::Ru;
using Lines = std::vector<std::string>;

const std::filesystem::path kMachine = std::filesystem::path(TEST_DATA_DIR) / "linux" / "machine";

std::vector<InterfaceAddress> FixtureAddresses() {
  return {{"lo", "127.0.0.1", "255.0.0.0"},
          {"eno1", "192.168.10.5", "255.255.255.0"},
          {"enx00e04c680001", "192.168.20.7", "255.255.255.0"},
          {"eno1", "10.1.1.5", "255.0.0.0"}};
}

LinuxSources Fixture() { return LinuxSources(kMachine, kMachine / "home" / "ivan", FixtureAddresses); }

// A machine of which nothing can be read: a container without DMI, a user without a home.
LinuxSources Empty(const test_support::TempDir& dir) { return LinuxSources(dir.path(), {}, nullptr); }

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  test_support::WriteBytes(path.string(), text);
}

Lines Containing(const Lines& lines, const std::string& prefix) {
  Lines found;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
               [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
  return found;
}

TEST(LinuxSources, OperatingSystemJoinsReleaseNameAndKernel) {
  EXPECT_EQ(Fixture().OperatingSystem(), "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-13-amd64)");
}

TEST(LinuxSources, BiosJoinsFirmwareAndBoard) {
  EXPECT_EQ(Fixture().Bios(), "American Megatrends Inc. F12 Gigabyte Technology Co., Ltd. H97-D3H 11/26/2014");
}

TEST(LinuxSources, BiosTakesProductNameWithoutBoardName) {
  test_support::TempDir dir;
  WriteFile(dir.path() / "sys/class/dmi/id/bios_vendor", "SeaBIOS\n");
  WriteFile(dir.path() / "sys/class/dmi/id/product_name", "Standard PC (Q35 + ICH9, 2009)\n");
  EXPECT_EQ(Empty(dir).Bios(), "SeaBIOS Standard PC (Q35 + ICH9, 2009)");
}

TEST(LinuxSources, UnreadableMachineGivesFallbacksAndEmptyLists) {
  test_support::TempDir dir;
  const LinuxSources sources = Empty(dir);
  EXPECT_EQ(sources.OperatingSystem(), "Linux");
  // The run driver does not compare a BIOS text beginning with "Block".
  EXPECT_EQ(sources.Bios(), "Blocked in Linux");
  EXPECT_EQ(sources.CurrentConfig(), Lines{});
  EXPECT_EQ(sources.WindowsDevices(), Lines{});
  EXPECT_EQ(sources.WindowsUpdates(), Lines{});
  EXPECT_EQ(sources.WindowsSoft(), Lines{});
  EXPECT_EQ(sources.WindowsStartUp(true), Lines{});
  EXPECT_EQ(sources.RemoteAccess(), Lines{});
  EXPECT_EQ(sources.PostAccounts(), Lines{});
  EXPECT_EQ(sources.Sharing(), Lines{});
}

TEST(LinuxSources, CurrentConfigNamesDisksCardsDisplaysAndMonitors) {
  EXPECT_EQ(Fixture().CurrentConfig(), (Lines{
                                           "HDD WDC WDS100T2B0C-00PXH0 976.76Gb",
                                           "HDD Samsung SSD 860 EVO 500GB 476.94Gb",
                                           "HDD SanDisk Cruzer Blade 14.66Gb",
                                           "CDROM HL-DT-ST DVDRAM GH24NSD1",
                                           "HDD vda 262.14Gb",
                                           "Net Intel Corporation 82574L Gigabit Network Connection",
                                           "Net Realtek USB 10/100/1000 LAN",
                                           "Display Intel Corporation Xeon E3-1200 v3/4th Gen Core Processor "
                                           "Integrated Graphics Controller",
                                           "Display NVIDIA Corporation GP107 [GeForce GTX 1050 Ti]",
                                           "Monitor DELL U2412M",
                                           "Monitor LGD045C",
                                       }));
}

TEST(LinuxSources, WindowsDevicesListsDevicesPrintersBiosProcessorAndNetwork) {
  EXPECT_EQ(Fixture().WindowsDevices(),
            (Lines{
                "VGA compatible controller Intel Corporation Xeon E3-1200 v3/4th Gen Core Processor Integrated "
                "Graphics Controller",
                "Ethernet controller Intel Corporation 82574L Gigabit Network Connection",
                "Bridge Intel Corporation Device 8c4e",
                "VGA compatible controller NVIDIA Corporation GP107 [GeForce GTX 1050 Ti]",
                "Serial bus controller 1b21:1142",
                "USB Logitech, Inc. Unifying Receiver",
                "USB Realtek USB 10/100/1000 LAN",
                "USB 1234:5678",
                "Printer Office_HP socket://192.168.10.20:9100 HP LaserJet 4250 Postscript (recommended)",
                "Printer Buh_Canon smb://fileserver/canon Canon LBP2900",
                "BIOS American Megatrends Inc. F12 11/26/2014",
                "CPU Intel(R) Core(TM) i5-4460  CPU @ 3.20GHz",
                // Cards in the order the system numbers its interfaces; a gateway of
                // 0.0.0.0 makes no line, as on Windows.
                "Net [1]Card enx00e04c680001 r8152",
                "Net [1]IPAddress 192.168.20.7",
                "Net [1]SubnetMask 255.255.255.0",
                "Net [2]Card eno1 e1000e",
                "Net [2]IPAddress 192.168.10.5 10.1.1.5",
                "Net [2]SubnetMask 255.255.255.0 255.0.0.0",
                "Net [2]DefaultGateway 192.168.10.254",
                "Net Route0 10.20.0.0,255.255.0.0,192.168.10.254,5",
                "Net DNSconfig 192.168.10.1 8.8.8.8",
                "Net Domain office.example.com",
                "Net Hostname buh-pc07",
            }));
}

TEST(LinuxSources, WindowsUpdatesKeepTheNewestVersionOfEachUpgradedPackage) {
  // The compressed generation and dpkg.log are not read while the apt history is there.
  EXPECT_EQ(Fixture().WindowsUpdates(),
            (Lines{"libssl3 3.0.11-1~deb12u1", "openssl 3.0.11-1~deb12u2", "tzdata 2024a-0+deb12u1"}));
}

TEST(LinuxSources, WindowsUpdatesKeepOnlyTheLastHundredPackages) {
  test_support::TempDir dir;
  std::string history;
  for (int n = 0; n < 150; ++n) {
    char line[64];
    std::snprintf(line, sizeof line, "Upgrade: pkg%03d:amd64 (1.0, 1.%d)\n", n, n);
    history += line;
  }
  WriteFile(dir.path() / "var/log/apt/history.log", history);
  const Lines updates = Empty(dir).WindowsUpdates();
  ASSERT_EQ(updates.size(), 100u);
  EXPECT_EQ(updates.front(), "pkg050 1.50");
  EXPECT_EQ(updates.back(), "pkg149 1.149");
}

TEST(LinuxSources, WindowsUpdatesReadDpkgLogWithoutAptHistory) {
  test_support::TempDir dir;
  WriteFile(dir.path() / "var/log/dpkg.log.1", "2024-01-01 10:00:00 upgrade nano:amd64 7.2-1 7.2-1+deb12u1\n");
  WriteFile(dir.path() / "var/log/dpkg.log",
            "2024-02-01 10:00:00 install mc:amd64 <none> 3:4.8.29-2\n"
            "2024-02-01 10:00:01 status installed mc:amd64 3:4.8.29-2\n"
            "2024-02-02 10:00:00 upgrade nano:amd64 7.2-1+deb12u1 7.2-1+deb12u2\n");
  EXPECT_EQ(Empty(dir).WindowsUpdates(), (Lines{"nano 7.2-1+deb12u2"}));
}

TEST(LinuxSources, WindowsSoftListsOnlyPackagesInstalledOnPurpose) {
  // An "all" package is marked under the machine's architecture (tzdata).
  EXPECT_EQ(Fixture().WindowsSoft(), (Lines{"firefox-esr 115.8.0esr-1~deb12u1", "fonts-dejavu 2.37-6", "libc6 2.36-9+deb12u4",
                                            "openssh-server 1:9.2p1-2+deb12u2", "vlc 3.0.20-0+deb12u1"}));
}

TEST(LinuxSources, WindowsStartUpListsAutostartEntriesAndEnabledUnits) {
  const Lines autostart{
      "Registry Network (nm-applet)",
      "Registry <Disabled> Print Queue Applet (system-config-printer-applet)",
      // The user's entry replaces the system's entry of the same name.
      "Registry <Disabled> Blueman Applet (blueman-applet)",
      Ru("Registry Учёт (/opt/uchet/run --tray)"),
  };
  EXPECT_EQ(Fixture().WindowsStartUp(false), autostart);
  Lines with_services = autostart;
  for (const char* unit : {"apt-daily.timer", "cron.service", "ssh.service"}) {
    with_services.push_back(std::string("Service ") + unit + " AutoStartup");
  }
  EXPECT_EQ(Fixture().WindowsStartUp(true), with_services);
}

TEST(LinuxSources, RemoteAccessNamesVpnConnectionsOnly) {
  const Lines connections = Fixture().RemoteAccess();
  EXPECT_EQ(connections, (Lines{"wg-home", Ru("Офис VPN")}));
}

TEST(LinuxSources, PostAccountsListMailAndNewsServersWithoutPasswords) {
  EXPECT_EQ(Fixture().PostAccounts(), (Lines{
                                          "POP3 pop.example.com ivan ivan@example.com",
                                          "POP3 imap.mail.example.org ivan.p Work",
                                          Ru("NEWS news.example.com ivan@example.com Иван Петров News"),
                                          Ru("SMTP smtp.example.com ivan@example.com Иван Петров Home"),
                                          "SMTP smtp.mail.example.org ivan@mail.example.org Ivan \"Vanya\" P.",
                                      }));
}

TEST(LinuxSources, SharingListsSambaSharesAndNfsExports) {
  EXPECT_EQ(Fixture().Sharing(), (Lines{
                                     "homes=Home Directories",
                                     Ru("Docs=/srv/samba/docs Документы отдела"),
                                     "Scan=/srv/scan",
                                     "/srv/nfs/public=192.168.10.0/24(ro,sync) backup(rw,no_root_squash)",
                                     "/srv/nfs/with blank=*(ro)",
                                     "/srv/media=192.168.10.5(rw)",
                                 }));
}

TEST(LinuxSources, NoLineCarriesASecretOfTheFixture) {
  const LinuxSources sources = Fixture();
  Lines all;
  for (const Lines& list : {sources.WindowsDevices(), sources.RemoteAccess(), sources.PostAccounts(),
                            sources.Sharing(), sources.WindowsStartUp(true)}) {
    all.insert(all.end(), list.begin(), list.end());
  }
  for (const std::string& line : all) {
    SCOPED_TRACE(line);
    for (const char* secret : {"Secret1", "Secret2", "Secret3", "private-key", "HomeWifi"}) {
      EXPECT_EQ(line.find(secret), std::string::npos);
    }
  }
}

TEST(LinuxSources, ListGivesEachSectionItsCollector) {
  const LinuxSources sources = Fixture();
  struct Case {
    collect::ListKind kind;
    Lines lines;
  };
  for (const Case& c : std::vector<Case>{{collect::ListKind::kCurrentConfig, sources.CurrentConfig()},
                                         {collect::ListKind::kWindowsDevices, sources.WindowsDevices()},
                                         {collect::ListKind::kWindowsUpdates, sources.WindowsUpdates()},
                                         {collect::ListKind::kWindowsSoft, sources.WindowsSoft()},
                                         {collect::ListKind::kRemoteAccess, sources.RemoteAccess()},
                                         {collect::ListKind::kPostAccounts, sources.PostAccounts()},
                                         {collect::ListKind::kSharing, sources.Sharing()}}) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_FALSE(c.lines.empty());
    EXPECT_EQ(sources.List(c.kind, false), c.lines);
  }
  EXPECT_EQ(sources.List(collect::ListKind::kWindowsStartUp, false), sources.WindowsStartUp(false));
  EXPECT_EQ(sources.List(collect::ListKind::kWindowsStartUp, true), sources.WindowsStartUp(true));
}

// This machine, whatever it is: every collector runs through, and where the machine
// has data the lists have lines.
TEST(LinuxSources, ThisMachineGivesSaneResults) {
  auto machine = platform::OpenMachine();
  ASSERT_TRUE(machine.ok());
  platform::Machine& real = **machine;
  const LinuxSources sources("/", shared::text::Cp1251ToUtf8(real.HomeFolder()),
                             [&real] { return real.network().InterfaceAddresses(); });
  const std::string system = sources.OperatingSystem();
  EXPECT_FALSE(system.empty());
  if (std::filesystem::exists("/etc/os-release")) {
    EXPECT_NE(system, "Linux");
  }
  EXPECT_FALSE(sources.Bios().empty());
  const std::vector<Lines> lists{sources.CurrentConfig(), sources.WindowsDevices(), sources.WindowsUpdates(),
                                 sources.WindowsSoft(),   sources.WindowsStartUp(true), sources.RemoteAccess(),
                                 sources.PostAccounts(),  sources.Sharing()};
  for (const Lines& list : lists) {
    for (const std::string& line : list) {
      SCOPED_TRACE(line);
      EXPECT_FALSE(line.empty());
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    }
  }
  // An unchanged machine reads the same twice.
  EXPECT_EQ(sources.WindowsDevices(), lists[1]);
  EXPECT_EQ(sources.WindowsSoft(), lists[3]);
  if (std::filesystem::exists("/proc/cpuinfo")) {
    EXPECT_FALSE(Containing(lists[1], "CPU").empty());
  }
  if (!std::filesystem::exists("/var/lib/dpkg/status")) return;
  EXPECT_FALSE(lists[3].empty());
  // The same packages as the package tool counts as installed on purpose.
  if (FILE* pipe = ::popen("apt-mark showmanual 2>/dev/null", "r")) {
    std::set<std::string> names;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
      std::string name(buffer);
      name = name.substr(0, name.find_first_of(":\n"));
      if (!name.empty()) names.insert(name);
    }
    if (::pclose(pipe) == 0 && !names.empty()) {
      std::set<std::string> ours;
      for (const std::string& line : lists[3]) ours.insert(line.substr(0, line.find(' ')));
      EXPECT_EQ(ours, names);
    }
  }
}

TEST(DeviceIds, NamesFallBackToNumbers) {
  // The same list parsed at once and read from the system's file maker by maker.
  const std::string text =
      "# comment\n8086  Intel Corporation\n\t10d3  82574L Gigabit Network Connection\n\t\t8086 a01f  Subsystem\n"
      "10ec  Realtek\r\n\t8139  RTL-8139\r\n1af4  Red Hat, Inc.\n\t1000  Virtio network device\n"
      "C 02  Network controller\n\t00  Ethernet controller\nL 0409  English\n\t10d3  not a device\n";
  test_support::TempDir root;
  std::filesystem::create_directories(root.path() / "usr/share/hwdata");
  test_support::WriteBytes((root.path() / "usr/share/hwdata/pci.ids").string(), text);
  const std::vector<std::pair<const char*, DeviceIds>> lists = {{"parsed", DeviceIds::Parse(text)},
                                                                 {"loaded", DeviceIds::Load(root.path(), "pci.ids")},
                                                                 {"loaded for the makers present",
                                                                  DeviceIds::Load(root.path(), "pci.ids", {0x8086, 0x1af4})}};
  for (const auto& [how, ids] : lists) {
    SCOPED_TRACE(how);
    struct Case {
      std::uint16_t vendor, device;
      std::string name;
    };
    for (const Case& c : std::vector<Case>{{0x8086, 0x10d3, "Intel Corporation 82574L Gigabit Network Connection"},
                                           {0x8086, 0xa01f, "Intel Corporation Device a01f"},
                                           {0x1af4, 0x1000, "Red Hat, Inc. Virtio network device"},
                                           {0x10ec, 0x8139, "Realtek RTL-8139"},
                                           {0x10ec, 0x10d3, "Realtek Device 10d3"},
                                           {0x1234, 0x1000, "1234:1000"},
                                           {0x8086, 0x10d3, "Intel Corporation 82574L Gigabit Network Connection"}}) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(ids.DeviceName(c.vendor, c.device), c.name);
    }
    EXPECT_EQ(ids.ClassName(0x02, 0x00), "Ethernet controller");
    EXPECT_EQ(ids.ClassName(0x02, 0x80), "Network controller");
    EXPECT_EQ(ids.ClassName(0x0c, 0x03), "Serial bus controller");
    EXPECT_EQ(ids.ClassName(0xff, 0x00), "Class ff00");
    EXPECT_FALSE(ids.Vendor(0x0409));
  }
  EXPECT_EQ(DeviceIds::Load(root.path() / "absent", "pci.ids").DeviceName(0x8086, 0x10d3), "8086:10d3");
}

TEST(Edid, MonitorTextTakesTheNameDescriptorOrThePnpIdentifier) {
  std::string edid(128, '\0');
  edid.replace(0, 8, std::string("\x00\xFF\xFF\xFF\xFF\xFF\xFF\x00", 8));
  edid[8] = 0x10;  // "DEL": 4, 5, 12 in five bits each
  edid[9] = static_cast<char>(0xAC);
  edid[10] = static_cast<char>(0xB6);
  edid[11] = static_cast<char>(0xA0);
  struct Case {
    std::string name;
    std::string edid;
    std::string text;
  };
  std::string named = edid;
  named.replace(90, 18, std::string("\x00\x00\x00\xFC\x00", 5) + "DELL U2412M\n  ");
  std::string serial_only = edid;
  serial_only.replace(72, 18, std::string("\x00\x00\x00\xFF\x00", 5) + "0FFXD1234567\n");
  for (const Case& c : std::vector<Case>{{"name descriptor", named, "DELL U2412M"},
                                         {"no name", serial_only, "DELA0B6"},
                                         {"empty output", "", ""},
                                         {"not an EDID", std::string(128, 'x'), ""}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MonitorText(c.edid), c.text);
  }
}

}  // namespace
}  // namespace agent::linux_sources
