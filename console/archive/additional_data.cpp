#include "console/archive/additional_data.h"

#include <algorithm>
#include <array>

#include "shared/text/trim.h"
#include "shared/text/upper_case.h"

namespace console::archive {
namespace {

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
  std::string group = (std::to_string(journal) + ";" + std::string(caption)).substr(0, kJournalGroupWidth);
  if (!taken.contains(group)) return group;
  const size_t head = group.find(';') + 1;
  for (int n = 2;; ++n) {
    const std::string mark = "~" + std::to_string(n);
    std::string candidate = group.substr(0, std::max(head, std::min(group.size(), kJournalGroupWidth - mark.size()))) + mark;
    if (!taken.contains(candidate)) return candidate;
  }
}

std::string DocumentName(std::string_view field) {
  std::string name(field);
  std::replace(name.begin(), name.end(), '"', ' ');
  return std::string(shared::text::Trim(name));
}

bool IsExecutableExtension(std::string_view name) {
  static constexpr std::array<std::string_view, 27> kRunnable = {
      "EXE", "COM", "BAT", "CMD", "MSI", "MSP", "SCR", "PIF", "CPL", "VBS", "VBE", "JS",  "JSE", "WSF",
      "WSH", "PS1", "HTA", "LNK", "REG", "JAR", "SH",  "URL", "DESKTOP", "APPIMAGE", "RUN", "PY", "PL"};
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of("/\\");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return false;
  const std::string extension = shared::text::UpperCaseLatin(shared::text::Trim(name.substr(dot + 1)));
  return std::find(kRunnable.begin(), kRunnable.end(), extension) != kRunnable.end();
}

DocumentOpen DecideDocumentOpen(std::string_view name, bool exists, bool executable_bit) {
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
  std::vector<std::string_view> inherited = {"aRoom", "aFIO"};
  if (equipment) inherited = {"aRoom", "aRabM", "aDolgn", "aPhone", "aFIO"};
  for (std::string_view name : inherited) {
    MainField& field = data.fields[FieldIndex(name)];
    if (!field.text.empty()) continue;
    for (tree::NodeHandle up = model.Parent(node); up != tree::kNoNode; up = model.Parent(up)) {
      if (model.Kind(up) > tree::kKindEmployee) continue;
      std::string value;
      for (const TableRow& row : MainRows(rows_of, UnoOf(model, up))) {
        if (shared::text::Trim(row.name) == name && !shared::text::Trim(row.text).empty()) value = row.text;
      }
      if (!value.empty()) {
        field = MainField{value, false, up};
        break;
      }
    }
  }
  return data;
}

shared::Status WriteMainData(ArchiveTable& table, const std::string& uno, const MainData& data) {
  if (uno.empty()) return shared::Error{"The node has no UNO", ""};
  std::vector<std::uint32_t> old;
  for (const TableRow& row : table.Rows(uno)) {
    if (shared::text::Trim(row.group) == kMainGroup) old.push_back(row.recno);
  }
  std::vector<std::pair<std::string_view, const std::string*>> fresh;
  for (size_t i = 0; i < kMainFieldNames.size(); ++i) {
    const MainField& field = data.fields[i];
    if (field.own && !shared::text::Trim(field.text).empty()) fresh.emplace_back(kMainFieldNames[i], &field.text);
  }
  if (!shared::text::Trim(data.file).empty()) fresh.emplace_back(kMainFileName, &data.file);
  for (const auto& [name, text] : fresh) {
    if (shared::Status appended = table.AppendRow(uno, kMainGroup, name, *text); !appended) {
      for (const TableRow& row : table.Rows(uno)) {
        if (shared::text::Trim(row.group) == kMainGroup && std::find(old.begin(), old.end(), row.recno) == old.end()) {
          (void)table.DeleteRow(row.recno);
        }
      }
      return appended;
    }
  }
  for (std::uint32_t recno : old) {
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

}  // namespace console::archive
