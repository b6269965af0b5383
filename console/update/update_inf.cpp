#include "console/update/update_inf.h"

#include <algorithm>
#include <set>
#include <span>
#include <string_view>

#include "console/archive/tables.h"
#include "console/archive/tree/tree_changes.h"
#include "console/update/placement.h"
#include "console/util/strings_files.h"
#include "console/util/translator.h"
#include "platform/api/crash_point.h"
#include "platform/api/file_system.h"
#include "platform/api/folder_files.h"
#include "platform/api/scratch_copy.h"
#include "platform/api/user_folders.h"
#include "shared/text/codepage.h"
#include "shared/text/date_time.h"
#include "shared/text/printable.h"
#include "shared/text/upper_case.h"
#include "shared/util/config_file_limit.h"

namespace console::update {
namespace {

using archive::TableRow;
using archive::tree::kKindMac;
using archive::tree::kNoNode;
using archive::tree::NodeHandle;
using archive::tree::TreeModel;
using shared::Error;
using shared::Status;
using shared::text::Printable;
using shared::text::Ru;
using shared::text::UpperCaseConsole;
using util::Translate;

std::string T(int number, std::string_view utf8) { return Translate(number, Ru(utf8)); }

std::string Trim(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(b, e - b));
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A text from another computer that is to be a file name in a folder of ours.
constexpr int kFilesPerLogWrite = 50;

bool IsPlainName(std::string_view text) {
  if (text.empty() || Contains(text, "..")) return false;
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || c == ':' || b < 0x20 || b == 0x7F;
  });
}

std::string BadMacLine(const std::string& mac, const std::string& name) {
  return T(4321, "Ошибочный MAC-адрес") + " : \"" + Printable(mac) + "\", ->" + Printable(name);
}

std::set<std::string> MacNodeTexts(const TreeModel& model) {
  std::set<std::string> texts;
  for (NodeHandle node : model.PreOrder()) {
    if (model.Kind(node) == kKindMac) texts.insert(model.Text(node));
  }
  return texts;
}

constexpr std::string_view kSkippedSections = "INFO,COMPUTER,S.M.A.R.T.";

}  // namespace

TUpdateInf::TUpdateInf(archive::ConsoleCore& core, const shared::Clock& clock, archive::Questions& questions)
    : core_(core), clock_(clock), questions_(questions) {
  const archive::SetupSettings& setup = core_.settings().values().setup;
  motherboard_ = std::make_unique<MotherboardIdentifier>(BiosCodePaths::FromSetup(setup));
  vendors_ = std::make_unique<MacVendorList>(setup.mac_list_file);
}

ForeignFormatContext TUpdateInf::ConversionContext() {
  ForeignFormatContext context;
  context.base_folder = core_.settings().base_folder();
  context.use_work_dir = options_.copy_files;
  context.work_dir = options_.work_dir;
  // Windows keeps the converted file in the root of drive C; elsewhere the console's
  // own data folder stands in for it.
  if (platform::PathSeparator() != '\\') {
    context.root_folder = platform::UserDataFolder() + "ordla/";
    if (!context.use_work_dir) (void)util::ForceFolders(context.root_folder);
  }
  context.log = [this](const std::string& line) { Log(line); };
  return context;
}

shared::Result<std::unique_ptr<util::TuxIniFile>> TUpdateInf::OpenConfiguration(std::string& path,
                                                                                const ForeignFormatContext& context) {
  auto opened = util::TuxIniFile::Create(path, true);
  if (!opened) {
    if (platform::FileExists(path)) Log("Error in Ini-file ! Check file " + path);
    return opened;
  }
  const std::string converted = CheckIniFormat(path, **opened, context, conversion_);
  if (converted == path) return opened;
  path = converted;
  return util::TuxIniFile::Create(path, true);
}

void TUpdateInf::FormCreate() {
  options_.folders.clear();
  for (const std::string& path : core_.settings().values().upd_patches) options_.folders.push_back({path, true});
}

void TUpdateInf::FormActivate() {
  const archive::SetupSettings& setup = core_.settings().values().setup;
  options_.folder_to_add = setup.ini_path;
  options_.purge = false;
  options_.load_changes = false;
  options_.trim_journal = true;
  options_.keep_entries = 10;
  options_.copy_files = setup.use_work_dir;
  options_.work_dir = setup.work_dir;
  counters_ = {};
  state_ = UpdateState::kReady;
}

