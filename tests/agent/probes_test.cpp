/*
 * Tests for the probes that put drives, BIOS and Windows version into report text. The simulated
 * machines are written as plain text: a Description feeds the fixture volumes and the fixture
 * Windows, RegistryFrom turns .reg text into an in-memory registry, and RomImage lays out a BIOS
 * area. Each probe then runs on that input, and its result is compared mostly as whole strings, so
 * blanks, separators and order in the expected texts matter.
 */
#include <gtest/gtest.h>

#include "agent/probes/drives.h"
#include "agent/probes/system_texts.h"
#include "platform/common/memory_registry.h"
#include "platform/common/reg_file.h"
#include "platform/fixture/fixture_hardware.h"

namespace agent::probes {
namespace {

using platform::Description;

// Adds the REGEDIT4 header itself, so callers pass only keys and values. The check is an EXPECT
// because a gtest ASSERT cannot be used in a function that returns a value; after a parse failure
// the test carries on with an empty registry.
platform::MemoryRegistry RegistryFrom(const std::string& reg) {
  platform::MemoryRegistry registry;
  auto parsed = platform::ParseRegFile("REGEDIT4\r\n\r\n" + reg);
  EXPECT_TRUE(parsed.ok());
  if (parsed.ok()) registry.Load(*parsed);
  return registry;
}

TEST(GetDrives, DescribesEveryKindOfDrive) {
  const Description machine(
      "[Drives]\r\nA=removable\r\nC=fixed;SYSTEM;1a2b3c4d;NTFS;40000;12345\r\nD=cdrom\r\nE=remote;\\\\srv\\share\r\n"
      "F=ramdisk\r\nG=unknown\r\nH=fixed;;0;FAT32;1000;50\r\nK=fixed;DATA;0;NTFS;2000;1500\r\n");
  auto volumes = platform::CreateFixtureVolumes(machine);
  // Probes drives 1 to 9, that is A to I, with a blank between thousands. The 10 cannot be a limit
  // in Mb: H raises the alarm with 50 Mb free of 1000, which is 5 percent, while C has about 31
  // percent free and stays silent.
  const collect::DriveScan scan = GetDrives(*volumes, 1, 9, 10, ' ');
  const std::vector<std::string> expected = {
      "A:\\ REMOVABLE",
      "B:\\",
      "C:\\ Hard Disk(SYSTEM),Serial 1A2B3C4D, 40 000 Mb NTFS (free 12 345 Mb) ",
      "D:\\ CDROM",
      "E:\\ Network \\\\srv\\share",
      "F:\\ RAM disk",
      "G:\\ Error",
      "H:\\ Hard Disk(),Serial 00000000, 1 000 Mb FAT32 (free 50 Mb) ",
      "I:\\",
  };
  EXPECT_EQ(scan.lines, expected);
  EXPECT_EQ(scan.total_hdd_mb, 43000);  // K: lies past the probed range and still counts
  // Unlike the total, the free space covers only the probed drives, so the 1500 Mb of K is absent.
  EXPECT_EQ(scan.fixed_free_mb, (std::vector<long long>{12345, 50}));
  EXPECT_EQ(scan.alarms, std::vector<std::string>{"Drive H: Free 50 Mb ( Total 1000 Mb )"});
  // Indexed by drive letter from A = 0, so C is 2 and K is 10. The size is divided by 1000, not
  // 1024: 40000 Mb gives 40.0.
  EXPECT_DOUBLE_EQ(scan.size_gb[2], 40.0);
  EXPECT_DOUBLE_EQ(scan.size_gb[10], 2.0);
}

TEST(GetDrives, OnlyCProbedStillCountsTheOtherFixedDisks) {
  // Z has 1 Mb free of 300, so it would raise an alarm if the alarms covered drives outside the
  // probed range.
  const Description machine("[Drives]\r\nC=fixed;S;1;NTFS;100;90\r\nD=fixed;S;1;NTFS;200;190\r\nZ=fixed;S;1;NTFS;300;1\r\n");
  auto volumes = platform::CreateFixtureVolumes(machine);
  const collect::DriveScan scan = GetDrives(*volumes, 3, 3, 10, '\xA0');
  ASSERT_EQ(scan.lines.size(), 1u);
  EXPECT_EQ(scan.total_hdd_mb, 600);
  EXPECT_TRUE(scan.alarms.empty());  // only the probed drives raise alarms
}

TEST(GetBiosInfo, NtTextFromTheRegistry) {
  struct Case {
    const char* name;
    std::string reg;
    const char* expected;
  };
  // In the first case the version is a multi-string value and only its first string is reported;
  // the two nested DSDT key names follow the product. AcpiOem never appears in the text itself,
  // but the last case shows that without it WbemProduct is dropped.
  const std::vector<Case> cases = {
      {"version, OEM product, ACPI tables and date",
       "[HKEY_LOCAL_MACHINE\\Hardware\\Description\\System]\r\n"
       "\"SystemBiosVersion\"=hex(7):41,53,55,53,20,2d,20,31,30,30,35,00,42,49,4f,53,00,00\r\n"
       "\"SystemBiosDate\"=\"08/13/04\"\r\n"
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\OemInfo]\r\n"
       "\"AcpiOem\"=\"A M I \"\r\n\"WbemProduct\"=\"P4P800\"\r\n"
       "[HKEY_LOCAL_MACHINE\\HARDWARE\\ACPI\\DSDT\\A0036]\r\n[HKEY_LOCAL_MACHINE\\HARDWARE\\ACPI\\DSDT\\A0036\\A0036000]\r\n",
       "ASUS - 1005 P4P800 A0036 A0036000 08/13/04"},
      {"no readable version", "[HKEY_LOCAL_MACHINE\\Hardware\\Description\\System]\r\n\"SystemBiosVersion\"=\"ab\"\r\n",
       "Blocked in Windows NT"},
      {"product without ACPI OEM is left out",
       "[HKEY_LOCAL_MACHINE\\Hardware\\Description\\System]\r\n\"SystemBiosVersion\"=\"AWARD 6.0\"\r\n"
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\OemInfo]\r\n"
       "\"WbemProduct\"=\"X\"\r\n",
       "AWARD 6.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto registry = RegistryFrom(c.reg);
    EXPECT_EQ(GetBiosInfoNT(registry), c.expected);
  }
}

// A BIOS area of 64 KB with texts placed at physical addresses.
class RomImage {
 public:
  // Offset 0 of the area stands for physical address 0xF0000.
  RomImage() : area_(0x10000, '\0') {}
  // Address 0xFE061 becomes offset 0xE061. The text must end within the 64 KB, otherwise the
  // string grows, and an address below 0xF0000 wraps to a huge offset that makes replace throw.
  // Returning the image lets calls be chained.
  RomImage& At(size_t address, const std::string& text) {
    area_.replace(address - 0xF0000, text.size(), text);
    return *this;
  }
  const std::string& area() const { return area_; }

