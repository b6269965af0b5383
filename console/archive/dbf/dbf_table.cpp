/*
 * Reads and changes a fixed-width dBase table file that several processes may have open at once,
 * with an in-memory index from one key field to row numbers. Opening checks the header, learns the
 * field offsets, indexes the rows and mends a damaged file end. Changes take the exclusive content
 * lock, refresh the count and index from the file, write, and then stamp date and count. Key
 * lookups go through the index but compare mark and key of the row just read, since index entries
 * may be stale. Deleting only marks a row; packing rewrites the file without marked rows.
 */
#include "console/archive/dbf/dbf_table.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/api/crash_point.h"
#include "platform/api/file_system.h"
#include "platform/api/streamed_replace.h"
#include "platform/api/system_clock.h"
#include "shared/text/codepage.h"
#include "shared/text/upper_case.h"

namespace console::archive::dbf {
namespace {

using platform::FileLock;
using platform::LockableFile;
using platform::LockMode;
using shared::Error;
using shared::Result;
using shared::Status;

// Byte positions follow from these sizes and the widths: a table with fields of 12 and 254
// characters has a header of 32 + 2 * 32 + 1 = 97 bytes and rows of 1 + 12 + 254 = 267 bytes. The
// examples below use this table.
constexpr size_t kHeaderSize = 32;
constexpr size_t kDescriptorSize = 32;
// One byte far beyond any table, held by every open of the file: shared by the shared
// opens, exclusively by an exclusive one. Changes lock the content below it.
constexpr std::uint64_t kUsersOffset = std::uint64_t{1} << 40;
// The content range ends just before the users byte, so the lock an open table keeps on that byte
// for its whole life does not collide with the short content locks.
constexpr std::uint64_t kContentLength = kUsersOffset;
// Rows read at once while the index is built.
constexpr size_t kReadChunk = 1 << 20;
// Packing copies in larger pieces than the index build reads: with rows of 267 bytes 31418 rows go
// into one chunk, against 3927 for kReadChunk.
constexpr size_t kPackChunk = 8 << 20;

// Puts the number together byte by byte, lowest first, so the result does not depend on the
// machine's byte order or on the alignment of p: 10 27 00 00 (hex) gives 10000.
std::uint32_t Get32(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
std::uint16_t Get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// Counterpart of Get32: 300 is stored as 2C 01 00 00 (hex). The string must already reach to at +
// 4; nothing is appended.
void Put32(std::string& s, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& s, size_t at, std::uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

// Bytes 1-3 of the header: years since 1900, month, day.
std::string DateBytes(const shared::text::DateTime& d) {
  std::string s(3, '\0');
  // One byte holds the year, so 2024 becomes 124; years before 1900 are stored as 0 and those
  // after 2155 as 255 instead of wrapping round.
  s[0] = static_cast<char>(std::clamp(d.year - 1900, 0, 255));
  s[1] = static_cast<char>(d.month);
  s[2] = static_cast<char>(d.day);
  return s;
}

// Gives the header errors one common beginning and carries the path along, so the caller can tell
// which table was refused.
Error Corrupt(const std::string& path, const std::string& what) { return Error{"Corrupt table header: " + what, path}; }

// Needs kHeaderSize readable bytes at p. Checks only what the 32 bytes can tell; whether the
// record length agrees with the fields is left to LoadStructure, which knows the descriptors.
Result<Header> ParseHeader(const unsigned char* p, const std::string& path) {
  Header h;
  h.version = p[0];
  h.last_update.year = 1900 + p[1];
  h.last_update.month = p[2];
  h.last_update.day = p[3];
  h.record_count = Get32(p + 4);
  h.header_length = Get16(p + 8);
  h.record_length = Get16(p + 10);
  h.production_index = p[kProductionIndexOffset];
  h.language_driver = p[kLanguageDriverOffset];
  // Only the low three bits count for the level, so a version byte of 83 (hex) passes as level 3
  // just like 03.
  const unsigned level = h.version & 0x07;
  if (level != 3 && level != 4) return Corrupt(path, "not a dBase table");
  // The smallest header accepted is 32 + 32 + 1 = 65 bytes: one field and the terminator.
  // LoadStructure relies on this when it subtracts kHeaderSize from the length.
  if (h.header_length < kHeaderSize + kDescriptorSize + 1) return Corrupt(path, "header too short");
  // A row is at least its deletion mark and one character. Refusing 0 here also keeps the later
  // divisions by the record length defined.
  if (h.record_length < 2) return Corrupt(path, "record length");
  return h;
}

// Takes off the padding of a stored field, spaces and zero bytes alike; those inside the text
// stay. Searched keys pass through here and stored keys lose the same bytes in KeyViewOf, so both
// compare equal.
std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return std::string(s.substr(0, n));
}

std::string ReplaceExtension(const std::string& path, const std::string& ext) {
  const size_t dot = path.rfind('.');
  const size_t sep = path.find_last_of("/\\");
  // A dot in a folder name is no extension: "data.v1/rows" becomes "data.v1/rows.MDX", while
  // "data/rows.dbf" becomes "data/rows.MDX".
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return path + ext;
  return path.substr(0, dot) + ext;
}

}  // namespace

// Builds the complete empty table in memory and writes it in one call. The checks come first, so a
// bad field list leaves whatever lies at the path untouched.
Status CreateTable(const std::string& path, const std::vector<Field>& fields, const shared::text::DateTime& today) {
  if (fields.empty()) return Error{"A table needs at least one field", path};
  // Starts at 1 for the deletion mark in front of the fields, as LoadStructure does when it adds
  // the widths up again.
  size_t record_length = 1;
  for (const Field& f : fields) {
    // The name slot of a descriptor has 11 bytes; with at most 10 characters the last one stays
    // zero and ends the name.
    if (f.name.empty() || f.name.size() > 10) return Error{"Bad field name \"" + f.name + "\"", path};
    if (f.type != 'C' || f.width < 1 || f.width > kMaxCharacterWidth) return Error{"Bad field " + f.name, path};
    record_length += static_cast<size_t>(f.width);
  }
  const size_t header_length = kHeaderSize + kDescriptorSize * fields.size() + 1;
  // Filled with zeros, so the bytes not set below, such as the production index flag and the rest
  // of each name slot, need no writing of their own.
  std::string out(header_length, '\0');
  out[0] = static_cast<char>(kDbase3Version);
  const std::string date = DateBytes(today);
  std::copy(date.begin(), date.end(), out.begin() + 1);
  Put32(out, 4, 0);
  Put16(out, 8, static_cast<std::uint16_t>(header_length));
  Put16(out, 10, static_cast<std::uint16_t>(record_length));
  out[kLanguageDriverOffset] = static_cast<char>(kLanguageDriver866);
  size_t at = kHeaderSize;
  for (const Field& f : fields) {
    const std::string name = shared::text::UpperCaseLatin(f.name);
    std::copy(name.begin(), name.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    // Type and width go to the same places, 11 and 16, from which LoadStructure takes them.
    out[at + 11] = f.type;
    out[at + 16] = static_cast<char>(f.width);
    at += kDescriptorSize;
  }
  out[at] = static_cast<char>(kHeaderTerminator);
  // The end mark stands where the first row will go; the first append overwrites it and puts a new
  // one after its rows.
  out.push_back(static_cast<char>(kEndOfFile));
  return platform::ReplaceFile(path, out);
}

// Reads the 32 bytes without asking for a content lock and without joining the users of the table.
// The count is what the header says; it is not checked against the file size as in RefreshLocked.
Result<Header> ReadHeader(const std::string& path) {
  auto file = LockableFile::Open(path, false);
  if (!file) return file.error();
  unsigned char raw[kHeaderSize];
  auto n = file->ReadAt(0, reinterpret_cast<char*>(raw), kHeaderSize);
  if (!n) return n.error();
  if (*n < kHeaderSize) return Corrupt(path, "file too short");
  return ParseHeader(raw, path);
}

// Holds off the changes made through DbfTable for as long as the returned object lives, since they
// need the exclusive lock on the same range. Other readers go on, and the users byte is left
// alone, so the table can still be opened meanwhile.
Result<ContentHold> ContentHold::Take(const std::string& path) {
  auto file = LockableFile::Open(path, false);
  if (!file) return file.error();
  auto lock = FileLock::Acquire(*file, LockMode::kShared, 0, kContentLength);
  if (!lock) return lock.error();
  return ContentHold(std::move(*file), std::move(*lock));
}

// Tells the case by the message text alone, so DbfTable::Open has to return
// kHeldExclusivelyMessage unchanged.
bool HeldExclusivelyByAnother(const shared::Error& error) { return error.message == kHeldExclusivelyMessage; }

// The lower-case name is returned only when that file exists and the upper-case one does not. With
// neither there, the answer is the upper-case name, so the result does not prove that an index
// file exists.
std::string MdxPathOf(const std::string& table_path) {
  const std::string upper = ReplaceExtension(table_path, ".MDX");
  const std::string lower = ReplaceExtension(table_path, ".mdx");
  if (!platform::FileExists(upper) && platform::FileExists(lower)) return lower;
  return upper;
}

bool MdxExists(const std::string& table_path) { return platform::FileExists(MdxPathOf(table_path)); }

// Changes the one flag byte and leaves date and count as they are. The exclusive lock spans the
// look and the write, so no other change of the content falls between them.
Status ClearProductionIndexFlag(const std::string& table_path) {
  auto file = LockableFile::Open(table_path, true);
  if (!file) return file.error();
  auto lock = FileLock::Acquire(*file, LockMode::kExclusive, 0, kContentLength);
  if (!lock) return lock.error();
  char flag = 0;
  auto n = file->ReadAt(kProductionIndexOffset, &flag, 1);
  if (!n) return n.error();
  if (*n != 1) return Corrupt(table_path, "file too short");
  if (flag == 0) return {};
  // The length is given because a plain "\0" would make an empty view and nothing would be
  // written.
  return file->WriteAt(kProductionIndexOffset, std::string_view("\0", 1));
}

// The empty RowWatch has no on_row, so the index is built without reporting rows.
Result<DbfTable> DbfTable::Open(const std::string& path, const OpenOptions& options) {
  return Open(path, options, RowWatch{});
}

// The order matters: first the users byte, which settles who may have the table at all, then the
// structure, without which neither fields nor rows can be found, then the index, and last the
// repair, which needs the row count. On an error the half-built table goes out of scope and the
// file is given up.
Result<DbfTable> DbfTable::Open(const std::string& path, const OpenOptions& options, const RowWatch& watch) {
  const bool want_write = options.access != Access::kReadOnly;
  auto file = LockableFile::Open(path, want_write);
  // A shared open falls back to reading when the file cannot be opened for writing. An exclusive
  // open does not: it fails, as its callers want to change the table.
  if (!file && options.access == Access::kShared) file = LockableFile::Open(path, false);
  if (!file) return file.error();
  const bool exclusive = options.access == Access::kExclusive;
  // Shared and read-only opens both take this byte shared and can live side by side; an exclusive
  // open gets it only when nobody else has it. The lock moves into the table and stays there.
  auto users = FileLock::TryAcquire(*file, exclusive ? LockMode::kExclusive : LockMode::kShared, kUsersOffset, 1);
  if (!users) {
    return Error{exclusive ? "Table is open by another program" : kHeldExclusivelyMessage, path};
  }
  DbfTable table(std::move(*file), std::move(*users));
  table.exclusive_ = exclusive;
  table.clock_ = options.clock ? options.clock : &platform::SystemClock();
  if (Status s = table.LoadStructure(); !s) return s.error();
  if (!options.key_field.empty()) {
    table.key_field_ = table.FieldIndex(options.key_field);
    if (table.key_field_ < 0) return Error{"No index field " + options.key_field, path};
  }
  // The watch sees only the rows of the first index build below. Without a key field IngestFrom
  // returns at once, so on_row is not called then.
  if (watch.on_row) {
    table.watch_field_ = table.FieldIndex(watch.field);
    if (table.watch_field_ < 0) return Error{"No field " + watch.field, path};
    table.watch_ = &watch;
  }
  {
    auto lock = FileLock::Acquire(table.file_, LockMode::kShared, 0, kContentLength);
    if (!lock) return lock.error();
    Status s = table.RefreshLocked();
    // The watch belongs to the caller and may be gone after Open, so the pointer is dropped before
    // the result is looked at, on failure too.
    table.watch_ = nullptr;
    if (!s) return s.error();
  }
  // A table open only for reading keeps a damaged tail as it is; RefreshLocked limits it to the
  // whole rows anyway.
  if (table.file_.writable()) {
    if (Status s = table.RepairTail(); !s) return s.error();
  }
  return table;
}

// Compares the file with what count_ demands. Ten rows of 267 bytes after a header of 97 end at
// 2767, so the file must be exactly 2768 bytes long with the end mark as its last byte, and the
// header must announce ten rows.
Result<bool> DbfTable::TailNeedsRepairLocked() const {
  auto size = file_.Size();
  if (!size) return size.error();
  const std::uint64_t rows_end = header_.header_length + std::uint64_t{count_} * header_.record_length;
  if (header_.record_count != count_ || *size != rows_end + 1) return true;
  char end_mark = 0;
  auto e = file_.ReadAt(rows_end, &end_mark, 1);
  if (!e) return e.error();
  return *e != 1 || static_cast<unsigned char>(end_mark) != kEndOfFile;
}

// Needs the exclusive content lock and a correct count_: whatever lies behind the rows it counts
// is lost. A failed append relies on count_ still being the number from before its write.
Status DbfTable::CutAfterRowsLocked() {
  const std::uint64_t rows_end = header_.header_length + std::uint64_t{count_} * header_.record_length;
  // The mark first: from then on no reader looks further, whatever the cut does.
  if (Status s = file_.WriteAt(rows_end, std::string_view("\x1A", 1)); !s) return s;
  return file_.Truncate(rows_end + 1);
}

// Looks first under a shared lock, so opening a sound table does not have to wait until other
// readers are finished. Only when something is wrong does it take the exclusive lock, and then it
// looks again.
Status DbfTable::RepairTail() {
  {
    auto lock = FileLock::Acquire(file_, LockMode::kShared, 0, kContentLength);
    if (!lock) return lock.error();
    auto needed = TailNeedsRepairLocked();
    if (!needed) return needed.error();
    if (!*needed) return {};
  }
  // The write lock keeps out every writer: an append in progress is never cut.
  auto lock = FileLock::Acquire(file_, LockMode::kExclusive, 0, kContentLength);
  if (!lock) return lock.error();
  // Between the two locks another process may have finished an append or done the same repair, so
  // count and need are found anew; with an old count_ its rows would be cut off.
  if (Status s = RefreshLocked(); !s) return s;
  auto needed = TailNeedsRepairLocked();
  if (!needed) return needed.error();
  if (!*needed) return {};
  auto size = file_.Size();
  if (!size) return size.error();
  const std::uint64_t rows_end = header_.header_length + std::uint64_t{count_} * header_.record_length;
  char end_mark = 0;
  auto e = file_.ReadAt(rows_end, &end_mark, 1);
  if (!e) return e.error();
  // Two rows left without a count after ten give a file of 3302 bytes: past is 3302 - 2767 = 535.
  const std::uint64_t past = *size > rows_end ? *size - rows_end : 0;  // all after the counted rows
  TailRepair repair;
  repair.end_mark_restored = *e != 1 || static_cast<unsigned char>(end_mark) != kEndOfFile;
  // With the mark already in place one of the bytes past the rows is the mark itself and is kept:
  // 21 bytes past mean 20 cut. That mark was read from the file, so past is at least 1 and the
  // subtraction cannot wrap.
  repair.bytes_cut = repair.end_mark_restored ? past : past - 1;
  repair.count_corrected = header_.record_count != count_;
  if (Status s = CutAfterRowsLocked(); !s) return s;
  // Written only when the number was wrong, because WriteCountLocked also sets the date of the
  // last change.
  if (repair.count_corrected) {
    if (Status s = WriteCountLocked(count_); !s) return s;
  }
  // Recorded only after the writes succeeded, so a repair that failed is not reported as done.
  tail_repair_ = repair;
  return {};
}

// Fills fields_ and offsets_ once for the life of the object. Refresh does not read the
// descriptors again, so the structure is taken as fixed while the table is open.
Status DbfTable::LoadStructure() {
  auto lock = FileLock::Acquire(file_, LockMode::kShared, 0, kContentLength);
  if (!lock) return lock.error();
  unsigned char raw[kHeaderSize];
  auto n = file_.ReadAt(0, reinterpret_cast<char*>(raw), kHeaderSize);
  if (!n) return n.error();
  if (*n < kHeaderSize) return Corrupt(path(), "file too short");
  auto h = ParseHeader(raw, path());
  if (!h) return h.error();
  header_ = *h;
  std::string descriptors(header_.header_length - kHeaderSize, '\0');
  auto d = file_.ReadAt(kHeaderSize, descriptors.data(), descriptors.size());
  if (!d) return d.error();
  if (*d < descriptors.size()) return Corrupt(path(), "file too short");
  // Offsets count from the start of the row, mark included: with widths 12 and 254 the fields
  // begin at 1 and 13, and the sum ends at 267.
  size_t width_sum = 1;
  for (size_t at = 0; at + kDescriptorSize <= descriptors.size(); at += kDescriptorSize) {
    // The terminator ends the list even when the header is longer; what follows it is not read as
    // fields.
    if (static_cast<unsigned char>(descriptors[at]) == kHeaderTerminator) break;
    const char* p = descriptors.data() + at;
    Field f;
    // Bounded by the 11 bytes of the slot, since a name from another writer may fill it without a
    // closing zero.
    f.name = std::string(p, strnlen(p, 11));
    f.type = p[11];
    f.width = static_cast<unsigned char>(p[16]);
    if (f.name.empty() || f.width == 0) return Corrupt(path(), "field descriptor");
    offsets_.push_back(width_sum);
    width_sum += static_cast<size_t>(f.width);
    fields_.push_back(std::move(f));
  }
  if (fields_.empty()) return Corrupt(path(), "no fields");
  // Every position in a row is computed from these widths, so a table whose record length says
  // otherwise is refused instead of being read shifted.
  if (width_sum != header_.record_length) return Corrupt(path(), "record length does not match the fields");
  return {};
}

// Ignores case and returns the first match, or -1 when there is none. The callers test for a
// negative number before they use it as a position.
int DbfTable::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (shared::text::EqualNoCase(fields_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

Status DbfTable::Refresh() {
  auto lock = FileLock::Acquire(file_, LockMode::kShared, 0, kContentLength);
  if (!lock) return lock.error();
  return RefreshLocked();
}

// The caller holds a content lock, shared or exclusive. Brings count_ and the index up to the
// file: rows added since the last look are read, rows already indexed are not, so a mark or key
// changed in them by another process shows only when the row itself is read.
Status DbfTable::RefreshLocked() {
  unsigned char raw[kHeaderSize];
  auto n = file_.ReadAt(0, reinterpret_cast<char*>(raw), kHeaderSize);
  if (!n) return n.error();
  if (*n < kHeaderSize) return Corrupt(path(), "file too short");
  auto size = file_.Size();
  if (!size) return size.error();
  header_.last_update.year = 1900 + raw[1];
  header_.last_update.month = raw[2];
  header_.last_update.day = raw[3];
  header_.record_count = Get32(raw + 4);
  header_.production_index = raw[kProductionIndexOffset];
  // A writer that died between writing rows and the count, or a file cut short, must
  // still open: only whole rows that the count announces are taken.
  const std::uint64_t whole =
      *size > header_.header_length ? (*size - header_.header_length) / header_.record_length : 0;
  // If the header says 12 but the file has 97 + 10 * 267 + 5 bytes, whole is 10 and ten rows are
  // taken; the broken eleventh is left out.
  const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(header_.record_count, whole));
  // Fewer rows than before mean that the known row numbers may stand for other rows now, so the
  // index is built again from row 0. The cursor goes too: eof_ keeps Next from touching an
  // iterator into the emptied index.
  if (count < count_) {
    index_.clear();
    count_ = 0;
    deleted_seen_ = 0;
    eof_ = true;
  }
  const std::uint32_t first = count_;
  count_ = count;
  return IngestFrom(first);
}

// Without a key field there is no index and nothing is read, so a table opened that way costs no
// pass over its rows.
Status DbfTable::IngestFrom(std::uint32_t first) {
  if (key_field_ < 0 || first >= count_) return {};
  const size_t length = header_.record_length;
  const size_t per_chunk = std::max<size_t>(1, kReadChunk / length);
  std::string buffer;
  std::string last_key;
  RowList* last_rows = nullptr;
  for (std::uint32_t recno = first; recno < count_;) {
    const size_t rows = std::min<size_t>(per_chunk, count_ - recno);
    buffer.resize(rows * length);
    auto n = file_.ReadAt(header_.header_length + std::uint64_t{recno} * length, buffer.data(), buffer.size());
    if (!n) return n.error();
    const size_t got = *n / length;
    for (size_t i = 0; i < got; ++i) {
      const std::string_view raw(buffer.data() + i * length, length);
      // Rows already marked deleted are counted but get no index entry.
      if (raw[0] == '*') {
        ++deleted_seen_;
        continue;
      }
      const std::string_view key = KeyViewOf(raw);
      // The rows of one computer stand together: most rows need no search of the map.
      if (last_rows == nullptr || key != last_key) {
        // A copy, not a view: the buffer is filled anew for the next chunk while the last key is
        // still compared.
        last_key.assign(key);
        last_rows = &index_[last_key];
      }
      last_rows->Add(recno + static_cast<std::uint32_t>(i));
      // The watcher gets the value as stored, in code page 866 and without padding. Both views
      // point into the chunk buffer and hold only during the call.
      if (watch_ != nullptr) {
        std::string_view value = raw.substr(offsets_[watch_field_], static_cast<size_t>(fields_[watch_field_].width));
        while (!value.empty() && (value.back() == ' ' || value.back() == '\0')) value.remove_suffix(1);
        watch_->on_row(recno + static_cast<std::uint32_t>(i), key, value);
      }
    }
    // The file gave less than its size promised: the count is lowered to the rows really read, so
    // count and index speak of the same rows.
    if (got < rows) {
      count_ = recno + static_cast<std::uint32_t>(got);
      break;
    }
    recno += static_cast<std::uint32_t>(rows);
  }
  return {};
}

void DbfTable::AddToIndex(const std::string& key, std::uint32_t recno) { index_[key].Add(recno); }

// Keeps the runs sorted, apart from each other and free of duplicates. Numbers mostly come in
// rising order, so the two cases at the end of the list are tried first, without a search.
void RowList::Add(std::uint32_t recno) {
  if (runs_.empty() || recno > runs_.back().first + runs_.back().count) {
    runs_.push_back({recno, 1});
    ++size_;
    return;
  }
  if (recno == runs_.back().first + runs_.back().count) {
    ++runs_.back().count;
    ++size_;
    return;
  }
  auto next = std::upper_bound(runs_.begin(), runs_.end(), recno,
                               [](std::uint32_t r, const Run& run) { return r < run.first; });
  // The run that starts at or before recno either contains it, and then nothing changes, or ends
  // just before it and grows by one. If the gap closes, two runs become one: {5,2} and {8,3} with
  // 7 added give {5,6}.
  if (next != runs_.begin()) {
    Run& before = *(next - 1);
    if (recno < before.first + before.count) return;
    if (recno == before.first + before.count) {
      ++before.count;
      ++size_;
      if (next != runs_.end() && next->first == recno + 1) {
        before.count += next->count;
        runs_.erase(next);
      }
      return;
    }
  }
  ++size_;
  // Here recno touches only the run after it, which grows downwards: {9,1} with 8 added becomes
  // {8,2}.
  if (next != runs_.end() && next->first == recno + 1) {
    --next->first;
    ++next->count;
    return;
  }
  runs_.insert(next, {recno, 1});
}

// Walks the runs and takes off their lengths: in {5,3} and {20,2} position 4 leaves 1 for the
// second run and gives 21. Past the end it returns 0, which is also a valid row number, so the
// caller must compare with size() first, as Settle does.
std::uint32_t RowList::operator[](size_t position) const {
  for (const Run& run : runs_) {
    if (position < run.count) return run.first + static_cast<std::uint32_t>(position);
    position -= run.count;
  }
  return 0;
}

std::vector<std::uint32_t> RowList::All() const {
  std::vector<std::uint32_t> out;
  out.reserve(size_);
  for (const Run& run : runs_) {
    for (std::uint32_t i = 0; i < run.count; ++i) out.push_back(run.first + i);
  }
  return out;
}

std::string DbfTable::KeyOf(std::string_view raw) const { return std::string(KeyViewOf(raw)); }

// Returns a view into raw, good only as long as that buffer stays unchanged. Needs a key field;
// the index keeps keys in this form, stored code page and no padding.
std::string_view DbfTable::KeyViewOf(std::string_view raw) const {
  std::string_view key = raw.substr(offsets_[key_field_], static_cast<size_t>(fields_[key_field_].width));
  while (!key.empty() && (key.back() == ' ' || key.back() == '\0')) key.remove_suffix(1);
  return key;
}

// Gives the values in field order, in code page 1251 and without trailing padding, so blanks at
// the end of a value do not survive storing. Deleted rows are decoded too, with the flag set.
Record DbfTable::Decode(std::uint32_t recno, std::string_view raw) const {
  Record r;
  r.recno = recno;
  r.deleted = raw[0] == '*';
  r.values.reserve(fields_.size());
  for (size_t i = 0; i < fields_.size(); ++i) {
    r.values.push_back(
        shared::text::Cp866ToCp1251(TrimRight(raw.substr(offsets_[i], static_cast<size_t>(fields_[i].width)))));
  }
  return r;
}

// Code page 1251 to 866 byte by byte, so that a row is encoded straight into its buffer.
const std::array<char, 256>& To866() {
  // Built at the first call and kept, so that encoding a row costs one table look-up per byte
  // instead of a string conversion. A byte whose conversion does not give exactly one byte becomes
  // '?'.
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const std::string one = shared::text::Cp1251ToCp866(std::string(1, static_cast<char>(b)));
      t[static_cast<size_t>(b)] = one.size() == 1 ? one[0] : '?';
    }
    return t;
  }();
  return table;
}

// Writes only the bytes of the value: the caller must have filled the field with blanks before. A
// value longer than the field is cut to its width without an error.
void DbfTable::EncodeInto(char* to, std::string_view value, int field) const {
  const auto& table = To866();
  const size_t n = std::min(static_cast<size_t>(fields_[field].width), value.size());
  // AppendMany fills missing values with empty views that have no data pointer, which must not
  // reach memcpy.
  if (n == 0) return;
  // Plain ASCII stays as it is in both code pages.
  static const bool ascii_same = [&table] {
    for (int b = 0; b < 0x80; ++b) {
      if (table[static_cast<size_t>(b)] != static_cast<char>(b)) return false;
    }
    return true;
  }();
  std::memcpy(to, value.data(), n);
  size_t i = 0;
  // If the first half of the table should not map to itself, the fast pass is left out and each
  // byte goes through the table.
  if (ascii_same) {
    // Eight bytes at a time past plain ASCII, which most of the archive's text is.
    for (; i + 8 <= n; i += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, to + i, 8);
      // The mask tests the top bit of eight bytes at once. The break leaves i at the start of that
      // word: with 20 bytes and the first non-ASCII one at 10, the word 0-7 is passed over and
      // bytes 8 to 19 are looked at singly.
      if ((word & 0x8080808080808080ULL) != 0) break;
    }
  }
  for (; i < n; ++i) {
    const auto b = static_cast<unsigned char>(to[i]);
    if (b >= 0x80 || !ascii_same) to[i] = table[b];
  }
}

// Returns the full field width, padded or cut, so that Replace also overwrites the end of a longer
// old value. Key searches use it as well: a 15-character key for a 12-character field is cut to
// 12, just as it was when stored.
std::string DbfTable::Encode(std::string_view value, int field) const {
  std::string s = shared::text::Cp1251ToCp866(value);
  s.resize(static_cast<size_t>(fields_[field].width), ' ');
  return s;
}

// The caller holds the content lock. Row numbers count from 0 here, while the error messages count
// from 1.
Result<std::string> DbfTable::ReadRawLocked(std::uint32_t recno) const {
  if (recno >= count_) return Error{"No row " + std::to_string(recno + 1), path()};
  std::string raw(header_.record_length, '\0');
  auto n = file_.ReadAt(header_.header_length + std::uint64_t{recno} * header_.record_length, raw.data(), raw.size());
  if (!n) return n.error();
  if (*n < raw.size()) return Error{"Row " + std::to_string(recno + 1) + " is cut short", path()};
  return raw;
}

// Does not refresh: a row another process has appended since the last refresh counts as missing. A
// deleted row is returned, with its flag set.
Result<Record> DbfTable::Read(std::uint32_t recno) const {
  auto lock = FileLock::Acquire(file_, LockMode::kShared, 0, kContentLength);
  if (!lock) return lock.error();
  auto raw = ReadRawLocked(recno);
  if (!raw) return raw.error();
  return Decode(recno, *raw);
}

// Moves from the present position forward to the first usable row, the position itself included,
// and loads it into current_. Without a key field pos_ is the row number; with one it is the place
// in the row list of key_it_, so the walk goes key by key.
bool DbfTable::Settle() {
  auto lock = FileLock::Acquire(file_, LockMode::kShared, 0, kContentLength);
  if (!lock) {
    eof_ = true;
    return false;
  }
  for (;;) {
    std::uint32_t recno = 0;
    std::string expected_key;
    if (key_field_ < 0) {
      if (pos_ >= count_) break;
      recno = static_cast<std::uint32_t>(pos_);
    } else {
      if (key_it_ == index_.end()) break;
      // The list of this key is used up, or was emptied by HideRows: on to the first row of the
      // next key.
      if (pos_ >= key_it_->second.size()) {
        ++key_it_;
        pos_ = 0;
        continue;
      }
      recno = key_it_->second[pos_];
    }
    auto raw = ReadRawLocked(recno);
    // Index entries may be stale: Delete leaves them in place and Replace leaves the row under its
    // old key too. Mark and key of the row just read decide; a row that fails, or cannot be read,
    // is stepped over.
    if (raw && (*raw)[0] != '*' && (key_field_ < 0 || KeyOf(*raw) == key_it_->first)) {
      current_ = Decode(recno, *raw);
      eof_ = false;
      return true;
    }
    ++pos_;
  }
  eof_ = true;
  current_ = Record{};
  return false;
}

// Refreshes before it starts, so rows added by other processes are seen. Next does not refresh and
// walks on with what is known.
bool DbfTable::First() {
  if (!Refresh()) {
    eof_ = true;
    return false;
  }
  key_it_ = index_.begin();
  pos_ = 0;
  return Settle();
}

// Stops on the first live row of the key. Next then goes on into the following keys, so a caller
// who wants this key alone has to compare the key value itself or use ForRowsOfKey.
bool DbfTable::FindKey(std::string_view key) {
  if (key_field_ < 0 || !Refresh()) {
    eof_ = true;
    return false;
  }
  // The key is converted, cut and trimmed like a stored one, otherwise long or non-ASCII keys
  // would not be found in the index.
  const std::string wanted = TrimRight(Encode(key, key_field_));
  key_it_ = index_.find(wanted);
  if (key_it_ == index_.end()) {
    eof_ = true;
    current_ = Record{};
    return false;
  }
  pos_ = 0;
  if (!Settle()) return false;
  // The rows of the key may all be gone; Settle then stops on a later key.
  if (key_it_->first != wanted) {
    eof_ = true;
    current_ = Record{};
    return false;
  }
  return true;
}

// Once the end is reached it stays there; only First or FindKey set a new position.
bool DbfTable::Next() {
  if (eof_) return false;
  ++pos_;
  return Settle();
}

// An unknown field, a cursor at the end and an empty field all give the same empty string.
std::string DbfTable::Value(std::string_view field_name) const {
  const int i = FieldIndex(field_name);
  if (i < 0 || eof_ || static_cast<size_t>(i) >= current_.values.size()) return {};
  return current_.values[static_cast<size_t>(i)];
}

Status DbfTable::CheckWritable() const {
  if (read_only()) return Error{"Table is read-only", path()};
  return {};
}

// Writes bytes 1 to 7 of the header in one go, three of date and four of count. The callers change
// the rows first and come here last, so the header does not announce rows that are not yet
// written. The copy in header_ follows only after the write succeeded.
Status DbfTable::WriteCountLocked(std::uint32_t count) {
  std::string bytes = DateBytes(clock_->Now());
  bytes.resize(7);
  Put32(bytes, 3, count);
  if (Status s = file_.WriteAt(1, bytes); !s) return s;
  header_.record_count = count;
  header_.last_update = clock_->Now();
  return {};
}

// The new row is the last one after a successful append, so its number is count_ - 1, counted from
// 0.
Result<std::uint32_t> DbfTable::Append(const std::vector<std::string>& values) {
  if (Status s = AppendMany({values}); !s) return s.error();
  return count_ - 1;
}

// Flattens the rows into one list with the same number of values for each; the views point into
// the caller's strings, which stay alive during the call.
Status DbfTable::AppendMany(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::string_view> values;
  values.reserve(rows.size() * fields_.size());
  for (const auto& row : rows) {
    if (row.size() > fields_.size()) return Error{"Too many values for a row", path()};
    values.insert(values.end(), row.begin(), row.end());
    // Missing values at the end become empty views and are stored as blanks: a row of 2 values in
    // a table of 3 fields gets one more.
    values.resize(values.size() + fields_.size() - row.size());
  }
  return AppendMany(values, fields_.size());
}

Status DbfTable::AppendMany(std::span<const std::string_view> values, size_t per_row) {
  if (Status s = CheckWritable(); !s) return s;
  if (per_row > fields_.size()) return Error{"Too many values for a row", path()};
  if (values.empty() || per_row == 0) return {};
  // Only full rows are written; values left over after the last full row do not make a row.
  const size_t row_count = values.size() / per_row;
  auto lock = FileLock::Acquire(file_, LockMode::kExclusive, 0, kContentLength);
  if (!lock) return lock.error();
  // Another process may have appended since we last looked: our rows go after its rows.
  if (Status s = RefreshLocked(); !s) return s;
  // The buffer keeps its memory from row set to row set: a fresh one of this size
  // would come from the system and be faulted in page by page every time.
  std::string& out = write_buffer_;
  EncodeRowsInto(out, values, per_row);
  // Rows and end mark go out in one write that starts on the old end mark: after ten rows it
  // begins at 2767, and two more rows with the mark make a file of 3302 bytes.
  out.push_back(static_cast<char>(kEndOfFile));
  const std::uint32_t first = count_;
  const auto added = static_cast<std::uint32_t>(row_count);
  Status wrote = file_.WriteAt(header_.header_length + std::uint64_t{first} * header_.record_length, out);
  if (wrote) {
    // Stopped here, the rows are in the file but the count does not know them; the next writable
    // open finds a row where the end mark should be and cuts them off in RepairTail.
    platform::CrashPoint("table.append.rows_written");
    wrote = WriteCountLocked(first + added);
  }
  // count_ is still the old number at this point, so the cut takes off just the new rows. The
  // caller gets the error of the write, not that of the clean-up.
  if (!wrote) {
    // A write that failed part way (a full disk, the file-size limit) leaves rows the
    // count does not announce and no end mark: off with them before the lock goes.
    (void)CutAfterRowsLocked();
    return wrote;
  }
  // Count and index are brought up together, so the next refresh starts behind these rows and does
  // not read them again.
  count_ = first + added;
  if (key_field_ >= 0) {
    // The rows of one computer share their key: most rows need no search of the map.
    std::string_view last_key;
    RowList* last_rows = nullptr;
    for (size_t row = 0; row < row_count; ++row) {
      const std::string_view key =
          KeyViewOf(std::string_view(out).substr(row * header_.record_length, header_.record_length));
      if (last_rows == nullptr || key != last_key) {
        // A view is enough here, unlike in IngestFrom: the buffer with the encoded rows does not
        // change during the loop.
        last_key = key;
        last_rows = &index_[std::string(key)];
      }
      last_rows->Add(first + static_cast<std::uint32_t>(row));
    }
  }
  return {};
}

// The blank in front of each row is also the mark of a live row, so it needs no step of its own.
// No end mark is added; AppendMany does that.
void DbfTable::EncodeRowsInto(std::string& out, std::span<const std::string_view> values, size_t per_row) const {
  const size_t row_count = per_row == 0 ? 0 : values.size() / per_row;
  const size_t length = header_.record_length;
  // Blank rows first: encoding then only fills in the values, most of a row being padding.
  out.assign(row_count * length, ' ');
  for (size_t row = 0; row < row_count; ++row) {
    char* record = out.data() + row * length;
    for (size_t i = 0; i < per_row && i < fields_.size(); ++i)
      EncodeInto(record + offsets_[i], values[row * per_row + i], static_cast<int>(i));
  }
}

// Tells how a value would come back after being stored, without touching the file: in a field of
// width 4 "abcdef" returns as "abcd". Useful for comparing new data with rows already in the
// table.
std::string DbfTable::StoredValue(std::string_view value, int field) const {
  if (field < 0 || static_cast<size_t>(field) >= fields_.size()) return {};
  std::string raw(static_cast<size_t>(fields_[static_cast<size_t>(field)].width), ' ');
  EncodeInto(raw.data(), value, field);
  return shared::text::Cp866ToCp1251(TrimRight(raw));
}

std::string DbfTable::EncodeRows(std::span<const std::string_view> values, size_t per_row) const {
  std::string out;
  EncodeRowsInto(out, values, per_row);
  return out;
}

// Overwrites one field of one row in place. The refresh comes before the range check, so the
// number is judged by the rows the file has now.
Status DbfTable::Replace(std::uint32_t recno, int field, std::string_view value) {
  if (Status s = CheckWritable(); !s) return s;
  if (field < 0 || static_cast<size_t>(field) >= fields_.size()) return Error{"No such field", path()};
  auto lock = FileLock::Acquire(file_, LockMode::kExclusive, 0, kContentLength);
  if (!lock) return lock.error();
  if (Status s = RefreshLocked(); !s) return s;
  if (recno >= count_) return Error{"No row " + std::to_string(recno + 1), path()};
  const std::string encoded = Encode(value, field);
  const std::uint64_t at = header_.header_length + std::uint64_t{recno} * header_.record_length + offsets_[field];
  if (Status s = file_.WriteAt(at, encoded); !s) return s;
  // The count itself does not change; the call stamps the date of the change.
  if (Status s = WriteCountLocked(count_); !s) return s;
  // The row joins the list of its new key and also stays in that of the old one, where readers
  // pass over it because the key differs. With an unchanged key RowList::Add ignores the
  // duplicate.
  if (field == key_field_) AddToIndex(TrimRight(encoded), recno);
  // The cursor's copy gets the value as a fresh read would give it, cut and trimmed, not as it was
  // handed in.
  if (!eof_ && current_.recno == recno) {
    current_.values[static_cast<size_t>(field)] = shared::text::Cp866ToCp1251(TrimRight(encoded));
  }
  return {};
}

// Sets only the mark byte: the data stays in the file until Pack, and row numbers do not shift.
// The index entry stays as well; readers check the mark.
Status DbfTable::Delete(std::uint32_t recno) {
  if (Status s = CheckWritable(); !s) return s;
  auto lock = FileLock::Acquire(file_, LockMode::kExclusive, 0, kContentLength);
  if (!lock) return lock.error();
  if (Status s = RefreshLocked(); !s) return s;
  if (recno >= count_) return Error{"No row " + std::to_string(recno + 1), path()};
  // The mark is the first byte of the row, so for row 3 it lies at 97 + 3 * 267 = 898.
  if (Status s = file_.WriteAt(header_.header_length + std::uint64_t{recno} * header_.record_length, "*"); !s) return s;
  ++deleted_seen_;
  if (Status s = WriteCountLocked(count_); !s) return s;
  if (!eof_ && current_.recno == recno) current_.deleted = true;
  return {};
}

// Puts a blank over the mark. After Pack the marked row is gone and its number may belong to
// another row, so numbers kept from before must not be used here.
Status DbfTable::Recall(std::uint32_t recno) {
  if (Status s = CheckWritable(); !s) return s;
  auto lock = FileLock::Acquire(file_, LockMode::kExclusive, 0, kContentLength);
  if (!lock) return lock.error();
  if (Status s = RefreshLocked(); !s) return s;
  if (recno >= count_) return Error{"No row " + std::to_string(recno + 1), path()};
  if (Status s = file_.WriteAt(header_.header_length + std::uint64_t{recno} * header_.record_length, " "); !s) return s;
  if (Status s = WriteCountLocked(count_); !s) return s;
  if (!eof_ && current_.recno == recno) current_.deleted = false;
  return {};
}

// The shared lock stays until the last row has been handed over, so writers wait for the callback.
// The raw view points into read_buffer_, which a further key read on this table refills: the
// callback must copy what it wants to keep. An unknown key, or a table without a key field, gives
// success and no calls.
Status DbfTable::ForRowsOfKey(std::string_view key, const std::function<void(std::uint32_t, std::string_view)>& row) {
  if (key_field_ < 0) return {};
  auto lock = FileLock::Acquire(file_, LockMode::kShared, 0, kContentLength);
  if (!lock) return lock.error();
  if (Status s = RefreshLocked(); !s) return s;
  const auto it = index_.find(TrimRight(Encode(key, key_field_)));
  if (it == index_.end()) return {};
  ReadRowsLocked(it->first, it->second, row);
  return {};
}

// The caller holds the content lock and has refreshed the index. The rows come in rising order of
// their numbers, since the runs are sorted.
void DbfTable::ReadRowsLocked(const std::string& stored_key, const RowList& list,
                              const std::function<void(std::uint32_t, std::string_view)>& row) {
  const size_t length = header_.record_length;
  const size_t per_chunk = std::max<size_t>(1, kReadChunk / length);
  std::string& buffer = read_buffer_;
  // Rows appended together stand together in the file: each run is one read.
  for (const RowList::Run& run : list.runs()) {
    for (std::uint32_t done = 0; done < run.count;) {
      const std::uint32_t first = run.first + done;
      const size_t rows = std::min<size_t>(per_chunk, run.count - done);
      done += static_cast<std::uint32_t>(rows);
      // Clipped to the rows that exist now, so no bytes after the last row are taken for one.
      const size_t wanted_rows = first < count_ ? std::min<size_t>(rows, count_ - first) : 0;
      buffer.resize(wanted_rows * length);
      size_t got = 0;
      if (wanted_rows > 0) {
        auto n = file_.ReadAt(header_.header_length + std::uint64_t{first} * length, buffer.data(), buffer.size());
        if (n) got = *n / length;
      }
      for (size_t k = 0; k < got; ++k) {
        const std::string_view raw(buffer.data() + k * length, length);
        if (raw[0] != '*' && KeyViewOf(raw) == stored_key) row(first + static_cast<std::uint32_t>(k), raw);
      }
    }
  }
}

// One lock and one refresh serve the whole list, so the keys are answered from the same state of
// the table. `key` in the callback is the position in `keys`; a key given twice is reported twice,
// one without rows not at all.
Status DbfTable::ForRowsOfKeys(std::span<const std::string> keys,
                               const std::function<void(size_t key, const Record& row)>& row) {
  if (key_field_ < 0) return {};
  auto lock = FileLock::Acquire(file_, LockMode::kShared, 0, kContentLength);
  if (!lock) return lock.error();
  if (Status s = RefreshLocked(); !s) return s;
  for (size_t k = 0; k < keys.size(); ++k) {
    const auto it = index_.find(TrimRight(Encode(keys[k], key_field_)));
    if (it == index_.end()) continue;
    ReadRowsLocked(it->first, it->second,
                   [&](std::uint32_t recno, std::string_view raw) { row(k, Decode(recno, raw)); });
  }
  return {};
}

// Rows of the same key arrive together, in the order of the index and not in that of the file.
// Rows without an index entry are not reported.
Status DbfTable::ForAllRowsByKey(const std::function<void(const Record& row)>& row) {
  if (key_field_ < 0) return {};
  auto lock = FileLock::Acquire(file_, LockMode::kShared, 0, kContentLength);
  if (!lock) return lock.error();
  if (Status s = RefreshLocked(); !s) return s;
  for (const auto& [key, list] : index_) {
    ReadRowsLocked(key, list, [&](std::uint32_t recno, std::string_view raw) { row(Decode(recno, raw)); });
  }
  return {};
}

Result<std::vector<Record>> DbfTable::RowsOfKey(std::string_view key) {
  std::vector<Record> out;
  const Status s =
      ForRowsOfKey(key, [&](std::uint32_t recno, std::string_view raw) { out.push_back(Decode(recno, raw)); });
  if (!s) return s.error();
  return out;
}

Result<DbfTable::KeyRows> DbfTable::RowsOfKeyMatching(std::string_view key, int field, std::string_view ascii_part) {
  return RowsOfKeyMatching(key, field, std::span<const std::string_view>(&ascii_part, 1));
}

// One pass gives two answers: recnos gets the live rows of the key, matching only those whose
// field contains at least one of the parts. No parts give no matches, while an empty part matches
// each row.
Result<DbfTable::KeyRows> DbfTable::RowsOfKeyMatching(std::string_view key, int field,
                                                      std::span<const std::string_view> ascii_parts,
                                                      std::string* raw_rows) {
  KeyRows out;
  if (raw_rows != nullptr) raw_rows->clear();
  if (field < 0 || static_cast<size_t>(field) >= fields_.size()) return out;
  const size_t offset = offsets_[static_cast<size_t>(field)];
  const auto width = static_cast<size_t>(fields_[static_cast<size_t>(field)].width);
  const Status s = ForRowsOfKey(key, [&](std::uint32_t recno, std::string_view raw) {
    out.recnos.push_back(recno);
    // Whole stored rows are strung together in the order of recnos, so row i of the list begins at
    // i * record_length.
    if (raw_rows != nullptr) raw_rows->append(raw);
    // Searched in the stored bytes, without converting or folding case, so the parts must be ASCII
    // and written as they are stored; only rows that match pay for decoding.
    const std::string_view value = raw.substr(offset, width);
    if (std::any_of(ascii_parts.begin(), ascii_parts.end(),
                    [&](std::string_view part) { return value.find(part) != std::string_view::npos; }))
      out.matching.push_back(Decode(recno, raw));
  });
  if (!s) return s.error();
  return out;
}

Status DbfTable::DeleteMany(const std::vector<std::uint32_t>& recnos) { return SetMarks(recnos, '*'); }

// Takes the rows out of this object's index and leaves the file as it is. Refreshes do not bring
// them back unless the table has shrunk and the index is built anew, which takes in again those
// still unmarked.
void DbfTable::HideRows(std::string_view key, const std::vector<std::uint32_t>& recnos) {
  if (key_field_ < 0) return;
  const auto it = index_.find(TrimRight(Encode(key, key_field_)));
  if (it == index_.end()) return;
  RowList kept;
  for (std::uint32_t recno : it->second.All()) {
    if (std::find(recnos.begin(), recnos.end(), recno) == recnos.end()) kept.Add(recno);
  }
  it->second = std::move(kept);
  // The list has become shorter, so a position kept by the cursor would now mean another row.
  eof_ = true;
  current_ = Record{};
}

Status DbfTable::RecallMany(const std::vector<std::uint32_t>& recnos) { return SetMarks(recnos, ' '); }

// Serves deleting and recalling alike. A write that fails half way leaves the marks before it set.
Status DbfTable::SetMarks(const std::vector<std::uint32_t>& recnos, char mark) {
  if (Status s = CheckWritable(); !s) return s;
  if (recnos.empty()) return {};
  auto lock = FileLock::Acquire(file_, LockMode::kExclusive, 0, kContentLength);
  if (!lock) return lock.error();
  if (Status s = RefreshLocked(); !s) return s;
  // Sorted and without duplicates, so adjacent rows can be found as runs, the count of marks is
  // right for repeated numbers, and the last element is the largest.
  std::vector<std::uint32_t> sorted(recnos);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  // Checked before the first write: a number out of range leaves the marks untouched.
  if (sorted.back() >= count_) return Error{"No row " + std::to_string(sorted.back() + 1), path()};
  const size_t length = header_.record_length;
  // A mark is one byte: only that byte is written, never the row around it. A run of
  // adjacent rows (one load's rows) is one step for a crash to fall between.
  for (size_t i = 0; i < sorted.size();) {
    // Finds the end of the run: 4, 5, 6, 9 gives the runs 4-6 and 9, and so two passes through the
    // crash point.
    size_t j = i + 1;
    while (j < sorted.size() && sorted[j] == sorted[j - 1] + 1) ++j;
    for (size_t k = i; k < j; ++k) {
      const std::uint64_t at = header_.header_length + std::uint64_t{sorted[k]} * length;
      if (Status s = file_.WriteAt(at, std::string_view(&mark, 1)); !s) return s;
    }
    platform::CrashPoint("table.marks.run");
    i = j;
  }
  if (mark == '*') {
    deleted_seen_ += sorted.size();
  } else {
    // Limited to what has been counted, as an unsigned number would wrap below zero.
    deleted_seen_ -= std::min<std::uint64_t>(deleted_seen_, sorted.size());
  }
  if (Status s = WriteCountLocked(count_); !s) return s;
  if (!eof_ && std::binary_search(sorted.begin(), sorted.end(), current_.recno)) current_.deleted = mark == '*';
  return {};
}

// The cheap tests on count, size and end mark come first; only a table that passes them is read
// through, and the first deleted row ends the search.
Result<bool> DbfTable::NeedsPackLocked() const {
  auto size = file_.Size();
  if (!size) return size.error();
  const size_t length = header_.record_length;
  const std::uint64_t rows_end = header_.header_length + std::uint64_t{count_} * length;
  // Rows the count does not announce, or a missing end mark, are put right by a pack.
  if (header_.record_count != count_ || *size != rows_end + 1) return true;
  char end_mark = 0;
  auto e = file_.ReadAt(rows_end, &end_mark, 1);
  if (!e) return e.error();
  if (*e != 1 || static_cast<unsigned char>(end_mark) != kEndOfFile) return true;
  const size_t per_chunk = std::max<size_t>(1, kReadChunk / length);
  std::string buffer;
  for (std::uint32_t recno = 0; recno < count_;) {
    const size_t rows = std::min<size_t>(per_chunk, count_ - recno);
    buffer.resize(rows * length);
    auto n = file_.ReadAt(header_.header_length + std::uint64_t{recno} * length, buffer.data(), buffer.size());
    if (!n) return n.error();
    if (*n < buffer.size()) return true;
    for (size_t at = 0; at < buffer.size(); at += length) {
      if (buffer[at] == '*') return true;
    }
    recno += static_cast<std::uint32_t>(rows);
  }
  return false;
}

// Needs the table opened exclusively because row numbers change and a new file takes the place of
// the old one: another program with the table open would go on with rows and a file that are no
// longer valid. When there is nothing to remove, it returns early and index and cursor stay as
// they were.
Status DbfTable::Pack() {
  if (Status s = CheckWritable(); !s) return s;
  if (!exclusive_) return Error{"Packing needs the table opened exclusively", path()};
  {
    auto lock = FileLock::Acquire(file_, LockMode::kExclusive, 0, kContentLength);
    if (!lock) return lock.error();
    if (Status s = RefreshLocked(); !s) return s;
    // Rewriting a large table costs far more than looking through it first.
    auto needed = NeedsPackLocked();
    if (!needed) return needed.error();
    if (!*needed) return {};
    // Safe replacement: a crash leaves either the old table or the packed one. The
    // packed rows go out a chunk at a time: a table of hundreds of megabytes is never
    // gathered in memory.
    auto replacement = platform::StreamedReplacement::Begin(path());
    if (!replacement) return replacement.error();
    const size_t length = header_.record_length;
    // The whole header is carried over, descriptors and flags included. It still has the old
    // count; date and count are put in after the last row, when the number kept is known.
    std::string header(header_.header_length, '\0');
    auto n = file_.ReadAt(0, header.data(), header.size());
    if (!n) return n.error();
    if (Status s = replacement->Write(header); !s) return s;
    // The rows pass through a chunk buffer, live rows copied a run at a time.
    const size_t per_chunk = std::max<size_t>(1, kPackChunk / length);
    std::string rows;
    std::string out;
    out.reserve(per_chunk * length + 1);
    std::uint32_t kept = 0;
    for (std::uint32_t recno = 0; recno < count_;) {
      const size_t wanted = std::min<size_t>(per_chunk, count_ - recno);
      rows.resize(wanted * length);
      auto r = file_.ReadAt(header_.header_length + std::uint64_t{recno} * length, rows.data(), rows.size());
      if (!r) return r.error();
      // Cuts a partly read row off: 600 bytes with rows of 267 leave 534.
      const size_t whole = *r / length * length;
      out.clear();
      for (size_t at = 0; at < whole;) {
        if (rows[at] == '*') {
          at += length;
          continue;
        }
        // Live rows standing side by side are copied together: live, live, deleted, live makes two
        // copies and raises kept by 3.
        size_t end = at;
        while (end < whole && rows[end] != '*') end += length;
        out.append(rows, at, end - at);
        kept += static_cast<std::uint32_t>((end - at) / length);
        at = end;
      }
      if (Status s = replacement->Write(out); !s) return s;
      platform::CrashPoint("table.pack.copy");
      // A short read means the file ends here, so copying stops with the whole rows found; kept
      // counts what was written and not what the header promised.
      if (whole < rows.size()) break;
      recno += static_cast<std::uint32_t>(wanted);
    }
    if (Status s = replacement->Write(std::string_view("\x1A", 1)); !s) return s;
    std::string counts = DateBytes(clock_->Now());
    counts.resize(7);
    Put32(counts, 3, kept);
    // Overwrites bytes 1 to 7 of the new file before it is committed, so the packed table does not
    // appear under its name with the old count.
    if (Status s = replacement->WriteAt(1, counts); !s) return s;
    platform::CrashPoint("table.pack.before_commit");
    if (Status s = replacement->Commit(); !s) return s;
    platform::CrashPoint("table.pack.after_commit");
  }
  const std::string name = path();
  // The open handle still belongs to the replaced file, so the table is opened again by name. The
  // users byte has to be taken anew as well, because the old lock lies on the old file; if another
  // program was quicker, Pack ends with an error although the packed table is in place.
  auto file = LockableFile::Open(name, true);
  if (!file) return file.error();
  auto users = FileLock::TryAcquire(*file, LockMode::kExclusive, kUsersOffset, 1);
  if (!users) return users.error();
  users_ = std::move(*users);
  file_ = std::move(*file);
  // Row numbers have moved up over the removed rows, so the index starts empty and Refresh reads
  // the new file from row 0. The caller has to look up row numbers again and set the cursor anew.
  index_.clear();
  count_ = 0;
  deleted_seen_ = 0;
  eof_ = true;
  current_ = Record{};
  return Refresh();
}

}  // namespace console::archive::dbf