void TUpdateInf::Button1Click() { options_.folders.push_back({options_.folder_to_add, true}); }

void TUpdateInf::Button2Click(int index) {
  if (index < 0 || static_cast<size_t>(index) >= options_.folders.size()) return;
  options_.folders.erase(options_.folders.begin() + index);
}

void TUpdateInf::StoreFolders() {
  std::vector<std::string>& patches = core_.settings().values().upd_patches;
  patches.clear();
  for (const UpdateFolder& folder : options_.folders) patches.push_back(folder.path);
}

std::string TUpdateInf::UpdateLogPath() const {
  return util::IncludeBackslash(core_.settings().program_folder()) + kUpdateLogFile;
}

void TUpdateInf::Log(const std::string& message) {
  if (core_.started()) (void)core_.log().Log(message);
}

void TUpdateInf::Report() {
  // The log is written through to disk, one write per file would cost more than the
  // file's load; every 50 files the gathered lines go out, so a run that dies loses
  // the lines of at most that many files.
  if (core_.started() && progress_state_.files_done % kFilesPerLogWrite == 0) (void)core_.log().Flush();
  progress_state_.counters = counters_;
  if (progress_) progress_(progress_state_);
}

StartResult TUpdateInf::Start() {
  StartResult result;
  std::string& work = options_.work_dir;
  const bool drive_root = work.size() == 3 && work[1] == ':';
  if (work.size() > 1 && !drive_root && platform::IsPathSeparator(work.back())) work.pop_back();
  archive::SetupSettings& setup = core_.settings().values().setup;
  setup.work_dir = work;
  setup.use_work_dir = options_.copy_files;
  if (options_.folders.empty()) {
    result.message = T(4150, "Кнопками \"Добавить\"-\"Удалить\"\r\nзаполните перечень каталогов !");
    return result;
  }
  if (options_.copy_files && !platform::FolderExists(work)) {
    if (!questions_.Confirm(T(4300, "Создать каталог\r\n") + work)) return result;
    if (!util::ForceFolders(work) || !platform::FolderExists(work)) {
      result.message = T(4301, "Ошибочный каталог\r\n") + work;
      return result;
    }
  }
  if (core_.ProtectData()) return result;
  result.ran = true;
  result.status = StartUpdate();
  if (!result.status) result.message = result.status.error().Text();
  return result;
}

