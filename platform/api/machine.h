#pragma once

// What the agent asks of the computer it runs on. One Machine stands for the real
// operating system, or for a fixture folder that describes a whole computer.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/ftp_client.h"
#include "platform/api/hardware.h"
#include "platform/api/registry.h"
#include "shared/text/date_time.h"
#include "shared/util/clock.h"
#include "shared/util/result.h"

namespace platform {

class Identity {
 public:
  virtual ~Identity() = default;
  virtual std::optional<std::string> ComputerName() = 0;
  virtual std::optional<std::string> UserName() = 0;
  // The temporary folder, ending with the path separator.
  virtual std::optional<std::string> TempPath() = 0;
  // The short (8.3) form of a path where the system has one.
  virtual std::optional<std::string> ShortPath(const std::string& path) = 0;
  virtual std::string ExecutablePath() = 0;
};

struct AdapterAddress {
  std::array<std::uint8_t, 6> bytes{};
  // 0xFE Ethernet, 0xFF Token Ring, as adapter status reports them; 0 for anything else.
  std::uint8_t type = 0;
};

struct InterfaceAddress {
  std::string interface;
  std::string address;  // IPv4, dotted
  std::string netmask;  // dotted
};

class Network {
 public:
  virtual ~Network() = default;
  // Addresses of the network adapters in the order the system lists them.
  virtual std::vector<AdapterAddress> AdapterAddresses() = 0;
  // The IPv4 addresses of the network interfaces.
  virtual std::vector<InterfaceAddress> InterfaceAddresses() = 0;
  // The first IPv4 address of a host name, dotted; nothing when the lookup fails.
  virtual std::optional<std::string> ResolveHost(const std::string& name) = 0;
  // Connects a network share to a drive letter ("X:") with the user's credentials.
  virtual shared::Status MapDrive(const std::string& letter, const std::string& remote) = 0;
  virtual void CancelDrive(const std::string& letter) = 0;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void ShowMessage(const std::string& text) = 0;
  // The edited text on OK, nothing on Cancel.
  virtual std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                              const std::string& default_text) = 0;
};

// Facts about the computer that the simple probes need.
class SystemInfo {
 public:
  virtual ~SystemInfo() = default;
  // Name and version of the operating system, one line.
  virtual std::string OperatingSystemText() = 0;
  virtual std::uint64_t PhysicalMemoryBytes() = 0;
  virtual int ProcessorCount() = 0;
  // The processor's name as the system reports it; empty when unknown.
  virtual std::string ProcessorName() = 0;
  // The processor clock in MHz; 0 when unknown.
  virtual int ProcessorClockMhz() = 0;
};

class Machine {
 public:
  virtual ~Machine() = default;
  virtual Identity& identity() = 0;
  virtual Registry& registry() = 0;
  virtual Network& network() = 0;
  virtual Dialogs& dialogs() = 0;
  virtual SystemInfo& system() = 0;
  virtual Processor& processor() = 0;
  virtual Volumes& volumes() = 0;
  // Nothing on a machine that is no Windows system.
  virtual WindowsInfo* windows() = 0;
  // A new handle on the disk driver's SMART interface.
  virtual std::unique_ptr<SmartDevice> NewSmartDevice() = 0;
  virtual Programs& programs() = 0;
  // The root of the file system the Linux collectors read ("/" on a real machine, a
  // fixture's "root" folder) and the user's home below it.
  virtual std::string LinuxRoot() = 0;
  virtual std::string HomeFolder() = 0;
  virtual const shared::Clock& clock() = 0;
  virtual shared::text::DateTimeFormats date_time_formats() = 0;
  virtual std::unique_ptr<FtpClient> NewFtpClient() = 0;
  virtual void Sleep(int milliseconds) = 0;
};

// The environment variable that names a fixture folder to stand for the machine.
inline constexpr char kFixtureVariable[] = "INVENTORY_FIXTURE_MACHINE";

// The fixture machine when the variable names a folder, else the real one.
shared::Result<std::unique_ptr<Machine>> OpenMachine();

}  // namespace platform
