/*
 * Turns the numeric vendor, device and class codes of PCI and USB hardware into names from a
 * system id list, with the bare numbers or a built-in class table as the fallback. Parse fills the
 * maps from a text at once, while Load only notes the file and the vendors present. After Load,
 * the const queries go through NeedVendor or NeedClasses, which read the file into the mutable
 * maps on first need and mark what has been read. AddLine parses the lines for both ways and
 * relies on its caller to carry the current block from one line to the next.
 */
#include "agent/linux/device_ids.h"

#include <cstdio>
#include <iterator>

#include "agent/linux/root_files.h"

namespace agent::linux_sources {
namespace {

// Key of a class's own name, apart from the keys class << 8 | subclass.
constexpr std::uint32_t kClassOnly = 0x10000;

// "hhhh  name" at the start of `line`: the number and the name, or nothing.
bool IdAndName(std::string_view line, size_t digits, std::uint32_t& id, std::string& name) {
  if (line.size() < digits + 2) return false;
  const auto value = ParseHex(line.substr(0, digits));
  if (!value || line[digits] != ' ') return false;
  id = *value;
  name = Trim(line.substr(digits));
  return !name.empty();
}

// The base classes of the PCI standard, for machines without the id list.
constexpr const char* kBaseClasses[] = {
    "Unclassified device", "Mass storage controller", "Network controller", "Display controller",
    "Multimedia controller", "Memory controller", "Bridge", "Communication controller",
    "Generic system peripheral", "Input device controller", "Docking station", "Processor",
    "Serial bus controller", "Wireless controller", "Intelligent controller", "Satellite communications controller",
    "Encryption controller", "Signal processing controller", "Processing accelerators",
    "Non-Essential Instrumentation"};

// Lower case, padded with zeros to at least `digits` places: 0x46d with 4 gives "046d". A 32-bit
// value needs eight digits at most, so the buffer holds it.
std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, static_cast<unsigned>(value));
  return text;
}

}  // namespace

std::optional<std::uint32_t> ParseHex(std::string_view text) {
  const std::string trimmed = Trim(text);
  std::string_view digits = trimmed;
  if (StartsWith(digits, "0x") || StartsWith(digits, "0X")) digits.remove_prefix(2);
  // Eight digits fill 32 bits, so the loop below cannot overflow; the prefix is not counted. A
  // bare "0x" is rejected as empty.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : digits) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

void DeviceIds::AddLine(std::string_view line, Block& block, std::uint32_t& current, const Wanted& wanted) const {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty() || line[0] == '#') return;
  std::uint32_t id = 0;
  std::string name;
  if (line[0] != '\t') {
    // An unindented line ends the block before it even when it is not wanted itself; otherwise the
    // device lines of a skipped vendor would be filed under the last one kept.
    block = Block::kNone;
    // The other lists of usb.ids (languages, HID usages ...) name nothing we show.
    if (StartsWith(line, "C ")) {
      if ((wanted.all || wanted.classes) && IdAndName(line.substr(2), 2, id, name)) {
        block = Block::kClass;
        current = id;
        classes_.emplace(kClassOnly | id, name);
      }
    } else if (IdAndName(line, 4, id, name) && (wanted.all || wanted.vendors.count(static_cast<std::uint16_t>(id)))) {
      block = Block::kVendor;
      current = id;
      // emplace keeps the first name of an id, so a line met again in a later reading changes
      // nothing.
      vendors_.emplace(id, name);
    }
    return;
  }
  if (block == Block::kNone) return;
  if (line.size() > 1 && line[1] == '\t') return;  // subsystems and programming interfaces
  line.remove_prefix(1);
  if (block == Block::kVendor && IdAndName(line, 4, id, name)) {
    // Vendor 0x8086 and device 0x1234 share the key 0x80861234; Device builds the same one.
    devices_.emplace(current << 16 | id, name);
  } else if (block == Block::kClass && IdAndName(line, 2, id, name)) {
    classes_.emplace(current << 8 | id, name);
  }
}

DeviceIds DeviceIds::Parse(std::string_view text) {
  DeviceIds ids;
  Block block = Block::kNone;
  std::uint32_t current = 0;
  const Wanted all{true, {}, true};
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline still counts: start then becomes size + 1 and ends the loop.
    if (end == std::string_view::npos) end = text.size();
    ids.AddLine(text.substr(start, end - start), block, current, all);
    start = end + 1;
  }
  return ids;
}

