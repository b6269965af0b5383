/*
 * Checks how a Linux mount table is turned into drive letters with type, label, serial, file
 * system and free space. The fixture builds a small imitation of proc, dev and sys below a
 * temporary root, and CreateLinuxVolumes is pointed at that root instead of the real one. Free
 * space comes from a callback that records the folders it is asked about, so tests can check the
 * path as well as the figures. The remaining tests use smaller roots of their own, the UUID
 * conversion alone, or the real machine.
 */
#include "platform/linux/linux_volumes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/linux/linux_hardware.h"
#include "shared/text/codepage.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  test_support::WriteBytes(path.string(), text);
}

// The target is stored as text and need not exist. "../../sda2" seen from dev/disk/by-label leads
// to dev/sda2, a file no test creates, so only the name can be used.
void Link(const fs::path& link, const std::string& target) {
  fs::create_directories(link.parent_path());
  fs::create_symlink(target, link);
}

// A desktop: system, EFI and home partitions, a USB stick, a DVD, two network shares,
// and what is no drive (kernel file systems, a snap, a bind mount, a second mount of
// the system partition, a container's overlay).
class LinuxVolumesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // In each mountinfo line the fourth field is the mounted part of the file system and the fifth
    // the mount point. "/ivan/data" in the fourth field marks the bind mount. Spaces are written
    // in octal, as in USB\040STICK.
    const fs::path root = dir_.path();
    WriteFile(root / "proc/self/mountinfo",
              "21 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
              "22 21 0:5 / /proc rw,nosuid - proc proc rw\n"
              "23 21 0:20 / /sys rw - sysfs sysfs rw\n"
              "24 21 8:1 / /boot/efi rw shared:2 - vfat /dev/sda1 rw\n"
              "25 21 8:3 / /home rw - ext4 /dev/sda3 rw\n"
              "26 21 8:17 / /media/ivan/USB\\040STICK rw - ntfs3 /dev/sdb1 rw\n"
              "27 21 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
              "28 21 0:40 / /mnt/share rw - cifs //fileserver/docs rw,username=ivan\n"
              "29 21 0:41 / /mnt/nfs rw - nfs4 nas:/export/backup rw\n"
              "30 21 7:0 / /snap/core/123 ro - squashfs /dev/loop0 ro\n"
              "31 21 0:30 / /run rw - tmpfs tmpfs rw\n"
              "32 21 8:3 /ivan/data /srv/data rw - ext4 /dev/sda3 rw\n"
              "33 21 8:2 / /mnt/again rw - ext4 /dev/sda2 rw\n"
              "34 21 0:50 / /var/lib/docker/overlay2/x/merged rw - overlay overlay rw\n");
    // Label links escape a space as \x20, unlike the octal form of the mount table; the expected
    // label is "Debian root".
    Link(root / "dev/disk/by-label/Debian\\x20root", "../../sda2");
    // Stored in UTF-8 on disk, expected back in code page 1251.
    Link(root / "dev/disk/by-label" / shared::text::Cp1251ToUtf8(shared::text::Ru("ФЛЕШКА")), "../../sdb1");
    Link(root / "dev/disk/by-uuid/6a1b2c3d-1111-2222-3333-444455556666", "../../sda2");
    Link(root / "dev/disk/by-uuid/1A2B-3C4D", "../../sda1");
    Link(root / "dev/disk/by-uuid/0123456789ABCDEF", "../../sdb1");
    WriteFile(root / "sys/block/sda/removable", "0\n");
    // A partition is a folder inside its disk's folder, which ties sda2 to the `removable` flag of
    // sda. sda1 and sda3 get no such folder and are still expected to be fixed.
    fs::create_directories(root / "sys/block/sda/sda2");
    WriteFile(root / "sys/block/sdb/removable", "1\n");
    fs::create_directories(root / "sys/block/sdb/sdb1");
  }

  std::unique_ptr<Volumes> Create() {
    // The callback captures `this`, so the Volumes object must not outlive the fixture; the tests
    // keep it in a local variable.
    return CreateLinuxVolumes(dir_.path().string(), [this](const std::string& folder) -> std::optional<DiskSpace> {
      asked_.push_back(folder);
      return DiskSpace{100 * 1048576ull, 40 * 1048576ull};
    });
  }

  test_support::TempDir dir_;
  // Folders passed to the space callback, in call order.
  std::vector<std::string> asked_;
};

TEST_F(LinuxVolumesTest, DrivesFollowTheRootThenMountPointOrder) {
  const auto volumes = Create();
  struct Case {
    char letter;
    DriveType type;
    std::string label;
    std::uint32_t serial;
    std::string file_system;
  };
  // After the root, mount points are sorted as text, not taken in table order: /mnt/nfs gets H
  // before /mnt/share, though the table has them the other way round. /mnt/again is a second mount
  // of sda2 and /srv/data a bind mount, so neither uses up a letter. A serial of 0 means that no
  // UUID link leads to the device.
  for (const Case& c : std::vector<Case>{
           {'C', DriveType::kFixed, "Debian root", 0x1d6c2c3d, "ext4"},
           {'D', DriveType::kFixed, "/boot/efi", 0x1A2B3C4D, "vfat"},
           // No label: the mount point stands in its place.
           {'E', DriveType::kFixed, "/home", 0, "ext4"},
           {'F', DriveType::kCdrom, "/media/cdrom", 0, "iso9660"},
           {'G', DriveType::kRemovable, shared::text::Ru("ФЛЕШКА"), 0x89ABCDEF, "ntfs3"},
           {'H', DriveType::kRemote, "/mnt/nfs", 0, "nfs4"},
           {'I', DriveType::kRemote, "/mnt/share", 0, "cifs"},
       }) {
    SCOPED_TRACE(c.letter);
    EXPECT_EQ(volumes->TypeOf(c.letter), c.type);
    const auto info = volumes->Info(c.letter);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->label, c.label);
    EXPECT_EQ(info->serial, c.serial);
    EXPECT_EQ(info->file_system, c.file_system);
  }
  // The first letter past the last drive.
  EXPECT_EQ(volumes->TypeOf('J'), DriveType::kNoRootDir);
  // Bit 0 stands for A:, so C: to I: are bits 2 to 8: 0x1FF without the lowest two bits is 0x1FC.
  EXPECT_EQ(volumes->LogicalDrives(), 0x1FCu);  // C: to I:
}

