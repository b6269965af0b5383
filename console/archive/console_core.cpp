/*
 * Runs the life of the console's archive: StartUp builds the parts in order of need,
 * FirstActivation finishes the start, and Close saves and shuts down. The single-instance lock
 * comes first, then log, settings, backups, tree model with its store and editor, bookmarks and
 * tables. The parts share state_, from which ProtectData works out whether the data may be
 * written. Log lines produced before the log is ready and messages produced outside a reporting
 * call wait in pending_lines_ and pending_messages_.
 */
#include "console/archive/console_core.h"

#include <algorithm>

#include <optional>
#include <utility>

#include "console/archive/users.h"
#include "console/util/strings_files.h"
#include "console/util/translator.h"
#include "platform/api/abandoned_temporaries.h"
#include "platform/api/process_lock.h"
#include "platform/api/user_folders.h"
#include "shared/text/codepage.h"
#include "shared/text/date_time.h"

namespace console::archive {

using console::util::Translate;

// The clock, sleeper and questions are held by reference and must outlive the core. computer_
// reads the member environment_, as the parameter has been moved from by then, so environment_ has
// to be declared before computer_.
ConsoleCore::ConsoleCore(std::string program_folder, const shared::Clock& clock, tree::Sleeper& sleeper,
                         Questions& questions, ConsoleEnvironment environment)
    : program_folder_(util::IncludeBackslash(program_folder)),
      clock_(clock),
      sleeper_(sleeper),
      questions_(questions),
      environment_(std::move(environment)),
      computer_(ComputerNameForLog(environment_.computer_name)) {}

ConsoleCore::~ConsoleCore() = default;

// Each step uses what the earlier ones made, so the order matters. The start ends early with go_on
// false in three cases: another instance holds the lock, the user has no rights, or the tables
// report a fatal message. The last two close the log on the way out.
CoreOutcome ConsoleCore::StartUp() {
  CoreOutcome outcome;
  const std::string lock_folder = environment_.lock_folder.empty()
                                      ? util::IncludeBackslash(platform::UserDataFolder()) + "ordla"
                                      : environment_.lock_folder;
  // A lock that cannot even be tried does not keep the administrator out.
  Progress("Preparation...");
  if (auto lock = ClaimSingleInstance(lock_folder)) {
    if (!lock->held()) {
      outcome.go_on = false;
      outcome.messages.push_back(SecondInstanceMessage());
      return outcome;
    }
    // Moved into a member so that the lock is kept after this function returns.
    instance_.emplace(std::move(*lock));
  }

  current_user_ = CurrentUserName(environment_.logon_name);
  // The log exists from here but is not written yet: its size limit comes from the settings and
  // its rotation needs backup_. Until log_ready_ is set, LogLine queues the lines.
  log_ = std::make_unique<WorkLog>(program_folder_ + std::string(kLogFileName), current_user_, computer_, clock_);

  const SettingsMove move = MoveSettingsFromBase(program_folder_);
  if (!move.message.empty()) outcome.messages.push_back(move.message);
  if (move.failure) state_.failure = true;

  settings_ = std::make_unique<OrdlaSettings>(
      program_folder_, current_user_, state_, [this](const std::string& line) { LogLine(line); }, clock_,
      environment_.defaults ? *environment_.defaults : DefaultsForThisPlatform());
  if (!environment_.executable_path.empty()) settings_->set_executable_path(environment_.executable_path);
  Progress("Read Config...");
  IniOutcome read = settings_->ReadIni(true);
  if (read.no_tables && environment_.choose_base) {
    const std::string warning = Translate(1043);
    // The warning goes to the chooser as an argument, so it is taken out of the messages and not
    // reported a second time.
    read.messages.erase(std::remove(read.messages.begin(), read.messages.end(), warning), read.messages.end());
    if (const std::optional<std::string> chosen = environment_.choose_base(settings_->base_folder(), warning)) {
      if (shared::Status changed = settings_->ChangeBase(*chosen); !changed) {
        read.messages.push_back(changed.error().Text());
      } else {
        // The file settings follow the new base.
        read = settings_->ReadIni(true);
      }
    }
  }
  outcome.messages.insert(outcome.messages.end(), read.messages.begin(), read.messages.end());

  const SetupSettings& setup = settings_->values().setup;
  backup_ = std::make_unique<ArchiveBackup>(clock_, BackupOptions{setup.backup_count, setup.show_backup_error},
                                            [this](const std::string& line) { LogLine(line); });
  log_->SetLimit(setup.log_of_moving_size);
  log_->RotateIfLarger(*backup_);
  log_ready_ = true;
  // The queued lines go in before any newer one, which keeps the log in order. The exchange leaves
  // the queue empty.
  for (const std::string& line : std::exchange(pending_lines_, {})) (void)log_->Log(line);
  // Files are deleted here, so this is left to a user with full control.
  if (state_.access_level == kFullControl) RemoveAbandonedTemporaries();

  {
    // Two consoles starting together would write the same ".ba_" copies: the backups
    // run under the base folder's lock, which a tree save takes too, so the tree files
    // are copied whole as well. A table is held still while it is copied, or a reload
    // by another console could leave a copy that was never the table.
    platform::ProcessLock base_lock = TakeBaseFolderLock(setup);
    // The surrounding braces end the base folder's lock together with the backups, before the tree
    // store is created. TakeBaseFolderLock may also return an empty lock, and the backups are then
    // made without one.
    for (const std::string& file : settings_->DailyBackupFiles()) {
      std::optional<dbf::ContentHold> hold;
      const bool table = file == setup.device_table || file == setup.other_table;
      Progress(table ? "Backup DeviceTable" : "Backup ConfigFiles");
      if (table) {
        // A table that cannot be held is backed up all the same. The hold lasts for one turn of
        // the loop, so no more than one table is held at a time.
        if (auto held = dbf::ContentHold::Take(file)) hold.emplace(std::move(*held));
      }
      backup_->Backup(file);
    }
  }
  pending_messages_.insert(pending_messages_.end(), backup_->warnings().begin(), backup_->warnings().end());
  // Copied before ClearWarnings, which empties the failures as well as the warnings.
  outcome.failures = backup_->failures();
  backup_->ClearWarnings();

  // A larger level means fewer rights, so a level beyond kReadOnly may not even look. The check
  // comes after the backups, which are therefore made for such a user too.
  if (state_.access_level > kReadOnly) {
    Log(NoRightsLogLine());
    log_->Close();
    TakeMessages(outcome);
    outcome.go_on = false;
    outcome.messages.push_back(NoRightsMessage());
    return outcome;
  }

  // The model gets its kind names from the settings, in the order of the icons there; LogNode asks
  // the model for them later.
  std::vector<std::string> kinds;
  for (const AddIcon& icon : settings_->values().add_icons) kinds.push_back(icon.name);
  Progress("Create Forms");
  model_ = std::make_unique<tree::TreeModel>(std::move(kinds));
  tree::TreeSettings tree_settings;
  tree_settings.base_folder = settings_->base_folder();
  tree_settings.struct_name = settings_->DelPath(setup.struct_tree_view);
  tree_settings.image_name = settings_->DelPath(setup.image_tree_view);
  tree_settings.comment_name = settings_->DelPath(setup.add_data_file);
  tree_settings.tp_create = setup.tp_create;
  tree_settings.current_user = current_user_;
  tree_settings.computer_name = computer_;
  // The store and the editor work on one model and get the core itself as journal and host. The
  // tree is loaded before tables_ exists, which is why AddToLog, DeleteAddData and ProtectData
  // test that pointer.
  store_ =
      std::make_unique<tree::TreeStore>(*model_, std::move(tree_settings), clock_, sleeper_,
                                        static_cast<tree::TreeJournal&>(*this), static_cast<tree::TreeHost&>(*this));
  editor_ = std::make_unique<tree::TreeEditor>(*model_, *store_, clock_, static_cast<tree::TreeJournal&>(*this),
                                               static_cast<tree::TreeHost&>(*this), questions_);
  // True loads the tree and false saves it, as Close and SaveAll do.
  tree::TreeOutcome loaded = store_->SetupTreeNode(true);
  outcome.messages.insert(outcome.messages.end(), loaded.messages.begin(), loaded.messages.end());
  // The example tree is made only when the load asked a question and the user agreed.
  if (!loaded.question.empty() && questions_.Confirm(loaded.question)) store_->CreateExampleTree();
  // Created after the load, because a bookmark stored by index can be resolved only against the
  // complete tree.
  bookmarks_ = std::make_unique<Bookmarks>(*model_);
  bookmarks_->Load(settings_->values());

  std::vector<std::string> missing = settings_->CheckTableFiles();
  outcome.messages.insert(outcome.messages.end(), missing.begin(), missing.end());
  tables_ = std::make_unique<ArchiveTables>(setup.device_table, setup.other_table, clock_,
                                            [this](const std::string& line) { Log(line); });
  tables_->set_wait([this](int milliseconds) { sleeper_.Sleep(milliseconds); });
  Progress("Open DeviceTable");
  const StartOutcome opened = tables_->OpenAtStart(questions_);
  for (std::string& message : tables_->TakeMessages()) outcome.messages.push_back(std::move(message));
  if (!opened.fatal_message.empty()) {
    outcome.messages.push_back(opened.fatal_message);
    outcome.go_on = false;
    log_->Close();
    return outcome;
  }
  RefreshTableState();
  // Records how the device table was opened at the start, before ProtectData can reopen the tables
  // read-only.
  state_.device_read_only_at_start = tables_->device_read_only();

  // Comes before the log line, which reports the protection_ it works out.
  ProtectData();
  Log(StartedWorkLine(protection_, computer_));
  TakeMessages(outcome);
  return outcome;
}

void ConsoleCore::RemoveAbandonedTemporaries() {
  std::vector<std::string> folders = {program_folder_};
  const std::string base = util::IncludeBackslash(settings_->base_folder());
  // Both paths end in a separator, so equal folders compare equal and are not searched twice.
  if (base != program_folder_) folders.push_back(base);
  for (const std::string& folder : folders) {
    for (const platform::AbandonedTemporary& removed : platform::RemoveAbandonedTemporaries(folder)) {
      Log(shared::text::Ru("Удален временный файл прерванной записи ") + folder + removed.name + " (" +
          std::to_string(removed.size) + shared::text::Ru(" байт)"));
    }
  }
}

// Migrates the data when the version is new and the data may be written. It also sets
// started_correctly, without which Close saves nothing.
CoreOutcome ConsoleCore::FirstActivation() {
  CoreOutcome outcome;
  if (state_.new_version) {
    outcome.messages.push_back(NewVersionMessage());
    Log(NewVersionMessage());
    if (ProtectData()) {
      // Protected data cannot be migrated. The failure is noted in state_ and ProtectData runs
      // again so that protection_ takes it into account.
      state_.failure = true;
      ProtectData();
      outcome.messages.push_back(MigrationErrorMessage());
    } else {
      Migrate();
    }
  }
  // The box is due from the day after next_date: with day 100 stored it stays away on day 100 and
  // comes on day 101.
  outcome.about_box_due = settings_->values().version_info.next_date < shared::text::DayNumber(clock_.Now());
  state_.started_correctly = true;
  TakeMessages(outcome);
  return outcome;
}

// Walks the device table's GROUP and the other table's NAME with one helper. The function passed
// in returns the new value, or nothing to leave a row as it is. A table that is not open or lacks
// the field is skipped.
void ConsoleCore::Migrate() {
  auto rewrite = [](ArchiveTable& archive, std::string_view field, auto new_value) {
    dbf::DbfTable* table = archive.table();
    if (table == nullptr) return;
    const int index = table->FieldIndex(field);
    if (index < 0) return;
    // Collected first: replacing while the cursor walks would disturb it.
    std::vector<std::pair<std::uint32_t, std::string>> changes;
    for (bool row = table->First(); row; row = table->Next()) {
      if (auto value = new_value(table->Value(field))) changes.emplace_back(table->RecNo(), std::move(*value));
    }
    for (const auto& [recno, value] : changes) (void)table->Replace(recno, index, value);
  };
  const std::string old_group = OldJournalGroup();
  rewrite(tables_->device(), "GROUP", [&](const std::string& group) -> std::optional<std::string> {
    if (group == old_group) return std::string(kJournalGroup);
    return std::nullopt;
  });
  rewrite(tables_->other(), "NAME", [](const std::string& name) { return MigratedFieldName(name); });
}

// First settles a tree changed by another console, then saves, then packs the tables, and closes
// the log last so that the steps before can still write to it.
CoreOutcome ConsoleCore::Close() {
  CoreOutcome outcome;
  // Changes the save can make again over another console's tree need no question:
  // the save loads that tree and makes them again.
  if (store_ && !store_->HasReplayableChanges() &&
      store_->CheckCurrentConfig() == tree::TreeStore::Refresh::kAskReload) {
    tree::TreeOutcome refreshed =
        store_->AnswerRefresh(questions_.Confirm(tree::TreeStore::RefreshQuestion(), MessageKind::kWarning));
    outcome.messages.insert(outcome.messages.end(), refreshed.messages.begin(), refreshed.messages.end());
  }
  Log(Translate(1057));
  // A start that never reached FirstActivation must not write its possibly incomplete tree over
  // the stored one.
  if (state_.started_correctly && store_) {
    // The save is skipped only with several users and nothing pending: no model change, no
    // tree_changed and no unsaved UNOs. A single user's tree is saved at each close.
    if (state_.multi_user && !model_->changed() && !state_.tree_changed && !model_->unsaved_unos()) {
      Log(Translate(252) + " - no changes,no save");
    } else {
      tree::TreeOutcome saved = store_->SetupTreeNode(false);
      outcome.messages.insert(outcome.messages.end(), saved.messages.begin(), saved.messages.end());
      outcome.failed = saved.failed;
    }
    // Packing is left out when the data is protected or other users may have the tables open.
    if (!ProtectData() && !state_.multi_user) {
      if (!tables_->PurgeAndPack()) state_.failure = true;
      for (std::string& message : tables_->TakeMessages()) outcome.messages.push_back(std::move(message));
    }
  } else {
    Log(IncorrectStartLine());
  }
  // After this the bookmarks have no live nodes, so a SaveSettings called later would store none.
  if (model_) model_->Clear();
  if (log_) log_->Close();
  TakeMessages(outcome);
  return outcome;
}

// Returns whether the user agreed to the reload, not whether it succeeded. Its messages are shown
// at once, as there is no outcome to carry them.
bool ConsoleCore::CheckCurrentConfig() {
  if (!store_ || store_->CheckCurrentConfig() != tree::TreeStore::Refresh::kAskReload) return false;
  const bool reload = questions_.Confirm(tree::TreeStore::RefreshQuestion(), MessageKind::kWarning);
  const tree::TreeOutcome refreshed = store_->AnswerRefresh(reload);
  for (const std::string& message : refreshed.messages) questions_.Show(MessageKind::kWarning, message);
  return reload;
}

// Also shows the messages that have been waiting since the last report. The label with the time is
// set only for a save that is ok and not failed, and is otherwise left empty.
ConsoleCore::SaveAllResult ConsoleCore::SaveAll() {
  SaveAllResult result;
  if (!store_) return result;
  const tree::TreeOutcome saved = store_->SetupTreeNode(false);
  std::vector<std::string> messages = saved.messages;
  for (std::string& message : std::exchange(pending_messages_, {})) messages.push_back(std::move(message));
  for (const std::string& message : messages) questions_.Show(MessageKind::kWarning, message);
  result.saved = saved.ok && !saved.failed;
  if (result.saved) result.label = Translate(1072) + shared::text::FormatDateTime("hh:nn:ss", clock_.Now());
  return result;
}

// Refreshes the table flags, works out the protection and, when that asks for read-only tables,
// reopens them, marks both as read-only and works it out again. The result stays in protection_
// for later readers such as the start line in the log.
bool ConsoleCore::ProtectData() {
  if (tables_) RefreshTableState();
  protection_ = archive::ProtectData(state_);
  if (protection_.reopen_tables_read_only) {
    if (tables_) tables_->ReopenReadOnly();
    state_.device_read_only = true;
    state_.other_read_only = true;
    protection_ = archive::ProtectData(state_);
  }
  return protection_.protected_data;
}

// The open flags follow the tables, but read-only and multi-user are only ever switched on here:
// once seen, they stay even if a table later reports otherwise. tables_ must exist.
void ConsoleCore::RefreshTableState() {
  state_.device_open = tables_->device().IsOpen();
  state_.other_open = tables_->other().IsOpen();
  state_.device_read_only = state_.device_read_only || tables_->device().read_only();
  state_.other_read_only = state_.other_read_only || tables_->other().read_only();
  if (tables_->multi_user()) state_.multi_user = true;
}

// Sets one flag and lets ProtectData draw the consequences from state_.
void ConsoleCore::SetReadOnly() {
  state_.device_read_only_at_start = true;
  ProtectData();
}

void ConsoleCore::SaveSettings() {
  // The bookmarks go into the settings values first, because ReadIni(false) then writes those
  // values out.
  if (bookmarks_) bookmarks_->Save(settings_->values());
  IniOutcome written = settings_->ReadIni(false);
  pending_messages_.insert(pending_messages_.end(), written.messages.begin(), written.messages.end());
}

// Tries once a second, 31 times with 30 waits between, on the lock file that a tree save uses.
// When the time is up it logs the fact and returns an empty lock, so a busy folder delays the
// start but does not prevent it.
platform::ProcessLock ConsoleCore::TakeBaseFolderLock(const SetupSettings& setup) {
  constexpr int kWaitSeconds = 30;
  const std::string path = tree::TreeLockFile(settings_->base_folder(), settings_->DelPath(setup.struct_tree_view));
  for (int waited = 0;; ++waited) {
    auto taken = platform::ProcessLock::TryAcquire(path);
    // A base folder that takes no lock file (read-only media) has nobody saving there.
    if (!taken) return {};
    if (taken->held()) return std::move(*taken);
    if (waited == kWaitSeconds) break;
    sleeper_.Sleep(1000);
  }
  Log(shared::text::Ru("Резервное копирование без блокировки: ") + path + shared::text::Ru(" занят другой программой"));
  return {};
}

bool ConsoleCore::SubBackup(const std::string& source, const std::string& extension, bool show_errors) {
  const SetupSettings& setup = settings_->values().setup;
  // A separate object keeps the warnings of this copy apart from those of the daily backups.
  // show_errors can turn the warning on but does not silence it when the setting asks for it.
  ArchiveBackup backup(clock_, BackupOptions{setup.backup_count, show_errors || setup.show_backup_error},
                       [this](const std::string& line) { Log(line); });
  // Not daily, so a copy already made today is replaced. A missing source gives false without a
  // warning.
  const bool made = backup.SubBackup(source, extension, false);
  pending_messages_.insert(pending_messages_.end(), backup.warnings().begin(), backup.warnings().end());
  return made;
}

void ConsoleCore::AddToLog(const std::string& mac, const std::string& text) {
  if (!tables_) return;
  // The caller is not told about a failed write; it is noted in state_, which the next ProtectData
  // reads.
  if (!tables_->AddToLog(mac, text)) state_.failure = true;
}

void ConsoleCore::Log(const std::string& message) { LogLine(message); }

void ConsoleCore::LogNode(int kind, const std::string& message) {
  const archive::LogNode node{kind, std::string(), model_ ? model_->KindName(kind) : std::string()};
  // Unlike the lines of LogLine, a node line that comes before the log is ready is dropped.
  // Without a model the kind's name stays empty.
  if (log_ready_) (void)log_->Log(&node, message);
}

void ConsoleCore::DeleteAddData(const std::string& uno) {
  if (!tables_) return;
  // A row that cannot be deleted does not stop the others.
  for (const TableRow& row : tables_->other().Rows(uno)) (void)tables_->other().DeleteRow(row.recno);
}

void ConsoleCore::Progress(const char* step) {
  if (environment_.progress) environment_.progress(step);
}

void ConsoleCore::LogLine(const std::string& message) {
  if (!log_ready_) {
    pending_lines_.push_back(message);
    return;
  }
  (void)log_->Log(message);
}

void ConsoleCore::TakeMessages(CoreOutcome& outcome) {
  // The queue is emptied as it is read, so a message is reported once.
  for (std::string& message : std::exchange(pending_messages_, {})) outcome.messages.push_back(std::move(message));
}

}  // namespace console::archive
