/*
 * Checks how ATA register sets are packed into SCSI pass-through commands, how the answers are
 * judged, and how the resulting device behaves on the machine's own disks. The first two parts
 * compare fixed bytes and need no hardware. The last one follows the order of calls a user of the
 * device needs: Open, GetVersion for the drive map, ReadData for the mapped drives, then Close.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/ata_pass_through.h"
#include "platform/linux/linux_hardware.h"

namespace platform {
namespace {

// Registers of the SMART read command: 0x4F and 0xC2 are the signature ATA requires in the
// cylinder registers. drive_head 0xB0 selects the second drive of a channel.
DriveCommand ReadAttributes() {
  DriveCommand c;
  c.features = 0xD0;
  c.sector_count = 1;
  c.sector_number = 1;
  c.cylinder_low = 0x4F;
  c.cylinder_high = 0xC2;
  c.drive_head = 0xB0;
  c.command = 0xB0;
  return c;
}

TEST(AtaPassThroughCdb, PlacesTheRegistersOfBothLayouts) {
  using Cdb = std::array<std::uint8_t, 16>;
  // In the 16-byte form each register has a zero high byte before it, so features land at byte 4
  // and sector count at 6. The 12-byte form packs them from byte 3 and leaves the last four array
  // bytes zero. Both turn drive_head 0xB0 into 0xA0: the drive-select bit is dropped.
  EXPECT_EQ(AtaPassThroughCdb(true, ReadAttributes(), true),
            (Cdb{0x85, 0x08, 0x0E, 0, 0xD0, 0, 1, 0, 1, 0, 0x4F, 0, 0xC2, 0xA0, 0xB0, 0}));
  EXPECT_EQ(AtaPassThroughCdb(false, ReadAttributes(), true),
            (Cdb{0xA1, 0x08, 0x0E, 0xD0, 1, 1, 0x4F, 0xC2, 0xA0, 0xB0, 0, 0, 0, 0, 0, 0}));
  DriveCommand enable = ReadAttributes();
  enable.features = 0xD8;
  enable.sector_count = 0;
  enable.sector_number = 0;
  enable.drive_head = 0xA0;
  // Without a data phase byte 1 changes from 0x08 (protocol 4, data in) to 0x06 (protocol 3, no
  // data), and the transfer flags in byte 2 become 0.
  EXPECT_EQ(AtaPassThroughCdb(true, enable, false),
            (Cdb{0x85, 0x06, 0x00, 0, 0xD8, 0, 0, 0, 0, 0, 0x4F, 0, 0xC2, 0xA0, 0xB0, 0}));
}

TEST(PassThroughSucceeded, ReadsStatusAndSenseOfTheTranslationLayer) {
  // Takes int because values such as 0xC2 would be a narrowing error in a braced list of signed
  // char.
  const auto bytes = [](std::vector<int> values) {
    std::string text;
    for (int v : values) text += static_cast<char>(v);
    return text;
  };
  // Descriptor sense with the ATA status return descriptor (09h) at byte 8.
  const std::string ata_ok =
      bytes({0x72, 0x01, 0x00, 0x1D, 0, 0, 0, 14, 0x09, 0x0C, 0, 0x00, 0, 0, 0, 0, 0, 0x4F, 0, 0xC2, 0xA0, 0x50});
  // Same descriptor with error register 0x04 at byte 11 and status 0x51 at byte 21; bit 0 of the
  // status is the error bit that 0x50 lacks.
  const std::string ata_aborted =
      bytes({0x72, 0x01, 0x00, 0x1D, 0, 0, 0, 14, 0x09, 0x0C, 0, 0x04, 0, 0, 0, 0, 0, 0x4F, 0, 0xC2, 0xA0, 0x51});
  struct Case {
    const char* name;
    PassThroughAnswer answer;
    bool succeeded;
  };
  const std::string illegal_request = bytes({0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x20, 0x00});
  const std::string aborted = bytes({0x72, 0x0B, 0x00, 0x00, 0, 0, 0, 0});
  // Fixed format keeps the registers elsewhere: error at byte 3, status at byte 4.
  const std::string fixed_ata_error = bytes({0x70, 0, 0x01, 0x04, 0x51, 0, 0, 10, 0, 0, 0, 0, 0x00, 0x1D});
  const std::string unknown = bytes({0x7F, 0, 0});
  // Status 2 is a check condition. Driver value 8 comes with sense data and appears in the one
  // successful sense case too, so neither number alone decides.
  const std::vector<Case> cases = {
      {"good", {0, 0, 0, {}}, true},
      {"host error", {0, 7, 0, {}}, false},
      {"driver timeout", {0, 0, 6, {}}, false},
      {"check condition without sense", {2, 0, 0, {}}, false},
      {"ATA registers without error", {2, 0, 8, ata_ok}, true},
      {"ATA registers with error", {2, 0, 8, ata_aborted}, false},
      {"opcode not supported", {2, 0, 8, illegal_request}, false},
      {"aborted command", {2, 0, 8, aborted}, false},
      {"fixed sense with error bit", {2, 0, 8, fixed_ata_error}, false},
      {"unknown sense format", {2, 0, 8, unknown}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PassThroughSucceeded(c.answer), c.succeeded);
  }
}

// Runs on whatever disks the machine has; a machine without ATA disks (virtio) or a
// caller without the right to send raw commands takes the path of no driver.
TEST(LinuxSmartDevice, AnswersEveryMappedDriveOrHasNoDriver) {
  const auto device = CreateLinuxSmartDevice();
  if (!device->Open()) {
    EXPECT_FALSE(device->GetVersion());
    device->Close();
    return;
  }
  const auto map = device->GetVersion();
  ASSERT_TRUE(map);
  // A successful Open promises at least one drive in bits 0 to 3.
  EXPECT_NE(*map & 0x0F, 0);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    DriveCommand identify;
    identify.sector_count = 1;
    identify.drive_head = d % 2 == 0 ? 0xA0 : 0xB0;
    // Bit d says drive d exists, bit d + 4 that it needs the packet form of identify. With map
    // 0x22, drive 1 is present and gets 0xA1.
    identify.command = (*map & (1u << (d + 4))) ? 0xA1 : 0xEC;
    const auto page = device->ReadData(d, identify);
    if (*map & (1u << d)) {
      ASSERT_TRUE(page);
      EXPECT_EQ(page->size(), 512u);
    } else {
      EXPECT_FALSE(page);
    }
  }
  device->Close();
  // After Close even drive 0 gives nothing, whatever the map said.
  EXPECT_FALSE(device->ReadData(0, DriveCommand{}));
}

}  // namespace
}  // namespace platform
