/*
 * Lays out a temporary folder holding a machine description, a registry file and the agent's
 * program directory, then starts the agent on it through the shell. The constructor writes a
 * complete default set, so a test overwrites only the parts it is about, calls Run, and reads the
 * results back from the same folder. All state passes through these files, so a setter affects
 * only the runs started after it.
 */
#pragma once

// A fixture machine folder for end-to-end runs of the real agent binary.

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace test_support {

// The adapter address here is also the default name in Output and OutputPath; change them
// together.
inline const char kDefaultMachine[] =
    "[Identity]\r\n"
    "ComputerName=pc-01\r\n"
    "UserName=ivanov\r\n"
    "[Adapters]\r\n"
    "0=00A0C9123456 FE\r\n"
    "[Hosts]\r\n"
    "PC-01=192.168.0.10\r\n"
    "[System]\r\n"
    "MemoryMb=512\r\n"
    "ProcessorCount=1\r\n"
    "[Clock]\r\n"
    "Now=05.03.2004 09:07:03\r\n"
    "[Windows]\r\n"
    "Major=5\r\n"
    "Minor=1\r\n"
    "Build=2600\r\n"
    "ServicePack=Service Pack 3\r\n"
    "[Processor]\r\n"
    "Mhz=2400\r\n"
    "[CPUID]\r\n"
    "Leaf0=0000000D 756E6547 6C65746E 49656E69\r\n"
    "Leaf1=00000F29 00000009 00000000 00800000\r\n"
    "[Drives]\r\n"
    "C=fixed;SYSTEM;1A2B3C4D;NTFS;40000;20000\r\n";

inline const char kComputerNameKey[] =
    "REGEDIT4\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\ComputerName\\ComputerName]\r\n"
    "\"ComputerName\"=\"PC-01\"\r\n";

class FixtureMachine {
 public:
  FixtureMachine() {
    std::filesystem::create_directories(dir_.path() / "program" / "DATE");
    std::filesystem::create_directories(dir_.path() / "temp");
    std::filesystem::create_directories(dir_.path() / "registry");
    SetMachine(kDefaultMachine);
    WriteBytes(File("registry/system.reg"), kComputerNameKey);
    SetSettings("[Program]\r\nAutor=test\r\nClearThisFile=0\r\n");
  }

  std::string File(const std::string& relative) const { return (dir_.path() / relative).string(); }
  std::string Folder() const { return dir_.path().string(); }
  void SetMachine(const std::string& ini) { WriteBytes(File("machine.ini"), ini); }
  void SetSettings(const std::string& ini) { WriteBytes(File("program/mevrix.ini"), ini); }
  std::string Settings() const { return ReadBytes(File("program/mevrix.ini")); }
  // The configuration file in the default output folder.
  std::string Output(const std::string& name = "00A0C9123456") const { return ReadBytes(File("program/DATE/" + name)); }
  std::string OutputPath(const std::string& name = "00A0C9123456") const { return File("program/DATE/" + name); }
  std::string Messages() const { return ReadBytes(File("messages.txt")); }

  // Runs the agent on this machine; `as_user` runs it with the rights of that user.
  RunResult Run(const std::vector<std::string>& arguments = {}, const std::string& as_user = "") const {
    // The variable assignment has to open the command: the shell then puts it in the environment
    // of setpriv, which hands it on to the agent.
    std::string command = "INVENTORY_FIXTURE_MACHINE='" + Folder() + "' ";
    if (!as_user.empty()) command += "setpriv --reuid=" + as_user + " --regid=nogroup --clear-groups ";
    command += "'" + std::string(MEVRIX_BINARY) + "'";
    // Single quotes keep spaces and backslashes in an argument from being interpreted by the
    // shell.
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    // Error output is merged into standard output, so both arrive in one captured text.
    return RunCommand(command + " 2>&1");
  }

 private:
  TempDir dir_;
};

}  // namespace test_support
