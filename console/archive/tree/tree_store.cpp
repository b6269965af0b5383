/*
 * Loads and saves the structure tree as three files in a base folder that several consoles may
 * share. A load takes the lock, finishes or undoes an interrupted save, reads the files into
 * memory and builds the model from those copies. It then records content hashes, the model's
 * revision and the first node's UNO, and a save measures the disk and the model against these. A
 * save under the lock may first reload a tree that another console wrote and repeat its own
 * recorded changes on it; then it writes three ".tmp" files and commits them by renaming. Save
 * does nothing until a load has set first_uno_, and failures go through the host's failure flag,
 * the journal and the returned TreeOutcome.
 */
#include "console/archive/tree/tree_store.h"

#include "console/archive/tree/tree_files.h"
#include "console/util/strings_files.h"
#include "console/util/translator.h"
#include "platform/api/crash_point.h"
#include "platform/api/file_rename.h"
#include "platform/api/file_system.h"
#include "shared/text/codepage.h"
#include "shared/text/date_time.h"

namespace console::archive::tree {

using console::util::Translate;
using shared::text::Ru;

namespace {

// Bounds both the wait for the lock and the wait for ".tmp" files: each makes at most 30 calls of
// Sleep(1000) before giving up.
constexpr int kWaitSeconds = 30;
// 0.000174 of a day, about 15 seconds, between two looks at the structure file.
constexpr double kCheckInterval = 0.000174;

// Adds the time of day as a fraction of 86400 seconds, so 06:00:00 adds 0.25. CheckCurrentConfig
// subtracts two such values and compares the result with kCheckInterval, which is in days as well.
double DayTime(const shared::text::DateTime& t) {
  return shared::text::DayNumber(t) + (t.hour * 3600.0 + t.minute * 60.0 + t.second + t.millisecond / 1000.0) / 86400.0;
}

}  // namespace

TreeStore::TreeStore(TreeModel& model, TreeSettings settings, const shared::Clock& clock, Sleeper& sleeper,
                     TreeJournal& journal, TreeHost& host)
    : model_(model), settings_(std::move(settings)), clock_(clock), sleeper_(sleeper), journal_(journal), host_(host) {}

std::string TreeStore::StructFile() const {
  return console::util::IncludeBackslash(settings_.base_folder) + settings_.struct_name;
}
std::string TreeStore::ImageFile() const {
  return console::util::IncludeBackslash(settings_.base_folder) + settings_.image_name;
}
std::string TreeStore::CommentFile() const {
  return console::util::IncludeBackslash(settings_.base_folder) + settings_.comment_name;
}
// One lock stands for all three files, and its name comes from the structure file alone. Consoles
// keep each other out only if they agree on both the folder and struct_name.
std::string TreeLockFile(const std::string& base_folder, const std::string& struct_name) {
  return console::util::IncludeBackslash(base_folder) + struct_name + ".lck";
}

std::string TreeStore::LockFile() const { return TreeLockFile(settings_.base_folder, settings_.struct_name); }

// The order matters: index 0 is the structure, 1 the image, 2 the comments in every array of this
// class, and Recover reads the state of a broken save from this same order.
std::array<std::string, 3> TreeStore::Files() const { return {StructFile(), ImageFile(), CommentFile()}; }

// Leaves outcome.failed alone; Save sets that itself next to its calls. The result of ProtectData
// is dropped here, and the methods that depend on it ask again.
void TreeStore::Fail(TreeOutcome& outcome, const std::string& message) {
  host_.SetFailure(true);
  host_.ProtectData();
  journal_.Log(message);
  outcome.ok = false;
  outcome.messages.push_back(message);
}

// The counterpart of Fail for a wait that ran out: two journal lines, but one message joined by a
// line break. TakeLock uses it as well, so the "*.tmp" mask is also named when it was the lock
// that stayed taken.
void TreeStore::FailWaiting(bool loading, TreeOutcome& outcome) {
  host_.SetFailure(true);
  host_.ProtectData();
  const std::string first =
      Translate(1048) +
      (loading ? Translate(246, Ru("Ошибка загрузки данных")) : Translate(250, Ru("Ошибка записи данных"))) + " :";
  const std::string second = Translate(4306) + console::util::IncludeBackslash(settings_.base_folder) + "*" + ".tmp";
  journal_.Log(first);
  journal_.Log(second);
  outcome.ok = false;
  outcome.messages.push_back(first + "\r\n" + second);
}

// Looks once before the first sleep, so a folder without ".tmp" files costs no delay. After that
// it looks again after each sleep and returns as soon as none of the three is left.
bool TreeStore::WaitForTmpFiles(bool loading, TreeOutcome& outcome) {
  const auto files = Files();
  auto any_tmp = [&] {
    for (const auto& f : files) {
      if (platform::FileExists(f + ".tmp")) return true;
    }
    return false;
  };
  if (!any_tmp()) return true;
  for (int i = 0; i < kWaitSeconds; ++i) {
    sleeper_.Sleep(1000);
    if (!any_tmp()) return true;
  }
  FailWaiting(loading, outcome);
  return false;
}

// Tries at waited = 0 to 30, which makes 31 attempts with 30 sleeps between them. True does not
// always mean that the lock is held: a load from a folder that takes no lock file gets true with
// `lock` untouched, so Load has to ask held(). A save gets true only with the lock held.
bool TreeStore::TakeLock(bool loading, TreeOutcome& outcome, platform::ProcessLock& lock) {
  for (int waited = 0;; ++waited) {
    auto taken = platform::ProcessLock::TryAcquire(LockFile());
    if (!taken) {
      // A base folder that takes no lock file (read-only media): nobody saves there,
      // and only the ".tmp" announcement of other consoles is left to go by.
      if (loading) return WaitForTmpFiles(loading, outcome);
      Fail(outcome, taken.error().Text());
      return false;
    }
    if (taken->held()) {
      lock = std::move(*taken);
      return true;
    }
    // The holder is alive (a dead one holds no lock): wait for it as for its ".tmp" files.
    if (waited == kWaitSeconds) break;
    sleeper_.Sleep(1000);
  }
  FailWaiting(loading, outcome);
  return false;
}

// Brings the three files back to one consistent state after a save that was cut short: undone if
// its commit had not begun, finished if it had. Call it only with the lock held, because without
// it the ".tmp" files could belong to a save still running.
bool TreeStore::Recover(TreeOutcome& outcome) {
  const auto files = Files();
  std::array<bool, 3> tmp{}, xxx{}, plain{};
  bool leftovers = false;
  bool any_plain = false;
  for (size_t i = 0; i < 3; ++i) {
    tmp[i] = platform::FileExists(files[i] + ".tmp");
    xxx[i] = platform::FileExists(files[i] + ".xxx");
    plain[i] = platform::FileExists(files[i]);
    leftovers = leftovers || tmp[i] || xxx[i];
    any_plain = any_plain || plain[i];
  }
  if (!leftovers) return true;
  // A save writes the three ".tmp" files in order before its commit touches anything
  // (and drops them in the opposite order), so until the commit begins the ".tmp"
  // files present are a leading run of the three and every file they replace is
  // there. A ".xxx" file, a gap in the run or a ".tmp" without its file means the
  // commit had begun: all three ".tmp" files had been written.
  bool begun = false;
  bool gap = false;
  for (size_t i = 0; i < 3; ++i) {
    if (!tmp[i]) gap = true;
    // With all plain files present, tmp {1,1,0} is a leading run, so nothing had begun and the
    // ".tmp" files go. With tmp {0,1,1} the first file sets gap and the second then sets begun.
    // any_plain covers the very first save: tmp {1,1,1} with no plain file at all is still an
    // unfinished write, not a commit.
    if ((tmp[i] && gap) || xxx[i] || (tmp[i] && !plain[i] && any_plain)) begun = true;
  }
  shared::Status status;
  // Keeps the first error and ignores later results. The argument has already been carried out by
  // the time step runs, so step cannot prevent an operation; steps that depend on an earlier one
  // need their own check of status.
  auto step = [&status](shared::Status done) {
    if (status && !done) status = std::move(done);
  };
  if (!begun) {
    // Backwards, so that a kill in the middle still leaves a leading run and the next recovery
    // comes to the same decision.
    for (size_t i = 3; i-- > 0;) {
      if (!tmp[i]) continue;
      step(platform::RemoveFile(files[i] + ".tmp"));
      journal_.Log(Ru("Удален файл незавершенной записи дерева ") + files[i] + ".tmp");
    }
  } else {
    // Stops at the first failure and leaves the remaining files as they are for the next recovery.
    for (size_t i = 0; i < 3 && status; ++i) {
      const std::string& f = files[i];
      const std::string old = f + ".xxx";
      if (tmp[i]) {
        // If the plain file is still there, it first steps aside to ".xxx", after any older ".xxx"
        // has been cleared from that name. If it is gone, the commit stopped between its two
        // renames, and ".xxx" may be the only copy of the old content; it is removed only after
        // the ".tmp" has taken the name.
        if (plain[i]) {
          if (xxx[i]) step(platform::RemoveFile(old));
          if (status) step(platform::RenameFile(f, old));
        }
        if (status) step(platform::RenameFile(f + ".tmp", f));
        if (status && platform::FileExists(old)) step(platform::RemoveFile(old));
        journal_.Log(Ru("Завершена прерванная запись дерева: ") + f);
      } else if (plain[i]) {
        // No ".tmp" but a plain file: this file was already replaced, and at most its old copy is
        // left to remove.
        if (!xxx[i]) continue;
        step(platform::RemoveFile(old));
        journal_.Log(Ru("Удалена копия прерванной записи дерева ") + old);
      } else if (xxx[i]) {
        // Only the old copy exists, so it gets its name back rather than being deleted.
        step(platform::RenameFile(old, f));
        journal_.Log(Ru("Файл ") + f + Ru(" восстановлен из копии ") + old);
      }
    }
  }
  if (!status) {
    Fail(outcome, Translate(1048) + Ru("Не удалось восстановить файлы дерева после прерванной записи: ") +
                      status.error().Text());
    return false;
  }
  return true;
}

// A missing file is no error: its content just stays without a value, so callers can tell "not
// there" from "cannot be read". Only the first read error is kept, though the other files are
// still read.
TreeStore::DiskTree TreeStore::ReadDisk() const {
  DiskTree disk;
  const auto files = Files();
  for (size_t i = 0; i < 3; ++i) {
    if (!platform::FileExists(files[i])) continue;
    auto content = platform::ReadWholeFile(files[i]);
    if (!content) {
      if (disk.status) disk.status = content.error();
      continue;
    }
    disk.content[i] = std::move(*content);
  }
  return disk;
}

// One hash per file, and no value for a missing one. std::hash promises equal results only within
// one run of a program, so versions must not be stored and compared in a later run.
TreeStore::Version TreeStore::VersionOf(const std::array<std::optional<std::string>, 3>& content) {
  Version version;
  for (size_t i = 0; i < 3; ++i) {
    if (content[i]) version[i] = std::hash<std::string>{}(*content[i]);
  }
  return version;
}

// Compares contents, not file times, so a file rewritten with the same bytes does not count. A
// file that was absent at the last load or save and exists now does count, since no value differs
// from any hash.
bool TreeStore::SavedByAnother(const Version& on_disk) const {
  // A save leaves all three files; one that went missing is nobody's save, and the
  // load or the copies of a changed first node deal with it.
  if (!on_disk[0]) return false;
  for (size_t i = 0; i < 3; ++i) {
    if (on_disk[i] && on_disk[i] != version_[i]) return true;
  }
  return false;
}

// Declares the model and the files equal from here on. Call it after the last model change of a
// load, because the revision is taken at this moment; the empty redo list then matches
// covered_revision_ == saved_revision_.
void TreeStore::MarkSaved(const Version& version) {
  version_ = version;
  saved_revision_ = model_.revision();
  covered_revision_ = saved_revision_;
  redo_.clear();
}

void TreeStore::SetCheckTimes() {
  // A failed run records an identity no file has, so the tree is never taken as current.
  struct_identity_ = host_.Failure() ? std::nullopt : platform::FileIdentityOf(StructFile());
  last_check_ = clock_.Now();
}

TreeOutcome TreeStore::SetupTreeNode(bool load) { return load ? Load() : Save(); }

// Runs `change`, which alters the model at once and returns a function that can repeat it on
// another tree. Whether all earlier changes are covered must be asked before it runs. With covered
// and revision both at 7, a change that ends at 9 is stored and covered becomes 9. If a change
// made elsewhere then moves the revision to 10, later ones are no longer stored until MarkSaved,
// because repeating only some of the changes would give a different tree.
void TreeStore::Replayable(const std::function<Redo()>& change) {
  const bool covered = model_.revision() == covered_revision_;
  Redo redo = change();
  if (!covered || !redo) return;
  redo_.push_back(std::move(redo));
  covered_revision_ = model_.revision();
}

// True only if something has changed since the last load or save and every one of those changes
// has its redo.
bool TreeStore::HasReplayableChanges() const {
  return model_.revision() != saved_revision_ && model_.revision() == covered_revision_;
}

TreeOutcome TreeStore::Load() {
  TreeOutcome outcome;
  // CheckCurrentConfig stays quiet while this is set, so each way out of Load has to lower it.
  loading_ = true;
  DiskTree disk;
  {
    // The lock lives only in this block: parsing works on the copies in `disk`, and other consoles
    // need not wait for it. Recover is skipped when the lock is not held, since it renames and
    // deletes files.
    platform::ProcessLock lock;
    if (!TakeLock(true, outcome, lock) || (lock.held() && !Recover(outcome))) {
      loading_ = false;
      return outcome;
    }
    disk = ReadDisk();
  }
  if (!disk.status) {
    Fail(outcome, disk.status.error().Text());
    // Without a value here, Save returns before it touches the disk, so a tree that could not be
    // loaded is never written over the files.
    first_uno_.reset();
  } else if (!disk.content[0] && (disk.content[1] || disk.content[2])) {
    // The tree of a base folder lost its structure file: a first-run tree written now
    // would replace the placement of every computer in the other two files.
    Fail(outcome, Translate(1048) + Ru("Не найден файл ") + StructFile() + Ru(", хотя есть ") +
                      (disk.content[1] ? ImageFile() : CommentFile()) +
                      Ru(".\r\nДерево не загружено, данные защищены от записи."));
    first_uno_.reset();
  } else {
    LoadFrom(disk, outcome);
  }
  loading_ = false;
  return outcome;
}

// Builds the model from contents already read, both for Load and for a save that has to start
// again from another console's tree.
void TreeStore::LoadFrom(const DiskTree& disk, TreeOutcome& outcome) {
  // A window over the model sees the whole load as one reset.
  TreeModel::Bulk bulk(model_);
  const auto& structure = disk.content[0];
  const auto& image = disk.content[1];
  const auto& comments = disk.content[2];
  if (structure) {
    journal_.Log(Translate(1046) + StructFile());
    // A failure of the run before the load stays: a good tree does not undo it.
    const bool failed_before = host_.Failure();
    // The flag is raised before parsing and goes back to its earlier value only once the structure
    // has been read, the tree has nodes and an image file exists. Leaving in between therefore
    // counts as a failure.
    host_.SetFailure(true);
    shared::Status built = ReadStructure(model_, *structure);
    if (!built) {
      journal_.Log(built.error().Text());
      outcome.ok = false;
      outcome.messages.push_back(built.error().Text());
      first_uno_.reset();
      // The rejected content still becomes the known version, but with first_uno_ empty no save
      // follows. The failure flag is up, so SetCheckTimes records no file identity.
      MarkSaved(VersionOf(disk.content));
      SetCheckTimes();
      model_.SetChanged(false);
      return;
    }
    if (image && !model_.Empty()) {
      journal_.Log(Translate(1046) + ImageFile());
      host_.SetFailure(failed_before);
      ImageReadResult read = ReadImage(model_, *image, ImageFile(), clock_);
      for (const auto& message : read.messages) {
        journal_.Log(message);
        outcome.messages.push_back(message);
      }
      // Raised again after the reset above: unusable identifiers in the image file make the load a
      // failure even though the tree itself is there.
      if (read.bad_uno) host_.SetFailure(true);
    }
    if (comments) {
      journal_.Log(Translate(1046) + CommentFile());
      for (const auto& message : ReadComments(model_, *comments, CommentFile())) outcome.messages.push_back(message);
    }
    if (host_.Failure()) journal_.Log(Translate(1051) + ImageFile());
  } else {
    // Reached only from Load with all three files missing: Load refuses a lost structure file
    // beside the others, and Save comes here only when a structure file exists.
    model_.Clear();
    FirstRun(outcome);
  }
  // The first node's identity serves as a check on the whole tree: Save compares it and makes
  // copies if it has changed. Having any value at all also tells Save that a load went through.
  first_uno_ = model_.Empty() ? std::string() : model_.NodeUno(model_.First(), clock_);
  MarkSaved(VersionOf(disk.content));
  SetCheckTimes();
  // Building the tree raised the flag, so it is lowered last.
  model_.SetChanged(false);
}

// Runs before MarkSaved, so the starting node does not count as an unsaved change. It only puts
// the question about the example tree into the outcome; creating that tree is left to the caller.
// Failing to write the help file does not fail the load.
void TreeStore::FirstRun(TreeOutcome& outcome) {
  model_.AddChild(kNoNode, Ru("Неоприходованная техника"), kKindDepartment);
  outcome.messages.push_back(
      Ru("Здравствуйте !\r\nСпасибо за Ваш интерес к программе учета оргтехники\r\nВ каталоге ") +
      settings_.base_folder + "\r\n" + Ru("созданы необходимые для работы файлы.") + "\r\n" +
      Ru("Перед началом работы создайте, пожалуйста, дерево") + "\r\n" +
      Ru("структуры Вашего предприятия (клавиша [Ins]).") + "\r\n");
  const char* const help[] = {
      "Несколько слов про резервное копирование данных :",
      "",
      "Файлы резервной копии *.bak создаются или раз в день или при изменении данных",
      "Файлы *.ba1-*.ba9 создаются раз в день как резервная копия соотв. *.bak-файла",
      "",
      "ВНИМАНИЕ ! При восстановлении данных из резервных копий НЕ ЗАБУДЬТЕ _УДАЛИТЬ_",
      "все файлы индексов *.MDX - они автоматически создадутся при запуске программы",
  };
  std::string text;
  for (const char* line : help) text += Ru(line) + "\r\n";
  (void)platform::ReplaceFile(console::util::IncludeBackslash(settings_.base_folder) + "help_rus.bak", text);
  outcome.question = Ru("Создать пример дерева структуры Вашего предприятия ?");
}

// Adds to the top level without clearing what is there. The nodes raise the model's revision and
// changed flag like any other edit and reach the files only with a save.
void TreeStore::CreateExampleTree() {
  const NodeHandle firm = model_.AddChild(kNoNode, Ru("Название Вашего предприятия"), kKindDepartment);
  const NodeHandle board = model_.AddChild(firm, Ru("Дирекция"), kKindDepartment);
  model_.AddChild(board, Ru("Иванов Иван Иванович"), kKindEmployee);
  const NodeHandle accounts = model_.AddChild(firm, Ru("Бухгалтерия"), kKindDepartment);
  model_.AddChild(accounts, Ru("Петров Петр Петрович"), kKindEmployee);
  model_.AddChild(accounts, Ru("Сидоров Сидор Сидорович"), kKindEmployee);
  model_.AddChild(firm, Ru("Для удаления используйте клавиши [Ctrl+DEL]"), kKindNote);
  model_.AddChild(firm, Ru("Прочие операции - правая клавиша мыши или меню \"Навигация\""), kKindNote);
}

// The outcome starts as not ok and becomes ok only after the commit. A save with nothing loaded or
// an empty tree returns with neither ok nor failed set; failed marks the cases where a save was
// due and did not happen.
TreeOutcome TreeStore::Save() {
  TreeOutcome outcome;
  outcome.ok = false;
  if (!first_uno_ || model_.Empty()) return outcome;
  if (host_.ProtectData()) {
    // Protected data without unsaved changes is no failure, so that case returns without a
    // message.
    if (model_.revision() != saved_revision_) {
      outcome.failed = true;
      const std::string message = Ru("Изменения структуры предприятия не сохранены: данные защищены от записи.");
      journal_.Log(message);
      outcome.messages.push_back(message);
    }
    return outcome;
  }
  // Held until Save returns, so no other console can save between the comparison with the disk and
  // the last rename.
  platform::ProcessLock lock;
  if (!TakeLock(false, outcome, lock) || !Recover(outcome)) {
    outcome.failed = true;
    return outcome;
  }
  DiskTree disk = ReadDisk();
  if (!disk.status) {
    Fail(outcome, disk.status.error().Text());
    outcome.failed = true;
    return outcome;
  }
  if (SavedByAnother(VersionOf(disk.content))) {
    // Another console saved since this one loaded: its nodes stay, this console's own
    // changes are made again on its tree, or the save is refused.
    if (model_.revision() != covered_revision_) {
      const std::string message =
          Ru("Структуру предприятия сохранила другая консоль после того, как эта ее загрузила.\r\n"
             "Изменения этой консоли не сохранены, чтобы не затереть чужие; данные защищены от записи.");
      host_.SetReadOnly();
      host_.ProtectData();
      journal_.Log(Ru("Структуру предприятия сохранила другая консоль: изменения этой консоли не сохранены"));
      outcome.messages.push_back(message);
      outcome.failed = true;
      return outcome;
    }
    // Moved out first, because LoadFrom ends in MarkSaved, which clears redo_.
    std::vector<Redo> redo = std::move(redo_);
    LoadFrom(disk, outcome);
    // The reload itself may have failed or left the data protected; this console's changes are
    // then not repeated and nothing is written.
    if (!first_uno_ || host_.ProtectData()) {
      outcome.ok = false;
      outcome.failed = true;
      return outcome;
    }
    // Repeated in the order they were made, as a later change may build on an earlier one.
    for (const Redo& again : redo) again(model_);
    journal_.Log(Ru("Структуру предприятия сохранила другая консоль: дерево загружено заново, изменений этой "
                    "консоли внесено повторно: ") +
                 std::to_string(redo.size()));
  }
  const NodeHandle first = model_.First();
  const std::string uno = model_.NodeUno(first, clock_);
  // The first node is no longer the one known from the last load or save. The files on disk are
  // copied to ".sboi" before they are replaced; after a reload above, first_uno_ already belongs
  // to the reloaded tree.
  if (uno != *first_uno_) {
    const std::string& text = model_.Text(first);
    outcome.messages.push_back(Translate(1052) + " \"" + text + "\"\r\n" + Translate(1053) + ImageFile() + "\r\n" +
                               Translate(1054) + ImageFile() + ".sboi");
    journal_.Log(Translate(1052) + " \"" + text + "\"" + Ru(" в Other.dbf изм.с ") + *first_uno_ + Translate(1089) +
                 uno);
    const bool copied = host_.SubBackup(ImageFile(), ".sboi", true) && host_.SubBackup(CommentFile(), ".sboi", true) &&
                        host_.SubBackup(StructFile(), ".sboi", true);
    // Raised even when the copies succeeded. The save then goes on, but SetCheckTimes will record
    // no identity for the new file. If a copy failed, the return below leaves first_uno_ at its
    // old value, so the mismatch stays on record.
    host_.SetFailure(true);
    if (!copied) {
      outcome.failed = true;
      return outcome;
    }
  }
  first_uno_ = uno;
  host_.SaveSettings();

  const auto files = Files();
  for (const auto& f : files) journal_.Log(Translate(1055) + f);
  ImageAndComments rest = FormatImageAndComments(model_, clock_);
  std::array<std::optional<std::string>, 3> contents = {FormatStructure(model_), std::move(rest.image),
                                                        std::move(rest.comments)};
  static const char* const kWritten[] = {"tree.after_struct_tmp", "tree.after_image_tmp", "tree.after_add_data_tmp"};
  // All three must be complete before Commit renames the first one: Recover finishes a begun
  // commit from these files and has no other source for the new contents.
  for (size_t i = 0; i < 3; ++i) {
    shared::Status written = platform::ReplaceFile(files[i] + ".tmp", *contents[i]);
    if (!written) {
      // A ".tmp" left behind would make every console wait and fail; the last ones go
      // first, so that a kill in between leaves what reads as an unfinished write.
      for (size_t j = 3; j-- > 0;) (void)platform::RemoveFile(files[j] + ".tmp");
      Fail(outcome, written.error().Text());
      outcome.failed = true;
      return outcome;
    }
    platform::CrashPoint(kWritten[i]);
  }
  // The ".tmp" files are not cleaned up here, unlike after a failed write: once a commit has
  // begun, Recover needs them to finish it.
  if (!Commit(outcome)) {
    outcome.failed = true;
    return outcome;
  }
  journal_.Log(Translate(1072));
  // The version is hashed from the texts just written, so the files need not be read back.
  MarkSaved(VersionOf(contents));
  SetCheckTimes();
  model_.SetChanged(false);
  model_.MarkUnosSaved();
  outcome.ok = true;
  return outcome;
}

// Replaces the files one after another: old to ".xxx", ".tmp" to the name, then ".xxx" away, so
// the old or the new content exists under some name at every moment. A kill after the first file
// leaves tmp {0,1,1}, which Recover recognises by the gap and carries through.
bool TreeStore::Commit(TreeOutcome& outcome) {
  for (const std::string& f : Files()) {
    const std::string old = f + ".xxx";
    const std::string tmp = f + ".tmp";
    shared::Status status;
    if (platform::FileExists(old)) status = platform::RemoveFile(old);
    // On a first save there is no file to set aside, and the ".tmp" simply takes the free name.
    if (status && platform::FileExists(f)) status = platform::RenameFile(f, old);
    platform::CrashPoint("tree.after_name_to_xxx");
    if (status) status = platform::RenameFile(tmp, f);
    platform::CrashPoint("tree.after_tmp_to_name");
    if (status && platform::FileExists(f)) {
      if (platform::FileExists(old)) status = platform::RemoveFile(old);
      if (status && platform::FileExists(tmp)) status = platform::RemoveFile(tmp);
    }
    platform::CrashPoint("tree.after_xxx_removed");
    // What stands now is put right by the next console that takes the lock.
    if (!status) {
      Fail(outcome, status.error().Text());
      return false;
    }
  }
  return true;
}

// Meant to be called often: the cheap tests come first, and the file is looked at only after the
// interval has passed.
TreeStore::Refresh TreeStore::CheckCurrentConfig() {
  if (loading_ || host_.ProtectData()) return Refresh::kNothing;
  const auto now = clock_.Now();
  if (DayTime(now) - DayTime(last_check_) < kCheckInterval) return Refresh::kNothing;
  // last_check_ is not moved on here, so the next call gives the same answer until a load or save
  // records a new identity or the data becomes protected.
  if (platform::FileIdentityOf(StructFile()) != struct_identity_) return Refresh::kAskReload;
  last_check_ = now;
  return Refresh::kChecked;
}

std::string TreeStore::RefreshQuestion() { return Translate(251); }

// Agreeing loads the tree again and then sets multi-user mode, whatever the outcome of the load.
// Declining keeps the tree as it is in memory and makes this console read-only, so that it does
// not save over the newer files.
TreeOutcome TreeStore::AnswerRefresh(bool reload) {
  TreeOutcome outcome;
  if (reload) {
    outcome = Load();
    host_.SetMultiUser();
  } else {
    host_.SetReadOnly();
  }
  host_.ProtectData();
  journal_.Log(Translate(1086) + ":" + host_.ProtectionLabel() + ". " + Translate(2032) + " " +
               settings_.computer_name);
  return outcome;
}

}  // namespace console::archive::tree
