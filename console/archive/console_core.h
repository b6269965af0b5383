#pragma once

// One run of the archive console without its windows: the start-up sequence (single
// instance, user, settings, log rotation, daily backup, access level, tree, tables,
// protection), the version migration of the first activation and the closing. The
// windows bind to the objects it holds and show the messages its steps return; the
// questions of the steps go through the Questions seam.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/archive/backup.h"
#include "console/archive/bookmarks.h"
#include "console/archive/run_state.h"
#include "console/archive/settings.h"
#include "console/archive/tables.h"
#include "console/archive/tree/tree_editor.h"
#include "console/archive/tree/tree_model.h"
#include "console/archive/tree/tree_store.h"
#include "console/archive/work_log.h"
#include "platform/api/instance_lock.h"
#include "platform/api/process_lock.h"
#include "shared/util/clock.h"

namespace console::archive {

// What the run learns of its surroundings; the program's main fills it from the system.
struct ConsoleEnvironment {
  std::optional<std::string> logon_name;
  std::optional<std::string> computer_name;
  // Where the single-instance lock lives; empty: the user's data folder + "ordla".
  std::string lock_folder;
  // Written into [Program] MainProgram; empty: program folder + "ordla".
  std::string executable_path;
  std::optional<PlatformDefaults> defaults;  // nothing: DefaultsForThisPlatform()
  // The base folder holds no tables: the window shows `warning` and lets the user pick
  // a table file (or create the empty pair); the folder chosen becomes the base.
  // Without it (batch runs) the warning is one of the start-up messages.
  std::function<std::optional<std::string>(const std::string& base_folder, const std::string& warning)> choose_base;
  // Told each step of the start ("Read Config...", "Open DeviceTable", ...) as it begins,
  // for the start-up picture's progress line.
  std::function<void(const std::string& step)> progress;
};

// What a step leaves for the window: messages to show in order, and whether the
// program goes on (false: show them and end).
struct CoreOutcome {
  bool go_on = true;
  std::vector<std::string> messages;
  // First activation only: [Version_info] NextDate lies before today (the about box
  // is due when the program-site menu item is visible).
  bool about_box_due = false;
  // Failures that do not stop the start (the backups'): the window shows those among
  // `messages` that [Setup] ShowBackupError lets through; a batch run reports them all
  // and ends with an error.
  std::vector<std::string> failures;
  // Close only: the tree had to be saved and was not (the messages say why).
  bool failed = false;
};

class ConsoleCore : private tree::TreeHost, private tree::TreeJournal {
 public:
  // `program_folder` with or without the trailing separator.
  ConsoleCore(std::string program_folder, const shared::Clock& clock, tree::Sleeper& sleeper, Questions& questions,
              ConsoleEnvironment environment = {});
  ~ConsoleCore() override;
  ConsoleCore(const ConsoleCore&) = delete;
  ConsoleCore& operator=(const ConsoleCore&) = delete;

  CoreOutcome StartUp();
  // The version migration when the settings came from another version; then the run
  // counts as started correctly.
  CoreOutcome FirstActivation();
  // The main window's close query; the log is closed afterwards.
  CoreOutcome Close();

  // Valid once StartUp got past the single-instance check (started() is true).
  bool started() const { return log_ != nullptr; }
  // With the trailing separator; the work log and the protocols lie there.
  const std::string& program_folder() const { return program_folder_; }
  RunState& state() { return state_; }
  const RunState& state() const { return state_; }
  OrdlaSettings& settings() { return *settings_; }
  WorkLog& log() { return *log_; }
  // Valid once StartUp returned go_on.
  tree::TreeModel& model() { return *model_; }
  tree::TreeStore& store() { return *store_; }
  tree::TreeEditor& editor() { return *editor_; }
  // The five bookmarks of the tree, kept in [BookMarks] at every save of the tree.
  Bookmarks& bookmarks() { return *bookmarks_; }
  ArchiveTables& tables() { return *tables_; }
  const std::string& current_user() const { return current_user_; }
  const Protection& protection() const { return protection_; }

  // The tree auto-save box "АвтоЗапись >>".
  void set_auto_save(bool auto_save) { auto_save_ = auto_save; }
  bool auto_save() const { return auto_save_; }
  Questions& questions() { return questions_; }

  // The multi-user refresh: when another console saved the tree, asks whether to load
  // it; true when it was loaded (the window then selects the first node). Messages of
  // the load are shown through the questions.
  bool CheckCurrentConfig();
  // SaveAll: the tree with the settings; the label text "Данные сохранены " + time on
  // success. Messages are shown through the questions.
  struct SaveAllResult {
    bool saved = false;
    std::string label;
  };
  SaveAllResult SaveAll();
  // ProtectData with its consequences: the label, and the run's tables marked
  // read-only when protected. True while the data may not be changed.
  bool ProtectData() override;

 private:
  // TreeHost
  bool Failure() const override { return state_.failure; }
  void SetFailure(bool failure) override { state_.failure = failure; }
  void SetReadOnly() override;
  void SetMultiUser() override { state_.multi_user = true; }
  bool MultiUser() const override { return state_.multi_user; }
  bool AutoSave() const override { return auto_save_; }
  void SaveSettings() override;
  bool SubBackup(const std::string& source, const std::string& extension, bool show_errors) override;
  std::string ProtectionLabel() const override { return protection_.label; }
  bool RefreshTree() override { return CheckCurrentConfig(); }
  // TreeJournal
  void AddToLog(const std::string& mac, const std::string& text) override;
  void Log(const std::string& message) override;
  void LogNode(int kind, const std::string& message) override;
  void DeleteAddData(const std::string& uno) override;

  // Lines logged before the log's limit is known wait for it.
  void LogLine(const std::string& message);
  void Progress(const char* step);
  void TakeMessages(CoreOutcome& outcome);
  void RefreshTableState();
  // The base folder's lock for the daily backups, waited for like a tree save; none when
  // it cannot be had (the backups then run all the same, with a log line).
  platform::ProcessLock TakeBaseFolderLock(const SetupSettings& setup);
  void Migrate();
  // Temporary files of safe replacements whose writer was killed go, with a log line.
  void RemoveAbandonedTemporaries();

  std::string program_folder_;
  const shared::Clock& clock_;
  tree::Sleeper& sleeper_;
  Questions& questions_;
  ConsoleEnvironment environment_;
  std::string computer_;
  std::string current_user_;
  RunState state_;
  Protection protection_;
  bool auto_save_ = false;
  bool log_ready_ = false;
  std::vector<std::string> pending_lines_;
  std::vector<std::string> pending_messages_;

  std::optional<platform::InstanceLock> instance_;
  std::unique_ptr<WorkLog> log_;
  std::unique_ptr<OrdlaSettings> settings_;
  std::unique_ptr<ArchiveBackup> backup_;
  std::unique_ptr<tree::TreeModel> model_;
  std::unique_ptr<tree::TreeStore> store_;
  std::unique_ptr<tree::TreeEditor> editor_;
  // Watches the model: goes before it.
  std::unique_ptr<Bookmarks> bookmarks_;
  std::unique_ptr<ArchiveTables> tables_;
};

}  // namespace console::archive
