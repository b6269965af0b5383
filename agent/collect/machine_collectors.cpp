/*
 * Sends each collection step to the algorithm that fits the machine. The constructor makes the
 * choice: either windows_ is set or linux_ is created, so code that has returned early for linux_
 * may use windows_ without a test. Within Windows, IsNt separates the NT line from the older one.
 * Processor, memory, drive and SMART steps do not branch and go through the platform interfaces.
 */
#include "agent/collect/machine_collectors.h"

#include "agent/inventory/inventory.h"
#include "agent/modules/additional_module.h"
#include "agent/probes/cpu_info.h"
#include "agent/probes/drives.h"
#include "agent/probes/memory_size.h"
#include "agent/probes/system_texts.h"
#include "agent/smart/smart_monitor.h"
#include "shared/text/codepage.h"

namespace agent::collect {
namespace {

// An unknown version counts as NT, and so does a null pointer; callers therefore settle first
// whether this is Windows at all.
bool IsNt(platform::WindowsInfo* windows) {
  const auto version = windows ? windows->Version() : std::nullopt;
  return !version || version->nt;
}

}  // namespace

MachineCollectors::MachineCollectors(platform::Machine& machine) : machine_(machine), windows_(machine.windows()) {
  if (windows_) return;
  // The addresses are asked for when the callback runs, not here. It refers to the machine itself,
  // which must outlive this object.
  linux_ = std::make_unique<linux_sources::LinuxSources>(
      shared::text::Cp1251ToUtf8(machine.LinuxRoot()), shared::text::Cp1251ToUtf8(machine.HomeFolder()),
      [&machine] { return machine.network().InterfaceAddresses(); });
}

std::string MachineCollectors::OperatingSystem() {
  if (linux_) return linux_->OperatingSystem();
  return probes::GetOSVersion(*windows_, machine_.registry());
}

std::string MachineCollectors::Bios() {
  if (linux_) return linux_->Bios();
  if (IsNt(windows_)) return probes::GetBiosInfoNT(machine_.registry());
  // Systems before NT have their BIOS text taken from the BIOS memory area; if that cannot be had,
  // the result is empty.
  const auto area = windows_->BiosArea();
  return area ? probes::GetBiosInfoRom(*area) : std::string();
}

ProcessorInfo MachineCollectors::Processor() {
  platform::Processor& processor = machine_.processor();
  ProcessorInfo info;
  info.type = processor.ProcessorType();
  info.level = processor.ProcessorLevel();
  info.count = processor.ProcessorCount();
  // Below class 586 the detailed query is skipped, so a 486 keeps empty pieces and a clock of 0.
  if (info.type < 586) return info;
  const probes::CpuPieces cpu = probes::GetCPUInfo(processor, [this](int ms) { machine_.Sleep(ms); });
  info.pieces = cpu.pieces;
  info.mhz = cpu.mhz;
  return info;
}

long long MachineCollectors::MemoryMb() {
  // GetMemorySize returns text, and std::stoll throws if it does not begin with a number.
  return std::stoll(probes::GetMemorySize(machine_.system().PhysicalMemoryBytes()));
}

DriveScan MachineCollectors::Drives(int min_drv, int max_drv, int free_alarm_percent) {
  return probes::GetDrives(machine_.volumes(), min_drv, max_drv, free_alarm_percent,
                           machine_.date_time_formats().thousands_separator);
}

void MachineCollectors::Smart(shared::ini::ProfileFile& file, changes::ChangeList& changes) {
  // A device is requested for each call and dereferenced at once, so NewSmartDevice has to deliver
  // one.
  auto device = machine_.NewSmartDevice();
  smart::WriteSmartSection(file, *device, changes);
}

std::vector<std::string> MachineCollectors::List(ListKind kind, ListContext& context) {
  // This return also protects the code below, which calls windows_->SystemRoot() without a test.
  if (linux_) return linux_->List(kind, context);
  // Filled by position, so the order must follow the fields of InventoryContext. The change list
  // and the registry memory are handed on as well, which lets an inventory function report by
  // itself.
  inventory::InventoryContext inventory{machine_.registry(),
                                        machine_.programs(),
                                        context.memory,
                                        context.changes,
                                        IsNt(windows_),
                                        context.scan_nt_service,
                                        context.remove_shared_dirs,
                                        windows_->SystemRoot(),
                                        context.drive_size_gb};
  // There is no default branch, so compilers can warn when a new ListKind has no case. The return
  // after the switch covers values outside the enumeration.
  switch (kind) {
    case ListKind::kCurrentConfig:
      return inventory::CurrentConfig(inventory);
    case ListKind::kWindowsDevices:
      return inventory::GetWinDevices(inventory);
    case ListKind::kWindowsUpdates:
      return inventory::GetWinUpdates(inventory);
    case ListKind::kWindowsStartUp:
      return inventory::StartUpProgramm(inventory);
    case ListKind::kWindowsSoft:
      return inventory::GetWinSoft(inventory);
    case ListKind::kRemoteAccess:
      return inventory::GetRemoteAccess(inventory);
    case ListKind::kPostAccounts:
      return inventory::GetPostAccounts(inventory);
    case ListKind::kSharing:
      return inventory::GetSharedDirs(inventory);
  }
  return {};
}

void MachineCollectors::Additional(shared::ini::ProfileFile& file, ListContext& context) {
  // The module gets '0' for no Windows, '2' for NT and '1' for older Windows. The pointer is
  // tested first because IsNt would take null for NT.
  const char family = !windows_ ? '0' : IsNt(windows_) ? '2' : '1';
  // Also filled by position. The Windows directory is requested only when there is one, and is
  // empty otherwise.
  modules::ModuleContext module{context.additional_software,
                                context.address_name,
                                context.computer_name,
                                context.temp_folder,
                                windows_ ? windows_->WindowsDirectory() : std::string(),
                                family,
                                machine_.clock().Now(),
                                machine_.date_time_formats(),
                                machine_.programs()};
  modules::RunAdditionalModule(file, module);
}

}  // namespace agent::collect
