#pragma once

// The two archive tables of the console: the device table (rows MAC_ADR, GROUP, NAME,
// TEXT per configuration-file line and the console's journal rows) and the
// additional-data table (rows UNO, GROUP, NAME, TEXT per tree node); how they are
// opened at start, reindexed, written to by AddToLog and purged and packed at exit.
// Messages for the administrator are returned, never shown.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/archive/questions.h"
#include "console/archive/dbf/dbf_table.h"
#include "shared/text/date_time.h"
#include "shared/util/clock.h"
#include "shared/util/result.h"

namespace console::archive {

inline constexpr char kDeviceTableFile[] = "device.dbf";
inline constexpr char kOtherTableFile[] = "other.dbf";
inline constexpr char kDeviceIndexTag[] = "MAC_ADR";
inline constexpr char kOtherIndexTag[] = "UNO";
inline constexpr char kConfigLogGroup[] = "_Config_log_";
inline constexpr char kFileNameGroup[] = "File_Name";
inline constexpr char kMainGroup[] = "Main";
// Names longer than this are stored and looked up cut to it.
inline constexpr size_t kNameWidth = 16;

// Field layouts of the tables shipped with the program.
std::vector<dbf::Field> DeviceTableFields();
std::vector<dbf::Field> OtherTableFields();

// A name as the tables keep it: "Current_User_Name" -> "Current_User_Nam".
std::string CutName(std::string_view name);

// Writes the empty pair of tables shipped with the program into `base_folder`.
shared::Status CreateEmptyTables(const std::string& base_folder, const shared::text::DateTime& today,
                                 const std::string& device_file = kDeviceTableFile,
                                 const std::string& other_file = kOtherTableFile);

// One row of either table; `key` is MAC_ADR or UNO. Text in code page 1251.
struct TableRow {
  std::uint32_t recno = 0;
  std::string key;
  std::string group;
  std::string name;
  std::string text;

  friend bool operator==(const TableRow&, const TableRow&) = default;
};

// One archive table with its state for this run.
class ArchiveTable {
 public:
  ArchiveTable(std::string path, std::string index_tag) : path_(std::move(path)), index_tag_(std::move(index_tag)) {}

  const std::string& path() const { return path_; }
  const std::string& index_tag() const { return index_tag_; }
  bool IsOpen() const { return table_.has_value(); }
  // Once an open failed the table stays read-only for the run, even when a later open
  // succeeds; a file that refuses writing is read-only as well.
  bool read_only() const { return open_failed_ || (table_ && table_->read_only()); }
  bool open_failed() const { return open_failed_; }
  // The dBase layer itself, null while closed: for the archive's writers only (the
  // update's pack and kept rows, the start-up's migration). Readers use the rows below,
  // so that another storage can take the tables' place behind them.
  dbf::DbfTable* table() { return table_ ? &*table_ : nullptr; }
  void Close() { table_.reset(); }
  // Rows stored, deleted ones included, as of the last look; 0 while closed.
  std::uint32_t RecordCount() const { return table_ ? table_->RecordCount() : 0; }

  // Live rows of the key in index order: seek the first, step while the key stays; one
  // forward pass over the key's range.
  std::vector<TableRow> Rows(std::string_view key);
  // The rows of several keys (a department's computers) under one lock and one look at
  // the header: result[i] holds the rows of keys[i].
  std::vector<std::vector<TableRow>> RowsOfKeys(std::span<const std::string> keys);
  // The whole table in index order, key by key: `rows` gets each key's rows at once.
  shared::Status ForEachKey(const std::function<void(std::vector<TableRow>& rows)>& rows);
  // The record numbers of all live rows of the key, and those rows in full whose GROUP
  // holds `group_part` (plain ASCII), both in index order: what a reload of a computer
  // needs, without decoding the rows it only deletes.
  struct KeyRows {
    std::vector<std::uint32_t> recnos;
    std::vector<TableRow> group_rows;
  };
  KeyRows RowsOfGroup(std::string_view key, std::string_view group_part);
  // The same with the rows whose NAME holds any of the parts (plain ASCII).
  KeyRows RowsNamed(std::string_view key, std::span<const std::string_view> name_parts);
  // What a reload of a computer needs: the record numbers of all its live rows, its
  // journal, and the rows of an older generation that a reload which died between
  // appending the new rows and marking the old ones left behind (see StaleGenerationRows).
  // The journal leaves those stale rows out.
  // With `with_raw`, `raw` holds the stored records of all `recnos` one after the other
  // (record_length bytes each): what a reload compares its new rows with.
  struct ComputerRows {
    std::vector<std::uint32_t> recnos;
    std::vector<TableRow> journal;
    std::vector<std::uint32_t> stale;
    std::string raw;
  };
  ComputerRows RowsOfComputer(std::string_view mac, bool with_raw = false);
  // Appends one row; the name is cut to the table's NAME width. Refused while read-only.
  shared::Status AppendRow(std::string_view key, std::string_view group, std::string_view name, std::string_view text);
  shared::Status ReplaceText(std::uint32_t recno, std::string_view text);
  shared::Status DeleteRow(std::uint32_t recno);

