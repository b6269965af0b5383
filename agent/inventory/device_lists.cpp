// [Current_Config], [Windows_Devices] and [Windows_Updates].

#include <cstdio>

#include "agent/inventory/inventory.h"
#include "agent/inventory/reg_walk.h"
#include "shared/text/codepage.h"
#include "shared/text/upper_case.h"

namespace agent::inventory {
namespace {

using platform::RegRoot;
using shared::text::EqualNoCase;
using shared::text::UpperCaseLatin;

constexpr char kNtEnum[] = "\\SYSTEM\\CurrentControlSet\\Enum";
constexpr char kNtServices[] = "\\SYSTEM\\CurrentControlSet\\Services";
constexpr char kNetworkCards[] = "\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards";
constexpr char kDeviceMap[] = "\\Hardware\\Devicemap";
constexpr char kTcpipInterfaces[] = "\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces";

// substr stops at the end of the text, so a text shorter than the prefix simply does not match.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string Render(InventoryContext& context, std::string_view path, std::string_view name) {
  return RenderRegValue(context.registry, RegRoot::kLocalMachine, path, name);
}

bool Has(InventoryContext& context, std::string_view path, std::string_view name) {
  return HasRegValue(context.registry, RegRoot::kLocalMachine, path, name);
}

// Trimming the joined text removes the separating blank again when `text` is empty.
std::string Line(std::string_view prefix, std::string_view text) {
  return TrimText(std::string(prefix) + ' ' + std::string(text));
}

// What a device key of HKEY_LOCAL_MACHINE tells of the device, serial number and drive
// letters included. `missing_description` stands in for an absent DeviceDesc.
std::string DeviceText(InventoryContext& context, const std::string& key, std::string_view missing_description = {}) {
  std::string text =
      Has(context, key, "DeviceDesc") ? Render(context, key, "DeviceDesc") : std::string(missing_description);
  // The word is cut out only behind other text: "USB GENERIC DISK" becomes "USB DISK", while
  // "GENERIC DISK" stays as it is. The 8 is the length of the word with its blank.
  const size_t generic = text.find("GENERIC ");
  if (generic != std::string::npos && generic > 0) text.erase(generic, 8);
  text = TrimText(text);
  // Tested after trimming, so a description of blanks counts as missing. A non-empty
  // `missing_description` prevents this fallback to FriendlyName.
  if (text.empty() || Contains(text, "Plug and Play")) text = "PnP " + Render(context, key, "FriendlyName");
  if (Has(context, key, "SerialNum")) text += shared::text::Ru(" зав.N") + Render(context, key, "SerialNum");
  if (Has(context, key, "CurrentDriveLetterAssignment")) {
    const std::string letters = Render(context, key, "CurrentDriveLetterAssignment");
    double size = 0;
    // Adds up the sizes of all assigned letters: "CD" with 40.5 and 20 gives " 60.50Gb Drive CD".
    // The range test keeps the index within the 26 array elements.
    for (char letter : UpperCaseLatin(letters)) {
      if (letter >= 'A' && letter <= 'Z') size += context.drive_size_gb[static_cast<size_t>(letter - 'A')];
    }
    // When no size is known for the letters, the figure is left out but the letters are still
    // named.
    if (size > 0) {
      char number[32];
      std::snprintf(number, sizeof number, " %.2fGb", size);
      text += number;
    }
    text += " Drive " + letters;
  }
  return text;
}

// The running devices of one bus whose class begins with `device_class`.
void GetCurrentConfig9x(InventoryContext& context, std::vector<std::string>& list, std::string_view prefix,
                        std::string_view device_class, std::string_view bus) {
  constexpr char kRunning[] = "\\Config Manager\\Enum";
  // The closing backslash makes the bus name match in full: "SCSI\" does not accept a key that
  // begins with "SCSI2\".
  const std::string bus_prefix = UpperCaseLatin(bus) + '\\';
  for (const std::string& device : context.registry.Subkeys(RegRoot::kDynData, kRunning)) {
    const std::string hardware_key =
        RenderRegValue(context.registry, RegRoot::kDynData, SubkeyPath(kRunning, device), "HardWareKey");
    if (!StartsWith(UpperCaseLatin(hardware_key), bus_prefix)) continue;
    // The running entry holds only a path relative to \Enum; class and description are read from
    // the key it leads to.
    const std::string key = SubkeyPath("\\Enum", hardware_key);
    // Class names are compared by their beginning and without regard to case, unlike the bus
    // above.
    if (!StartsWith(UpperCaseLatin(Render(context, key, "Class")), UpperCaseLatin(device_class))) continue;
    const std::string text = DeviceText(context, key);
    if (text.size() > 1) list.push_back(Line(prefix, text));
  }
}

// Display adapters: the devices served by a running service of the group.
void GetCurrentConfigNt(InventoryContext& context, std::vector<std::string>& list, std::string_view prefix,
                        std::string_view device_class, std::string_view group) {
  std::vector<std::string> services;
  for (const std::string& service : context.registry.Subkeys(RegRoot::kLocalMachine, kNtServices)) {
    const std::string key = SubkeyPath(kNtServices, service);
    const auto start = ReadRegInteger(context.registry, RegRoot::kLocalMachine, key, "Start");
    // Start values 0 to 3 are the service types that can be started and 4 means disabled. A
    // service without a Start value is passed over.
    if (start && *start < 4 && EqualNoCase(Render(context, key, "Group"), group)) services.push_back(service);
  }
  const auto served = [&](const std::string& service) {
    for (const std::string& name : services) {
      if (EqualNoCase(name, service)) return true;
    }
    return false;
  };
  const auto add = [&](const std::string& key) {
    const std::string text = DeviceText(context, key);
    if (text.size() > 1) list.push_back(Line(prefix, text));
  };
  const std::string pci = std::string(kNtEnum) + "\\PCI";
  // The enumeration has two levels, the device and its instances; the values sit on the instance
  // key, so two equal cards give two lines.
  for (const std::string& device : context.registry.Subkeys(RegRoot::kLocalMachine, pci)) {
    const std::string device_key = SubkeyPath(pci, device);
    for (const std::string& instance : context.registry.Subkeys(RegRoot::kLocalMachine, device_key)) {
      const std::string key = SubkeyPath(device_key, instance);
      if (!StartsWith(UpperCaseLatin(Render(context, key, "Class")), UpperCaseLatin(device_class))) continue;
      // The class alone is not enough: the device must also name one of the services collected
      // above.
      if (served(Render(context, key, "Service"))) add(key);
    }
  }
  // Drivers without a PCI device of their own can appear as legacy root devices named after the
  // service. For a service "abc" the key ends in \Root\LEGACY_abc\0000. No class is tested here,
  // because the group has already chosen the service.
  for (const std::string& service : services) {
    const std::string key = std::string(kNtEnum) + "\\Root\\LEGACY_" + service + "\\0000";
    if (context.registry.KeyExists(RegRoot::kLocalMachine, key)) add(key);
  }
}

// One line per monitor model: its first instance that the system has started.
void GetMonitorsNt(InventoryContext& context, std::vector<std::string>& list) {
  const std::string display = std::string(kNtEnum) + "\\DISPLAY";
  for (const std::string& model : context.registry.Subkeys(RegRoot::kLocalMachine, display)) {
    const std::string model_key = SubkeyPath(display, model);
    for (const std::string& instance : context.registry.Subkeys(RegRoot::kLocalMachine, model_key)) {
      const std::string key = SubkeyPath(model_key, instance);
      if (!context.registry.KeyExists(RegRoot::kLocalMachine, SubkeyPath(key, "Control"))) continue;
      // The "?" keeps DeviceText from falling back to FriendlyName, so a monitor without a
      // description reads "Monitor ?".
      list.push_back(Line("Monitor", DeviceText(context, key, "?")));
      // One started instance is enough; going on would list the same model again for each further
      // instance.
      break;
    }
  }
}

// Takes the lines by value so they can be moved out; a caller passing a temporary pays for no copy
// of the strings.
void Append(std::vector<std::string>& list, std::vector<std::string> lines) {
  for (std::string& line : lines) list.push_back(std::move(line));
}

// Installed components read "version name identifier"; the version goes to the end.
std::string VersionLast(std::string_view line) {
  // The first blank ends the version: "5,0 Mail Reader" becomes "Mail Reader v.5,0". A line
  // without a blank is all version, so "5,0" becomes "v.5,0".
  const size_t blank = line.find(' ');
  const std::string_view version = line.substr(0, blank);
  const std::string rest = blank == std::string_view::npos ? std::string() : TrimText(line.substr(blank + 1));
  std::string result = TrimText(rest + " v." + std::string(version));
  const size_t end = result.find(' ');
  if (end != std::string::npos) {
    const std::string word = result.substr(0, end);
    const std::string_view next = std::string_view(result).substr(end + 1);
    // Drops a doubled first word: "Java Java VM v.1" becomes "Java VM v.1". The size test allows
    // the second word to end the text and guards the index behind it; "Java JavaScript" is kept,
    // since the repeat must be a whole word.
    if (EqualNoCase(next.substr(0, word.size()), word) && (next.size() == word.size() || next[word.size()] == ' ')) {
      // `next` points into `result`, so a separate string is built before the assignment replaces
      // the text.
      result = std::string(next);
    }
  }
  return result;
}

}  // namespace

