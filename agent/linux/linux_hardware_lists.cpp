// The machine's own texts and the device lists of the Linux collectors.


#include <algorithm>
#include <bit>
#include <cstdlib>
#include <set>

#include "agent/linux/edid.h"
#include "agent/linux/linux_sources.h"
#include "agent/linux/root_files.h"

namespace agent::linux_sources {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kLinuxFoundation = 0x1d6b;  // the vendor of the root hubs
constexpr int kCdromScsiType = 5;

// Takes off one matching pair of quotes. The size check keeps a lone quote character from counting
// as both ends of a pair.
std::string Unquote(std::string text) {
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
    text = text.substr(1, text.size() - 2);
  }
  return text;
}

// Reads decimal digits up to the first other character; text without a number gives 0, which
// CurrentConfig takes as an unknown disk size.
std::uint64_t Number(const std::string& text) {
  return std::strtoull(text.c_str(), nullptr, 10);
}

// Thousands of Mb with two decimals, as the Windows device texts give disk sizes.
std::string Gigabytes(std::uint64_t bytes) {
  // Adding 5 before dividing by 10 rounds to the nearest hundredth. 2 GiB is 2048 Mb: (2048 + 5) /
  // 10 = 205, so 2 and 5, and the padding zero makes it "2.05Gb" and not "2.5Gb".
  const std::uint64_t hundredths = (bytes / (1024 * 1024) + 5) / 10;
  const std::uint64_t fraction = hundredths % 100;
  return std::to_string(hundredths / 100) + "." + (fraction < 10 ? "0" : "") + std::to_string(fraction) + "Gb";
}

// An address of /proc/net/route: the 32 bits in the byte order of the machine.
std::string Dotted(std::uint32_t value) {
  unsigned char octets[4];
  for (int i = 0; i < 4; ++i) {
    // On a little-endian machine the first octet is the lowest byte: the mask 0x0000FFFF gives
    // 255.255.0.0. On a big-endian one it is the highest.
    const int shift = std::endian::native == std::endian::little ? 8 * i : 8 * (3 - i);
    octets[i] = static_cast<unsigned char>(value >> shift);
  }
  return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." + std::to_string(octets[2]) + "." +
         std::to_string(octets[3]);
}

// One active line of the kernel's IPv4 routing table. The three addresses stay in the raw form of
// the file until Dotted writes them; a destination of 0 stands for the default route.
struct Route {
  std::string interface;
  std::uint32_t destination = 0;
  std::uint32_t gateway = 0;
  std::uint32_t mask = 0;
  int metric = 0;
  bool via_gateway = false;
};

std::vector<Route> ParseRoutes(const std::vector<std::string>& lines) {
  constexpr unsigned kUp = 0x1, kGateway = 0x2;
  std::vector<Route> routes;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> fields = Words(lines[i]);
    if (fields.size() < 8) continue;
    const auto destination = ParseHex(fields[1]), gateway = ParseHex(fields[2]), flags = ParseHex(fields[3]),
               mask = ParseHex(fields[7]);
    if (!destination || !gateway || !flags || !mask || !(*flags & kUp)) continue;
    // The metric is decimal, unlike the hexadecimal addresses and flags. Flags of 0003 mean a
    // route that is up and goes over a gateway.
    routes.push_back({fields[0], *destination, *gateway, *mask, std::atoi(fields[6].c_str()),
                      (*flags & kGateway) != 0});
  }
  return routes;
}

// The driver of a device: its uevent names it, the driver link points at it.
std::string DriverOf(const fs::path& device) {
  for (const std::string& line : ReadLines(device / "uevent")) {
    if (StartsWith(line, "DRIVER=")) return Trim(line.substr(7));
  }
  std::error_code error;
  // The link resolves to the driver's own folder, whose last component is the driver name. With
  // the error_code form a device without a driver gives an empty string and no exception.
  const fs::path target = fs::canonical(device / "driver", error);
  return error ? std::string() : target.filename().string();
}

// Gathers the distinct processor models in the order they appear; the result is empty when no
// known key has a value, and WindowsDevices then leaves the line out.
std::string ProcessorLine(const std::vector<std::string>& cpuinfo) {
  std::vector<std::string> models;
  for (const std::string& line : cpuinfo) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, colon));
    // x86 names its processors "model name", other architectures "cpu model" or "Processor".
    if (key != "model name" && key != "cpu model" && key != "Processor") continue;
    const std::string model = Clean(line.substr(colon + 1));
    // One mention per model: sixty-four equal names would only outgrow the value.
    if (!model.empty() && std::find(models.begin(), models.end(), model) == models.end()) models.push_back(model);
  }
  return models.empty() ? std::string() : "CPU " + JoinWords(models);
}