DeviceIds DeviceIds::Load(const std::filesystem::path& root, std::string_view file_name,
                          std::vector<std::uint16_t> present) {
  // Debian keeps the lists in /usr/share/misc, Fedora and others in /usr/share/hwdata.
  for (const char* folder : {"/usr/share/misc/", "/usr/share/hwdata/", "/usr/share/"}) {
    const std::filesystem::path file = Under(root, std::string(folder) + std::string(file_name));
    std::error_code error;
    // On failure file_size returns the largest value, which passes the > 0 test, so `error` has to
    // be checked after it. An empty file sends the search on to the next folder.
    if (std::filesystem::is_regular_file(file, error) && std::filesystem::file_size(file, error) > 0 && !error) {
      DeviceIds ids;
      ids.file_ = file;
      ids.present_ = std::move(present);
      return ids;
    }
  }
  return {};
}

void DeviceIds::ReadFor(const Wanted& wanted) const {
  Block block = Block::kNone;
  std::uint32_t current = 0;
  // The lists keep a maker's lines, and the classes, together: a reading for one of
  // them ends with them.
  const bool one = wanted.vendors.size() + (wanted.classes ? 1 : 0) == 1;
  // Set once the wanted block has been met; without it the first unwanted top-level line would end
  // the reading too early.
  bool inside = false;
  ForEachLine(file_, [&](std::string_view line) {
    AddLine(line, block, current, wanted);
    if (!one) return true;
    const bool top_level = !line.empty() && line[0] != '\t' && line[0] != '#';
    if (block != Block::kNone) {
      inside = true;
    } else if (inside && top_level) {
      return false;
    }
    return true;
  });
}

void DeviceIds::NeedVendor(std::uint16_t vendor) const {
  // A list made by Parse has no file and answers from its maps alone.
  if (file_.empty() || vendors_read_.count(vendor)) return;
  Wanted wanted{false, {vendor}, false};
  if (!classes_read_) ReadFirst(wanted);
  // Marked whether or not the list has them, so a vendor it lacks does not cost another pass at
  // the next question.
  vendors_read_.insert(wanted.vendors.begin(), wanted.vendors.end());
  ReadFor(wanted);
}

void DeviceIds::NeedClasses() const {
  if (file_.empty() || classes_read_) return;
  Wanted wanted{false, {}, true};
  ReadFirst(wanted);
  vendors_read_.insert(wanted.vendors.begin(), wanted.vendors.end());
  ReadFor(wanted);
}

// The first reading takes what the machine's devices will ask for, in one pass.
void DeviceIds::ReadFirst(Wanted& wanted) const {
  wanted.classes = true;
  classes_read_ = true;
  for (const std::uint16_t vendor : present_)
    if (!vendors_read_.count(vendor)) wanted.vendors.insert(vendor);
}

std::optional<std::string> DeviceIds::Vendor(std::uint16_t vendor) const {
  NeedVendor(vendor);
  const auto found = vendors_.find(vendor);
  if (found == vendors_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> DeviceIds::Device(std::uint16_t vendor, std::uint16_t device) const {
  NeedVendor(vendor);
  // The cast comes before the shift: a plain uint16_t is promoted to int, where 0x8086 << 16 does
  // not fit.
  const auto found = devices_.find(static_cast<std::uint32_t>(vendor) << 16 | device);
  if (found == devices_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> DeviceIds::Class(std::uint8_t class_code, std::uint8_t subclass) const {
  NeedClasses();
  auto found = classes_.find(static_cast<std::uint32_t>(class_code) << 8 | subclass);
  if (found == classes_.end()) found = classes_.find(kClassOnly | class_code);
  if (found == classes_.end()) return std::nullopt;
  return found->second;
}

std::string DeviceIds::DeviceName(std::uint16_t vendor, std::uint16_t device) const {
  const auto vendor_name = Vendor(vendor);
  if (!vendor_name) return Hex(vendor, 4) + ":" + Hex(device, 4);
  const auto device_name = Device(vendor, device);
  return *vendor_name + " " + (device_name ? *device_name : "Device " + Hex(device, 4));
}

std::string DeviceIds::ClassName(std::uint8_t class_code, std::uint8_t subclass) const {
  if (const auto name = Class(class_code, subclass)) return *name;
  // The table covers 0x00 to 0x13: code 0x03 gives "Display controller", while 0xff with subclass
  // 0x00 falls through to "Class ff00".
  if (class_code < std::size(kBaseClasses)) return kBaseClasses[class_code];
  return "Class " + Hex(class_code, 2) + Hex(subclass, 2);
}

}  // namespace agent::linux_sources
