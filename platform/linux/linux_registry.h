#pragma once

// The registry on Linux, which has none: the agent's own keys live in REGEDIT4 files,
// HKEY_CURRENT_USER in "<user config>/mevrix/registry.reg", HKEY_LOCAL_MACHINE in
// "<machine folder>/registry.reg" or, when that folder cannot be created or written,
// in "<user config>/mevrix/registry-machine.reg". Every change is written at once.
// Keys only Windows has read as missing, except two that stand for the machine:
// - HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\ComputerName\ComputerName,
//   value "ComputerName": the host name, read-only;
// - HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run: the user's
//   autostart folder "<user config>/autostart"; each string value is a desktop entry
//   whose Name= is the value name and whose Exec= is the data. The key exists while
//   the folder does and has no subkeys.

#include <memory>
#include <string>

#include "platform/api/registry.h"
#include "platform/common/reg_state_file.h"

namespace platform {

struct LinuxRegistryFolders {
  // The user's configuration folder ("$XDG_CONFIG_HOME", else "$HOME/.config").
  std::string user_config;
  // Where the machine's keys belong ("/var/lib/mevrix").
  std::string machine;

  static LinuxRegistryFolders FromEnvironment();
};

class LinuxRegistry : public Registry {
 public:
  // Reads the two files; unreadable or broken files count as empty (the next change
  // writes them anew). Creates nothing until the first change.
  explicit LinuxRegistry(LinuxRegistryFolders folders);
  static std::unique_ptr<LinuxRegistry> FromEnvironment();

  // The files the two roots are kept in at the moment.
  const std::string& machine_file() const { return machine_.path(); }
  const std::string& user_file() const { return user_.path(); }
  const std::string& autostart_folder() const { return autostart_; }

  bool KeyExists(RegRoot root, std::string_view path) override;
  bool CreateKey(RegRoot root, std::string_view path) override;
  std::vector<std::string> Subkeys(RegRoot root, std::string_view path) override;
  std::vector<std::string> ValueNames(RegRoot root, std::string_view path) override;
  std::optional<RegValue> ReadValue(RegRoot root, std::string_view path, std::string_view name) override;
  // The Run key takes string and expandable-string values only.
  bool WriteValue(RegRoot root, std::string_view path, std::string_view name, const RegValue& value) override;
  bool DeleteValue(RegRoot root, std::string_view path, std::string_view name) override;
  // Refused for the two keys that stand for the machine and for the keys above them.
  bool DeleteKey(RegRoot root, std::string_view path) override;

 private:
  enum class Place { kStored, kComputerName, kRun, kBelowRun };
  Place PlaceOf(RegRoot root, const std::vector<std::string_view>& parts) const;
  // True when the path names a key that stands for the machine or a key above one.
  bool HoldsSpecialKey(RegRoot root, const std::vector<std::string_view>& parts) const;
  RegStateFile& Store(RegRoot root) { return root == RegRoot::kLocalMachine ? machine_ : user_; }
  bool Change(RegRoot root, const std::function<bool(MemoryRegistry&)>& change);
  // Writes the root's file; the machine's keys move to the fallback file when theirs fails.
  bool Save(RegRoot root);

  LinuxRegistryFolders folders_;
  std::string fallback_machine_file_;
  std::string autostart_;
  RegStateFile machine_;
  RegStateFile user_;
};

}  // namespace platform
