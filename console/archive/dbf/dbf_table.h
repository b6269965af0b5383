#pragma once

// dBase III tables of character fields as the console keeps its archive: text is
// code page 866 on disk and code page 1251 in the program, the language-driver byte
// says so (0x65), and no .MDX file is written; instead an ordered index on one key
// field is kept in memory and rebuilt at every open.
//
// Several processes may have a table open at once. Every change takes an exclusive
// lock on the whole file, re-reads the record count first and writes the new count
// right after the rows it appended, so two writers never overwrite each other's rows
// and a process that dies mid-way leaves a table that opens with every row it had
// appended before. An exclusive open excludes every other open of the file.
//
// Readers that read to the end of the file (dBase readers commonly do) take whatever
// follows the counted rows for rows, so nothing may stay there: a failed append cuts
// its rows off again and restores the end mark, and a writable open does the same for
// what a writer that died left behind. A read-only open never writes; it just does not
// look past the count.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/file_lock.h"
#include "shared/text/date_time.h"
#include "shared/util/clock.h"
#include "shared/util/result.h"

namespace console::archive::dbf {

inline constexpr unsigned char kDbase3Version = 0x03;
inline constexpr unsigned char kLanguageDriver866 = 0x65;  // "db866ru0"
inline constexpr unsigned char kHeaderTerminator = 0x0D;
inline constexpr unsigned char kEndOfFile = 0x1A;
inline constexpr size_t kProductionIndexOffset = 28;
inline constexpr size_t kLanguageDriverOffset = 29;
inline constexpr int kMaxCharacterWidth = 254;

// A field of a table: name of up to 10 characters, type 'C' (character) for the
// tables this layer creates; other types are read as their stored text.
struct Field {
  std::string name;
  int width = 0;
  char type = 'C';
};

// What an open says while another program holds the table exclusively (a pack or an
// index rebuild, which end soon).
inline constexpr char kHeldExclusivelyMessage[] = "Table is open exclusively by another program";
bool HeldExclusivelyByAnother(const shared::Error& error);

// The first 32 bytes of a table file.
struct Header {
  unsigned char version = kDbase3Version;
  shared::text::DateTime last_update;
  std::uint32_t record_count = 0;
  std::uint16_t header_length = 0;
  std::uint16_t record_length = 0;
  unsigned char production_index = 0;
  unsigned char language_driver = kLanguageDriver866;
};

// One stored row: values in field order, code page 1251, trailing blanks cut.
struct Record {
  std::uint32_t recno = 0;  // 0-based position in the file
  bool deleted = false;
  std::vector<std::string> values;
};

enum class Access {
  kShared,     // reading and writing beside other shared opens; read-only when the file refuses writing
  kExclusive,  // reading and writing, refused while any other open of the file exists
  kReadOnly,
};

struct OpenOptions {
  Access access = Access::kShared;
  // The field of the in-memory index; empty for physical order.
  std::string key_field;
  // Source of the date of last update written with every change; the system clock when null.
  const shared::Clock* clock = nullptr;
};

// A look at every row while an open builds its index, at no extra read: `on_row` is
// called for every live row taken in, in record order, with the row's key and the
// value of `field`, both as stored (code page 866, trailing blanks cut).
struct RowWatch {
  std::string field;
  std::function<void(std::uint32_t recno, std::string_view key, std::string_view value)> on_row;
};

// Writes an empty table (header, descriptors, terminator, end-of-file mark) over
// whatever stands at `path`. Fields must be character fields of 1 to 254 characters.
shared::Status CreateTable(const std::string& path, const std::vector<Field>& fields,
                           const shared::text::DateTime& today);

// The header of a table file as it stands on disk.
shared::Result<Header> ReadHeader(const std::string& path);

// The production index of a table: the same name with the extension ".MDX" (in the
// case of the table's own extension when a file of that spelling exists).
std::string MdxPathOf(const std::string& table_path);
bool MdxExists(const std::string& table_path);

// Clears the header byte that announces a production index (a dBase reader refuses a
// table whose announced .MDX is missing). Leaves the file untouched when it is clear.
shared::Status ClearProductionIndexFlag(const std::string& table_path);

// Keeps a table's rows still for a reader of the whole file (a backup's copy): while it
// lives no other console changes the table, and writers wait for it to end.
class ContentHold {
 public:
  static shared::Result<ContentHold> Take(const std::string& path);

 private:
  ContentHold(platform::LockableFile file, platform::FileLock lock) : file_(std::move(file)), lock_(std::move(lock)) {}