// A printer's device address without the user name and password it may carry.
std::string WithoutCredentials(const std::string& uri) {
  const size_t scheme = uri.find("://");
  if (scheme == std::string::npos) return uri;
  const size_t host = scheme + 3;
  const size_t at = uri.find('@', host);
  if (at == std::string::npos || at > uri.find('/', host)) return uri;
  return uri.substr(0, host) + uri.substr(at + 1);
}

}  // namespace

LinuxSources::LinuxSources(fs::path root, fs::path home, AddressSource addresses)
    : root_(std::move(root)), home_(std::move(home)), addresses_(std::move(addresses)) {}

// The absolute system paths named in this file are looked up through here, below root_; home_ is
// used as it was given.
fs::path LinuxSources::Path(std::string_view absolute) const { return Under(root_, absolute); }

namespace {

// The makers of the devices of a bus, which the id list is read for in one pass.
std::vector<std::uint16_t> PresentVendors(const fs::path& devices, const char* vendor_file) {
  // Repeated makers may stay in the result, since DeviceIds::ReadFirst collects them in a set. The
  // range check comes before the narrowing, or 0x18086 would pass for 0x8086.
  std::vector<std::uint16_t> vendors;
  for (const std::string& name : ListFolder(devices))
    if (const auto vendor = ParseHex(ReadValue(devices / name / vendor_file)); vendor && *vendor <= 0xFFFF)
      vendors.push_back(static_cast<std::uint16_t>(*vendor));
  return vendors;
}

}  // namespace

const DeviceIds& LinuxSources::PciIds() const {
  // Loaded at the first use and kept for the life of the object, even when no list was found, so
  // the folders are searched only once. The reference returned points into this object.
  if (!pci_ids_) pci_ids_ = DeviceIds::Load(root_, "pci.ids", PresentVendors(Path("/sys/bus/pci/devices"), "vendor"));
  return *pci_ids_;
}

const DeviceIds& LinuxSources::UsbIds() const {
  // USB devices keep their maker in "idVendor", where PCI devices have "vendor".
  if (!usb_ids_) usb_ids_ = DeviceIds::Load(root_, "usb.ids", PresentVendors(Path("/sys/bus/usb/devices"), "idVendor"));
  return *usb_ids_;
}

std::string LinuxSources::OperatingSystem() const {
  std::string pretty;
  for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
    for (const std::string& line : ReadLines(Path(file))) {
      // The last PRETTY_NAME line of a file wins, and the second file is read only when the first
      // gives no name.
      if (StartsWith(line, "PRETTY_NAME=")) pretty = Unquote(Trim(line.substr(12)));
    }
    if (!pretty.empty()) break;
  }
  if (pretty.empty()) pretty = "Linux";
  std::string kernel = ReadValue(Path("/proc/sys/kernel/ostype"));
  if (kernel.empty()) kernel = "Linux";
  const std::string release = ReadValue(Path("/proc/sys/kernel/osrelease"));
  // Without a kernel release the brackets are left out altogether, even when the kernel type is
  // known.
  if (!release.empty()) pretty += " (" + kernel + " " + release + ")";
  return Clean(pretty);
}

std::string LinuxSources::Bios() const {
  const fs::path dmi = Path("/sys/class/dmi/id");
  // The product name stands in for the board name on machines that give none.
  std::string board = ReadValue(dmi / "board_name");
  if (board.empty()) board = ReadValue(dmi / "product_name");
  const std::string text = Clean(JoinWords({ReadValue(dmi / "bios_vendor"), ReadValue(dmi / "bios_version"),
                                            ReadValue(dmi / "board_vendor"), board, ReadValue(dmi / "bios_date")}));
  // This text is put in place of an empty value; WindowsDevices drops its BIOS line in the same
  // case.
  return text.empty() ? std::string("Blocked in Linux") : text;
}

std::string LinuxSources::PciName(const fs::path& device) const {
  const auto vendor = ParseHex(ReadValue(device / "vendor"));
  const auto id = ParseHex(ReadValue(device / "device"));
  // Both numbers are needed, so a device that lacks one has no name. With both, DeviceName falls
  // back to "vvvv:dddd" when the list does not know the maker.
  if (!vendor || !id) return {};
  return Clean(PciIds().DeviceName(static_cast<std::uint16_t>(*vendor), static_cast<std::uint16_t>(*id)));
}