// Returns false for lines to leave out. It is applied to the walked device lines only, not to the
// printers, BIOS or network lines added later.
bool PassesDeviceFilter(std::string_view line) {
  static constexpr std::string_view kLeadingWords[] = {
      "System",       "Printer",         "MEDIA Microsoft", "hdc",      "fdc",     "NetClient",
      "NetService",   "NetTrans",        "Ports",           "USB Root", "Unknown", "TapeDetection",
      "LegacyDriver", "Direct Parallel", "RAS Async"};
  // Built once, on the first call. Ru converts the texts from UTF-8 so that they can be found in
  // the lines, which are searched as bytes.
  static const std::vector<std::string> kContained = [] {
    std::vector<std::string> texts;
    for (const std::string_view utf8 : {"GENERIC", "Generic", "Miniport", "Dial-Up", "удаленного", "Неизвестный",
                                        "Стандартный", " потоков ", " ядра", "MEDIA Legacy", "CDROM CD-ROM Drive"}) {
      texts.push_back(shared::text::Ru(utf8));
    }
    return texts;
  }();
  const std::string upper = UpperCaseLatin(line);
  for (const std::string_view word : kLeadingWords) {
    // The added blank demands a whole first word: "NetClient x" is rejected, while "Net x" passes.
    // Case does not matter here.
    if (StartsWith(upper, UpperCaseLatin(word) + ' ')) return false;
  }
  // This search uses the unchanged line and is case-sensitive, which is why the list holds both
  // GENERIC and Generic.
  for (const std::string& text : kContained) {
    if (Contains(line, text)) return false;
  }
  return true;
}

