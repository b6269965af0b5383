#pragma once

// The bulk filling of the additional data: a tab-separated text file whose index
// column holds node UNOs, a mapping of file columns to the main-form fields, and the
// rows it writes into the additional-data table with their counters and protocol.
// The wizard only binds its controls to this object and shows what it returns.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/archive/tables.h"
#include "console/archive/tree/tree_model.h"
#include "shared/util/clock.h"
#include "shared/util/result.h"

namespace console::update {

// Language numbers of the texts of the wizard.
inline constexpr int kImportFileNotFoundNumber = 1044;
inline constexpr int kImportBadIndexNumber = 4350;
inline constexpr int kImportLineNumber = 4351;
inline constexpr int kImportNoIndexErrorsNumber = 4352;
inline constexpr int kImportFromColumnNumber = 4353;
inline constexpr int kImportToColumnNumber = 4354;

// Widths of the two columns of a mapping row.
inline constexpr size_t kImportMappingWidth = 100;
// Length of a UNO: an index this long is accepted even when no node has it.
inline constexpr size_t kImportUnoLength = 12;

// A main-form field as the mapping offers it: its label and the NAME it is written under.
struct AdditionalField {
  std::string label;  // code page 1251
  std::string name;
};

// The 15 fields in the order the mapping grid offers them.
const std::vector<AdditionalField>& AdditionalFields();
// The NAME of a label; empty for a label that is none of the 15.
std::string AdditionalFieldName(std::string_view label);

// Fields of one line: a tab is appended when the line does not end with one, and
// each field is the text before its tab, trimmed of blanks and control characters.
std::vector<std::string> SplitImportLine(std::string_view line);
// The column names: the untrimmed texts before each tab of the first line.
std::vector<std::string> ImportColumnNames(std::string_view first_line);

struct ImportMapping {
  std::string from;  // a file column name
  std::string to;    // a field label

  friend bool operator==(const ImportMapping&, const ImportMapping&) = default;
};

struct ImportCounters {
  int lines_read = 0;  // the header line included
  int replaced = 0;
  int added = 0;
  int errors = 0;  // protocol lines

  friend bool operator==(const ImportCounters&, const ImportCounters&) = default;
};

class AdditionalDataImport {
 public:
  AdditionalDataImport(archive::ArchiveTable& other, archive::tree::TreeModel& tree, const shared::Clock& clock);

  // Step 1 may be left once the name is longer than 3 characters.
  static bool FileNameAccepted(std::string_view file_name);
  // Step 1 -> 2: reads the file's first line into the column names. A missing file
  // gives "Файл не найден " + name as the error message and changes nothing.
  shared::Status OpenFile(const std::string& file_name);
  const std::string& file_name() const { return file_name_; }
  const std::vector<std::string>& column_names() const { return column_names_; }
  // The first `lines` lines of the opened file (fewer when it is shorter), each split
  // into its fields as the import reads them, the first line among them whatever the
  // header option says. The file is read again: one removed or unreadable since it was
  // opened gives the error, "Файл не найден " + name for a missing one.
  shared::Result<std::vector<std::vector<std::string>>> Preview(size_t lines) const;

  // The index column as a position among the column names; -1 while none is chosen.
  void SetIndexColumn(int column) { index_column_ = column; }
  int index_column() const { return index_column_; }
  // Step 2 may be left once an index column is chosen.
  bool IndexChosen() const;
  void SetHasHeader(bool has_header) { has_header_ = has_header; }
  bool has_header() const { return has_header_; }
  void SetReplace(bool replace) { replace_ = replace; }
  bool replace() const { return replace_; }

  // Mapping rows; both texts are cut to 100 characters.
  void AddMapping(std::string_view from, std::string_view to);
  void SetMapping(size_t row, std::string_view from, std::string_view to);
  // Ctrl+Del in the grid; a row out of range is ignored.
  void DeleteMapping(size_t row);
  const std::vector<ImportMapping>& mapping() const { return mapping_; }

  // Step 3: writes the file's values into the additional-data table, each change at
  // once. Every tree node gets its record first (nodes without a UNO get one). A
  // failing read or write stops the run and is returned; the counters and protocol
  // keep what was done until then.
  shared::Status Run();
  const ImportCounters& counters() const { return counters_; }
  // Lines for the details window.
  const std::vector<std::string>& protocol() const { return protocol_; }

  // The wizard closes: the mapping is emptied.
  void Close();

 private:
  std::vector<std::string> CollectUnos();
  shared::Status WriteValue(const std::string& uno, const std::string& name, const std::string& value);

  archive::ArchiveTable& other_;
  archive::tree::TreeModel& tree_;
  const shared::Clock& clock_;
  std::string file_name_;
  std::vector<std::string> column_names_;
  int index_column_ = -1;
  bool has_header_ = false;
  bool replace_ = false;
  std::vector<ImportMapping> mapping_;
  ImportCounters counters_;
  std::vector<std::string> protocol_;
};

}  // namespace console::update