  platform::LockableFile file_;
  platform::FileLock lock_;  // after file_: released before the file is closed
};

// The record numbers of one key in ascending order, kept as runs of adjacent rows: the
// rows of one load stand together, so a computer of hundreds of rows costs a few runs
// and the in-memory index stays small however large the table grows.
class RowList {
 public:
  struct Run {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };
  // Keeps the order; a row already there is not added twice.
  void Add(std::uint32_t recno);
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The row at `position` (0-based) in ascending order; linear in the runs.
  std::uint32_t operator[](size_t position) const;
  const std::vector<Run>& runs() const { return runs_; }
  std::vector<std::uint32_t> All() const;

 private:
  std::vector<Run> runs_;
  size_t size_ = 0;
};

class DbfTable {
 public:
  static shared::Result<DbfTable> Open(const std::string& path, const OpenOptions& options = {});
  static shared::Result<DbfTable> Open(const std::string& path, const OpenOptions& options, const RowWatch& watch);

  DbfTable(DbfTable&&) noexcept = default;
  DbfTable& operator=(DbfTable&&) noexcept = default;
  DbfTable(const DbfTable&) = delete;
  DbfTable& operator=(const DbfTable&) = delete;

  const std::string& path() const { return file_.path(); }
  bool read_only() const { return !file_.writable(); }
  bool exclusive() const { return exclusive_; }
  const Header& header() const { return header_; }
  const std::vector<Field>& fields() const { return fields_; }
  // -1 when the table has no such field (names compared without regard to case).
  int FieldIndex(std::string_view name) const;
  // Rows stored, deleted ones included, as of the last look at the header.
  std::uint32_t RecordCount() const { return count_; }
  // Rows marked deleted as this open knows them: those the index build passed over and
  // those it marked itself (another console's marks since the open are not seen). An
  // estimate for deciding whether a pack is worth its rewrite; only with a key field.
  std::uint64_t DeletedRowsSeen() const { return deleted_seen_; }
  // What a writable open found past the rows the header counts (a writer that died or
  // failed between writing rows and their count) and put right before anyone read.
  struct TailRepair {
    std::uint64_t bytes_cut = 0;     // whole and partial rows, a stray end mark
    bool end_mark_restored = false;  // the end-of-file mark after the last row was missing
    bool count_corrected = false;    // the header counted rows the file does not hold
  };
  const std::optional<TailRepair>& tail_repair() const { return tail_repair_; }

  // Re-reads the record count and takes rows appended by other processes into the index.
  shared::Status Refresh();

  // The cursor walks live rows in index order (physical order without a key field);
  // rows of one key come in the order they were appended. First and FindKey refresh.
  bool First();
  // Positions on the first live row whose key equals `key` (cut to the key's width).
  bool FindKey(std::string_view key);
  bool Next();
  bool Eof() const { return eof_; }
  std::uint32_t RecNo() const { return current_.recno; }
  const Record& Current() const { return current_; }
  // Value of the current row; empty for an unknown field.
  std::string Value(std::string_view field_name) const;

  shared::Result<Record> Read(std::uint32_t recno) const;

