// Cost of one whole agent run on a fixture machine whose configuration file holds
// about 600 keys, in-process (no program start), as the median of several runs.
// First the two lists that read the biggest files of a real Linux machine (the
// package database, pci.ids and usb.ids), with what they add to the peak memory.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "agent/collect/machine_collectors.h"
#include "agent/linux/linux_sources.h"
#include "agent/run/data_module.h"
#include "platform/fixture/fixture_machine.h"
#include "shared/ini/profile_file.h"

namespace {

// Replaces a file of that name. The folder must already exist, since ofstream creates none, and
// binary mode keeps the \r\n endings as given.
void Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The peak resident memory of this process so far, in KiB.
long PeakKib() {
  // The number follows the six characters of "VmHWM:"; stol skips the blanks before it and stops
  // at the unit. Where the file or the line does not exist, the result is 0.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// The peak never falls, so the difference shows only growth beyond what the process had already
// reached. That is why main calls this before the agent runs, whose own peak could hide the cost
// of the lists.
void RealMachineLists() {
  const agent::linux_sources::LinuxSources sources("/", {}, nullptr);
  const long before = PeakKib();
  const auto start = std::chrono::steady_clock::now();
  const size_t soft = sources.WindowsSoft().size();
  const size_t devices = sources.WindowsDevices().size();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("this machine's package and device lists: %zu + %zu lines, %.1f ms, peak memory +%ld KiB\n", soft,
              devices, ms, PeakKib() - before);
}

}  // namespace

int main() {
  RealMachineLists();
  const auto folder = std::filesystem::temp_directory_path() / "inventory-agent-bench";
  // Clears what an interrupted bench may have left, so old files cannot change the key count.
  std::filesystem::remove_all(folder);
  for (const char* sub : {"program/DATE", "temp", "registry"}) std::filesystem::create_directories(folder / sub);
  Write(folder / "machine.ini",
        "[Identity]\r\nComputerName=pc-01\r\nUserName=ivanov\r\n[Adapters]\r\n0=00A0C9123456 FE\r\n"
        "[System]\r\nOperatingSystem=Windows XP\r\nMemoryMb=512\r\nProcessorName=Pentium\r\nProcessorMhz=2400\r\n"
        "[Clock]\r\nNow=05.03.2004 09:07:03\r\n[Windows]\r\nMajor=5\r\nMinor=1\r\nBuild=2600\r\n"
        "[Processor]\r\nMhz=2400\r\n[Drives]\r\nC=fixed;SYSTEM;1;NTFS;40000;20000\r\n");
  Write(folder / "program/mevrix.ini",
        "[Program]\r\nAutor=bench\r\nClearThisFile=0\r\n[Modules]\r\nMevrix_Log=1\r\nHistory=1\r\n");
  // 520 start-up entries from the registry, 80 free entries in [Additional].
  std::string reg = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n";
  for (int i = 0; i < 520; ++i) {
    // Four backslashes here become two in the .reg file, which stand for one in the registry
    // value.
    reg += "\"Program " + std::to_string(i) + "\"=\"C:\\\\Program Files\\\\Vendor " + std::to_string(i) +
           "\\\\tool.exe /autostart\"\r\n";
  }
  Write(folder / "registry/run.reg", reg);
  std::string additional = "[Additional]\r\n";
  for (int i = 0; i < 80; ++i) additional += "Field" + std::to_string(i) + "=some administrator value\r\n";
  // The file carries the adapter address set in machine.ini and is the one opened after the loop
  // for the key count, so the names belong together.
  Write(folder / "program/DATE/00A0C9123456", additional);

  const std::string output = (folder / "program/DATE/00A0C9123456").string();
  std::vector<double> times;
  // The folder is not reset between passes, so a later run starts from the files the earlier ones
  // left.
  for (int run = 0; run < 25; ++run) {
    auto machine = platform::CreateFixtureMachine(folder.string());
    if (!machine.ok()) {
      std::fprintf(stderr, "fixture: %s\n", machine.error().Text().c_str());
      return 1;
    }
    // The module keeps references to the machine and the collectors, so both are declared before
    // it and outlive it. Building all three stays outside the measured time.
    agent::collect::MachineCollectors collectors(**machine);
    agent::run::TDataModule1 module(**machine, collectors, {});
    const auto start = std::chrono::steady_clock::now();
    const int status = module.DataModule1Create();
    const auto stop = std::chrono::steady_clock::now();
    // Status 0 also covers runs that end early by rule, so the key count printed below helps to
    // tell a full run. A failure returns before the clean-up and leaves the folder in place.
    if (status != 0) return status;
    times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
  }
  std::sort(times.begin(), times.end());
  auto file = shared::ini::ProfileFile::Open(output);
  size_t keys = 0;
  for (const std::string& section : file->ReadSections()) keys += file->ReadKeys(section).size();
  std::printf("agent run on a fixture machine: configuration file %zu keys, %ju bytes\n", keys,
              static_cast<std::uintmax_t>(std::filesystem::file_size(output)));
  // With 25 sorted times the median is element 12, with twelve runs on either side.
  std::printf("  median %.2f ms, fastest %.2f ms, slowest %.2f ms over %zu runs\n", times[times.size() / 2],
              times.front(), times.back(), times.size());
  std::filesystem::remove_all(folder);
  return 0;
}