TEST_F(LinuxVolumesTest, RemoteDrivesNameTheirShares) {
  const auto volumes = Create();
  EXPECT_EQ(volumes->RemoteName('H'), "nas:/export/backup");
  EXPECT_EQ(volumes->RemoteName('I'), "//fileserver/docs");
  // A local drive has no share name, rather than an empty one.
  EXPECT_FALSE(volumes->RemoteName('C'));
}

TEST_F(LinuxVolumesTest, SpaceIsAskedOfTheMountPointBelowTheRoot) {
  const auto volumes = Create();
  const auto space = volumes->Space('E');
  ASSERT_TRUE(space);
  EXPECT_EQ(space->total_bytes, 100 * 1048576ull);
  EXPECT_EQ(space->free_bytes, 40 * 1048576ull);
  // E: is /home, but the question must go to the folder below the test root. The single entry also
  // shows that building the drives did not ask for space.
  EXPECT_EQ(asked_, std::vector<std::string>{(dir_.path() / "home").string()});
  EXPECT_FALSE(volumes->Space('Z'));
}

TEST(LinuxVolumes, ContainerOverlayIsTheSystemDrive) {
  test_support::TempDir dir;
  WriteFile(dir.path() / "proc/self/mountinfo",
            "500 400 0:60 / / rw - overlay overlay rw,lowerdir=/l,upperdir=/u\n"
            "501 500 254:1 /var/lib/docker/containers/abc/hosts /etc/hosts rw - ext4 /dev/vda1 rw\n"
            "502 500 0:61 / /dev rw - tmpfs tmpfs rw\n");
  // The overlay in the desktop fixture is no drive; mounted at "/" it becomes C:. The hosts file
  // is left out, since its fourth field is not "/".
  const auto volumes = CreateLinuxVolumes(dir.path().string(), nullptr);
  EXPECT_EQ(volumes->LogicalDrives(), 1u << 2);
  EXPECT_EQ(volumes->TypeOf('C'), DriveType::kFixed);
  EXPECT_EQ(volumes->Info('C')->label, "/");
  EXPECT_EQ(volumes->Info('C')->file_system, "overlay");
  // With no callback given the answer is empty; calling an empty std::function would throw
  // instead.
  EXPECT_FALSE(volumes->Space('C'));
}

TEST(LinuxVolumes, MissingMountTableGivesNoDrives) {
  test_support::TempDir dir;
  // The root is an empty folder. The missing table must give an object without drives, not a
  // failure.
  const auto volumes = CreateLinuxVolumes(dir.path().string(), StatvfsSpace);
  EXPECT_EQ(volumes->LogicalDrives(), 0u);
  EXPECT_EQ(volumes->TypeOf('C'), DriveType::kNoRootDir);
  EXPECT_FALSE(volumes->Info('C'));
}

TEST(LinuxVolumes, SerialOfUuidByForm) {
  struct Case {
    std::string uuid;
    std::uint32_t serial;
  };
  // The short form only loses its dash. Sixteen digits give their last eight. The long form is
  // folded by XOR of its four 32-bit words: 6a1b2c3d ^ 11112222 ^ 33334444 ^ 55556666 = 1d6c2c3d.
  // Text in none of these forms gives 0, the same as having no UUID.
  for (const Case& c : std::vector<Case>{{"1A2B-3C4D", 0x1A2B3C4D},
                                         {"0123456789ABCDEF", 0x89ABCDEF},
                                         {"6a1b2c3d-1111-2222-3333-444455556666", 0x1d6c2c3d},
                                         {"", 0},
                                         {"not-a-uuid", 0}}) {
    SCOPED_TRACE(c.uuid);
    EXPECT_EQ(SerialOfUuid(c.uuid), c.serial);
  }
}

TEST(LinuxVolumes, ThisMachineHasASystemDriveWithItsSize) {
  // Without arguments the real system is read, so only facts that hold on any machine with a
  // mounted root are checked.
  const auto volumes = CreateLinuxVolumes();
  if (!fs::exists("/proc/self/mountinfo")) GTEST_SKIP() << "no mount table";
  EXPECT_NE(volumes->LogicalDrives() & (1u << 2), 0u);
  EXPECT_NE(volumes->TypeOf('C'), DriveType::kNoRootDir);
  const auto space = volumes->Space('C');
  ASSERT_TRUE(space);
  EXPECT_GT(space->total_bytes, 0u);
  EXPECT_LE(space->free_bytes, space->total_bytes);
}

}  // namespace
}  // namespace platform
