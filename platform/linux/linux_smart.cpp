#include "platform/linux/linux_hardware.h"

namespace platform {
namespace {

class LinuxNoSmart final : public SmartDevice {
 public:
  bool Open() override { return false; }
  std::optional<std::uint8_t> GetVersion() override { return std::nullopt; }
  bool SendCommand(int, const DriveCommand&) override { return false; }
  std::optional<std::string> ReadData(int, const DriveCommand&) override { return std::nullopt; }
  void Close() override {}
};

}  // namespace

std::unique_ptr<SmartDevice> CreateLinuxSmartDevice() { return std::make_unique<LinuxNoSmart>(); }

}  // namespace platform
