/*
 * Fills the additional-data table from a tab-separated text file. A caller opens the file to learn
 * its column names, sets the index column, the options and the mapping rows, then starts the run,
 * which reads the file afresh. The run first collects the UNOs of the tree nodes and turns the
 * mapping into column positions and field names. It then goes line by line, writing the mapped
 * values under the UNO found in the line's index field. A line with a bad index goes to the
 * protocol and the run continues, while a failed table write ends it.
 */
#include "console/update/additional_import.h"

#include <algorithm>
#include <string>
#include <utility>

#include "console/util/strings_files.h"
#include "console/util/translator.h"
#include "platform/api/file_system.h"
#include "shared/text/codepage.h"
#include "shared/text/trim.h"

namespace console::update {

using shared::Error;
using shared::Status;
using shared::text::Ru;

namespace {


std::string Trim(std::string_view text) { return std::string(shared::text::Trim(text)); }

// The texts before each tab, after the tab the line may lack has been added.
std::vector<std::string_view> TabPieces(std::string_view line) {
  // "a\tb" and "a\tb\t" both give a and b, while "a\t\t" gives a and an empty piece. An empty line
  // still gives one empty piece. The pieces are views into the line and must not outlive it.
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      // Only a line ending with a tab has no piece after its last tab.
      if (start < line.size() || pieces.empty()) pieces.push_back(line.substr(start));
      break;
    }
    pieces.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  return pieces;
}

std::string Cut(std::string_view text) { return std::string(text.substr(0, kImportMappingWidth)); }

Error FileNotFound(const std::string& file_name) {
  return Error{util::Translate(kImportFileNotFoundNumber, Ru("Файл не найден ")) + file_name, file_name};
}

}  // namespace

const std::vector<AdditionalField>& AdditionalFields() {
  static const std::vector<AdditionalField> fields = {
      {Ru("Модель"), "aModel"},        {Ru("ЗавНомер"), "aZavNum"},   {Ru("Пломба"), "aPlomba"},
      {Ru("Инвентарный"), "aInumber"}, {Ru("ВыпЗадачи"), "aZadachi"}, {Ru("ДПрихода"), "aD1"},
      {Ru("Поставщик"), "aShop"},      {Ru("ДГарантии"), "aDend"},    {Ru("Помещение"), "aRoom"},
      {Ru("РабМесто"), "aRabM"},       {Ru("Должность"), "aDolgn"},   {Ru("Телефон"), "aPhone"},
      {Ru("МатОтв"), "aFIO"},          {Ru("Стоимость"), "aPrice"},   {Ru("Накладная"), "aNaklad"},
  };
  return fields;
}

std::string AdditionalFieldName(std::string_view label) {
  for (const AdditionalField& field : AdditionalFields()) {
    // The match is byte for byte, so case and stray blanks in a label count.
    if (field.label == label) return field.name;
  }
  return {};
}

std::vector<std::string> SplitImportLine(std::string_view line) {
  std::vector<std::string> fields;
  for (std::string_view piece : TabPieces(line)) fields.push_back(Trim(piece));
  return fields;
}

std::vector<std::string> ImportColumnNames(std::string_view first_line) {
  std::vector<std::string> names;
  // Left untrimmed, unlike the values from SplitImportLine, because Run compares a name exactly
  // with the source text of a mapping row.
  for (std::string_view piece : TabPieces(first_line)) names.emplace_back(piece);
  return names;
}

AdditionalDataImport::AdditionalDataImport(archive::ArchiveTable& other, archive::tree::TreeModel& tree,
                                           const shared::Clock& clock)
    : other_(other), tree_(tree), clock_(clock) {}

bool AdditionalDataImport::FileNameAccepted(std::string_view file_name) { return file_name.size() > 3; }

Status AdditionalDataImport::OpenFile(const std::string& file_name) {
  if (!platform::FileExists(file_name)) return FileNotFound(file_name);
  auto data = platform::ReadWholeFile(file_name);
  if (!data) return data.error();
  size_t pos = 0;
  std::string first_line;
  util::ReadTextLine(*data, pos, first_line);
  // The members change only after the read has succeeded, so a failed open leaves the former file
  // and its columns in use.
  file_name_ = file_name;
  column_names_ = ImportColumnNames(first_line);
  // A choice made for a wider file is dropped: with 3 columns in the new file, index 4 becomes -1
  // but index 2 stays.
  if (index_column_ >= static_cast<int>(column_names_.size())) index_column_ = -1;
  return {};
}

shared::Result<std::vector<std::vector<std::string>>> AdditionalDataImport::Preview(size_t lines) const {
  if (!platform::FileExists(file_name_)) return FileNotFound(file_name_);
  auto data = platform::ReadWholeFile(file_name_);
  if (!data) return data.error();
  std::vector<std::vector<std::string>> rows;
  size_t pos = 0;
  std::string line;
  while (rows.size() < lines && util::ReadTextLine(*data, pos, line)) rows.push_back(SplitImportLine(line));
  return rows;
}