// Keeps a line that contains one of the first texts or begins with one of the second,
// case-sensitively. The version must already have been moved to the end: "1,0 Q1234" passes only
// as "Q1234 v.1,0".
bool PassesUpdateFilter(std::string_view line) {
  static constexpr std::string_view kContained[] = {"Update", "??indows", "Microsoft", "Outlook", "Security"};
  static constexpr std::string_view kLeading[] = {"Q", "q", "IE", "W98_", "Internet Expl"};
  for (const std::string_view text : kContained) {
    if (Contains(line, text)) return true;
  }
  for (const std::string_view text : kLeading) {
    if (StartsWith(line, text)) return true;
  }
  return false;
}

std::vector<std::string> CurrentConfig(InventoryContext& context) {
  std::vector<std::string> list;
  // Before NT every line comes from the running-device tree, one call for each pair of class and
  // bus. Disks need two calls, as they can sit on ESDI or SCSI.
  if (!context.nt) {
    GetCurrentConfig9x(context, list, "HDD", "DiskDrive", "ESDI");
    GetCurrentConfig9x(context, list, "HDD", "DiskDrive", "SCSI");
    GetCurrentConfig9x(context, list, "CDROM", "CDROM", "SCSI");
    GetCurrentConfig9x(context, list, "Net", "Net", "Pci");
    GetCurrentConfig9x(context, list, "Display", "Display", "Pci");
    GetCurrentConfig9x(context, list, "Monitor", "Monitor", "Monitor");
    return list;
  }
  GetCurrentConfigNt(context, list, "Display", "Display", "Video");
  GetMonitorsNt(context, list);
  const RegWalk walk{context.registry, RegRoot::kLocalMachine, WalkMode::kJoined};
  Append(list, WalkLines(walk, kNetworkCards, {"Description"}, "Net "));
  for (std::string line : WalkLines(walk, kDeviceMap, {"Type", "Identifier"})) {
    constexpr std::string_view kDisk = "DiskPeripheral";
    constexpr std::string_view kPeripheral = "Peripheral";
    const size_t disk = line.find(kDisk);
    // Has to be tested before the general word, which it contains. Everything in front is dropped
    // as well: "DiskPeripheral ABC" becomes "HDD ABC".
    if (disk != std::string::npos) {
      line = "HDD" + line.substr(disk + kDisk.size());
    } else {
      // Removes each occurrence, so "CdRomPeripheral X" becomes "CdRom X". The search resumes
      // where the text was cut, and each pass shortens the line, so the loop ends.
      for (size_t at = line.find(kPeripheral); at != std::string::npos; at = line.find(kPeripheral, at)) {
        line.erase(at, kPeripheral.size());
      }
    }
    list.push_back(std::move(line));
  }
  return list;
}

