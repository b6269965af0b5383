#include "platform/linux/linux_hardware.h"

namespace platform {
namespace {

class LinuxNoVolumes final : public Volumes {
 public:
  std::uint32_t LogicalDrives() override { return 0; }
  DriveType TypeOf(char) override { return DriveType::kNoRootDir; }
  std::optional<VolumeInfo> Info(char) override { return std::nullopt; }
  std::optional<DiskSpace> Space(char) override { return std::nullopt; }
  std::optional<std::string> RemoteName(char) override { return std::nullopt; }
};

}  // namespace

std::unique_ptr<Volumes> CreateLinuxVolumes() { return std::make_unique<LinuxNoVolumes>(); }

}  // namespace platform
