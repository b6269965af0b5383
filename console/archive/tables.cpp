/*
 * Keeps the archive's two dBase tables open for work by key beside other consoles, and clears away
 * what an interrupted reload of a computer left behind. OpenAtStart leads the tables through
 * OpenTable; the read that builds the index feeds a GenerationWatch, whose suspects go through
 * RowsOfComputer and StaleGenerationRows and are then deleted or, in a read-only table, hidden.
 * The row lists of a closed table come back empty, while writes to it return an error.
 * PurgeAndPack needs the additional-data table exclusively and reopens it shared afterwards.
 * Errors for the user gather in messages_ until TakeMessages.
 */
#include "console/archive/tables.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "console/util/strings_files.h"
#include "console/util/translator.h"
#include "platform/api/file_system.h"
#include "shared/text/codepage.h"
#include "shared/text/upper_case.h"

namespace console::archive {
namespace {

using console::util::Translate;
using shared::Error;
using shared::Status;
using shared::text::Ru;

constexpr int kKeyWidth = 12;
constexpr int kTextWidth = dbf::kMaxCharacterWidth;

}  // namespace

// Finds, while the open reads every row for the index, the computers that have rows
// before the block of their last "File_Name" row: where an interrupted reload may have
// left an older generation (StaleGenerationRows decides on those few alone).
class GenerationWatch {
 public:
  void Row(std::uint32_t recno, std::string_view key, std::string_view group) {
    // The map is searched only when the key differs from the previous row's. The kept pointer
    // stays valid because a std::map does not move its elements when others are inserted.
    if (state_ == nullptr || key != last_key_) {
      last_key_.assign(key);
      state_ = &keys_[last_key_];
    }
    KeyState& st = *state_;
    const bool file_name = group == kFileNameGroup;
    const bool plain = !file_name && group.find(kConfigLogGroup) == std::string_view::npos;
    // A run goes on only if the computer's previous row was plain and sits at the record number
    // just before. A gap, another computer's row, a journal row or a "File_Name" row ends it.
    const bool follows = st.seen > 0 && st.last_plain && st.last + 1 == recno;
    if (file_name) {
      // The block begins with the run of plain rows directly before "File_Name", or with that row
      // itself. After five older rows, plain rows 9 and 10 and "File_Name" at 11 give seen 7 and
      // start 9, so before_block is 7 - (11 - 9) = 5. A later "File_Name" row overwrites the
      // count, so the last one decides.
      const std::uint32_t start = follows ? st.run_start : recno;
      st.before_block = st.seen - (recno - start);
    }
    if (plain && !follows) st.run_start = recno;
    st.last_plain = plain;
    st.last = recno;
    ++st.seen;
  }
  std::vector<std::string> Suspects() const {
    std::vector<std::string> keys;
    for (const auto& [key, st] : keys_) {
      // Zero means that nothing lies before the last block, or that the computer has no
      // "File_Name" row at all. Keys arrive in code page 866 and leave in 1251 for the lookups in
      // OpenTable.
      if (st.before_block > 0) keys.push_back(shared::text::Cp866ToCp1251(key));
    }
    return keys;
  }