std::string LinuxSources::DeviceNameOf(const fs::path& device) const {
  std::error_code error;
  // Links are resolved first so that parent_path climbs the real device tree and not the folder
  // that holds the link. If that fails, the path is tried as it was given.
  fs::path place = fs::canonical(device, error);
  if (error) place = device;
  // The device of a network interface may be a function of the card (virtio) or one
  // interface of a USB device: the identifiers sit a level or two up.
  for (int level = 0; level < 3 && !place.empty(); ++level, place = place.parent_path()) {
    // A virtio device has "vendor" and "device" files of its own but no "class"; asking for all
    // three lets the walk go on to the PCI card above it.
    if (Exists(place / "class") && Exists(place / "vendor") && Exists(place / "device")) return PciName(place);
    const auto vendor = ParseHex(ReadValue(place / "idVendor"));
    const auto product = ParseHex(ReadValue(place / "idProduct"));
    // No USB numbers at this level, so the loop moves to the parent folder; after the third level
    // the result is empty.
    if (!vendor || !product) continue;
    const auto v = static_cast<std::uint16_t>(*vendor);
    const auto p = static_cast<std::uint16_t>(*product);
    // The device's own strings are better than bare numbers when the list lacks the maker.
    if (!UsbIds().Vendor(v)) {
      const std::string own = JoinWords({ReadValue(place / "manufacturer"), ReadValue(place / "product")});
      if (!own.empty()) return Clean(own);
    }
    return Clean(UsbIds().DeviceName(v, p));
  }
  return {};
}

// Lists disks and CD drives first, then network cards, display adapters and connected monitors.
// Each part reads its own sysfs folder, so one that is empty does not affect the others.
std::vector<std::string> LinuxSources::CurrentConfig() const {
  std::vector<std::string> lines;
  const fs::path block = Path("/sys/block");
  for (const std::string& name : ListFolder(block)) {
    const fs::path disk = block / name;
    // Loop, RAM, device-mapper and RAID devices have no device of their own.
    if (!Exists(disk / "device")) continue;
    const std::string model = ReadValue(disk / "device" / "model");
    // The vendor is read only next to a model; a vendor alone would not tell disks apart, and the
    // block device's name is used then.
    std::string vendor = model.empty() ? std::string() : ReadValue(disk / "device" / "vendor");
    // "ATA" is what the kernel's SCSI layer reports for SATA disks in general, not the name of a
    // maker.
    if (vendor == "ATA") vendor.clear();
    std::string text = Clean(JoinWords({vendor, model}));
    if (text.empty()) text = Clean(name);
    // A missing type file reads as 0 and so counts as a disk, not as a CD drive.
    if (StartsWith(name, "sr") || std::atoi(ReadValue(disk / "device" / "type").c_str()) == kCdromScsiType) {
      lines.push_back("CDROM " + text);
      continue;
    }
    // sysfs counts the size in units of 512 bytes whatever the disk's real sector size: 4194304
    // units are 2 GiB, written "2.05Gb". A size of 0 or an unreadable one adds no number.
    const std::uint64_t bytes = Number(ReadValue(disk / "size")) * 512;
    lines.push_back("HDD " + text + (bytes > 0 ? " " + Gigabytes(bytes) : std::string()));
  }
  const fs::path net = Path("/sys/class/net");
  for (const std::string& name : ListFolder(net)) {
    const fs::path device = net / name / "device";
    // Loopback, bridges and other virtual interfaces have no device behind them and are left out.
    if (!Exists(device)) continue;
    std::string text = DeviceNameOf(device);
    // Without identifiers to look up, the interface name and its driver still tell the card apart.
    if (text.empty()) text = Clean(JoinWords({name, DriverOf(device)}));
    lines.push_back("Net " + text);
  }
  const fs::path pci = Path("/sys/bus/pci/devices");
  for (const std::string& name : ListFolder(pci)) {
    const auto class_code = ParseHex(ReadValue(pci / name / "class"));
    // The class is a 24-bit number of base class, subclass and programming interface: 0x030000 >>
    // 16 leaves 0x03, the display controllers.
    if (class_code && (*class_code >> 16) == 0x03) lines.push_back("Display " + PciName(pci / name));
  }
  const fs::path drm = Path("/sys/class/drm");
  for (const std::string& name : ListFolder(drm)) {
    const fs::path output = drm / name;
    // The folder holds the graphics cards as well as their outputs, and only outputs have an
    // "edid" file.
    if (!Exists(output / "edid")) continue;
    const std::string status = ReadValue(output / "status");
    // An output whose status cannot be read is still tried; MonitorText gives nothing when its
    // EDID is empty.
    if (!status.empty() && status != "connected") continue;
    const std::string text = MonitorText(ReadWhole(output / "edid"));
    if (!text.empty()) lines.push_back("Monitor " + text);
  }
  return lines;
}

