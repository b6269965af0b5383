#pragma once

// Loading and saving the tree's three files in the base folder, with the protection
// against other consoles sharing them: the ".tmp" announcement of a save in progress,
// the ".tmp" / ".xxx" commit, the warning about a replaced first node, and the check
// that offers to reload a tree another console saved.
//
// Every load and save runs under one lock of the base folder (the lock file beside
// the tree files, struct + ".lck"), held for the whole read, or the whole
// read-modify-write of a save, so the three files always come from one save and a
// save never lands between another console's look at the files and its write. The
// ".tmp" files are still written for consoles that only know them. Whoever takes the
// lock and finds ".tmp" or ".xxx" files of a save whose console died first puts the
// three files right: a commit that had begun is completed, one that had not is
// dropped, so the three files always hold the same nodes.
//
// A console saves only over the files it loaded (or last saved). When another console
// saved in between, the tree is loaded again and this console's own changes are made
// again on it (the batch update's new computers and their placement, recorded through
// Replayable); a console with changes it cannot make again (the window's free edits)
// refuses the save, says so and stays read-only.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/archive/tree/tree_model.h"
#include "platform/api/file_identity.h"
#include "platform/api/process_lock.h"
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
  // The multi-user refresh with its question; true when the tree was loaded again
  // (every handle held before is dead then).
  virtual bool RefreshTree() { return false; }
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
  // A save that was due and did not happen: the lock stayed taken, a file could not be
  // written, another console's save was in the way, or the run became read-only with
  // changes of the tree unsaved. A batch run ends with a failure for it.
  bool failed = false;
  std::vector<std::string> messages;
  std::string question;
};

// The lock file of the base folder beside the structure file: whoever changes or
// copies the tree files holds it.
std::string TreeLockFile(const std::string& base_folder, const std::string& struct_name);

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

  // A change that the returned function can make again on a tree freshly loaded from
  // the files another console saved since this one loaded them. `change` makes it on
  // the model now; only while every change since the last load or save went through
  // here can the save make them all again.
  using Redo = std::function<void(TreeModel&)>;
  void Replayable(const std::function<Redo()>& change);
  // True when the tree has changes since the last load or save and all of them can be
  // made again over another console's save.
  bool HasReplayableChanges() const;

  const TreeSettings& settings() const { return settings_; }
  std::string StructFile() const;
  std::string ImageFile() const;
  std::string CommentFile() const;
  // The lock of the base folder's tree files.
  std::string LockFile() const;
  // The first node's UNO recorded at the last load or save.
  const std::optional<std::string>& recorded_first_uno() const { return first_uno_; }

 private:
  // The three files as read under the lock; nothing for a file that does not exist.
  struct DiskTree {
    std::array<std::optional<std::string>, 3> content;
    shared::Status status;
  };
  // Content hashes of the three files as loaded or saved (nothing: no file).
  using Version = std::array<std::optional<std::size_t>, 3>;

  std::array<std::string, 3> Files() const;
  bool TakeLock(bool loading, TreeOutcome& outcome, platform::ProcessLock& lock);
  bool WaitForTmpFiles(bool loading, TreeOutcome& outcome);
  void FailWaiting(bool loading, TreeOutcome& outcome);
  bool Recover(TreeOutcome& outcome);
  DiskTree ReadDisk() const;
  static Version VersionOf(const std::array<std::optional<std::string>, 3>& content);
  void Fail(TreeOutcome& outcome, const std::string& message);
  TreeOutcome Load();
  void LoadFrom(const DiskTree& disk, TreeOutcome& outcome);
  TreeOutcome Save();
  bool Commit(TreeOutcome& outcome);
  void FirstRun(TreeOutcome& outcome);
  void SetCheckTimes();
  void MarkSaved(const Version& version);
  bool SavedByAnother(const Version& on_disk) const;

  TreeModel& model_;
  TreeSettings settings_;
  const shared::Clock& clock_;
  Sleeper& sleeper_;
  TreeJournal& journal_;
  TreeHost& host_;
  std::optional<std::string> first_uno_;
  std::optional<platform::FileIdentity> struct_identity_;
  shared::text::DateTime last_check_{};
  bool loading_ = false;
  Version version_{};
  // The model's revision at the last load or save, and up to which every change is
  // one that redo_ makes again.
  std::uint64_t saved_revision_ = 0;
  std::uint64_t covered_revision_ = 0;
  std::vector<Redo> redo_;
};

}  // namespace console::archive::tree