Status TUpdateInf::StartUpdate() {
  state_ = UpdateState::kRunning;
  protocol_.clear();
  placement_rows_.clear();
  progress_state_ = {};
  cancel_requested_ = false;
  cancelled_ = false;
  protocol_.push_back(Ru("Ход обновления данных :"));
  protocol_.push_back(T(4303, "Проверка текущих баз данных..."));
  CheckCurrent();
  Status status;
  std::optional<Error> unreadable_folder;
  progress_state_.folders_total = static_cast<int>(
      std::count_if(options_.folders.begin(), options_.folders.end(), [](const UpdateFolder& f) { return f.checked; }));
  for (const UpdateFolder& folder : options_.folders) {
    if (cancel_requested_) break;
    if (!folder.checked) continue;
    ++counters_.folders;
    ++progress_state_.folders_done;
    current_folder_ = folder.path;
    protocol_.push_back(T(4304, "Поиск файлов в ") + Printable(folder.path));
    platform::FolderListing listing = platform::ListFolder(folder.path);
    if (listing.error) {
      // Not "Неверный каталог": its files are there and were not loaded, so the run fails.
      const std::string line =
          Ru("Ошибка чтения каталога ") + Printable(folder.path) + " : " + Printable(listing.error->message);
      protocol_.push_back(line);
      Log(line);
      if (!unreadable_folder) unreadable_folder = Error{line, ""};
      Report();
      continue;
    }
    for (const std::string& shown : listing.unnamed) {
      const std::string line =
          Ru("Файл с нечитаемым именем пропущен : ") + util::IncludeBackslash(Printable(folder.path)) + shown;
      protocol_.push_back(line);
      Log(line);
    }
    const std::vector<std::string> files = std::move(listing.files);
    progress_state_.files_done = 0;
    progress_state_.files_total = static_cast<int>(files.size());
    if (files.empty()) {
      protocol_.push_back(T(4153, "Неверный каталог ") + Printable(folder.path));
      Report();
      continue;
    }
    MoveToTempDir(true, files);
    protocol_.push_back(T(4309, "Добавление новых данных..."));
    status = AddNew(files);
    protocol_.push_back(T(5154, "Обработано файлов конфигураций : ") + 
                        std::to_string(cancel_requested_ ? progress_state_.files_done : static_cast<int>(files.size())));
    Report();
    MoveToTempDir(false, files);
    if (!status) break;
  }
  cancelled_ = cancel_requested_;
  if (!status) {
    protocol_.push_back(status.error().Text());
  } else if (cancelled_) {
    protocol_.push_back(Ru("Обновление прервано пользователем"));
    Log(protocol_.back());
  } else {
    protocol_.push_back(T(4310, "Упаковка базы данных.."));
    // The loaded rows are safe whether or not the pack works; the run goes on to the
    // placement but ends as failed.
    status = PackDevice();
    if (!status) {
      protocol_.push_back(T(1058, "Ошибка упаковки ") + core_.tables().device().path());
      protocol_.push_back(status.error().Text());
    }
    PlacementRules rules = PlacementRules::FromSettings(core_.settings().values().new_comp_distrib);
    MoveOutcome moved;
    archive::tree::RecordPlacement(core_.store(), core_.model(), [&] {
      archive::ArchiveTable& device = core_.tables().device();
      const DeviceRows rows = [&](const std::string& mac) {
        const auto known = placement_rows_.find(mac);
        return known != placement_rows_.end() ? known->second : PlacementRows(device, mac);
      };
      moved = MoveData(core_.model(), rows, rules, questions_, protocol_);
    });
    counters_.placed = moved.placed;
    Report();
  }
  if (status && unreadable_folder) status = *unreadable_folder;
  protocol_.push_back("====<< END >>====");
  std::string text;
  for (const std::string& line : protocol_) util::WriteTextLine(text, line);
  const std::string path = UpdateLogPath();
  if (platform::ReplaceFile(path, text)) protocol_.push_back(T(4311, "Протокол сохранен в ") + path);
  state_ = UpdateState::kFinished;
  return status;
}

namespace {

// Deleted rows cost only room; a pack rewrites the whole table. It runs once they make
// up a quarter of the rows, or 256 MiB of a table too large for a quarter to come soon,
// so a daily update in which a few computers change does not rewrite the table daily.
constexpr std::uint64_t kPackFraction = 4;
constexpr std::uint64_t kPackDeletedBytes = std::uint64_t{256} << 20;

}  // namespace

bool TUpdateInf::PackWorthIt(const archive::dbf::DbfTable& table) {
  const std::uint64_t deleted = table.DeletedRowsSeen();
  if (deleted == 0) return false;
  return deleted * kPackFraction >= table.RecordCount() || deleted * table.header().record_length >= kPackDeletedBytes;
}

Status TUpdateInf::PackDevice() {
  archive::ArchiveTable& device = core_.tables().device();
  auto failed = [&](const Error& error) -> Status {
    Log(T(1058, "Ошибка упаковки ") + device.path() + " (" + error.Text() + ")");
    return error;
  };
  if (!device.IsOpen()) return failed(Error{"Table is not open", device.path()});
  if (device.read_only()) return failed(Error{"Table is read-only", device.path()});
  if (!PackWorthIt(*device.table())) return {};
  if (device.table()->exclusive()) {
    if (Status s = device.table()->Pack(); !s) return failed(s.error());
    return {};
  }
  device.Close();
  Status packed;
  bool in_use = false;
  {
    archive::dbf::OpenOptions options;
    options.access = archive::dbf::Access::kExclusive;
    // No index: the pack does not need one and building it reads the whole table.
    options.clock = &clock_;
    auto exclusive = archive::dbf::DbfTable::Open(device.path(), options);
    if (exclusive) {
      packed = exclusive->Pack();
    } else {
      packed = exclusive.error();
      // Another console working on the table keeps it from being packed: that is how
      // consoles share the archive, not a failure; a later run packs it.
      options.access = archive::dbf::Access::kShared;
      in_use = archive::dbf::DbfTable::Open(device.path(), options).ok();
    }
  }
  if (!core_.tables().OpenTable(device)) core_.state().failure = true;
  if (in_use) {
    const std::string line = Ru("Упаковка отложена: база открыта другой программой ") + device.path();
    protocol_.push_back(line);
    Log(line);
    return {};
  }
  if (!packed) return failed(packed.error());
  return {};
}