 private:
  friend class ArchiveTables;

  std::string path_;
  std::string index_tag_;
  std::optional<dbf::DbfTable> table_;
  bool open_failed_ = false;
};

// A reload of a computer appends its new rows (one block, holding one "File_Name" row
// and the journal carried over) and only then marks the old rows deleted, so that a
// console that dies in between leaves two generations rather than none. The newest
// generation is the block of the last "File_Name" row; what lies before it is stale:
// every row other than a journal row, and the journal rows up to the last one whose
// entry the newest generation carries (those it carries, or dropped as the oldest when
// the journal was trimmed). Journal rows appended after the reload read the journal
// (by AddToLog of another console) carry no copy and stay, as do all rows after the
// block's start. `recnos` are the live rows of one computer in ascending order,
// `marked` its journal and "File_Name" rows among them; returns the stale record numbers.
std::vector<std::uint32_t> StaleGenerationRows(const std::vector<std::uint32_t>& recnos,
                                               const std::vector<TableRow>& marked);

class GenerationWatch;

// Receives work-log messages; the work log adds the stamp and the user.
using WorkLogSink = std::function<void(const std::string& message)>;

struct ReindexOutcome {
  bool confirmed = false;
  bool open = false;
  // The error to show before the program ends; empty when the program goes on.
  std::string fatal_message;
};

struct StartOutcome {
  bool device_open = false;
  bool other_open = false;
  // Set when a reindex did not bring a table back: show it, then end the program.
  std::string fatal_message;
};

class ArchiveTables {
 public:
  ArchiveTables(std::string device_path, std::string other_path, const shared::Clock& clock, WorkLogSink log,
                shared::text::DateTimeFormats formats = {});

  ArchiveTable& device() { return device_; }
  ArchiveTable& other() { return other_; }

  // Clears the announcement of a missing .MDX file in the table's header (the index
  // itself lives in memory and is rebuilt at every open). Leaves the table closed.
  shared::Status RebuildMissingIndex(ArchiveTable& table);
  // Opens the table shared; then tries an exclusive open for the index rebuild and,
  // when another console holds the table, sets the multi-user flag and stays shared.
  // A failed open leaves a message, marks the table read-only for the run and gives false.
  bool OpenTable(ArchiveTable& table);
  // Closes both tables and opens them again read-only (a protected run must not be
  // able to write them whatever asks).
  void ReopenReadOnly();
  // The administrator's reindex with its question.
  ReindexOutcome Reindex(ArchiveTable& table, Questions& questions);
  // The opening at start: RebuildMissingIndex and OpenTable for both tables, a
  // reindex offered for a table that does not open.
  StartOutcome OpenAtStart(Questions& questions);

  // Appends a journal row for the computer with the current date and time and writes
  // text + " " + mac to the work log.
  shared::Status AddToLog(std::string_view mac, std::string_view text);
  // Journal rows of a computer in the order they were written.
  std::vector<TableRow> JournalRows(std::string_view mac);
  // Marks deleted the rows an interrupted reload of the computer left of its older
  // generation and logs it; the number of rows removed.
  shared::Result<size_t> ResolveGenerations(std::string_view mac);
  // The work-log line for rows of an older generation removed from a computer.
  void LogStaleGeneration(std::string_view mac, size_t rows) const;

  // At exit: deletes the additional-data rows with an empty TEXT and packs the table
  // (exclusive open, removal, reopen shared). A failure is logged and returned; the
  // caller sets the run's failure flag.
  shared::Status PurgeAndPack();

  bool multi_user() const { return multi_user_; }
  // The device table was read-only after the opening at start: the data stays protected.
  bool device_read_only() const { return device_read_only_; }
  // Messages for the administrator gathered since the last call.
  std::vector<std::string> TakeMessages();
  // How a shared open waits while another console holds the table exclusively; without
  // it such an open fails at once.
  void set_wait(std::function<void(int milliseconds)> wait) { wait_ = std::move(wait); }

 private:
  // The table opened shared beside other consoles. Another console's pack or index
  // rebuild holds it exclusively for a moment: the open waits a second at a time, up
  // to kExclusiveWaitSeconds, before it fails.
  shared::Result<dbf::DbfTable> OpenShared(const std::string& path, const dbf::OpenOptions& options,
                                           dbf::RowWatch watch = {});
  dbf::OpenOptions Options(const ArchiveTable& table, dbf::Access access) const;
  void Log(const std::string& message) const;
  // Logs what an open put right at the end of the table file.
  void LogRepair(const dbf::DbfTable& table) const;
  // The look at every row with which an open of the device table finds older generations.
  dbf::RowWatch WatchOf(const ArchiveTable& table, GenerationWatch& watch) const;

  ArchiveTable device_;
  ArchiveTable other_;
  const shared::Clock& clock_;
  WorkLogSink log_;
  shared::text::DateTimeFormats formats_;
  bool multi_user_ = false;
  bool device_read_only_ = false;
  std::vector<std::string> messages_;
  std::function<void(int)> wait_;
};

}  // namespace console::archive
