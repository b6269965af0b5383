#pragma once

// The archive update without its window: loads the configuration files of checked
// folders into the device table, keeps and trims each computer's journal, adds nodes
// for computers the tree does not know, reports duplicate MAC nodes, purges rows of
// addresses no longer in the tree, packs the table and offers the placement of the
// new computers. The dialog binds its controls to UpdateOptions and shows the
// counters, the protocol and the messages returned here; questions go through the
// Questions seam.
//
// Names of files and MAC addresses come from files written on other computers: one
// that could lead outside the folder being loaded or the work folder (a separator,
// "..", ":" or a control character) is reported and skipped, never opened.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "console/archive/console_core.h"
#include "console/archive/tables.h"
#include "console/archive/tree/tree_model.h"
#include "console/update/foreign_format.h"
#include "console/update/mac_vendor_list.h"
#include "console/update/motherboard.h"
#include "console/util/tux_ini_file.h"
#include "shared/util/clock.h"
#include "shared/util/result.h"

namespace console::update {

// Written into the program folder at the end of every run, overwriting the last one.
inline constexpr char kUpdateLogFile[] = "Update.log";

// The run counters of the group "Ход обновления данных :" (UpdProtokol shows them).
struct UpdProtokol {
  int folders = 0;      // "Просмотрено каталогов"
  int files = 0;        // "Просмотрено файлов"
  int configs = 0;      // "Из них конфигураций"
  int new_configs = 0;  // "Новых конфигураций"
  int placed = 0;       // "Распределено компьютеров"

  friend bool operator==(const UpdProtokol&, const UpdProtokol&) = default;
};

// Sent after every file and folder: the moment the window repaints.
struct UpdateProgress {
  int folders_done = 0;
  int folders_total = 0;
  int files_done = 0;  // in the current folder
  int files_total = 0;
  UpdProtokol counters;
};
using ProgressCallback = std::function<void(const UpdateProgress&)>;

struct UpdateFolder {
  std::string path;
  bool checked = true;
};

// The dialog's controls.
struct UpdateOptions {
  std::vector<UpdateFolder> folders;
  std::string folder_to_add;  // INIpath on every opening
  bool purge = false;         // "Чистить базу конфигураций", reset by every run
  bool load_changes = false;  // "Загружать данные из [Config_changes]"
  bool trim_journal = true;   // "Чистить журнал изменений"
  int keep_entries = 10;      // "оставляя не более" N "записей", 0 to 99
  bool copy_files = true;  // "Перед обработкой копировать файлы в каталог" (UseWorkDir)
  std::string work_dir;  // WorkDir
};

enum class UpdateState { kReady, kRunning, kFinished };

// What "Пуск" leaves for the window.
struct StartResult {
  bool ran = false;
  std::string message;    // to show in a message box; empty for none
  shared::Status status;  // a table error that ended the run
};

// One device row of a computer before it is written.
struct DeviceRow {
  std::string group;
  std::string name;
  std::string text;

  friend bool operator==(const DeviceRow&, const DeviceRow&) = default;
};

class TUpdateInf {
 public:
  // `core` has started; `clock` is the one the core runs on (journal stamps).
  TUpdateInf(archive::ConsoleCore& core, const shared::Clock& clock, archive::Questions& questions);
  TUpdateInf(const TUpdateInf&) = delete;
  TUpdateInf& operator=(const TUpdateInf&) = delete;

  // The folder list from [UpdPatches], all checked.
  void FormCreate();
  // Back to the initial state: options from the settings, counters 0, protocol kept.
  void FormActivate();
  // "< Добавить": the folder field's text joins the list, checked.
  void Button1Click();
  // "Удалить >": removes the entry; an index out of range is ignored.
  void Button2Click(int index);
  // [UpdPatches] from the list, checked or not (the console saves it with its settings).
  void StoreFolders();

