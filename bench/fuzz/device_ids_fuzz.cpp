// Reads arbitrary text as pci.ids or usb.ids and asks it for names, checking what the
// agent relies on: every name is a text that is never empty and holds no line end of
// the list (the writer of the configuration file makes any other control character
// harmless), and numbers without a name fall back to their digits.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "agent/linux/device_ids.h"
#include "bench/fuzz/fuzz_support.h"

namespace {

using agent::linux_sources::DeviceIds;
using agent::linux_sources::ParseHex;

void CheckName(const std::string& name) {
  FUZZ_CHECK(!name.empty());
  FUZZ_CHECK(name.find('\n') == std::string::npos);
}

// The numbers at the start of the input's lines, so that the lookups meet its entries.
std::vector<std::uint32_t> NumbersOf(std::string_view text) {
  std::vector<std::uint32_t> numbers;
  size_t start = 0;
  while (start < text.size() && numbers.size() < 256) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.front() == '\t' || line.front() == 'C' || line.front() == ' ')) line.remove_prefix(1);
    for (size_t digits : {4, 2}) {
      if (auto value = ParseHex(line.substr(0, digits))) numbers.push_back(*value);
    }
  }
  return numbers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz::Picker picker(input);
  const DeviceIds ids = DeviceIds::Parse(input);

  std::vector<std::uint32_t> numbers = NumbersOf(input);
  for (int i = 0; i < 16; ++i) numbers.push_back(picker.Next());
  if (numbers.empty()) numbers.push_back(0);
  std::uint16_t vendor = static_cast<std::uint16_t>(picker.PickFrom(numbers));
  for (size_t i = 0; i < numbers.size() * 2 && i < 512; ++i) {
    const std::uint32_t number = picker.PickFrom(numbers);
    if (picker.OneIn(3)) vendor = static_cast<std::uint16_t>(number);
    const auto device = static_cast<std::uint16_t>(picker.OneIn(2) ? number : picker.PickFrom(numbers));
    if (auto name = ids.Vendor(vendor)) CheckName(*name);
    if (auto name = ids.Device(vendor, device)) CheckName(*name);
    const std::string full = ids.DeviceName(vendor, device);
    CheckName(full);
    if (!ids.Vendor(vendor)) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%04x:%04x", vendor, device);
      FUZZ_CHECK(full == digits);
    }
    const auto class_code = static_cast<std::uint8_t>(number);
    const auto subclass = static_cast<std::uint8_t>(picker.PickFrom(numbers));
    if (auto name = ids.Class(class_code, subclass)) CheckName(*name);
    CheckName(ids.ClassName(class_code, subclass));
  }

  // The sysfs numbers: every 32-bit value reads back from its digits.
  const std::uint32_t value = picker.Next() ^ (picker.Next() << 16);
  char text[16];
  std::snprintf(text, sizeof text, picker.OneIn(2) ? "0x%x" : "%08X", static_cast<unsigned>(value));
  FUZZ_CHECK(ParseHex(text) == value);
  (void)ParseHex(picker.Fragment());
  return 0;
}
