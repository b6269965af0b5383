#include <fcntl.h>
#include <linux/hdreg.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/linux/ata_pass_through.h"
#include "platform/linux/linux_hardware.h"

namespace platform {
namespace {

constexpr size_t kPageBytes = 512;
constexpr unsigned kTimeoutMs = 3000;
constexpr std::uint8_t kIdentify = 0xEC;
constexpr std::uint8_t kIdentifyPacket = 0xA1;

// Whole disks in name order, then optical drives; the first four that answer an
// IDENTIFY become drives 0 to 3. Other kinds of disk (virtio, NVMe) have no ATA
// command set behind them.
constexpr const char* kCandidates[] = {"hda", "hdb", "hdc", "hdd", "sda", "sdb", "sdc", "sdd", "sr0", "sr1"};

struct Disk {
  int fd = -1;
  bool optical = false;  // opcode A1h means BLANK to an optical drive, so ATA PASS-THROUGH (12) is never sent there
  bool atapi = false;
};

bool PassThrough(const Disk& disk, bool sixteen, const DriveCommand& command, std::uint8_t* data) {
  std::array<std::uint8_t, 16> cdb = AtaPassThroughCdb(sixteen, command, data != nullptr);
  std::array<std::uint8_t, 32> sense{};
  sg_io_hdr_t header;
  std::memset(&header, 0, sizeof header);
  header.interface_id = 'S';
  header.cmd_len = sixteen ? 16 : 12;
  header.cmdp = cdb.data();
  header.mx_sb_len = sense.size();
  header.sbp = sense.data();
  header.dxfer_direction = data ? SG_DXFER_FROM_DEV : SG_DXFER_NONE;
  header.dxfer_len = data ? kPageBytes : 0;
  header.dxferp = data;
  header.timeout = kTimeoutMs;
  if (ioctl(disk.fd, SG_IO, &header) != 0) return false;
  return PassThroughSucceeded({header.status, header.host_status, header.driver_status,
                               std::string_view(reinterpret_cast<const char*>(sense.data()),
                                                std::min<size_t>(header.sb_len_wr, sense.size()))});
}

// The old IDE driver's interface, also offered by libata; it fills the SMART cylinder
// signature itself.
bool DriveCmd(const Disk& disk, const DriveCommand& command, std::uint8_t* data) {
  std::array<std::uint8_t, 4 + kPageBytes> args{};
  args[0] = command.command;
  // For SMART the second byte is the sector number, for other commands the sector count.
  args[1] = command.command == 0xB0 ? command.sector_number : 0;
  args[2] = command.features;
  args[3] = data ? 1 : 0;
  if (ioctl(disk.fd, HDIO_DRIVE_CMD, args.data()) != 0) return false;
  if (data) std::memcpy(data, args.data() + 4, kPageBytes);
  return true;
}

bool Execute(const Disk& disk, const DriveCommand& command, std::uint8_t* data) {
  if (PassThrough(disk, true, command, data)) return true;
  if (!disk.optical && PassThrough(disk, false, command, data)) return true;
  return DriveCmd(disk, command, data);
}

std::optional<std::string> ReadPage(const Disk& disk, const DriveCommand& command) {
  std::array<std::uint8_t, kPageBytes> page{};
  if (!Execute(disk, command, page.data())) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(page.data()), page.size());
}

bool AllZero(const std::string& page) { return page.find_first_not_of('\0') == std::string::npos; }

class LinuxSmartDevice final : public SmartDevice {
 public:
  ~LinuxSmartDevice() override { Close(); }

  bool Open() override {
    Close();
    for (const char* name : kCandidates) {
      if (disks_.size() == 4) break;
      const std::string path = std::string("/dev/") + name;
      // Non-blocking, so that an optical drive without a disc does not wait for one.
      const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;
      struct stat info;
      Disk disk{fd, name[1] == 'r', false};
      if (fstat(fd, &info) != 0 || !S_ISBLK(info.st_mode) || !Probe(disk)) {
        ::close(fd);
        continue;
      }
      disks_.push_back(disk);
    }
    return !disks_.empty();
  }

  std::optional<std::uint8_t> GetVersion() override {
    if (disks_.empty()) return std::nullopt;
    std::uint8_t map = 0;
    for (size_t d = 0; d < disks_.size(); ++d) {
      map |= static_cast<std::uint8_t>(1u << d);
      if (disks_[d].atapi) map |= static_cast<std::uint8_t>(1u << (d + 4));
    }
    return map;
  }