void TUpdateInf::CheckCurrent() {
  TreeModel& model = core_.model();
  std::set<std::string> seen;
  for (NodeHandle node : model.PreOrder()) {
    if (model.Kind(node) != kKindMac) continue;
    if (!seen.insert(model.Text(node)).second) {
      std::string path;
      for (NodeHandle at = node; at != kNoNode; at = model.Parent(at)) path.insert(0, "\\" + model.Text(at));
      protocol_.push_back(T(4312, "!!! Дублируется MAC-адрес :") + path);
    }
  }
  if (options_.purge && questions_.Confirm(T(4313,
                                             "Вы действительно хотите очистить\r\nбазу конфигураций компьютеров\r\nот "
                                             "неиспользуемых MAC-адресов ?"))) {
    archive::ArchiveTable& device = core_.tables().device();
    Log(T(4314, "Чистка базы ") + device.path());
    protocol_.push_back(T(4315, "Начали ") + Ru("Чистить базу конфигураций"));
    if (archive::dbf::DbfTable* table = device.table()) {
      std::string last_deleted;
      bool any_deleted = false;
      for (bool row = table->First(); row; row = table->Next()) {
        const std::string mac = table->Value("MAC_ADR");
        if (seen.count(mac) != 0) continue;
        if (!device.DeleteRow(table->RecNo())) continue;
        if (!any_deleted || mac != last_deleted) {
          const std::string line = T(4316, "- удаляем записи для MAC-адреса ") + mac;
          protocol_.push_back(line);
          Log(line);
        }
        any_deleted = true;
        last_deleted = mac;
      }
    }
  }
  options_.purge = false;
}

void TUpdateInf::MoveToTempDir(bool copy, const std::vector<std::string>& files) {
  if (!options_.copy_files) return;
  const std::string work = util::IncludeBackslash(options_.work_dir);
  const std::string source = util::IncludeBackslash(current_folder_);
  if (copy) protocol_.push_back(T(4305, "Перенос данных во временный каталог"));
  for (const std::string& name : files) {
    if (!IsPlainName(name)) continue;
    const std::string target = work + name;
    // A removal is tried at once: the look before it would cost as much.
    if (!copy) {
      (void)platform::RemoveFile(target);
      continue;
    }
    if (!platform::RemoveFile(target) && platform::FileExists(target)) {
      const std::string line = T(4306, "Ошибка удаления файла ") + name + Translate(4307, Ru(" во временном каталоге"));
      protocol_.push_back(line);
      Log(line);
    }
    // The copy is a snapshot this run reads once and deletes, the original staying in
    // the collection folder: it need not reach the disk, so no flush and no rename.
    if (const shared::Status copied = platform::CopyScratchFile(source + name, target); !copied) {
      Log(T(4308, "Ошибка копирования файла ") + name + Translate(4307, Ru(" во временный каталог")) + ": " +
          copied.error().message);
    }
  }
}

void TUpdateInf::ReadIniSection(util::TuxIniFile& file, const std::string& mac, const std::string& section,
                                std::vector<DeviceRow>& rows) {
  const std::vector<std::pair<std::string_view, std::string_view>> keys = file.ReadSectionViews(section);
  const bool computer = section == "Computer";
  const bool info = section == "Info";
  bool has_net = false;
  for (const auto& [key, value] : keys) {
    has_net = has_net || Contains(value, "Net ");
    if (value.size() < 2) continue;
    rows.push_back({section, std::string(key), std::string(value)});
    if (computer && key == "BIOS") {
      std::string board = motherboard_->Motherboard(value);
      for (const std::string& line : motherboard_->TakeLogLines()) Log(line);
      if (!board.empty()) rows.push_back({"Computer", "MotherBoard", std::move(board)});
    }
    if (info && UpperCaseConsole(key).starts_with("MAC_ADDR")) {
      const std::string prefix = UpperCaseConsole(value.substr(0, 6));
      if (const std::string* line = vendors_->Find(prefix)) {
        rows.push_back({"Info", "MAC_Hint" + std::string(key.substr(std::min<size_t>(8, key.size()), 2)), Trim(*line)});
      }
    }
  }
  if (section == "Current_Config" && !has_net) {
    const std::string prefix = UpperCaseConsole(std::string_view(mac).substr(0, 6));
    if (const std::string* line = vendors_->Find(prefix)) {
      rows.push_back({"Current_Config", "Device_" + std::to_string(keys.size()),
                      "Net Unknown " + Trim(std::string_view(*line).substr(std::min<size_t>(6, line->size())))});
    }
  }
}