std::vector<std::string> GetWinDevices(InventoryContext& context) {
  std::vector<std::string> list;
  RegWalk walk{context.registry, RegRoot::kLocalMachine, WalkMode::kJoined};

  // Collected separately so that the filter sees these lines alone.
  std::vector<std::string> devices;
  if (context.nt) {
    devices = WalkLines(walk, kNtEnum,
                        {"Class", "CurrentDriveLetterAssignment", "DeviceDesc", "FriendlyName", "LocationInformation"});
    Append(devices, WalkLines(walk, std::string(kNtEnum) + "\\Ide", {"Service", "FriendlyName"}));
  } else {
    devices = WalkLines(walk, "\\Enum", {"Class", "CurrentDriveLetterAssignment", "DeviceDesc"});
  }
  for (std::string& line : devices) {
    if (PassesDeviceFilter(line)) list.push_back(std::move(line));
  }

  // Added after the filter, whose leading words include "Printer" and would reject these lines.
  Append(list, WalkLines(walk, "\\System\\CurrentControlSet\\Control\\Print\\Printers", {"Port", "Printer Driver"},
                         "Printer "));

  if (context.nt) {
    Append(list, WalkLines(walk, "\\Hardware\\Description\\System", {"SystemBIOSVersion", "SystemBIOSDate"}, "BIOS "));
    Append(list,
           WalkLines(walk, "\\Hardware\\Description\\System", {"VideoBIOSVersion", "VideoBIOSDate"}, "BIOS (video) "));
  } else {
    Append(list, WalkLines(walk, "\\Enum\\Root", {"BIOSName", "BIOSDate", "BIOSVersion"}, "BIOS "));
  }

  // All processors share one line, and that line is added even when the walks find nothing.
  std::string cpu = "CPU";
  for (const std::string& line : WalkLines(walk, "\\Enum", {"CPU"})) cpu += ' ' + line;
  for (const std::string& line : WalkLines(walk, "\\Hardware\\Description\\System\\CentralProcessor", {"Identifier"})) {
    cpu += ' ' + line;
  }
  list.push_back(std::move(cpu));

  if (context.nt) Append(list, WalkLines(walk, kDeviceMap, {"Type", "Identifier"}));

  // The network lines are gathered here first, because the loop at the end drops or renames some
  // of them before they join the result.
  std::vector<std::string> network;
  // The mode holds for all walks from here on, so a walk that needs kJoined belongs above this
  // line.
  walk.mode = WalkMode::kSeparate;
  const auto cards =
      context.nt ? context.registry.Subkeys(RegRoot::kLocalMachine, kNetworkCards) : std::vector<std::string>();
  for (size_t n = 1; n <= cards.size(); ++n) {
    const std::string card_key = SubkeyPath(kNetworkCards, cards[n - 1]);
    // Numbered from 1 and put before each line of a card, so "[2]" ties addresses and hardware
    // data to the second card.
    const std::string number = "[" + std::to_string(n) + "]";
    network.push_back(number + "Card " + Render(context, card_key, "Description"));
    const std::string service = Render(context, card_key, "ServiceName");
    // An empty name would make the walk search every service.
    if (TrimText(service).empty()) continue;
    const std::string service_key = SubkeyPath(kNtServices, service);
    Append(network, WalkLines(walk, service_key,
                              {"IPAddress", "SubnetMask", "DefaultGateway", "DhcpServer", "DhcpIPAddress"}, number));
    Append(network, WalkLines(walk, service_key, {"HardwareAddress", "PROFlashVersion"}, number));
  }
  // Without cards the addresses are searched under a common key instead. Systems before NT come
  // here each time, since their card list is left empty above.
  if (cards.empty()) {
    Append(network,
           WalkLines(walk, context.nt ? kTcpipInterfaces : "\\System\\CurrentControlSet\\Services\\Class\\NetTrans",
                     {"IPAddress", "IPMask", "DefaultGateway", "NameServer1", "NameServer2", "NameServer3"}));
  }
  if (context.nt) {
    const auto routes = context.registry.ValueNames(
        RegRoot::kLocalMachine, "\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\PersistentRoutes");
    // The routes are stored as value names rather than data, so the names themselves are listed,
    // numbered from 0.
    for (size_t i = 0; i < routes.size(); ++i) network.push_back("Route" + std::to_string(i) + ' ' + routes[i]);
  }
  Append(network, WalkLines(walk, context.nt ? kTcpipInterfaces : "\\System\\CurrentControlSet\\Services\\VxD",
                            {"NameServer", "Domain", "Hostname"}));
  for (const std::string& line : network) {
    if (Contains(line, "0.0.0.0")) continue;
    constexpr std::string_view kNameServer = "NameServer ";
    if (StartsWith(line, kNameServer)) {
      list.push_back("Net DNSconfig" + line.substr(kNameServer.size() - 1));
    } else {
      list.push_back("Net " + line);
    }
  }
  return list;
}

std::vector<std::string> GetWinUpdates(InventoryContext& context) {
  std::vector<std::string> list;
  const RegWalk walk{context.registry, RegRoot::kLocalMachine, WalkMode::kJoined};
  for (const std::string& line :
       WalkLines(walk, "\\Software\\Microsoft\\Active Setup\\Installed Components", {"Version", "", "ComponentID"})) {
    // Version stands first among the names walked above because VersionLast takes the first word
    // for it; the filter then sees the rearranged text.
    std::string update = VersionLast(line);
    if (PassesUpdateFilter(update)) list.push_back(std::move(update));
  }
  if (context.nt) {
    // The hotfix names are the subkeys themselves and are added without passing the filter.
    Append(list, context.registry.Subkeys(RegRoot::kLocalMachine,
                                          "\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Hotfix"));
  }
  return list;
}

}  // namespace agent::inventory
