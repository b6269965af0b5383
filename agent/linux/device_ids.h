#pragma once

// Names of PCI and USB devices from the id lists of the system (pci.ids, usb.ids: a
// vendor line "vvvv  name", its device lines "<tab>dddd  name", class lines
// "C cc  name" with subclass lines "<tab>ss  name"). Our own reader: the library that
// usually reads them is under a licence we do not take in.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace agent::linux_sources {

class DeviceIds {
 public:
  // An empty list names nothing; every name then falls back to its numbers.
  DeviceIds() = default;
  static DeviceIds Parse(std::string_view text);
  // The first of the files that exists; an empty list when none does. The list is
  // megabytes and a machine has devices of a few makers: the file is read line by
  // line at the first question, keeping the classes and the lines of the makers
  // `present` names (those of the machine's devices) and of the one asked about; a
  // question about another maker reads the file for that maker's lines.
  static DeviceIds Load(const std::filesystem::path& root, std::string_view file_name,
                        std::vector<std::uint16_t> present = {});

  // Names as the list writes them (UTF-8).
  std::optional<std::string> Vendor(std::uint16_t vendor) const;
  std::optional<std::string> Device(std::uint16_t vendor, std::uint16_t device) const;
  // The subclass name, else the class name.
  std::optional<std::string> Class(std::uint8_t class_code, std::uint8_t subclass) const;

  // "Vendor Device"; "Vendor Device dddd" when only the vendor is known; "vvvv:dddd"
  // when neither is.
  std::string DeviceName(std::uint16_t vendor, std::uint16_t device) const;
  // The class name; the standard's name of the base class when the list lacks it;
  // "Class ccss" for a class beyond the standard's.
  std::string ClassName(std::uint8_t class_code, std::uint8_t subclass) const;

 private:
  // What a line is kept for; all of it when the whole text is parsed.
  struct Wanted {
    bool all = false;
    std::unordered_set<std::uint16_t> vendors;
    bool classes = false;
  };
  enum class Block { kNone, kVendor, kClass };
  void AddLine(std::string_view line, Block& block, std::uint32_t& current, const Wanted& wanted) const;
  void ReadFor(const Wanted& wanted) const;
  void NeedVendor(std::uint16_t vendor) const;
  void NeedClasses() const;
  void ReadFirst(Wanted& wanted) const;

  std::filesystem::path file_;  // empty when everything was parsed at once
  std::vector<std::uint16_t> present_;
  mutable std::unordered_set<std::uint16_t> vendors_read_;
  mutable bool classes_read_ = false;
  mutable std::unordered_map<std::uint32_t, std::string> vendors_;
  mutable std::unordered_map<std::uint32_t, std::string> devices_;
  mutable std::unordered_map<std::uint32_t, std::string> classes_;
};

// A hexadecimal number of a sysfs file ("0x8086", "046d"); nothing when it is none.
std::optional<std::uint32_t> ParseHex(std::string_view text);

}  // namespace agent::linux_sources