namespace {

std::vector<std::string_view> RowValues(const std::string& mac, std::span<const DeviceRow> rows) {
  std::vector<std::string_view> values;
  values.reserve(rows.size() * 4);
  for (const DeviceRow& row : rows) {
    values.insert(values.end(), {mac, row.group, std::string_view(row.name).substr(0, archive::kNameWidth), row.text});
  }
  return values;
}

}  // namespace

shared::Result<bool> TUpdateInf::KeepRows(const std::string& mac, const archive::ArchiveTable::ComputerRows& old_rows,
                                          size_t dropped, const std::vector<DeviceRow>& rows) {
  archive::ArchiveTable& device = core_.tables().device();
  archive::dbf::DbfTable* table = device.table();
  // Rows of an older generation go only with a rewrite; errors are the rewrite's to report.
  if (table == nullptr || device.read_only() || old_rows.recnos.empty() || !old_rows.stale.empty()) return false;
  if (rows.empty() || dropped > old_rows.journal.size()) return false;
  const size_t length = table->header().record_length;
  const size_t stored_rows = old_rows.recnos.size();
  if (old_rows.raw.size() != stored_rows * length || stored_rows - dropped + 1 != rows.size()) return false;
  // A rewrite would write every row but the new journal entry afresh; where those
  // records equal, byte for byte, the stored rows less the journal entries the trimming
  // drops, the rewrite would change nothing any reader can see but the rows' places.
  std::vector<std::uint32_t> dropped_recnos;
  for (size_t i = 0; i < dropped; ++i) dropped_recnos.push_back(old_rows.journal[i].recno);
  std::sort(dropped_recnos.begin(), dropped_recnos.end());
  std::vector<std::string_view> stored;
  stored.reserve(stored_rows - dropped);
  for (size_t i = 0; i < stored_rows; ++i) {
    if (std::binary_search(dropped_recnos.begin(), dropped_recnos.end(), old_rows.recnos[i])) continue;
    stored.push_back(std::string_view(old_rows.raw).substr(i * length, length));
  }
  const std::span<const DeviceRow> carried(rows.data(), rows.size() - 1);
  const std::string fresh_records = table->EncodeRows(RowValues(mac, carried), 4);
  std::vector<std::string_view> fresh;
  fresh.reserve(carried.size());
  for (size_t at = 0; at + length <= fresh_records.size(); at += length) {
    fresh.push_back(std::string_view(fresh_records).substr(at, length));
  }
  if (fresh.size() != stored.size()) return false;
  // Stored in the order they were written, the rows mostly compare equal as they stand.
  if (stored != fresh) {
    std::sort(stored.begin(), stored.end());
    std::sort(fresh.begin(), fresh.end());
    if (stored != fresh) return false;
  }
  // The entry first, then the marks: a death in between leaves the computer its rows
  // and a journal longer by the entries the next trimming drops.
  if (Status s = table->AppendMany(RowValues(mac, std::span<const DeviceRow>(&rows.back(), 1)), 4); !s) {
    return s.error();
  }
  platform::CrashPoint("update.kept.after_append");
  if (Status s = table->DeleteMany(dropped_recnos); !s) return s.error();
  platform::CrashPoint("update.kept.after_delete");
  return true;
}

