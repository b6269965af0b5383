#pragma once

// One run of the collector agent: settings, run mode, identity, opening the
// configuration file, the collection steps in their order, the change list, the
// signature and the delivery.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/changes/change_detection.h"
#include "agent/changes/registry_memory.h"
#include "agent/collect/collectors.h"
#include "agent/run/agent_settings.h"
#include "platform/api/machine.h"
#include "shared/ini/profile_file.h"

namespace agent::run {

inline constexpr char kAuthorLine[] = "Office inventory project (MIT licence), contact: inventory@example.org";

class TDataModule1 {
 public:
  TDataModule1(platform::Machine& machine, collect::Collectors& collectors, std::vector<std::string> arguments);

  // The whole run; the process exit status (0 also for the runs that end early by rule).
  int DataModule1Create();

  // Published helpers of the run.
  static std::string ConvertToDOS(std::string name);
  std::string GetTEMPdir();
  std::string QorGetUserName();

  const changes::ChangeList& change_list() const { return changes_; }

 private:
  // mevrix.ini beside the executable, or the system's settings file for an installed agent.
  std::string SettingsPath() const;
  bool StartUp();
  bool RunMode();
  bool Identity();
  bool OpenConfigFile();
  void Collect();
  bool CloseAndDeliver();

  // Writes a value between the two phases of the comparison; `compare` off only takes
  // the old value.
  void WriteCompared(const char* section, const std::string& key, const std::string& value, bool compare = true);
  void CollectLists();
  collect::ListContext MakeListContext();
  void CollectList(collect::ListKind kind, const char* section, const char* prefix, bool sorted);
  // The file as it goes to disk: signed first when signing is on.
  std::string SignedText(shared::ini::ProfileFile& file) const;
  // The one way the run's file reaches the disk: one safe replacement of the whole
  // signed text, so the disk holds a signed file of a run at every moment.
  shared::Status WriteOut(shared::ini::ProfileFile& file);
  static shared::Result<shared::ini::ProfileFile> OpenInMemory(const std::string& path);
  std::string LocalPath(const std::string& path) const;
  std::string Now() const;
  std::optional<shared::ini::ProfileFile> OpenAndTest(const std::string& path);

  platform::Machine& machine_;
  collect::Collectors& collectors_;
  std::vector<std::string> arguments_;

  std::string exe_path_;
  std::string exe_folder_;
  std::string settings_path_;
  AgentSettings settings_;
  std::string user_;
  std::string computer_;
  std::vector<std::string> mac_list_;
  std::string primary_;
  bool real_address_ = false;
  std::string file_name_;
  std::string output_dir_;
  bool ftp_ = false;
  bool mapped_ = false;
  std::string temp_folder_;  // the temporary folder of the run, asked once
  std::string temp_copy_;  // path of the working copy in the temporary folder, empty when in place
  std::string config_path_;
  std::optional<shared::ini::ProfileFile> config_;
  std::optional<changes::RegistryMemory> memory_;
  changes::ChangeList changes_;
  changes::AlarmChecker alarm_;
  bool list_comparison_ = false;
  std::array<double, 26> drive_size_gb_{};
};

}  // namespace agent::run