bool AdditionalDataImport::IndexChosen() const {
  return index_column_ >= 0 && index_column_ < static_cast<int>(column_names_.size());
}

void AdditionalDataImport::AddMapping(std::string_view from, std::string_view to) {
  mapping_.push_back({Cut(from), Cut(to)});
}

void AdditionalDataImport::SetMapping(size_t row, std::string_view from, std::string_view to) {
  if (row < mapping_.size()) mapping_[row] = {Cut(from), Cut(to)};
}

void AdditionalDataImport::DeleteMapping(size_t row) {
  if (row < mapping_.size()) mapping_.erase(mapping_.begin() + static_cast<std::ptrdiff_t>(row));
}

void AdditionalDataImport::Close() { mapping_.clear(); }

std::vector<std::string> AdditionalDataImport::CollectUnos() {
  std::vector<std::string> unos;
  for (archive::tree::NodeHandle node : tree_.PreOrder()) unos.push_back(tree_.NewAddData(node, clock_).UNO);
  // Run looks indexes up with binary_search, which needs this order.
  std::sort(unos.begin(), unos.end());
  return unos;
}

Status AdditionalDataImport::WriteValue(const std::string& uno, const std::string& name, const std::string& value) {
  // Existing rows are compared with the name as CutName shapes it, while AppendRow below gets the
  // name uncut.
  const std::string stored_name = archive::CutName(name);
  for (const archive::TableRow& row : other_.Rows(uno)) {
    if (row.group != archive::kMainGroup || row.name != stored_name) continue;
    // The first matching row settles the matter. Without the replace option it keeps its text,
    // even an empty one, and neither counter moves.
    if (!replace_) return {};
    Status replaced = other_.ReplaceText(row.recno, value);
    if (replaced) ++counters_.replaced;
    return replaced;
  }
  Status added = other_.AppendRow(uno, archive::kMainGroup, name, value);
  if (added) ++counters_.added;
  return added;
}

Status AdditionalDataImport::Run() {
  counters_ = {};
  protocol_.clear();
  // Comes before the file checks, so the nodes get their UNOs even when the file turns out to be
  // missing.
  const std::vector<std::string> unos = CollectUnos();

  if (!platform::FileExists(file_name_)) return FileNotFound(file_name_);
  auto data = platform::ReadWholeFile(file_name_);
  if (!data) return data.error();

  // Resolved once: a row naming an unknown column or label is skipped silently.
  struct Target {
    size_t column;
    std::string name;
  };
  std::vector<Target> targets;
  for (const ImportMapping& row : mapping_) {
    // When several columns share a name, the first one is taken.
    auto column = std::find(column_names_.begin(), column_names_.end(), row.from);
    std::string name = AdditionalFieldName(row.to);
    if (column == column_names_.end() || name.empty()) continue;
    targets.push_back({static_cast<size_t>(column - column_names_.begin()), std::move(name)});
  }

  const std::string bad_index = util::Translate(kImportBadIndexNumber, Ru("Неверный индекс :"));
  const std::string line_word = util::Translate(kImportLineNumber, Ru(" строка "));
  size_t pos = 0;
  std::string line;
  Status status;
  // A failed write leaves the inner loop and then fails this condition, so no further line is
  // read.
  while (status && util::ReadTextLine(*data, pos, line)) {
    ++counters_.lines_read;
    if (has_header_ && counters_.lines_read == 1) continue;
    const std::vector<std::string> fields = SplitImportLine(line);
    // A line may be shorter than the header. Column 5 of a line with 3 fields reads as empty text,
    // and that empty text is written like any other value.
    auto field = [&](size_t column) { return column < fields.size() ? fields[column] : std::string(); };
    const std::string index = index_column_ >= 0 ? field(static_cast<size_t>(index_column_)) : std::string();
    // An index is refused only if it fails both tests: it is not 12 characters long and no node
    // has it. An empty index, which is also what index column -1 gives, therefore normally ends up
    // in the protocol.
    if (index.size() != kImportUnoLength && !std::binary_search(unos.begin(), unos.end(), index)) {
      protocol_.push_back(bad_index + index + line_word + std::to_string(counters_.lines_read));
      continue;
    }
    for (const Target& target : targets) {
      status = WriteValue(index, target.name, field(target.column));
      if (!status) break;
    }
  }

  // Counted before the "no errors" line is added, which would otherwise count as an error itself.
  counters_.errors = static_cast<int>(protocol_.size());
  if (protocol_.empty()) {
    protocol_.push_back(util::Translate(kImportNoIndexErrorsNumber, Ru("Ошибок индекса не найдено")));
  }
  return status;
}

}  // namespace console::update