std::vector<std::string> LinuxSources::PrinterLines() const {
  std::vector<std::string> lines;
  std::string name, uri, model;
  bool inside = false;
  for (const std::string& raw : ReadLines(Path("/etc/cups/printers.conf"))) {
    const std::string line = Trim(raw);
    if (StartsWith(line, "<Printer ") || StartsWith(line, "<DefaultPrinter ")) {
      inside = true;
      // Takes what stands between the first space and the closing '>': in "<Printer office>" the
      // space is at 8 and the size is 16, so 6 characters from 9 give "office". The line is
      // trimmed and has a space in its prefix, so at least one character follows and the length
      // cannot go below zero.
      name = Trim(line.substr(line.find(' ') + 1, line.size() - line.find(' ') - 2));
      // Cleared at each opening tag, so a printer without these lines does not take over those of
      // the one before.
      uri.clear();
      model.clear();
    } else if (inside && (line == "</Printer>" || line == "</DefaultPrinter>")) {
      inside = false;
      // The line is made at the closing tag, since the address and model may come in either order;
      // a section that is never closed makes none.
      lines.push_back("Printer " + Clean(JoinWords({name, WithoutCredentials(uri), model})));
    } else if (inside && StartsWith(line, "DeviceURI ")) {
      uri = Trim(line.substr(10));
    } else if (inside && StartsWith(line, "MakeModel ")) {
      model = Trim(line.substr(10));
    }
  }
  return lines;
}

std::vector<std::string> LinuxSources::NetworkLines() const {
  struct Card {
    long index;
    std::string name;
    std::string driver;
  };
  std::vector<Card> cards;
  const fs::path net = Path("/sys/class/net");
  for (const std::string& name : ListFolder(net)) {
    if (!Exists(net / name / "device")) continue;
    const std::string index = ReadValue(net / name / "ifindex");
    // A card without a readable index gets 1 << 30 and sorts behind the numbered ones; the stable
    // sort below keeps such cards in the order of the folder listing.
    cards.push_back({index.empty() ? 1L << 30 : std::atol(index.c_str()), name, DriverOf(net / name / "device")});
  }
  // The order the system numbers its interfaces, as the card numbers of Windows follow
  // the order of its registry.
  std::stable_sort(cards.begin(), cards.end(), [](const Card& a, const Card& b) { return a.index < b.index; });
  // The address source may be an empty function, and calling one would throw; the cards are then
  // listed without addresses and masks.
  const std::vector<InterfaceAddress> addresses = addresses_ ? addresses_() : std::vector<InterfaceAddress>();
  const std::vector<Route> routes = ParseRoutes(ReadLines(Path("/proc/net/route")));

  std::vector<std::string> found;
  for (size_t n = 0; n < cards.size(); ++n) {
    // Numbers start at 1 and follow the sorted order, so the sort has to come first; all lines of
    // one card carry the same number.
    const std::string number = "[" + std::to_string(n + 1) + "]";
    found.push_back(number + "Card " + JoinWords({cards[n].name, cards[n].driver}));
    std::vector<std::string> ips, masks, gateways;
    for (const InterfaceAddress& address : addresses) {
      if (address.interface != cards[n].name) continue;
      // Addresses and masks are added in step, so the two lists have the same order.
      ips.push_back(address.address);
      masks.push_back(address.netmask);
    }
    for (const Route& route : routes) {
      // Only the default route over a gateway counts here. A card may have several, and their
      // gateways are joined on one line.
      if (route.interface == cards[n].name && route.destination == 0 && route.via_gateway) {
        gateways.push_back(Dotted(route.gateway));
      }
    }
    // Values with nothing in them make no line, as empty registry values make none.
    for (const auto& [value_name, values] :
         {std::pair{"IPAddress", ips}, std::pair{"SubnetMask", masks}, std::pair{"DefaultGateway", gateways}}) {
      const std::string text = JoinWords(values);
      if (!text.empty()) found.push_back(number + value_name + " " + text);
    }
  }
  // Routes over a gateway to anywhere but the default are what Windows keeps as
  // persistent routes: "destination,mask,gateway,metric".
  int route_number = 0;
  for (const Route& route : routes) {
    if (!route.via_gateway || route.destination == 0) continue;
    // The numbers start at 0 and run over all cards, counting only the routes that pass the check
    // above.
    found.push_back("Route" + std::to_string(route_number++) + " " + Dotted(route.destination) + "," +
                    Dotted(route.mask) + "," + Dotted(route.gateway) + "," + std::to_string(route.metric));
  }
  std::vector<std::string> name_servers;
  std::string domain, search;
  for (const std::string& line : ReadLines(Path("/etc/resolv.conf"))) {
    const std::vector<std::string> words = Words(line);
    if (words.size() < 2) continue;
    if (words[0] == "nameserver") name_servers.push_back(words[1]);
    // The first "domain" line is taken. The first name of the first "search" line is kept apart
    // and used only when there is no domain, whichever of the two comes first in the file.
    if (words[0] == "domain" && domain.empty()) domain = words[1];
    if (words[0] == "search" && search.empty()) search = words[1];
  }
  if (!name_servers.empty()) found.push_back("DNSconfig " + JoinWords(name_servers));
  if (domain.empty()) domain = search;
  if (!domain.empty()) found.push_back("Domain " + domain);
  const std::string host_name = ReadValue(Path("/etc/hostname"));
  if (!host_name.empty()) found.push_back("Hostname " + host_name);

  std::vector<std::string> lines;
  for (const std::string& line : found) {
    if (line.find("0.0.0.0") == std::string::npos) lines.push_back("Net " + Clean(line));
  }
  return lines;
}