void TUpdateInf::RememberPlacementRows(const std::string& mac, const std::vector<DeviceRow>& rows) {
  archive::dbf::DbfTable* table = core_.tables().device().table();
  if (table == nullptr) return;
  const int group = table->FieldIndex("GROUP");
  const int name = table->FieldIndex("NAME");
  const int text = table->FieldIndex("TEXT");
  std::vector<TableRow>& known = placement_rows_[mac];
  known.clear();
  for (const DeviceRow& row : rows) {
    // The names the placement reads are plain ASCII: a cut of the name tells them.
    if (!IsPlacementName(std::string_view(row.name).substr(0, archive::kNameWidth))) continue;
    const std::string stored_name = table->StoredValue(row.name, name);
    if (!IsPlacementName(stored_name)) continue;
    known.push_back({0, mac, table->StoredValue(row.group, group), stored_name, table->StoredValue(row.text, text)});
  }
  if (known.empty()) known.push_back({0, mac, "", "", ""});
}

Status TUpdateInf::ReplaceRows(const std::string& mac, const std::vector<std::uint32_t>& old_recnos,
                               const std::vector<DeviceRow>& rows) {
  archive::ArchiveTable& device = core_.tables().device();
  archive::dbf::DbfTable* table = device.table();
  if (table == nullptr) return Error{"Table is not open", device.path()};
  if (device.read_only()) return Error{"Table is read-only", device.path()};
  const std::vector<std::string_view> values = RowValues(mac, rows);
  // The new rows are in and counted before the old ones are marked: at every moment
  // the computer has a whole generation of rows, and with it its journal, which lives
  // nowhere else. A failed append leaves the old rows as they were; a death after it
  // leaves two generations, which the next load or open of the table resolves.
  if (Status s = table->AppendMany(values, 4); !s) return s;
  platform::CrashPoint("update.after_append");
  if (Status s = table->DeleteMany(old_recnos); !s) return s;
  platform::CrashPoint("update.after_delete");
  return {};
}