 private:
  std::string area_;
};

TEST(GetBiosInfo, RomScanOf95And98Family) {
  struct Case {
    const char* name;
    RomImage image;
    const char* expected;
  };
  // The AMI parts are joined in a fixed order, not by address: 0xFF532 comes before 0xFF478, and
  // its padding is trimmed. In the Toshiba case the text before the search word is dropped and the
  // control byte becomes a blank; its literal is split because \x011 would be read as one escape.
  // The IBIOSI tag is cut to 20 characters, its 8-character mark plus 12.
  const std::vector<Case> cases = {
      {"Award", RomImage().At(0xFE061, "Award Modular BIOS v4.51PG").At(0xFEC71, "AWARD SOFTWARE").At(0xFFFF5, "07/15/98"),
       "Award Modular BIOS v4.51PG AWARD SOFTWARE  07/15/98"},  // no ASUS text: two blanks
      {"AMI", RomImage().At(0xFF400, "AMIBIOS (C)1996 American Megatrends").At(0xFF532, "  51-0102-1101-00111111  ")
                  .At(0xFF478, "101094").At(0xFF4F0, "AMI-X").At(0xFFFF5, "10/10/94"),
       "AMIBIOS (C)1996 American 51-0102-1101-00111111 101094 AMI-X  10/10/94"},
      {"Compaq with the copyright line excluded",
       RomImage().At(0xF2000, "Compaq ALL RIGHTS RESERVED").At(0xF3000, "Compaq Deskpro 2000").At(0xFFFEA, "COMPAQ"),
       "Compaq Deskpro 2000"},
      {"first search word found, with the ASUS text and no date beyond",
       RomImage().At(0xF4000, "xx TOSHIBA Satellite\x01" "1").At(0xF5000, "ASUS P2B ACPI BIOS"),
       "TOSHIBA Satellite 1 ASUS P2B ACPI BIOS"},
      {"IBIOSI tag", RomImage().At(0xF4000, "PHOENIX something").At(0xFF870, "$IBIOSI$1234567890123456789"),
       "PHOENIX something $IBIOSI$123456789012"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetBiosInfoRom(c.image.area()), c.expected);
  }
}

TEST(GetOSVersion, NamesEveryFamily) {
  struct Case {
    const char* windows;  // [Windows] lines
    const char* product;  // ProductType, may be empty
    const char* expected;
  };
  // With NT=0 the build number carries the version in its high word, so only the low word is
  // printed: 0x045A0BB8 gives 0x0BB8 = 3000. The slash stays when the service pack is empty, and
  // the quotes keep the blanks around a value such as " A ".
  const std::vector<Case> cases = {
      {"Major=5\r\nMinor=1\r\nBuild=2600\r\nServicePack=Service Pack 2", "WinNT",
       "Windows XP build 2600/Service Pack 2,Russian"},
      {"Major=5\r\nMinor=0\r\nBuild=2195\r\nServicePack=Service Pack 4", "LanmanNT",
       "Windows 2000 build 2195(Domain Controller)/Service Pack 4,Russian"},
      {"Major=5\r\nMinor=2\r\nBuild=3790\r\nServicePack=", "ServerNT", "Windows 2003 build 3790(Server)/,Russian"},
      {"Major=4\r\nMinor=0\r\nBuild=1381\r\nServicePack=Service Pack 6", "", "Windows NT build 1381/Service Pack 6,Russian"},
      {"Major=3\r\nMinor=51\r\nBuild=1057\r\nServicePack=", "", "Windows NT 3.51 build 1057/,Russian"},
      {"Major=4\r\nMinor=0\r\nNT=0\r\nBuild=0x040003B6\r\nServicePack=\" B\"", "", "Windows 95/ B,Russian"},
      {"Major=4\r\nMinor=10\r\nNT=0\r\nBuild=0x040A07CE\r\nServicePack=\" A \"", "", "Windows 98SE vers 4.10.1998/ A ,Russian"},
      {"Major=4\r\nMinor=10\r\nNT=0\r\nBuild=0x040A08AE\r\nServicePack=", "", "Windows 98 vers 4.10.2222/,Russian"},
      {"Major=4\r\nMinor=90\r\nNT=0\r\nBuild=0x045A0BB8\r\nServicePack=", "", "Windows ME vers 4.90.3000/,Russian"},
      {"Major=6\r\nMinor=1\r\nBuild=7601\r\nServicePack=Service Pack 1", "", "Windows 6.1 build 7601/Service Pack 1,Russian"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    const Description machine(std::string("[Windows]\r\n") + c.windows + "\r\n");
    auto windows = platform::CreateFixtureWindows("/nonexistent", machine);
    // For an empty product the value is still written, as an empty string, so these cases do not
    // cover a missing ProductType.
    auto registry = RegistryFrom(std::string("[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\ProductOptions]\r\n") +
                                 "\"ProductType\"=\"" + c.product + "\"\r\n");
    EXPECT_EQ(GetOSVersion(*windows, registry), c.expected);
  }
}

}  // namespace
}  // namespace agent::probes