std::vector<std::string> LinuxSources::WindowsDevices() const {
  std::vector<std::string> lines;
  const fs::path pci = Path("/sys/bus/pci/devices");
  for (const std::string& name : ListFolder(pci)) {
    const auto class_code = ParseHex(ReadValue(pci / name / "class"));
    const std::string device = PciName(pci / name);
    if (!class_code || device.empty()) continue;
    // The class number is cut into its bytes: 0x010802 gives class 0x01 and subclass 0x08, and the
    // cast drops what lies above. The last byte, the programming interface, is not used.
    const std::string class_name = PciIds().ClassName(static_cast<std::uint8_t>(*class_code >> 16),
                                                      static_cast<std::uint8_t>(*class_code >> 8));
    lines.push_back(Clean(class_name) + " " + device);
  }
  const fs::path usb = Path("/sys/bus/usb/devices");
  for (const std::string& name : ListFolder(usb)) {
    // Interfaces ("1-1:1.0") carry no identifiers of their own; root hubs are no devices.
    const auto vendor = ParseHex(ReadValue(usb / name / "idVendor"));
    if (!vendor || *vendor == kLinuxFoundation) continue;
    const std::string text = DeviceNameOf(usb / name);
    if (!text.empty()) lines.push_back("USB " + text);
  }
  for (std::string& line : PrinterLines()) lines.push_back(std::move(line));
  const fs::path dmi = Path("/sys/class/dmi/id");
  // The board is left out here, unlike in Bios, and an empty text makes no line.
  const std::string bios = Clean(
      JoinWords({ReadValue(dmi / "bios_vendor"), ReadValue(dmi / "bios_version"), ReadValue(dmi / "bios_date")}));
  if (!bios.empty()) lines.push_back("BIOS " + bios);
  const std::string processor = ProcessorLine(ReadLines(Path("/proc/cpuinfo")));
  if (!processor.empty()) lines.push_back(processor);
  for (std::string& line : NetworkLines()) lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> LinuxSources::List(collect::ListKind kind, const collect::ListContext& context) const {
  // Of the context only the service setting matters to these lists; anything above 0 turns the
  // services on.
  return List(kind, context.scan_nt_service > 0);
}

// with_services reaches the start-up list alone. A kind that matches no case gives an empty list.
std::vector<std::string> LinuxSources::List(collect::ListKind kind, bool with_services) const {
  switch (kind) {
    case collect::ListKind::kCurrentConfig:
      return CurrentConfig();
    case collect::ListKind::kWindowsDevices:
      return WindowsDevices();
    case collect::ListKind::kWindowsUpdates:
      return WindowsUpdates();
    case collect::ListKind::kWindowsStartUp:
      return WindowsStartUp(with_services);
    case collect::ListKind::kWindowsSoft:
      return WindowsSoft();
    case collect::ListKind::kRemoteAccess:
      return RemoteAccess();
    case collect::ListKind::kPostAccounts:
      return PostAccounts();
    case collect::ListKind::kSharing:
      return Sharing();
  }
  return {};
}

}  // namespace agent::linux_sources
