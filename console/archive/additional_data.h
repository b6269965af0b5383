#pragma once

// Rules of the additional data the administrator keeps per tree node: journal entry
// groups, the expansion of journal defaults and the decision how a document field
// is opened.

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/archive/questions.h"
#include "console/archive/settings.h"
#include "console/archive/tables.h"
#include "console/archive/tree/tree_model.h"
#include "shared/util/result.h"

namespace console::archive {

// The group column holds at least this many characters of a journal entry's group.
inline constexpr size_t kJournalGroupWidth = 24;

// "%USER%" becomes the user, "%DATE%" the date, every occurrence.
std::string ExpandJournalDefault(std::string_view text, std::string_view user, std::string_view date);

// The group text of a journal entry: journal index + ";" + caption, cut to the group
// width. When the cut text is already taken by another entry of the node, its end is
// replaced by "~N" (the smallest free N), so that two entries never share their rows.
std::string UniqueJournalGroup(int journal, std::string_view caption, const std::set<std::string>& taken);

enum class DocumentOpen {
  kIgnore,    // the name is too short to mean a file
  kNotFound,  // "Файл не найден : name"
  kOpen,      // a document: open it with the desktop's default application
  kAsk,       // something that could run: ask before starting it
};

// The name as the document field gives it: double quotes become blanks, trimmed.
std::string DocumentName(std::string_view field);
// Whether the extension (case-blind) is one the desktop would run rather than show.
bool IsExecutableExtension(std::string_view name);
// `name` is the cleaned name; `exists` and `executable_bit` come from the file.
DocumentOpen DecideDocumentOpen(std::string_view name, bool exists, bool executable_bit);

// The node named by its texts joined by "\\" from a top-level node (leading "\\" are
// skipped); kNoNode when a part names no child.
tree::NodeHandle FindNodeByPath(const tree::TreeModel& model, std::string_view path);

// The fifteen fields of a node's main data, in their order, and its document row.
inline constexpr std::array<std::string_view, 15> kMainFieldNames = {
    "aModel", "aZavNum", "aPlomba", "aInumber", "aZadachi", "aD1",   "aPrice", "aShop",
    "aNaklad", "aDend",  "aRoom",   "aRabM",    "aDolgn",   "aPhone", "aFIO"};
inline constexpr char kMainFileName[] = "File_1";

struct MainField {
  std::string text;
  bool own = true;          // own values are written, inherited ones are not
  tree::NodeHandle from = tree::kNoNode;  // the node an inherited value comes from
};
struct MainData {
  std::array<MainField, kMainFieldNames.size()> fields;
  std::string file;
  // Marks the field own, as an edit in the tab does.
  void Set(size_t field, std::string text) { fields[field] = MainField{std::move(text)}; }
};

using RowsOfUno = std::function<std::vector<TableRow>(const std::string& uno)>;

// The node's main data: its own "Main" rows, and the employee fields it leaves empty
// from the nearest ancestor of kind 2 or less that holds them (equipment inherits all
// five, other nodes only the room and the person responsible).
MainData LoadMainData(const tree::TreeModel& model, tree::NodeHandle node, const RowsOfUno& rows_of);

// Replaces the node's "Main" rows with the own non-blank fields and the document in
// one step: the new rows are appended first and the old ones deleted only then, so
// that a failure on the way leaves the old data (the rows appended so far are taken
// back) and a crash leaves at worst both generations, of which a load shows the newer.
shared::Status WriteMainData(ArchiveTable& table, const std::string& uno, const MainData& data);

// The values of the add-node dialog's grid (rows 1 to 15, trimmed, blank cells
// skipped) written as the new node's main data.
shared::Status WriteAddNodeValues(ArchiveTable& table, const std::string& uno,
                                  const std::array<std::string, kMainFieldNames.size()>& grid);

// The journals: the repairs and upgrades, then the user journals of [RepairTree].
struct Journal {
  std::string name;
  int icon = 0;
  std::array<std::string, 4> captions;
  std::array<std::string, 4> defaults;
};
std::vector<Journal> BuildJournals(const Settings& settings);

// One entry of a node's journals as stored: its group and where it is shown.
struct JournalEntry {
  int journal = 0;
  std::string caption;
  std::string group;
};
// The entries of the node's rows: every distinct group other than "Main" with ";"
// after its first character; a number that names no journal shows under the first.
std::vector<JournalEntry> JournalEntries(const std::vector<TableRow>& rows, int journal_count);

struct JournalValues {
  std::array<std::string, 4> fields;  // "Edit1" to "Edit4"
  std::string file;                   // "File_2"
};
JournalValues LoadJournalValues(const std::vector<TableRow>& rows, std::string_view group);

// Writes an entry: its non-blank fields under `group`, then removes what the entry kept
// under `old_group` (its group before a rename) and its older rows. A renamed entry
// keeps its rows under the old group until this step; a failure takes the appended
// rows back and leaves the old ones.
shared::Status WriteJournalEntry(ArchiveTable& table, const std::string& uno, std::string_view old_group,
                                 std::string_view group, const JournalValues& values);
// Deletes every row of the entry.
shared::Status ClearOtherTable2(ArchiveTable& table, const std::string& uno, std::string_view group);

// What the tab holds unwritten for its node.
struct PendingAdditional {
  bool main_changed = false;
  MainData main;
  struct Entry {
    std::string old_group;  // the group its rows are stored under, empty for a new entry
    std::string group;      // the group of its caption now
    JournalValues values;
  };
  std::optional<Entry> entry;
  bool Any() const { return main_changed || entry.has_value(); }
};

// A new entry of the journal: captioned "N" + its number among the journal's entries
// + " , " + the date, its four fields the journal's defaults expanded; its group is
// kept apart from the node's groups in use.
PendingAdditional::Entry NewJournalEntry(int journal_index, const Journal& journal, int entries_before,
                                         std::string_view date, std::string_view user,
                                         const std::set<std::string>& taken, std::string* caption);

// The question before a reference-book value replaces a field's text; `caption` is the
// field's caption, empty for fields without one.
std::string ReplaceQuestion(std::string_view caption, std::string_view value);

// The write step of the tab. An automatic call (before the tab's content is replaced)
// without auto-writing asks first; "no" drops the changes. A write that fails keeps
// them pending and reports the failure; written or dropped, nothing stays pending.
shared::Status AddWriteClick(PendingAdditional& pending, bool automatic, bool auto_write, bool writable,
                             const std::string& node_text, const std::string& uno, ArchiveTable& table,
                             Questions& questions, const std::function<void(const std::string&)>& log);

}  // namespace console::archive
