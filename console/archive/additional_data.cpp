/*
 * Reads and writes the additional data of a node: its main fields and its journal entries, both
 * kept as archive table rows under the node's UNO and told apart by their group. Loading the main
 * data fills some empty fields from the nodes above. The two writers append the new rows before
 * they delete the old ones, so a failed append leaves the old values in place. AddWriteClick
 * decides whether pending changes go to the table and clears each part once it is written.
 */
#include "console/archive/additional_data.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "shared/text/codepage.h"
#include "shared/text/trim.h"
#include "shared/text/upper_case.h"

namespace console::archive {
namespace {

// The search goes on behind the inserted text, so a value that contains the mark itself is not
// expanded again. An empty `from` would match forever, so it must hold something.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string ExpandJournalDefault(std::string_view text, std::string_view user, std::string_view date) {
  std::string out(text);
  ReplaceAll(out, "%USER%", user);
  ReplaceAll(out, "%DATE%", date);
  return out;
}

std::string UniqueJournalGroup(int journal, std::string_view caption, const std::set<std::string>& taken) {
  // The table keeps no trailing blanks, so neither does the group it is looked up by.
  std::string group(shared::text::Trim((std::to_string(journal) + ";" + std::string(caption)).substr(0, kJournalGroupWidth)));
  if (!taken.contains(group)) return group;
  const size_t head = group.find(';') + 1;
  // The first duplicate gets "~2", the next "~3": with "0;N1" and "0;N1~2" taken, the result is
  // "0;N1~3".
  for (int n = 2;; ++n) {
    const std::string mark = "~" + std::to_string(n);
    // The group is shortened just enough for the mark to fit the column width, but never into the
    // number and semicolon at its head, from which JournalEntries reads the journal.
    std::string candidate = group.substr(0, std::max(head, std::min(group.size(), kJournalGroupWidth - mark.size()))) + mark;
    if (!taken.contains(candidate)) return candidate;
  }
}

std::string DocumentName(std::string_view field) {
  std::string name(field);
  // Quotes become blanks, and Trim then takes off those at the ends: "\"C:\\a.doc\"" comes out
  // without its quotes, while one in the middle stays as a blank.
  std::replace(name.begin(), name.end(), '"', ' ');
  return std::string(shared::text::Trim(name));
}

bool IsExecutableExtension(std::string_view name) {
  static constexpr std::array<std::string_view, 27> kRunnable = {
      "EXE", "COM", "BAT", "CMD", "MSI", "MSP", "SCR", "PIF", "CPL", "VBS", "VBE", "JS",  "JSE", "WSF",
      "WSH", "PS1", "HTA", "LNK", "REG", "JAR", "SH",  "URL", "DESKTOP", "APPIMAGE", "RUN", "PY", "PL"};
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of("/\\");
  // A dot before the last separator belongs to a folder: "v1.exe/readme" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return false;
  const std::string extension = shared::text::UpperCaseLatin(shared::text::Trim(name.substr(dot + 1)));
  return std::find(kRunnable.begin(), kRunnable.end(), extension) != kRunnable.end();
}

DocumentOpen DecideDocumentOpen(std::string_view name, bool exists, bool executable_bit) {
  // The order decides: a name of one or two characters is ignored even if such a file exists, and
  // a missing file is reported as not found whatever its extension. Only an existing file can lead
  // to the question about running it.
  if (name.size() <= 2) return DocumentOpen::kIgnore;
  if (!exists) return DocumentOpen::kNotFound;
  if (executable_bit || IsExecutableExtension(name)) return DocumentOpen::kAsk;
  return DocumentOpen::kOpen;
}

namespace {

int FieldIndex(std::string_view name) {
  for (size_t i = 0; i < kMainFieldNames.size(); ++i) {
    if (kMainFieldNames[i] == name) return static_cast<int>(i);
  }
  return -1;
}

// A node without a record gives an empty UNO, for which MainRows returns no rows without asking
// the table.
std::string UnoOf(const tree::TreeModel& model, tree::NodeHandle node) {
  const tree::TNodeRec* record = model.Record(node);
  return record ? record->UNO : std::string();
}

std::vector<TableRow> MainRows(const RowsOfUno& rows_of, const std::string& uno) {
  std::vector<TableRow> rows;
  if (uno.empty()) return rows;
  for (TableRow& row : rows_of(uno)) {
    if (shared::text::Trim(row.group) == kMainGroup) rows.push_back(std::move(row));
  }
  // Later rows win: after a write that did not finish, the newer generation shows.
  std::sort(rows.begin(), rows.end(), [](const TableRow& a, const TableRow& b) { return a.recno < b.recno; });
  return rows;
}

}  // namespace

// Goes down one level for each part of the path, starting from the children of kNoNode, which are
// the top-level nodes. Among siblings with the same text the first one is taken, and the
// comparison is exact.
tree::NodeHandle FindNodeByPath(const tree::TreeModel& model, std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  if (path.empty()) return tree::kNoNode;
  tree::NodeHandle parent = tree::kNoNode;
  while (true) {
    const size_t end = path.find('\\');
    const std::string_view part = path.substr(0, end);
    tree::NodeHandle found = tree::kNoNode;
    for (tree::NodeHandle child : model.Children(parent)) {
      if (model.Text(child) == part) {
        found = child;
        break;
      }
    }
    if (found == tree::kNoNode) return tree::kNoNode;
    parent = found;
    if (end == std::string_view::npos) return parent;
    // A trailing "\" leaves an empty last part, which only a child with an empty text can match:
    // "A\" does not find A.
    path.remove_prefix(end + 1);
  }
}

MainData LoadMainData(const tree::TreeModel& model, tree::NodeHandle node, const RowsOfUno& rows_of) {
  MainData data;
  for (const TableRow& row : MainRows(rows_of, UnoOf(model, node))) {
    const std::string_view name = shared::text::Trim(row.name);
    if (name == kMainFileName) {
      data.file = row.text;
    } else if (const int field = FieldIndex(name); field >= 0) {
      data.fields[field].text = row.text;
    }
  }
  const bool equipment = model.Kind(node) > tree::kKindEmployee;
  // Employees and the kinds below them in number take only these two fields from above; equipment
  // takes five. The names are used as an index without a check, so each must be present in
  // kMainFieldNames.
  std::vector<std::string_view> inherited = {"aRoom", "aFIO"};
  if (equipment) inherited = {"aRoom", "aRabM", "aDolgn", "aPhone", "aFIO"};
  for (std::string_view name : inherited) {
    MainField& field = data.fields[FieldIndex(name)];
    if (!field.text.empty()) continue;
    // Climbs towards the root, passing over equipment, and stops at the nearest node with a value.
    // If a room is set on both the department and the node above it, the department's is shown.
    for (tree::NodeHandle up = model.Parent(node); up != tree::kNoNode; up = model.Parent(up)) {
      if (model.Kind(up) > tree::kKindEmployee) continue;
      std::string value;
      for (const TableRow& row : MainRows(rows_of, UnoOf(model, up))) {
        // The rows come sorted by recno, so the last one that is not blank gives the value, and a
        // blank newer row does not hide an older text.
        if (shared::text::Trim(row.name) == name && !shared::text::Trim(row.text).empty()) value = row.text;
      }
      if (!value.empty()) {
        // Marked as not the node's own, with the node it came from. WriteMainData skips such
        // fields, so an inherited value is not copied into the node when it is saved.
        field = MainField{value, false, up};
        break;
      }
    }
  }
  return data;
}

shared::Status WriteMainData(ArchiveTable& table, const std::string& uno, const MainData& data) {
  if (uno.empty()) return shared::Error{"The node has no UNO", ""};
  // The old rows are noted before anything is appended; otherwise the deletion at the end would
  // take the new rows too.
  std::vector<std::uint32_t> old;
  for (const TableRow& row : table.Rows(uno)) {
    if (shared::text::Trim(row.group) == kMainGroup) old.push_back(row.recno);
  }
  // Holds pointers into `data`, not copies, so `data` must stay unchanged until the appends are
  // done. Blank fields get no row, which is how a field is cleared.
  std::vector<std::pair<std::string_view, const std::string*>> fresh;
  for (size_t i = 0; i < kMainFieldNames.size(); ++i) {
    const MainField& field = data.fields[i];
    if (field.own && !shared::text::Trim(field.text).empty()) fresh.emplace_back(kMainFieldNames[i], &field.text);
  }
  if (!shared::text::Trim(data.file).empty()) fresh.emplace_back(kMainFileName, &data.file);
  for (const auto& [name, text] : fresh) {
    if (shared::Status appended = table.AppendRow(uno, kMainGroup, name, *text); !appended) {
      // Takes back what this call has appended: main rows that were not there at the start.
      // Results of these deletions are ignored, since the append's error is the one to report.
      for (const TableRow& row : table.Rows(uno)) {
        if (shared::text::Trim(row.group) == kMainGroup && std::find(old.begin(), old.end(), row.recno) == old.end()) {
          (void)table.DeleteRow(row.recno);
        }
      }
      return appended;
    }
  }
  for (std::uint32_t recno : old) {
    // A failure here leaves rows of both generations; where a field has both, MainRows puts the
    // newer one last and it wins.
    if (shared::Status deleted = table.DeleteRow(recno); !deleted) return deleted;
  }
  return shared::Status::Ok();
}

shared::Status WriteAddNodeValues(ArchiveTable& table, const std::string& uno,
                                  const std::array<std::string, kMainFieldNames.size()>& grid) {
  MainData data;
  for (size_t i = 0; i < grid.size(); ++i) data.Set(i, std::string(shared::text::Trim(grid[i])));
  return WriteMainData(table, uno, data);
}

std::vector<Journal> BuildJournals(const Settings& settings) {
  using shared::text::Ru;
  std::vector<Journal> journals = {
      {Ru("Ремонты"), 35,
       {Ru("Ремонтирующая организация"), Ru("Характер неисправности"), Ru("Стоимость ремонта"),
        Ru("Дата получения из ремонта")},
       {}},
      {Ru("Модернизации"), 36,
       {Ru("Модернизируемый блок"), Ru("Описание работ по модернизации"), Ru("Стоимость работ"),
        Ru("Кем проводились работы")},
       {}}};
  // The first entry with the key wins. The fallback serves only for a missing key; a key with an
  // empty value gives the empty value.
  const auto lookup = [](const std::vector<IniEntry>& entries, const std::string& key,
                         const std::string& fallback) {
    for (const IniEntry& entry : entries) {
      if (entry.key == key) return entry.value;
    }
    return fallback;
  };
  int j = 0;
  for (const IniEntry& entry : settings.repair_tree) {
    Journal journal;
    journal.name = entry.key;
    journal.icon = std::atoi(entry.value.c_str());
    for (int c = 0; c < 4; ++c) {
      // j counts the journals from the settings only, without the two built-in ones. The second of
      // them (j = 1) has its third caption (c = 2) under key 4 * 1 + 2 = "6".
      const std::string key = std::to_string(4 * j + c);
      journal.captions[c] = lookup(settings.repair_tree_edit, key, "Error_7");
      journal.defaults[c] = lookup(settings.repair_tree_edit_default, key, "");
    }
    journals.push_back(std::move(journal));
    ++j;
  }
  return journals;
}

std::vector<JournalEntry> JournalEntries(const std::vector<TableRow>& rows, int journal_count) {
  std::vector<JournalEntry> entries;
  std::set<std::string> seen;
  for (const TableRow& row : rows) {
    const std::string group(shared::text::Trim(row.group));
    // Several rows share one group, so only the first of them makes an entry; the entries keep the
    // order of those first rows.
    if (group == kMainGroup || !seen.insert(group).second) continue;
    const size_t semicolon = group.find(';', 1);
    if (semicolon == std::string::npos) continue;
    int journal = std::atoi(group.substr(0, semicolon).c_str());
    // An index outside the known journals falls to the first one, so the entry stays visible: with
    // 3 journals, "5;N1" is listed in journal 0 as "N1". The full group is kept for looking up its
    // rows.
    if (journal < 0 || journal >= journal_count) journal = 0;
    entries.push_back({journal, group.substr(semicolon + 1, kJournalGroupWidth), group});
  }
  return entries;
}

JournalValues LoadJournalValues(const std::vector<TableRow>& rows, std::string_view group) {
  JournalValues values;
  for (const TableRow& row : rows) {
    if (shared::text::Trim(row.group) != shared::text::Trim(group)) continue;
    const std::string_view name = shared::text::Trim(row.name);
    if (name == "File_2") values.file = row.text;
    for (int c = 0; c < 4; ++c) {
      // "Edit1" to "Edit4" fill fields 0 to 3. With duplicate names the last row in the given
      // order wins; nothing is sorted here.
      if (name == "Edit" + std::to_string(c + 1)) values.fields[c] = row.text;
    }
  }
  return values;
}

shared::Status WriteJournalEntry(ArchiveTable& table, const std::string& uno, std::string_view old_group,
                                 std::string_view group, const JournalValues& values) {
  if (uno.empty()) return shared::Error{"The node has no UNO", ""};
  // Covers the old group as well as the new one, so saving an entry under another group also
  // removes the rows it had before. An empty old_group means a new entry and matches nothing.
  const auto belongs = [&](const TableRow& row) {
    const std::string_view g = shared::text::Trim(row.group);
    return g == shared::text::Trim(group) || (!old_group.empty() && g == shared::text::Trim(old_group));
  };
  std::vector<std::uint32_t> old;
  for (const TableRow& row : table.Rows(uno)) {
    if (belongs(row)) old.push_back(row.recno);
  }
  // Steps 0 to 3 are the fields and step 4 is the file; blank ones get no row.
  for (int c = 0; c <= 4; ++c) {
    const std::string& text = c < 4 ? values.fields[c] : values.file;
    if (shared::text::Trim(text).empty()) continue;
    const std::string name = c < 4 ? "Edit" + std::to_string(c + 1) : "File_2";
    if (shared::Status appended = table.AppendRow(uno, group, name, text); !appended) {
      for (const TableRow& row : table.Rows(uno)) {
        if (belongs(row) && std::find(old.begin(), old.end(), row.recno) == old.end()) (void)table.DeleteRow(row.recno);
      }
      return appended;
    }
  }
  for (std::uint32_t recno : old) {
    if (shared::Status deleted = table.DeleteRow(recno); !deleted) return deleted;
  }
  return shared::Status::Ok();
}

// Finding no rows of the group counts as success. The first failed deletion ends the loop, and
// rows deleted before it stay deleted.
shared::Status ClearOtherTable2(ArchiveTable& table, const std::string& uno, std::string_view group) {
  for (const TableRow& row : table.Rows(uno)) {
    if (shared::text::Trim(row.group) != shared::text::Trim(group)) continue;
    if (shared::Status deleted = table.DeleteRow(row.recno); !deleted) return deleted;
  }
  return shared::Status::Ok();
}

PendingAdditional::Entry NewJournalEntry(int journal_index, const Journal& journal, int entries_before,
                                         std::string_view date, std::string_view user,
                                         const std::set<std::string>& taken, std::string* caption) {
  // With 2 entries before it the new one reads "N3 , " and the date. The number is only a count
  // and may repeat after a deletion; UniqueJournalGroup then keeps the groups apart, while the
  // caption handed back has no "~" mark.
  const std::string text = "N" + std::to_string(entries_before + 1) + " , " + std::string(date);
  PendingAdditional::Entry entry;
  entry.group = UniqueJournalGroup(journal_index, text, taken);
  for (size_t c = 0; c < entry.values.fields.size(); ++c) {
    entry.values.fields[c] = ExpandJournalDefault(journal.defaults[c], user, date);
  }
  if (caption) *caption = text;
  return entry;
}

std::string ReplaceQuestion(std::string_view caption, std::string_view value) {
  std::string question = caption.empty() ? std::string() : std::string(caption) + " : ";
  return question + shared::text::Ru("Заменить\r\nна ") + std::string(value) + " ?";
}

shared::Status AddWriteClick(PendingAdditional& pending, bool automatic, bool auto_write, bool writable,
                             const std::string& node_text, const std::string& uno, ArchiveTable& table,
                             Questions& questions, const std::function<void(const std::string&)>& log) {
  using shared::text::Ru;
  if (!pending.Any()) return shared::Status::Ok();
  if (!writable) return shared::Error{"The archive may not be changed", node_text};
  // Only an automatic call without auto_write asks. Any answer but yes drops all pending changes
  // and still returns Ok, so the caller can go on.
  if (automatic && !auto_write &&
      questions.Ask(Ru("Записать изменения\r\nдополнительной информации ?"), kYesNo) != Answer::kYes) {
    pending = PendingAdditional{};
    return shared::Status::Ok();
  }
  if (pending.main_changed) {
    log(Ru("Изменение доп.данных для ") + node_text);
    if (shared::Status written = WriteMainData(table, uno, pending.main); !written) return written;
    // Cleared as soon as the main data is written: if the journal write then fails, a second try
    // writes only the entry, which stays pending.
    pending.main_changed = false;
  }
  if (pending.entry) {
    log(Ru("Изменение журналов для ") + node_text);
    const PendingAdditional::Entry& entry = *pending.entry;
    if (shared::Status written = WriteJournalEntry(table, uno, entry.old_group, entry.group, entry.values);
        !written) {
      return written;
    }
    pending.entry.reset();
  }
  return shared::Status::Ok();
}

}  // namespace console::archive
