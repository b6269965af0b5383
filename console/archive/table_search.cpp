#include "console/archive/table_search.h"

namespace console::archive {

tree::NodeHandle TableSearch::Find(ArchiveTables& tables, const tree::TreeEditor& editor, tree::SearchScope scope,
                                   const std::string& text, bool case_sensitive, bool from_start) {
  if (scope == tree::SearchScope::kStructure) return tree::kNoNode;
  const bool device = scope == tree::SearchScope::kConfigurations;
  ArchiveTable& archive_table = device ? tables.device() : tables.other();
  std::optional<Hit>& last = last_[device ? 0 : 1];
  dbf::DbfTable* table = archive_table.table();
  if (table == nullptr) return tree::kNoNode;
  const std::string& key_field = archive_table.index_tag();

  // Rows of one key come in the order they were appended, so the last hit is found
  // again among its key's rows; a hit that went meanwhile starts the search over.
  bool positioned = false;
  if (!from_start && last && table->FindKey(last->key)) {
    while (!table->Eof() && table->Value(key_field) == last->key && table->RecNo() != last->recno) table->Next();
    if (!table->Eof() && table->RecNo() == last->recno) {
      table->Next();
      positioned = true;
    }
  }
  if (!positioned) table->First();

  Hit reading;
  const tree::NodeHandle found = editor.FindInTable(
      scope,
      [&](std::string& key, std::string& row_text) {
        if (table->Eof()) return false;
        key = table->Value(key_field);
        row_text = table->Value("TEXT");
        reading = Hit{key, table->RecNo()};
        table->Next();
        return true;
      },
      text, case_sensitive);
  if (found == tree::kNoNode) {
    last.reset();
  } else {
    last = reading;
  }
  return found;
}

}  // namespace console::archive