  // "Пуск" (BitBtn1Click): checks, stores UseWorkDir and WorkDir, runs StartUpdate.
  StartResult Start();
  // The run over the checked folders; an error of the tables ends it and is returned.
  shared::Status StartUpdate();
  // Duplicate MAC nodes into the protocol; the purge when its option is checked.
  void CheckCurrent();
  // Copies the files of the current folder into the work folder (true) or deletes
  // the copies (false); nothing while the copy option is off.
  void MoveToTempDir(bool copy, const std::vector<std::string>& files);
  // Loads the files of the current folder. A table error stops it: the computer being
  // loaded keeps a whole set of rows, its old ones when the new ones did not get in.
  shared::Status AddNew(const std::vector<std::string>& files);
  // The rows one section of the file gives, appended to `rows`.
  void ReadIniSection(util::TuxIniFile& file, const std::string& mac, const std::string& section,
                      std::vector<DeviceRow>& rows);

  // "Обновить архив !": reloads the computer's remembered file (its "File_Name" row)
  // from `folder`, which becomes INIpath. The node's text + " -\r\nданные в архиве
  // обновлены !", or nothing when the node is not a computer or has no file name.
  // A table error goes to `status` when given.
  std::optional<std::string> UpdateComputer(archive::tree::NodeHandle node, const std::string& folder,
                                            shared::Status* status = nullptr);

  UpdateOptions& options() { return options_; }
  const UpdProtokol& counters() const { return counters_; }
  // The details window's lines (code page 1251).
  const std::vector<std::string>& protocol() const { return protocol_; }
  UpdateState state() const { return state_; }
  const std::string& current_folder() const { return current_folder_; }
  void set_current_folder(std::string folder) { current_folder_ = std::move(folder); }
  void set_progress(ProgressCallback progress) { progress_ = std::move(progress); }
  // "Отмена" during a run (from the progress callback): the run stops before the next
  // file, the computers loaded so far stay; no pack and no placement follow.
  void Cancel() { cancel_requested_ = true; }
  bool cancelled() const { return cancelled_; }
  std::string UpdateLogPath() const;

 private:
  // Appends only the new journal entry (and marks the entries the trimming drops) when
  // the rows a rewrite would write equal the stored ones; false when they do not.
  shared::Result<bool> KeepRows(const std::string& mac, const archive::ArchiveTable::ComputerRows& old_rows,
                                size_t dropped, const std::vector<DeviceRow>& rows);
  void RememberPlacementRows(const std::string& mac, const std::vector<DeviceRow>& rows);
  shared::Status ReplaceRows(const std::string& mac, const std::vector<std::uint32_t>& old_recnos,
                             const std::vector<DeviceRow>& rows);
  ForeignFormatContext ConversionContext();
  // The file to read for `path`, loaded once: converted first when it is a foreign report.
  shared::Result<std::unique_ptr<util::TuxIniFile>> OpenConfiguration(std::string& path,
                                                                      const ForeignFormatContext& context);
  void Log(const std::string& message);
  void Report();
  // Whether the deleted rows the table knows of are worth a pack's rewrite.
  static bool PackWorthIt(const archive::dbf::DbfTable& table);
  // Packs the device table when its deleted rows are worth it; a failure is logged and returned.
  shared::Status PackDevice();

  archive::ConsoleCore& core_;
  const shared::Clock& clock_;
  archive::Questions& questions_;
  UpdateOptions options_;
  UpdProtokol counters_;
  std::vector<std::string> protocol_;
  UpdateState state_ = UpdateState::kReady;
  std::string current_folder_;
  ProgressCallback progress_;
  bool cancel_requested_ = false;
  bool cancelled_ = false;
  UpdateProgress progress_state_;
  std::unique_ptr<MotherboardIdentifier> motherboard_;
  std::unique_ptr<MacVendorList> vendors_;
  // The conversion's running index and section live as long as the update does.
  ConversionState conversion_;
  // The rows the placement reads of each computer this run loaded, as the table now
  // holds them: the placement need not read the table again for them.
  std::unordered_map<std::string, std::vector<archive::TableRow>> placement_rows_;
};

}  // namespace console::update
