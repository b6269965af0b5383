#pragma once

// Loading and saving the tree's three files in the base folder, with the protection
// against other consoles sharing them: the ".tmp" announcement of a save in progress,
// the ".tmp" / ".xxx" commit, the warning about a replaced first node, and the check
// that offers to reload a tree another console saved.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/archive/tree/tree_model.h"
#include "platform/api/file_times.h"
#include "shared/util/clock.h"

namespace console::archive::tree {

// Where the tree's journal rows and work-log lines go; the tables and the work log
// implement it.
class TreeJournal {
 public:
  virtual ~TreeJournal() = default;
  // A journal row of the device's history under its MAC (AddToLog).
  virtual void AddToLog(const std::string& mac, const std::string& text) = 0;
  // A work-log line.
  virtual void Log(const std::string& message) = 0;
  // A work-log line about a node; the log puts the name of the kind in front.
  virtual void LogNode(int kind, const std::string& message) = 0;
  // Every additional-data row with this UNO goes (the node was deleted).
  virtual void DeleteAddData(const std::string& /*uno*/) {}
};

// Waiting for another console's save; tests advance a fixed clock instead.
class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void Sleep(int milliseconds) = 0;
};

// The run around the tree: its failure flag, the protection rule and the settings.
class TreeHost {
 public:
  virtual ~TreeHost() = default;
  // True while the archive may not be changed in this run (ProtectData).
  virtual bool ProtectData() = 0;
  virtual bool Failure() const = 0;
  virtual void SetFailure(bool failure) = 0;
  // The data stays read-only for the rest of the run.
  virtual void SetReadOnly() = 0;
  virtual void SetMultiUser() {}
  virtual bool MultiUser() const { return false; }
  // The tree auto-save box "АвтоЗапись >>".
  virtual bool AutoSave() const { return false; }
  // Writes the settings (ReadIni(false)).
  virtual void SaveSettings() {}
  // One backup copy of `source` with its extension replaced by `extension`;
  // `show_errors` shows a failure whatever the settings say.
  virtual bool SubBackup(const std::string& source, const std::string& extension, bool show_errors) = 0;
  virtual std::string ProtectionLabel() const { return {}; }
};

struct TreeSettings {
  std::string base_folder;  // with or without the trailing separator
  std::string struct_name = "struct";
  std::string image_name = "image";
  std::string comment_name = "add_Data";
  bool tp_create = false;  // keep the move record
  std::string current_user;
  std::string computer_name;
};

// What a window shows after an operation: messages in order, and a question whose
// answer goes to the matching follow-up call.
struct TreeOutcome {
  bool ok = true;
  std::vector<std::string> messages;
  std::string question;
};

class TreeStore {
 public:
  TreeStore(TreeModel& model, TreeSettings settings, const shared::Clock& clock, Sleeper& sleeper,
            TreeJournal& journal, TreeHost& host);

  // Load true reads the tree from the three files; false saves it with the settings.
  // After a first run, `question` asks whether to create the example tree
  // (CreateExampleTree).
  TreeOutcome SetupTreeNode(bool load);
  void CreateExampleTree();

  enum class Refresh { kNothing, kChecked, kAskReload };
  // The multi-user refresh; kAskReload comes with RefreshQuestion() for AnswerRefresh.
  Refresh CheckCurrentConfig();
  static std::string RefreshQuestion();
  // Yes reloads (the window then selects the first node); no makes the run read-only.
  TreeOutcome AnswerRefresh(bool reload);

  const TreeSettings& settings() const { return settings_; }
  std::string StructFile() const;
  std::string ImageFile() const;
  std::string CommentFile() const;
  // The first node's UNO recorded at the last load or save.
  const std::optional<std::string>& recorded_first_uno() const { return first_uno_; }

 private:
  bool WaitForOtherConsole(bool loading, TreeOutcome& outcome);
  TreeOutcome Load();
  TreeOutcome Save();
  void FirstRun(TreeOutcome& outcome);
  void SetCheckTimes();

  TreeModel& model_;
  TreeSettings settings_;
  const shared::Clock& clock_;
  Sleeper& sleeper_;
  TreeJournal& journal_;
  TreeHost& host_;
  std::optional<std::string> first_uno_;
  std::optional<platform::FileTime> struct_time_;
  shared::text::DateTime last_check_{};
  bool loading_ = false;
};

}  // namespace console::archive::tree