  bool SendCommand(int drive, const DriveCommand& command) override {
    const Disk* disk = Find(drive);
    return disk && Execute(*disk, command, nullptr);
  }

  std::optional<std::string> ReadData(int drive, const DriveCommand& command) override {
    const Disk* disk = Find(drive);
    if (!disk) return std::nullopt;
    return ReadPage(*disk, command);
  }

  void Close() override {
    for (const Disk& disk : disks_) ::close(disk.fd);
    disks_.clear();
  }

 private:
  // A node joins the map only when it answers IDENTIFY (or IDENTIFY PACKET DEVICE,
  // which makes it ATAPI): a disk behind a bridge without ATA translation, or one
  // the caller may not send raw commands to, is no drive of this interface.
  static bool Probe(Disk& disk) {
    DriveCommand identify;
    identify.sector_count = 1;
    identify.drive_head = 0xA0;
    for (const std::uint8_t code : {kIdentify, kIdentifyPacket}) {
      identify.command = code;
      const auto page = ReadPage(disk, identify);
      if (page && !AllZero(*page)) {
        disk.atapi = code == kIdentifyPacket;
        return true;
      }
    }
    return false;
  }

  const Disk* Find(int drive) const {
    return drive >= 0 && static_cast<size_t>(drive) < disks_.size() ? &disks_[static_cast<size_t>(drive)] : nullptr;
  }

  std::vector<Disk> disks_;
};

}  // namespace

std::array<std::uint8_t, 16> AtaPassThroughCdb(bool sixteen, const DriveCommand& command, bool reads_page) {
  std::array<std::uint8_t, 16> cdb{};
  // Protocol 4 is PIO data-in, 3 non-data; the transfer length of a page read is one
  // 512-byte block counted in the sector count register.
  const std::uint8_t protocol = reads_page ? 4 : 3;
  const std::uint8_t flags = reads_page ? 0x0E : 0x00;
  // Each drive number has a device node of its own, so the master/slave bit stays clear.
  const auto device = static_cast<std::uint8_t>(command.drive_head & ~0x10);
  const std::uint8_t sector_count = reads_page ? std::uint8_t{1} : command.sector_count;
  // The two layouts differ only in where the registers sit: ATA PASS-THROUGH (16)
  // puts a high byte before each of the first five.
  cdb[0] = sixteen ? 0x85 : 0xA1;
  cdb[1] = static_cast<std::uint8_t>(protocol << 1);
  cdb[2] = flags;
  const std::array<std::uint8_t, 7> registers = {command.features,     sector_count,          command.sector_number,
                                                 command.cylinder_low, command.cylinder_high, device,
                                                 command.command};
  for (size_t i = 0; i < registers.size(); ++i) {
    if (sixteen) {
      cdb[i < 5 ? 4 + 2 * i : 8 + i] = registers[i];
    } else {
      cdb[3 + i] = registers[i];
    }
  }
  return cdb;
}

bool PassThroughSucceeded(const PassThroughAnswer& answer) {
  if (answer.host_status != 0 || (answer.driver_status & 0x07) != 0) return false;
  if (answer.status != 0 && answer.status != 0x02) return false;
  const std::string_view sense = answer.sense;
  if (sense.empty()) return answer.status == 0;
  const auto at = [&](size_t i) { return static_cast<std::uint8_t>(sense[i]); };
  std::uint8_t key = 0;
  int ata_status = -1;
  const std::uint8_t response = at(0) & 0x7F;
  if ((response == 0x72 || response == 0x73) && sense.size() > 1) {
    key = at(1) & 0x0F;
    for (size_t d = 8; d + 1 < sense.size(); d += static_cast<size_t>(at(d + 1)) + 2) {
      if (at(d) == 0x09 && d + 13 < sense.size()) ata_status = at(d + 13);
    }
  } else if ((response == 0x70 || response == 0x71) && sense.size() > 2) {
    key = at(2) & 0x0F;
    if (sense.size() > 13 && at(12) == 0x00 && at(13) == 0x1D) ata_status = at(4);
  } else {
    return false;
  }
  if (key != 0 && key != 1) return false;
  return ata_status < 0 || (ata_status & 0x01) == 0;
}

std::unique_ptr<SmartDevice> CreateLinuxSmartDevice() { return std::make_unique<LinuxSmartDevice>(); }

}  // namespace platform
