/*
 * Answers the collection steps from the machine's system facts and, for the start-up list, from
 * the registry. Steps without a source here return empty results or do nothing, so a caller can
 * run every step alike.
 */
#include "agent/collect/basic_collectors.h"

#include "shared/text/upper_case.h"

namespace agent::collect {
namespace {

constexpr char kCurrentVersion[] = "\\Software\\Microsoft\\Windows\\CurrentVersion";

}  // namespace

std::string BasicCollectors::OperatingSystem() { return machine_.system().OperatingSystemText(); }

std::string BasicCollectors::Bios() { return {}; }

ProcessorInfo BasicCollectors::Processor() {
  // The type and level keep their defaults, 586 and 6. The name fills the first piece and the
  // other four stay empty.
  ProcessorInfo info;
  info.count = machine_.system().ProcessorCount();
  info.mhz = machine_.system().ProcessorClockMhz();
  info.pieces[0] = machine_.system().ProcessorName();
  return info;
}

long long BasicCollectors::MemoryMb() {
  return static_cast<long long>(machine_.system().PhysicalMemoryBytes() / (1024 * 1024));
}

DriveScan BasicCollectors::Drives(int min_drv, int max_drv, int) {
  DriveScan scan;
  // Drive numbers start at 1 for A, so 3 gives "C:\". Both ends are included, and a minimum above
  // the maximum gives no lines.
  for (int n = min_drv; n <= max_drv; ++n) scan.lines.push_back(std::string(1, static_cast<char>('A' + n - 1)) + ":\\");
  return scan;
}

void BasicCollectors::Smart(shared::ini::ProfileFile&, changes::ChangeList&) {}

std::vector<std::string> BasicCollectors::RunKeys() {
  std::vector<std::string> lines;
  auto& registry = machine_.registry();
  for (const auto root : {platform::RegRoot::kLocalMachine, platform::RegRoot::kCurrentUser}) {
    for (const std::string& subkey : registry.Subkeys(root, kCurrentVersion)) {
      // A prefix test without regard to case: "Run" and "RunOnce" both pass. "Run-" passes too and
      // is marked as disabled below.
      if (shared::text::FoldCase(subkey).rfind("RUN", 0) != 0) continue;
      const bool disabled = shared::text::FoldCase(subkey).rfind("RUN-", 0) == 0;
      const std::string key = std::string(kCurrentVersion) + "\\" + subkey;
      for (const std::string& name : registry.ValueNames(root, key)) {
        const auto value = registry.ReadValue(root, key, name);
        std::string data = value ? value->data : std::string();
        // The agent's own entry without its arguments, so that changing them is no change.
        if (shared::text::FoldCase(name).rfind("MEVRIX", 0) == 0) {
          const size_t smart = data.find("/SMART");
          // "/SMART" has six characters, so the cut at 7 keeps one more: "m.exe /SMART /x" becomes
          // "m.exe /SMART ".
          if (smart != std::string::npos) data = data.substr(0, smart + 7);
        }
        lines.push_back(std::string(disabled ? "Registry <Disabled> " : "Registry ") + name + " (" + data + ")");
      }
    }
  }
  return lines;
}

// Only the start-up list has a source here; other kinds give an empty list.
std::vector<std::string> BasicCollectors::List(ListKind kind, ListContext&) {
  if (kind == ListKind::kWindowsStartUp) return RunKeys();
  return {};
}

}  // namespace agent::collect
