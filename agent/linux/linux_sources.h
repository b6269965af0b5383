#pragma once

// The Linux face of the collectors: the same sections, keys and line prefixes as the
// Windows registry walks give, filled from the files of a Linux system. Everything is
// read below a root folder ("/" on the real machine, a fixture tree in tests); a file
// that is missing or unreadable leaves its piece empty or at its fallback. Every list
// comes in a fixed order, so an unchanged machine reads the same on every run. All
// texts are the system text (code page 1251).

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "agent/collect/collectors.h"
#include "agent/linux/device_ids.h"
#include "platform/api/machine.h"

namespace agent::linux_sources {

using InterfaceAddress = platform::InterfaceAddress;

// The IPv4 addresses of the interfaces: no file of the system lists them, so they
// come through this seam (the system's interface list on the real machine).
using AddressSource = std::function<std::vector<InterfaceAddress>()>;

class LinuxSources {
 public:
  // `home` is the logged-on user's home folder (a real path, not below `root`); an
  // empty one leaves out the user's own autostart entries and mail accounts.
  LinuxSources(std::filesystem::path root, std::filesystem::path home, AddressSource addresses);

  // PRETTY_NAME of os-release and the kernel: "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-13-amd64)".
  std::string OperatingSystem() const;
  // BIOS vendor, version, board maker and name, BIOS date; "Blocked in Linux" when the
  // firmware tables cannot be read.
  std::string Bios() const;

  // "HDD ", "CDROM ", "Net ", "Display ", "Monitor " lines.
  std::vector<std::string> CurrentConfig() const;
  // PCI and USB devices, "Printer ", "BIOS ", "CPU", "Net ..." lines.
  std::vector<std::string> WindowsDevices() const;
  // The newest version of each of the last upgraded packages: "name version".
  std::vector<std::string> WindowsUpdates() const;
  // The packages installed on purpose: "name version".
  std::vector<std::string> WindowsSoft() const;
  // Autostart entries as "Registry " lines; enabled units as "Service " lines when
  // `with_services` (the Windows collector lists services only on request as well).
  std::vector<std::string> WindowsStartUp(bool with_services) const;
  // Names of the VPN connections.
  std::vector<std::string> RemoteAccess() const;
  // "POP3 ", "SMTP ", "NEWS " lines of the mail accounts.
  std::vector<std::string> PostAccounts() const;
  // "name=path comment" of the Samba shares, "path=clients" of the NFS exports.
  std::vector<std::string> Sharing() const;

  // The list of one section of the configuration file; `with_services` as for
  // WindowsStartUp ([Hidden] ScanNtService above 0).
  std::vector<std::string> List(collect::ListKind kind, bool with_services) const;
  std::vector<std::string> List(collect::ListKind kind, const collect::ListContext& context) const;

 private:
  std::filesystem::path Path(std::string_view absolute) const;
  const DeviceIds& PciIds() const;
  const DeviceIds& UsbIds() const;
  std::string PciName(const std::filesystem::path& device) const;
  std::string DeviceNameOf(const std::filesystem::path& device) const;
  std::vector<std::string> NetworkLines() const;
  std::vector<std::string> PrinterLines() const;

  std::filesystem::path root_;
  std::filesystem::path home_;
  AddressSource addresses_;
  mutable std::optional<DeviceIds> pci_ids_;
  mutable std::optional<DeviceIds> usb_ids_;
};

}  // namespace agent::linux_sources