Status TUpdateInf::AddNew(const std::vector<std::string>& files) {
  TreeModel& model = core_.model();
  std::set<std::string> known = MacNodeTexts(model);
  protocol_.push_back(T(4317, "Уже учтено сетевых компьютеров : ") + std::to_string(known.size()));
  const std::string folder = util::IncludeBackslash(current_folder_);
  const std::string work = util::IncludeBackslash(options_.work_dir);
  const NamingRules naming = NamingRules::FromSettings(core_.settings().values().new_comp_distrib);
  // The lines of the files go out together, every kFilesPerLogWrite files (Report)
  // and when the folder is done or fails.
  std::optional<archive::WorkLog::Batch> log_batch;
  if (core_.started()) log_batch.emplace(core_.log());
  const ForeignFormatContext context = ConversionContext();
  int new_computers = 0;
  progress_state_.files_total = static_cast<int>(files.size());
  progress_state_.files_done = 0;
  for (const std::string& name : files) {
    if (cancel_requested_) break;
    ++counters_.files;
    ++progress_state_.files_done;
    if (!IsPlainName(name)) {
      protocol_.push_back(BadMacLine("?", name));
      Report();
      continue;
    }
    std::string path = folder + name;
    if (options_.copy_files && platform::FileExists(work + name)) path = work + name;
    // Decided before anything reads it: the whole file would become one computer's rows.
    if (const auto size = platform::FileSize(path); size && *size > shared::kMaxConfigFileBytes) {
      const std::string line = Ru("Файл слишком велик для файла конфигурации (") + std::to_string(*size) +
                               Ru(" байт), пропущен : ") + Printable(folder + name);
      protocol_.push_back(line);
      Log(line);
      Report();
      continue;
    }
    auto opened = OpenConfiguration(path, context);
    std::string mac = "?";
    if (!opened) {
      Log("Error open " + Printable(path));
      if (platform::FileExists(path)) {
        // Its MAC address is not bad, it could not be seen at all.
        protocol_.push_back(Ru("Ошибка чтения файла ") + Printable(name) + " : " + Printable(opened.error().message));
        Report();
        continue;
      }
    } else {
      mac = (*opened)->ReadString("Info", "MAC_Addr", "?");
    }
    if (!opened || mac.size() <= 2 || !IsPlainName(mac)) {
      protocol_.push_back(BadMacLine(mac, name));
      Report();
      continue;
    }
    util::TuxIniFile& file = **opened;
    ++counters_.configs;
    archive::ArchiveTable& device = core_.tables().device();
    // The rows an interrupted load left of an older generation go with the rest of the
    // old rows; only their journal entries stay out of the journal carried over.
    const archive::ArchiveTable::ComputerRows old_rows = device.RowsOfComputer(mac, true);
    if (!old_rows.stale.empty()) core_.tables().LogStaleGeneration(mac, old_rows.stale.size());
    std::vector<std::string> journal;
    for (const TableRow& row : old_rows.journal) journal.push_back(row.name + ";" + row.text);
    if (old_rows.recnos.empty()) {
      protocol_.push_back(T(4318, "Новый МАС-адрес ") + Printable(mac));
      Log(T(4319, "Новый файл конфигурации ") + Printable(folder + name));
      ++counters_.new_configs;
    }

    std::vector<DeviceRow> rows;
    size_t lines = 16;
    for (int i = 0; i < file.Sections().Count(); ++i) lines += file.Sections().LinesOf(i).size();
    rows.reserve(lines + old_rows.journal.size());
    for (const char* section : {"Info", "Computer", "S.M.A.R.T."}) ReadIniSection(file, mac, section, rows);
    rows.push_back({archive::kFileNameGroup, "", name});
    util::Lines sections;
    file.ReadSections(sections);
    for (const std::string& section : sections) {
      const std::string upper = UpperCaseConsole(Trim(section));
      if (Contains(kSkippedSections, upper)) continue;
      const bool changes = Contains(upper, "CONFIG_CHANGES");
      if (options_.load_changes || !changes) ReadIniSection(file, mac, section, rows);
      if (!changes) continue;
      util::Lines lines;
      file.ReadSectionValues(section, lines);
      for (size_t i = 0; i < lines.size(); ++i) {
        if (Contains(lines[i], "ATTENTION")) rows.push_back({"Attention", "Att_" + std::to_string(i), lines[i]});
      }
    }
    size_t dropped = 0;  // the oldest journal entries the trimming leaves out
    if (options_.trim_journal) {
      const size_t keep = static_cast<size_t>(std::clamp(options_.keep_entries, 0, 99));
      if (journal.size() > keep) dropped = journal.size() - keep;
      journal.erase(journal.begin(), journal.begin() + static_cast<std::ptrdiff_t>(dropped));
    }
    for (const std::string& entry : journal) {
      const size_t semicolon = entry.find(';');
      rows.push_back({archive::kConfigLogGroup, entry.substr(0, semicolon), entry.substr(semicolon + 1, 255)});
    }
    const std::string loaded =
        T(1069, "Загружено ") + core_.current_user() + Translate(4320, Ru(" из ")) + current_folder_;
    rows.push_back({archive::kConfigLogGroup,
                    shared::text::ShortDateLongTime(clock_.Now(), shared::text::DateTimeFormats{}), loaded});
    auto kept = KeepRows(mac, old_rows, dropped, rows);
    Status status = kept ? Status{} : Status{kept.error()};
    if (kept && !*kept) status = ReplaceRows(mac, old_rows.recnos, rows);
    if (!status) {
      Report();
      return status;
    }
    Log(loaded + " " + mac);
    RememberPlacementRows(mac, rows);

    if (known.insert(mac).second) {
      // The name is made of the file's values; a tab in it would shift the node's level in struct.
      archive::tree::AddNewComputer(core_.store(), model, Printable(GetNewName(file, naming)), mac);
      ++new_computers;
    }
    Report();
  }
  if (new_computers > 0) {
    protocol_.push_back(T(4322, "Добавлено в") + " \"" + model.Text(model.First()) + "\" " +
                        Translate(4323, Ru("новых компьютеров : ")) + std::to_string(new_computers));
  }
  return {};
}

std::optional<std::string> TUpdateInf::UpdateComputer(NodeHandle node, const std::string& folder, Status* status) {
  TreeModel& model = core_.model();
  if (!model.IsComputer(node)) return std::nullopt;
  const std::string mac = model.ComputerMac(node);
  std::string name;
  for (const TableRow& row : core_.tables().device().Rows(mac)) {
    if (row.group == archive::kFileNameGroup) name = row.text;
  }
  if (name.empty()) return std::nullopt;
  core_.settings().values().setup.ini_path = folder;
  current_folder_ = folder;
  MoveToTempDir(true, {name});
  Status loaded = AddNew({name});
  MoveToTempDir(false, {name});
  if (status != nullptr) *status = loaded;
  return model.Text(node) + Ru(" -\r\nданные в архиве обновлены !");
}

}  // namespace console::update
