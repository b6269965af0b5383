// Opens arbitrary bytes as a dBase table the way the console opens its archive, walks
// its rows, seeks keys, then appends, deletes and packs, and checks what readers rely
// on: the cursor gives exactly the live rows the count announces, a key found is the
// key sought, a clean append reads back, and a pack keeps the live rows and no more.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/fuzz/fuzz_support.h"
#include "console/archive/dbf/dbf_table.h"

namespace {

using namespace console::archive::dbf;

constexpr size_t kMaxKeysSought = 32;

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

struct Walk {
  std::vector<Record> rows;
};

Walk WalkAll(DbfTable& table) {
  Walk walk;
  for (bool more = table.First(); more; more = table.Next()) {
    FUZZ_CHECK(!table.Eof());
    FUZZ_CHECK(!table.Current().deleted);
    FUZZ_CHECK(table.Current().values.size() == table.fields().size());
    FUZZ_CHECK(table.RecNo() < table.RecordCount());
    walk.rows.push_back(table.Current());
    FUZZ_CHECK(walk.rows.size() <= table.RecordCount());
  }
  FUZZ_CHECK(table.Eof());
  return walk;
}

// Live rows among those the table counts, read one by one.
size_t CountLive(const DbfTable& table) {
  size_t live = 0;
  for (std::uint32_t recno = 0; recno < table.RecordCount(); ++recno) {
    auto record = table.Read(recno);
    FUZZ_CHECK(record.ok());
    FUZZ_CHECK(record->recno == recno);
    FUZZ_CHECK(record->values.size() == table.fields().size());
    live += !record->deleted;
  }
  return live;
}

void CheckRows(DbfTable& table, fuzz::Picker& picker, const std::string& key_field) {
  const Walk walk = WalkAll(table);
  FUZZ_CHECK(walk.rows.size() == CountLive(table));
  if (key_field.empty()) {
    for (size_t i = 1; i < walk.rows.size(); ++i) FUZZ_CHECK(walk.rows[i - 1].recno < walk.rows[i].recno);
    return;
  }
  const int key = table.FieldIndex(key_field);
  FUZZ_CHECK(key >= 0);
  for (size_t n = 0; n < kMaxKeysSought && !walk.rows.empty(); ++n) {
    const Record& row = picker.PickFrom(walk.rows);
    const std::string& value = row.values[static_cast<size_t>(key)];
    // Bytes of code page 866 without a place in code page 1251 come back as "?": a
    // key holding them is found under no text, which our own writes never store. A
    // plain ASCII key without "?" stands for itself.
    if (!IsAscii(value) || value.find('?') != std::string::npos) continue;
    FUZZ_CHECK(table.FindKey(value));
    FUZZ_CHECK(table.Current().values[static_cast<size_t>(key)] == value);
    auto rows = table.RowsOfKey(value);
    FUZZ_CHECK(rows.ok());
    bool found = false;
    for (const Record& r : *rows) found |= r.recno == row.recno;
    FUZZ_CHECK(found);
  }
  (void)table.FindKey(picker.Fragment());
}

// Plain ASCII without blanks at the end: the same text in both code pages, kept as
// it is by the trailing-blank cut.
std::string CleanValue(std::string value, int width) {
  for (char& c : value) {
    if (c < 0x21 || c > 0x7E) c = 'x';
  }
  if (value.size() > static_cast<size_t>(width)) value.resize(static_cast<size_t>(width));
  return value;
}

// Appends, deletes and packs under an exclusive open, which ends before the table is
// opened again; false when the table refuses the append. `live` gets the rows kept.
bool ChangeAndPack(const std::string& path, const std::string& key_field, const shared::Clock* clock,
                   fuzz::Picker& picker, size_t* live) {
  OpenOptions options;
  options.access = Access::kExclusive;
  options.key_field = key_field;
  options.clock = clock;
  auto table = DbfTable::Open(path, options);
  FUZZ_CHECK(table.ok());
  CheckRows(*table, picker, key_field);

  std::vector<std::string> values;
  for (const Field& field : table->fields()) values.push_back(CleanValue(picker.Fragment(), field.width));
  const std::uint32_t before = table->RecordCount();
  auto appended = table->Append(values);
  if (!appended.ok()) return false;
  FUZZ_CHECK(*appended == before);
  FUZZ_CHECK(table->RecordCount() == before + 1);
  {
    auto back = table->Read(*appended);
    FUZZ_CHECK(back.ok());
    // Only character fields are written as given.
    for (size_t i = 0; i < values.size(); ++i) {
      if (table->fields()[i].type == 'C') FUZZ_CHECK(back->values[i] == values[i]);
    }
  }
  CheckRows(*table, picker, key_field);

  std::vector<std::uint32_t> doomed;
  for (std::uint32_t recno = 0; recno < table->RecordCount(); ++recno) {
    if (picker.OneIn(3)) doomed.push_back(recno);
  }
  FUZZ_CHECK(table->DeleteMany(doomed).ok());
  *live = CountLive(*table);
  CheckRows(*table, picker, key_field);
  FUZZ_CHECK(table->Pack().ok());
  FUZZ_CHECK(table->RecordCount() == *live);
  FUZZ_CHECK(CountLive(*table) == *live);
  CheckRows(*table, picker, key_field);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz::Picker picker(input);
  fuzz::ClearScratch();
  const std::string path = fuzz::WriteScratch("device.dbf", input);
  const shared::FixedClock clock(shared::text::DateTime{2024, 12, 21, 10, 30, 15, 0});

  std::string key_field;
  {
    OpenOptions options;
    options.access = Access::kReadOnly;
    options.clock = &clock;
    auto table = DbfTable::Open(path, options);
    if (!table.ok()) return 0;
    FUZZ_CHECK(!table->fields().empty());
    CheckRows(*table, picker, "");
    if (!picker.OneIn(4)) key_field = picker.PickFrom(table->fields()).name;
  }

  size_t live = 0;
  if (!ChangeAndPack(path, key_field, &clock, picker, &live)) return 0;
  // What a pack leaves is a clean table another open reads the same way.
  OpenOptions read_only;
  read_only.access = Access::kReadOnly;
  read_only.key_field = key_field;
  auto reopened = DbfTable::Open(path, read_only);
  FUZZ_CHECK(reopened.ok());
  FUZZ_CHECK(reopened->RecordCount() == live);
  CheckRows(*reopened, picker, key_field);
  return 0;
}
