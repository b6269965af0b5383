// Plays a disk driver whose drives answer with pages from the input (IDENTIFY, READ
// ATTRIBUTES and READ THRESHOLDS of four drives, then an old [S.M.A.R.T.] section) and
// checks what the configuration file relies on: the section written reads back with
// the same keys and nothing else, whatever bytes the drives return.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "agent/smart/smart_monitor.h"
#include "bench/fuzz/fuzz_support.h"
#include "shared/ini/profile_file.h"
#include "shared/text/upper_case.h"

namespace {

using namespace agent::smart;

constexpr std::uint8_t kSmartCommand = 0xB0;
constexpr std::uint8_t kReadAttributes = 0xD0;
constexpr std::uint8_t kReadThresholds = 0xD1;

// Byte 0: the device map; byte 1: the drives that accept SMART ENABLE; byte 2: the
// drives whose reads fail. Then the pages, separated by the part mark.
class PageDevice final : public platform::SmartDevice {
 public:
  explicit PageDevice(std::string_view input) {
    auto byte = [&](size_t i) { return i < input.size() ? static_cast<std::uint8_t>(input[i]) : std::uint8_t{0}; };
    map_ = byte(0);
    enabled_ = byte(1);
    failing_ = byte(2);
    const auto parts = fuzz::Parts(input.size() > 3 ? input.substr(3) : std::string_view(), 13);
    for (size_t i = 0; i < 12; ++i) pages_[i] = std::string(parts[i]);
    // Lines of the old section only: no header that would start a section of its own.
    for (char c : parts[12]) {
      if (c != '[' && c != ']') old_section_ += c;
    }
  }

  bool Open() override { return true; }
  std::optional<std::uint8_t> GetVersion() override { return map_; }
  bool SendCommand(int drive, const platform::DriveCommand&) override { return (enabled_ >> drive) & 1; }
  std::optional<std::string> ReadData(int drive, const platform::DriveCommand& command) override {
    if ((failing_ >> drive) & 1) return std::nullopt;
    size_t kind = 0;
    if (command.command == kSmartCommand && command.features == kReadAttributes) kind = 1;
    if (command.command == kSmartCommand && command.features == kReadThresholds) kind = 2;
    // A driver gives exactly one page.
    std::string page = pages_[kind * 4 + static_cast<size_t>(drive)];
    page.resize(512);
    return page;
  }
  void Close() override {}

  const std::string& OldSection() const { return old_section_; }

 private:
  unsigned map_ = 0;
  unsigned enabled_ = 0;
  unsigned failing_ = 0;
  std::array<std::string, 12> pages_;
  std::string old_section_;
};

std::string KeyOf(const std::string& line) { return line.substr(0, line.find('=')); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  PageDevice device(input);

  for (size_t d = 0; d < 4; ++d) {
    const std::string page = device.ReadData(static_cast<int>(d), {}).value_or(std::string());
    (void)IdentifyText(page);
    (void)AttributeSlots(page);
    (void)ThresholdSlots(page);
  }

  std::vector<std::string> lines;
  agent::changes::ChangeList changes;
  GetSmartInfo(device, lines, {}, changes);
  FUZZ_CHECK(changes.empty());
  std::set<std::string> keys;
  for (const std::string& line : lines) {
    FUZZ_CHECK(line.find('=') != std::string::npos);
    keys.insert(shared::text::FoldCase(KeyOf(line)));
    (void)CurrentValueOf(line.substr(line.find('=') + 1));
  }

  shared::ini::ProfileFile file = shared::ini::ProfileFile::FromText(
      "[Info]\r\nMAC_Addr=0011223344AA\r\n\r\n[S.M.A.R.T.]\r\n" + device.OldSection() + "\r\n[Computer]\r\nCPU=x\r\n");
  agent::changes::ChangeList write_changes;
  WriteSmartSection(file, device, write_changes);

  // The file as the next run and the console read it.
  const shared::ini::ProfileFile again = shared::ini::ProfileFile::FromText(file.Text());
  std::set<std::string> written;
  for (const std::string& key : again.ReadKeys(kSection)) written.insert(shared::text::FoldCase(key));
  FUZZ_CHECK(written == keys);
  FUZZ_CHECK(again.ReadString("Info", "MAC_Addr", "") == "0011223344AA");
  FUZZ_CHECK(again.ReadString("Computer", "CPU", "") == "x");
  const std::vector<std::string> sections = again.ReadSections();
  FUZZ_CHECK(sections.size() == (lines.empty() ? 2u : 3u));
  for (const std::string& line : lines) {
    const std::string value = again.ReadString(kSection, KeyOf(line), "\r");
    FUZZ_CHECK(value != "\r");
  }
  return 0;
}