 private:
  struct KeyState {
    // Record number of the computer's latest row; it means something only once seen is above 0.
    std::uint32_t last = 0;
    // First record of the current run of plain rows; it counts only while last_plain is true.
    std::uint32_t run_start = 0;
    std::uint32_t seen = 0;
    std::uint32_t before_block = 0;
    bool last_plain = false;
  };
  std::map<std::string, KeyState> keys_;
  std::string last_key_;
  // Points at the entry of last_key_ inside keys_. A copied watch would still point into the
  // original's map, so it has to be handed on by reference.
  KeyState* state_ = nullptr;
};

std::vector<dbf::Field> DeviceTableFields() {
  // The order matters: the row readers take values 0 to 3 as key, group, name and text, and
  // AppendRow passes them in the same order. The additional-data table keeps to it as well.
  return {{"MAC_ADR", kKeyWidth}, {"GROUP", 32}, {"NAME", static_cast<int>(kNameWidth)}, {"TEXT", kTextWidth}};
}

std::vector<dbf::Field> OtherTableFields() {
  // Journal groups of the additional data are texts of up to 24 characters and more.
  return {{"UNO", kKeyWidth}, {"GROUP", 64}, {"NAME", static_cast<int>(kNameWidth)}, {"TEXT", kTextWidth}};
}

std::string CutName(std::string_view name) { return std::string(name.substr(0, kNameWidth)); }

Status CreateEmptyTables(const std::string& base_folder, const shared::text::DateTime& today,
                         const std::string& device_file, const std::string& other_file) {
  const std::string folder = util::IncludeBackslash(base_folder);
  // The first failure ends the call; if the second table fails, the device table has already been
  // created.
  if (Status s = dbf::CreateTable(folder + device_file, DeviceTableFields(), today); !s) return s;
  return dbf::CreateTable(folder + other_file, OtherTableFields(), today);
}

std::vector<TableRow> ArchiveTable::Rows(std::string_view key) {
  std::vector<TableRow> rows;
  if (!table_) return rows;
  auto records = table_->RowsOfKey(key);
  // A failed read gives the same empty list as a key without rows, so an empty result does not
  // prove that the key is absent.
  if (!records) return rows;
  rows.reserve(records->size());
  for (dbf::Record& r : *records) {
    if (r.values.size() < 4) break;
    rows.push_back(
        {r.recno, std::move(r.values[0]), std::move(r.values[1]), std::move(r.values[2]), std::move(r.values[3])});
  }
  return rows;
}

std::vector<std::vector<TableRow>> ArchiveTable::RowsOfKeys(std::span<const std::string> keys) {
  // One list per requested key, at the key's own position, so a key without rows keeps an empty
  // list and the result has keys.size() entries even when the table is closed.
  std::vector<std::vector<TableRow>> rows(keys.size());
  if (!table_) return rows;
  (void)table_->ForRowsOfKeys(keys, [&](size_t key, const dbf::Record& r) {
    if (r.values.size() < 4) return;
    rows[key].push_back({r.recno, r.values[0], r.values[1], r.values[2], r.values[3]});
  });
  return rows;
}

shared::Status ArchiveTable::ForEachKey(const std::function<void(std::vector<TableRow>& rows)>& rows) {
  if (!table_) return shared::Error{"Table is not open", path_};
  std::vector<TableRow> current;
  const shared::Status walked = table_->ForAllRowsByKey([&](const dbf::Record& r) {
    if (r.values.size() < 4) return;
    // A change of key closes the group, which relies on the walk delivering the rows of one key
    // together. Keys A, A, B give one call with two rows here and one with the B row after the
    // walk. The callback may move the rows out, since the list is cleared afterwards.
    if (!current.empty() && current.front().key != r.values[0]) {
      rows(current);
      current.clear();
    }
    current.push_back({r.recno, r.values[0], r.values[1], r.values[2], r.values[3]});
  });
  // After a broken walk the group being collected may be incomplete, so it is not handed out; the
  // groups before it already were.
  if (!walked) return walked;
  if (!current.empty()) rows(current);
  return {};
}

namespace {

// The rows of a key as the dBase layer found them, the matching ones as table rows.
ArchiveTable::KeyRows KeyRowsOf(dbf::DbfTable::KeyRows&& records) {
  ArchiveTable::KeyRows rows;
  // The record numbers stand for the whole key, group_rows only for the matching records, so the
  // two lists can differ in length.
  rows.recnos = std::move(records.recnos);
  rows.group_rows.reserve(records.matching.size());
  for (dbf::Record& r : records.matching) {
    if (r.values.size() < 4) break;
    rows.group_rows.push_back(
        {r.recno, std::move(r.values[0]), std::move(r.values[1]), std::move(r.values[2]), std::move(r.values[3])});
  }
  return rows;
}

}  // namespace

ArchiveTable::KeyRows ArchiveTable::RowsOfGroup(std::string_view key, std::string_view group_part) {
  KeyRows rows;
  if (!table_) return rows;
  auto records = table_->RowsOfKeyMatching(key, table_->FieldIndex("GROUP"), group_part);
  if (records) rows = KeyRowsOf(std::move(*records));
  return rows;
}

ArchiveTable::KeyRows ArchiveTable::RowsNamed(std::string_view key, std::span<const std::string_view> name_parts) {
  KeyRows rows;
  if (!table_) return rows;
  auto records = table_->RowsOfKeyMatching(key, table_->FieldIndex("NAME"), name_parts);
  if (records) rows = KeyRowsOf(std::move(*records));
  return rows;
}

ArchiveTable::ComputerRows ArchiveTable::RowsOfComputer(std::string_view mac, bool with_raw) {
  ComputerRows rows;
  if (!table_) return rows;
  // Journal and "File_Name" rows are the only ones whose contents StaleGenerationRows looks at;
  // for the rest of the computer's rows the record numbers are enough.
  const std::string_view parts[] = {kConfigLogGroup, kFileNameGroup};
  auto records = table_->RowsOfKeyMatching(mac, table_->FieldIndex("GROUP"), parts, with_raw ? &rows.raw : nullptr);
  if (!records) return rows;
  rows.recnos = std::move(records->recnos);
  std::vector<TableRow> marked;
  marked.reserve(records->matching.size());
  for (dbf::Record& r : records->matching) {
    if (r.values.size() < 4) break;
    marked.push_back(
        {r.recno, std::move(r.values[0]), std::move(r.values[1]), std::move(r.values[2]), std::move(r.values[3])});
  }
  rows.stale = StaleGenerationRows(rows.recnos, marked);
  for (TableRow& row : marked) {
    if (row.group.find(kConfigLogGroup) == std::string::npos) continue;
    // The binary search holds because StaleGenerationRows returns its record numbers in ascending
    // order.
    if (std::binary_search(rows.stale.begin(), rows.stale.end(), row.recno)) continue;
    rows.journal.push_back(std::move(row));
  }
  return rows;
}

// Returns the records of a computer's older generation, ascending. recnos must hold all its
// records in ascending order, marked its journal and "File_Name" rows in that same order. Example:
// 1 and 2 are plain, 3 is "File_Name", 4 and 5 are journal entries A and B; then 9 and 10 are
// plain, 11 is "File_Name" and 12 is A again. The block starts at 9, A was carried over, so 1 to 4
// are stale and 5 is kept.
std::vector<std::uint32_t> StaleGenerationRows(const std::vector<std::uint32_t>& recnos,
                                               const std::vector<TableRow>& marked) {
  std::vector<std::uint32_t> stale;
  auto is_journal = [](const TableRow& row) { return row.group.find(kConfigLogGroup) != std::string::npos; };
  const TableRow* last_file = nullptr;
  // Journal and "File_Name" rows: a load writes none of them before its "File_Name" row.
  std::set<std::uint32_t> special;
  for (const TableRow& row : marked) {
    if (row.group == kFileNameGroup) last_file = &row;
    if (row.group == kFileNameGroup || is_journal(row)) special.insert(row.recno);
  }
  // Without a "File_Name" row there is no block to measure against, so no row is given up.
  if (last_file == nullptr) return stale;
  // If the row is not among recnos, the two lists do not belong together and nothing is called
  // stale.
  auto at = std::lower_bound(recnos.begin(), recnos.end(), last_file->recno);
  if (at == recnos.end() || *at != last_file->recno) return stale;
  // The block starts with the rows of the sections read before "File_Name"; the row
  // before it, when it is the computer's, ends an older load with its journal entry.
  while (at != recnos.begin() && *(at - 1) + 1 == *at && special.count(*(at - 1)) == 0) --at;
  const std::uint32_t start = *at;
  // The computer's first record already lies in the block, so there is no older generation.
  if (recnos.front() >= start) return stale;
  std::set<std::pair<std::string, std::string>> carried;
  std::vector<const TableRow*> older_journal;
  for (const TableRow& row : marked) {
    if (!is_journal(row)) continue;
    // An entry counts as carried over when both the name, which AddToLog fills with the time
    // stamp, and the text agree.
    if (row.recno >= start) {
      carried.insert({row.name, row.text});
    } else {
      older_journal.push_back(&row);
    }
  }
  size_t journal_cut = 0;  // older journal rows [0, journal_cut) are stale
  for (size_t i = 0; i < older_journal.size(); ++i) {
    // The last older entry with a copy in the new block sets the cut, and the entries before it go
    // even without a copy of their own. Those after it have no copy in the block and are kept.
    // With no copy at all the cut stays 0 and the whole older journal survives.
    if (carried.count({older_journal[i]->name, older_journal[i]->text}) != 0) journal_cut = i + 1;
  }
  std::set<std::uint32_t> kept;
  for (size_t i = journal_cut; i < older_journal.size(); ++i) kept.insert(older_journal[i]->recno);
  for (std::uint32_t recno : recnos) {
    if (recno >= start) break;
    if (kept.count(recno) == 0) stale.push_back(recno);
  }
  return stale;
}

Status ArchiveTable::AppendRow(std::string_view key, std::string_view group, std::string_view name,
                               std::string_view text) {
  if (!table_) return Error{"Table is not open", path_};
  if (read_only()) return Error{"Table is read-only", path_};
  auto r = table_->Append({std::string(key), std::string(group), std::string(name), std::string(text)});
  if (!r) return r.error();
  return {};
}

// The record number must come from a read made since the last PurgeAndPack, as packing renumbers
// the rows. The same holds for DeleteRow.
Status ArchiveTable::ReplaceText(std::uint32_t recno, std::string_view text) {
  if (!table_) return Error{"Table is not open", path_};
  if (read_only()) return Error{"Table is read-only", path_};
  return table_->Replace(recno, table_->FieldIndex("TEXT"), text);
}

Status ArchiveTable::DeleteRow(std::uint32_t recno) {
  if (!table_) return Error{"Table is not open", path_};
  if (read_only()) return Error{"Table is read-only", path_};
  return table_->Delete(recno);
}

ArchiveTables::ArchiveTables(std::string device_path, std::string other_path, const shared::Clock& clock,
                             WorkLogSink log, shared::text::DateTimeFormats formats)
    : device_(std::move(device_path), kDeviceIndexTag),
      other_(std::move(other_path), kOtherIndexTag),
      clock_(clock),
      log_(std::move(log)),
      formats_(std::move(formats)) {}

dbf::OpenOptions ArchiveTables::Options(const ArchiveTable& table, dbf::Access access) const {
  dbf::OpenOptions options;
  options.access = access;
  // Naming the key field makes the open read the whole table for its in-memory index; OpenTable
  // clears it for opens that look up nothing.
  options.key_field = table.index_tag();
  options.clock = &clock_;
  return options;
}

void ArchiveTables::Log(const std::string& message) const {
  if (log_) log_(message);
}

void ArchiveTables::LogRepair(const dbf::DbfTable& table) const {
  const auto& repair = table.tail_repair();
  if (!repair) return;
  std::string line = Ru("Восстановлен конец таблицы ") + table.path() + Ru(" после ") +
                     std::to_string(table.RecordCount()) + Ru(" записей: отрезано байт ") +
                     std::to_string(repair->bytes_cut);
  if (repair->end_mark_restored) line += Ru(", восстановлена метка конца файла");
  if (repair->count_corrected) line += Ru(", исправлено число записей");
  Log(line);
}

shared::Result<size_t> ArchiveTables::ResolveGenerations(std::string_view mac) {
  if (!device_.IsOpen()) return Error{"Table is not open", device_.path()};
  const ArchiveTable::ComputerRows rows = device_.RowsOfComputer(mac);
  // This check comes before the read-only one, so a read-only table with nothing stale is a
  // success with 0 and not an error.
  if (rows.stale.empty()) return size_t{0};
  if (device_.read_only()) return Error{"Table is read-only", device_.path()};
  if (Status s = device_.table_->DeleteMany(rows.stale); !s) return s.error();
  LogStaleGeneration(mac, rows.stale.size());
  return rows.stale.size();
}

void ArchiveTables::LogStaleGeneration(std::string_view mac, size_t rows) const {
  Log(Ru("Прерванная загрузка компьютера ") + std::string(mac) + Ru(": удалено записей прежней загрузки: ") +
      std::to_string(rows));
}

std::vector<std::string> ArchiveTables::TakeMessages() {
  std::vector<std::string> out;
  // The swap empties the store, so a message is handed out once.
  out.swap(messages_);
  return out;
}

// Writes no index: when the .MDX file is absent, it clears the header flag that tells dBase
// programs to expect one. The table is closed first because the header changes on disk, and it
// stays closed on return. A path without .DBF, or one whose .MDX exists, succeeds with nothing
// written.
Status ArchiveTables::RebuildMissingIndex(ArchiveTable& table) {
  table.Close();
  if (shared::text::FindNoCase(table.path(), ".DBF") == std::string::npos) return {};
  if (dbf::MdxExists(table.path())) return {};
  return dbf::ClearProductionIndexFlag(table.path());
}

void ArchiveTables::ReopenReadOnly() {
  for (ArchiveTable* table : {&device_, &other_}) {
    // A closed or already read-only table is passed over. If the reopen below fails, the table
    // stays closed and its writes answer "Table is not open".
    if (!table->IsOpen() || table->table_->read_only()) continue;
    table->Close();
    auto opened = OpenShared(table->path(), Options(*table, dbf::Access::kReadOnly));
    if (opened) table->table_.emplace(std::move(*opened));
  }
}

// Only the device table is watched; the other gets a watch without a callback. The callback holds
// a reference, so the GenerationWatch must outlive the open it is passed to.
dbf::RowWatch ArchiveTables::WatchOf(const ArchiveTable& table, GenerationWatch& watch) const {
  dbf::RowWatch row_watch;
  if (&table != &device_) return row_watch;
  row_watch.field = "GROUP";
  row_watch.on_row = [&watch](std::uint32_t recno, std::string_view key, std::string_view group) {
    watch.Row(recno, key, group);
  };
  return row_watch;
}

// Tries at once, then again after each second, but only while another program holds the file
// exclusively and wait_ is set: at most 30 waits and 31 attempts. Any other error returns
// immediately.
shared::Result<dbf::DbfTable> ArchiveTables::OpenShared(const std::string& path, const dbf::OpenOptions& options,
                                                        dbf::RowWatch watch) {
  constexpr int kExclusiveWaitSeconds = 30;
  auto opened = dbf::DbfTable::Open(path, options, watch);
  for (int second = 0;
       !opened && wait_ && dbf::HeldExclusivelyByAnother(opened.error()) && second < kExclusiveWaitSeconds; ++second) {
    if (second == 0) Log(Ru("Ожидание: база открыта монопольно другой программой ") + path);
    wait_(1000);
    opened = dbf::DbfTable::Open(path, options, watch);
  }
  return opened;
}

bool ArchiveTables::OpenTable(ArchiveTable& table) {
  // A failure leaves its text for TakeMessages and sets open_failed_, so the caller needs only the
  // returned bool.
  auto fail = [&](const shared::Error& error) {
    messages_.push_back(Ru("ВНИМАНИЕ! Ошибка открытия базы ") + table.path() + "\r\n\r\n" + error.Text() + "\r\n\r\n" +
                        Ru("Нормальное выполнение программы невозможно!"));
    table.open_failed_ = true;
    return false;
  };
  if (table.IsOpen()) {
    // A read-only or exclusive table stays as it is; one open shared is closed below and goes
    // through the probe and the index again.
    if (table.table_->read_only() || table.table_->exclusive()) return true;
  } else {
    // A look without the index: building it costs a read of the whole table, and
    // only the open that stays needs it.
    dbf::OpenOptions look = Options(table, dbf::Access::kShared);
    look.key_field.clear();
    auto opened = OpenShared(table.path(), look);
    if (!opened) return fail(opened.error());
    LogRepair(*opened);
    // This path skips the exclusive probe, so multi_user_ does not change, and it hides stale rows
    // where the path below deletes them.
    if (opened->read_only()) {
      GenerationWatch watch;
      auto indexed = OpenShared(table.path(), Options(table, dbf::Access::kShared), WatchOf(table, watch));
      if (!indexed) return fail(indexed.error());
      // The table must be in place before the loop, since RowsOfComputer reads through table_.
      table.table_.emplace(std::move(*indexed));
      // A file we may not write keeps the older generation on disk; this run does not show it.
      for (const std::string& mac : watch.Suspects()) table.table_->HideRows(mac, table.RowsOfComputer(mac).stale);
      return true;
    }
  }
  // Another console holding the table refuses an exclusive open, and then this
  // console works shared beside it.
  table.Close();
  {
    // The probe only asks whether the table can be had alone, so it builds no index. The inner
    // block closes it again; still open, it would refuse the shared open that follows.
    dbf::OpenOptions probe = Options(table, dbf::Access::kExclusive);
    probe.key_field.clear();
    auto exclusive = dbf::DbfTable::Open(table.path(), probe);
    if (!exclusive) multi_user_ = true;
  }
  // For the additional-data table this watch stays empty, so the loop below, whose
  // ResolveGenerations works on the device table alone, does nothing.
  GenerationWatch watch;
  auto shared_open = OpenShared(table.path(), Options(table, dbf::Access::kShared), WatchOf(table, watch));
  if (!shared_open) return fail(shared_open.error());
  LogRepair(*shared_open);
  table.table_.emplace(std::move(*shared_open));
  // A reload that died between its two steps left two generations of a computer: the
  // older goes now, so that no reader of the table (ours or another program) sees both.
  for (const std::string& mac : watch.Suspects()) {
    if (table.read_only()) break;
    // Left as it is, the computer is resolved by its next load.
    if (auto resolved = ResolveGenerations(mac); !resolved) Log(resolved.error().Text());
  }
  return true;
}

// Closes the table, drops its old index file and opens it again. A declined question leaves
// confirmed unset and the table untouched; fatal_message is filled only when the reopening fails.
ReindexOutcome ArchiveTables::Reindex(ArchiveTable& table, Questions& questions) {
  ReindexOutcome outcome;
  if (!questions.Confirm(Translate(1081) + table.path() + " ?")) return outcome;
  outcome.confirmed = true;
  Log(Translate(1082) + table.path());
  table.Close();
  // The in-memory index needs no file; a stale .MDX file must go before the rebuild.
  const std::string mdx = dbf::MdxPathOf(table.path());
  // The old file has to go first, because RebuildMissingIndex clears the header flag only when no
  // .MDX exists. If it cannot be removed, the table stays closed and there is no fatal message.
  if (platform::FileExists(mdx) && !platform::RemoveFile(mdx)) return outcome;
  (void)RebuildMissingIndex(table);
  outcome.open = OpenTable(table);
  if (!outcome.open) {
    Log(Translate(1083) + table.path());
    outcome.fatal_message =
        Translate(1083) + table.path() + "\r\n" + Translate(1084) + table.path() + ".bak\r\n" + Translate(1085);
  }
  return outcome;
}

StartOutcome ArchiveTables::OpenAtStart(Questions& questions) {
  StartOutcome outcome;
  // A header that cannot be fixed shows up as a failed open just below.
  (void)RebuildMissingIndex(device_);
  (void)RebuildMissingIndex(other_);
  for (ArchiveTable* table : {&device_, &other_}) {
    bool open = OpenTable(*table);
    if (!open) {
      ReindexOutcome reindex = Reindex(*table, questions);
      open = reindex.open;
      if (!reindex.fatal_message.empty()) {
        // A fatal message ends the loop, so after one for the device table the other table is not
        // tried. A declined question leaves no such message, and the loop goes on.
        outcome.fatal_message = reindex.fatal_message;
        break;
      }
    }
    (table == &device_ ? outcome.device_open : outcome.other_open) = open;
  }
  // A device table that did not open counts as read-only too, so one flag tells whether it can be
  // written.
  device_read_only_ = device_.read_only() || !device_.IsOpen();
  return outcome;
}

Status ArchiveTables::AddToLog(std::string_view mac, std::string_view text) {
  // The stamp goes into the NAME field, hence the cut to that field's width.
  const std::string stamp = CutName(shared::text::ShortDateLongTime(clock_.Now(), formats_));
  const Status appended = device_.AppendRow(mac, kConfigLogGroup, stamp, text);
  // The work log gets the line even when the append failed; the returned status tells the caller
  // about the table.
  Log(std::string(text) + " " + std::string(mac));
  return appended;
}

std::vector<TableRow> ArchiveTables::JournalRows(std::string_view mac) {
  std::vector<TableRow> rows;
  for (TableRow& row : device_.Rows(mac)) {
    // The group must match exactly here, while RowsOfComputer also takes groups that merely
    // contain the marker and leaves out stale entries.
    if (row.group == kConfigLogGroup) rows.push_back(std::move(row));
  }
  return rows;
}

Status ArchiveTables::PurgeAndPack() {
  // Logs the failure, keeps a message and, when the table was closed on the way, tries to open it
  // shared again so that work can go on. The error passed in is returned, whatever the reopening
  // gives.
  auto failed = [&](const Error& error) -> Status {
    Log(Translate(1058) + other_.path());
    messages_.push_back(Translate(1058) + other_.path() + "\r\n" + error.Text());
    if (!other_.IsOpen()) {
      auto reopened = OpenShared(other_.path(), Options(other_, dbf::Access::kShared));
      if (reopened) other_.table_.emplace(std::move(*reopened));
    }
    return error;
  };
  if (!other_.IsOpen()) return failed(Error{"Table is not open", other_.path()});
  if (other_.read_only()) return failed(Error{"Table is read-only", other_.path()});
  // Our own shared open would refuse the exclusive one just as another console's does.
  other_.Close();
  auto exclusive = dbf::DbfTable::Open(other_.path(), Options(other_, dbf::Access::kExclusive));
  if (!exclusive) {
    // A console that started after this one works on the table: that is how consoles
    // share the archive, not a failure. Its rows are left as they are (an empty one may
    // be a field it is about to fill); the last console to close purges and packs.
    auto in_use = OpenShared(other_.path(), Options(other_, dbf::Access::kShared));
    // When a shared open fails as well, sharing is not the explanation, and the error of the
    // exclusive attempt is reported.
    if (!in_use) return failed(exclusive.error());
    multi_user_ = true;
    Log(Ru("Упаковка отложена: база открыта другой программой ") + other_.path());
    other_.table_.emplace(std::move(*in_use));
    return {};
  }
  // The exclusive open ends before anything else opens the table again.
  const Status packed = [](dbf::DbfTable table) {
    const int text = table.FieldIndex("TEXT");
    // Deleting only marks a record and shifts no others, so the walk may delete the row it stands
    // on. A failed deletion returns before the packing.
    for (bool row = table.First(); row; row = table.Next()) {
      if (!table.Current().values[static_cast<size_t>(text)].empty()) continue;
      if (Status s = table.Delete(table.RecNo()); !s) return s;
    }
    // Packing removes the marked records and renumbers the rest, so record numbers read earlier no
    // longer fit.
    return table.Pack();
  }(std::move(*exclusive));
  if (!packed) return failed(packed.error());
  // This open builds the index anew, which the changed record numbers require.
  auto reopened = OpenShared(other_.path(), Options(other_, dbf::Access::kShared));
  if (!reopened) return failed(reopened.error());
  other_.table_.emplace(std::move(*reopened));
  return {};
}

}  // namespace console::archive