  // Values in field order, code page 1251, cut to the field widths; missing values are blank.
  shared::Result<std::uint32_t> Append(const std::vector<std::string>& values);
  // Appends all rows under one lock; the record count follows once they are all written.
  shared::Status AppendMany(const std::vector<std::vector<std::string>>& rows);
  // The same for rows given as `per_row` values each, one after the other.
  shared::Status AppendMany(std::span<const std::string_view> values, size_t per_row);
  shared::Status Replace(std::uint32_t recno, int field, std::string_view value);
  // Marks the row deleted ("*"); it stays in the file until Pack.
  shared::Status Delete(std::uint32_t recno);
  // Clears the deleted mark of a row not packed away yet (the undo of Delete).
  shared::Status Recall(std::uint32_t recno);
  // Marks the rows deleted under one lock, adjacent rows in one write each.
  shared::Status DeleteMany(const std::vector<std::uint32_t>& recnos);
  // Clears the deleted marks of the rows under one lock (the undo of DeleteMany).
  shared::Status RecallMany(const std::vector<std::uint32_t>& recnos);
  // Leaves rows of the key out of what this open shows, without touching the file:
  // what a read-only open does with rows it would mark deleted if it could.
  void HideRows(std::string_view key, const std::vector<std::uint32_t>& recnos);
  // The live rows of the key in the order they were appended, read under one lock
  // without moving the cursor; empty without a key field.
  shared::Result<std::vector<Record>> RowsOfKey(std::string_view key);
  // The live rows of several keys under one lock and one look at the header, key by key
  // in the order given, each key's rows as RowsOfKey gives them; `key` is the position
  // in `keys`.
  shared::Status ForRowsOfKeys(std::span<const std::string> keys,
                               const std::function<void(size_t key, const Record& row)>& row);
  // Every live row in index order (key by key, each key's rows in append order) under
  // one lock; nothing without a key field.
  shared::Status ForAllRowsByKey(const std::function<void(const Record& row)>& row);
  // The record numbers of the live rows of the key (as RowsOfKey finds them) and the
  // decoded rows among them whose `field` holds `ascii_part`: a text of plain ASCII
  // reads the same in both code pages, so the other rows need no decoding.
  struct KeyRows {
    std::vector<std::uint32_t> recnos;
    std::vector<Record> matching;
  };
  shared::Result<KeyRows> RowsOfKeyMatching(std::string_view key, int field, std::string_view ascii_part);
  // The same for rows whose `field` holds any of the parts; with `raw`, the stored
  // records of all the rows (record_length bytes each, in the order of `recnos`).
  shared::Result<KeyRows> RowsOfKeyMatching(std::string_view key, int field,
                                            std::span<const std::string_view> ascii_parts, std::string* raw = nullptr);
  // The records AppendMany would write for the rows, deletion flag included, one after
  // the other: what a stored row is compared with to know whether it would change.
  std::string EncodeRows(std::span<const std::string_view> values, size_t per_row) const;
  // The value as a read of the row gives it back once written into the field: cut to
  // the width, through code page 866, trailing blanks cut.
  std::string StoredValue(std::string_view value, int field) const;
  // Removes deleted rows for good: needs an exclusive open; the file is replaced safely.
  // A table without deleted rows (and without bytes beyond its rows) is left untouched.
  shared::Status Pack();

 private:
  DbfTable(platform::LockableFile file, platform::FileLock users) : file_(std::move(file)), users_(std::move(users)) {}

  shared::Status LoadStructure();
  // The callers hold a lock on the content.
  shared::Status RefreshLocked();
  shared::Status IngestFrom(std::uint32_t first);
  shared::Result<std::string> ReadRawLocked(std::uint32_t recno) const;
  shared::Status WriteCountLocked(std::uint32_t count);
  shared::Result<bool> TailNeedsRepairLocked() const;
  shared::Status RepairTail();
  // Puts the end mark right after the counted rows and cuts what follows.
  shared::Status CutAfterRowsLocked();
  shared::Status CheckWritable() const;
  std::string Encode(std::string_view value, int field) const;
  void EncodeRowsInto(std::string& out, std::span<const std::string_view> values, size_t per_row) const;
  // Writes the value into the field's place in a blank row, cut to the width.
  void EncodeInto(char* to, std::string_view value, int field) const;
  std::string KeyOf(std::string_view raw_record) const;
  std::string_view KeyViewOf(std::string_view raw_record) const;
  shared::Status SetMarks(const std::vector<std::uint32_t>& recnos, char mark);
  shared::Result<bool> NeedsPackLocked() const;
  // Calls `row` for every live row of the key in append order, under a shared lock.
  shared::Status ForRowsOfKey(std::string_view key, const std::function<void(std::uint32_t, std::string_view)>& row);
  // The live rows of one index entry, read run by run; the caller holds a lock.
  void ReadRowsLocked(const std::string& stored_key, const RowList& list,
                      const std::function<void(std::uint32_t, std::string_view)>& row);
  Record Decode(std::uint32_t recno, std::string_view raw) const;
  void AddToIndex(const std::string& key, std::uint32_t recno);
  // Moves the cursor forward from the index position it stands on to the first live row.
  bool Settle();

  platform::LockableFile file_;
  platform::FileLock users_;
  bool exclusive_ = false;
  const shared::Clock* clock_ = nullptr;
  Header header_;
  std::vector<Field> fields_;
  std::vector<size_t> offsets_;  // of each field inside a record, after the deletion flag
  int key_field_ = -1;
  int watch_field_ = -1;
  const RowWatch* watch_ = nullptr;  // during the open only
  std::uint32_t count_ = 0;
  std::uint64_t deleted_seen_ = 0;
  std::optional<TailRepair> tail_repair_;
  std::string write_buffer_;
  std::string read_buffer_;

  // Key (code page 866, trailing blanks cut) -> rows in ascending order. Entries are
  // checked against the row on reading, so rows deleted or re-keyed since stay until
  // the next open or pack without harm.
  std::map<std::string, RowList> index_;
  std::map<std::string, RowList>::const_iterator key_it_;
  size_t pos_ = 0;
  bool eof_ = true;
  Record current_;
};

}  // namespace console::archive::dbf
