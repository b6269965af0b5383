#pragma once

// What the hardware probes, the disk SMART monitor and the additional modules ask of
// the computer, each answering exactly what the calling step relies on.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/util/result.h"

namespace platform {

struct CpuidRegisters {
  std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

class Processor {
 public:
  virtual ~Processor() = default;
  // The processor class as the system reports it: 386, 486 or 586 (586 for anything newer).
  virtual int ProcessorType() = 0;
  virtual int ProcessorLevel() = 0;
  virtual int ProcessorCount() = 0;
  // True when the identification flag of the flags register can be toggled.
  virtual bool HasCpuid() = 0;
  virtual CpuidRegisters Cpuid(std::uint32_t leaf) = 0;
  virtual std::uint64_t ReadTimeStampCounter() = 0;
  // A steady clock in microseconds: the length of the interval the counter is read over,
  // which a sleep on a busy machine overshoots.
  virtual std::uint64_t SteadyMicroseconds() = 0;
  // Raises the process and thread to the highest priority; false when not allowed
  // (the caller then measures without it).
  virtual bool RaisePriority() = 0;
  virtual void RestorePriority() = 0;
};

enum class DriveType { kNoRootDir, kUnknown, kRemovable, kFixed, kRemote, kCdrom, kRamDisk };

struct VolumeInfo {
  std::string label;
  std::uint32_t serial = 0;
  std::string file_system;
};

struct DiskSpace {
  std::uint64_t total_bytes = 0;
  std::uint64_t free_bytes = 0;  // available to the caller
};

// Drives by letter, "A" to "Z".
class Volumes {
 public:
  virtual ~Volumes() = default;
  // Bit 0 stands for A:, bit 25 for Z:.
  virtual std::uint32_t LogicalDrives() = 0;
  virtual DriveType TypeOf(char letter) = 0;
  virtual std::optional<VolumeInfo> Info(char letter) = 0;
  virtual std::optional<DiskSpace> Space(char letter) = 0;
  // The network share a remote drive is connected to.
  virtual std::optional<std::string> RemoteName(char letter) = 0;
};

struct OsVersion {
  int major = 0;
  int minor = 0;
  std::uint32_t build = 0;  // the whole build field; the 95/98 family keeps the version in its high word
  bool nt = true;           // NT platform, else the 95/98 family
  std::string service_pack;
};

// Facts only a Windows system has; a Linux machine answers none of them.
class WindowsInfo {
 public:
  virtual ~WindowsInfo() = default;
  virtual std::optional<OsVersion> Version() = 0;
  // Name of the system default language, for example "Russian".
  virtual std::string DefaultLanguageName() = 0;
  // The Windows folder, without a closing "\".
  virtual std::string WindowsDirectory() = 0;
  // The environment variable SYSTEMROOT.
  virtual std::string SystemRoot() = 0;
  // The 64 KB BIOS area of physical memory F0000h..FFFFFh (95/98 family only).
  virtual std::optional<std::string> BiosArea() = 0;
};

// A drive command of the disk driver's SMART interface (IDE register file).
struct DriveCommand {
  std::uint8_t features = 0;
  std::uint8_t sector_count = 0;
  std::uint8_t sector_number = 0;
  std::uint8_t cylinder_low = 0;
  std::uint8_t cylinder_high = 0;
  std::uint8_t drive_head = 0;
  std::uint8_t command = 0;
};

class SmartDevice {
 public:
  virtual ~SmartDevice() = default;
  // Opens the driver; false when there is none.
  virtual bool Open() = 0;
  // The IDE device map of the version answer (bit d: drive d exists, bit d + 4: it is
  // ATAPI); nothing when the driver does not answer.
  virtual std::optional<std::uint8_t> GetVersion() = 0;
  // A command without data (SMART ENABLE); true when the drive accepted it.
  virtual bool SendCommand(int drive, const DriveCommand& command) = 0;
  // A command that reads one 512-byte page (IDENTIFY, READ ATTRIBUTES, READ THRESHOLDS).
  virtual std::optional<std::string> ReadData(int drive, const DriveCommand& command) = 0;
  virtual void Close() = 0;
};

class Programs {
 public:
  virtual ~Programs() = default;
  // Starts a program and does not wait for it; the program runs on after the caller ends.
  virtual shared::Status StartDetached(const std::string& program, const std::string& parameters,
                                       const std::string& working_folder) = 0;
  // The path under which the local file system finds a path of this system (the
  // same text on a real machine; a fixture maps "X:\..." into its folder).
  virtual std::string LocalPath(const std::string& path) = 0;
  // Size of a file named by a path of this system; nothing when there is none.
  virtual std::optional<std::uint64_t> FileSizeOf(const std::string& path) = 0;
  // Names of the files in a folder (normal, read-only, hidden and system files), in
  // the order the system lists them.
  virtual std::vector<std::string> ListFiles(const std::string& folder) = 0;
};

}  // namespace platform
