#pragma once

// The console's INI-format file: the whole file in memory as ordered sections of
// "name=value" lines, normalised while loading and written back whole when changed.
//
// A writable instance holds its file for its whole life: a second writable instance
// on the same file fails with "Cannot open file <name>", and the agent's and the
// watchdog's writers are refused too; readers are never blocked. A read-only
// instance never writes and never blocks anybody. A UTF-8 byte-order mark at the start
// of the file (as editors save it) is skipped on loading and written back on saving.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "console/util/section_list.h"
#include "platform/api/file_system.h"
#include "shared/util/result.h"

namespace console::util {

class TuxIniFile {
 public:
  // Decides which of two same-named sections survives loading: true keeps the
  // earlier one, false the later one.
  using DuplicateSectionEvent =
      std::function<bool(const std::string& name, const Lines& earlier, const Lines& later)>;

  // Loads the file when the name is not empty. A missing file gives an empty
  // instance; an existing file that cannot be opened gives "Cannot open file <name>".
  static shared::Result<std::unique_ptr<TuxIniFile>> Create(const std::string& file_name, bool read_only);

  TuxIniFile(const TuxIniFile&) = delete;
  TuxIniFile& operator=(const TuxIniFile&) = delete;
  // Saves pending changes and lets the file go.
  virtual ~TuxIniFile();

  // Saves pending changes, lets the file go, and loads the new one (if not empty).
  shared::Status Rename(const std::string& file_name);
  // Replaces the content with the given text as if it had been loaded from a file;
  // used for nameless instances.
  void LoadFromText(std::string_view text);

  virtual std::string ReadString(std::string_view section, std::string_view name, std::string_view default_value);
  // An empty name erases the section, or saves when section and value are empty too.
  virtual void WriteString(std::string_view section, std::string_view name, std::string_view value);
  // Decimal, or hexadecimal after "0x" (any case) or "$"; otherwise the default.
  virtual int ReadInteger(std::string_view section, std::string_view name, int default_value);
  virtual void WriteInteger(std::string_view section, std::string_view name, int value);
  virtual bool ReadBool(std::string_view section, std::string_view name, bool default_value);
  virtual void WriteBool(std::string_view section, std::string_view name, bool value);
  // Appends the names of the section's lines to the list.
  virtual void ReadSection(std::string_view section, Lines& list);
  // The section's (name, value) pairs in file order, each value as ReadString gives it
  // for that name (a name that occurs twice gets the first occurrence's value both times).
  virtual std::vector<std::pair<std::string, std::string>> ReadSectionPairs(std::string_view section);
  // The same pairs as views into the file's lines, valid until the next change of the
  // instance: for a reader that copies what it keeps anyway.
  virtual std::vector<std::pair<std::string_view, std::string_view>> ReadSectionViews(std::string_view section);
  // Replaces the list with the section names.
  virtual void ReadSections(Lines& list);
  // Sets every "name=value" line of the section in the list (see SetNameValue).
  virtual void ReadSectionValues(std::string_view section, Lines& list);
  virtual void EraseSection(std::string_view section);
  virtual void DeleteKey(std::string_view section, std::string_view name);
  // Appends the file as it would be written: headers, lines, an empty line after each
  // section that has lines.
  virtual void GetStrings(Lines& list);
  // Writes the file when it was modified. A failed write leaves the old file whole
  // and the changes pending.
  virtual shared::Status UpdateFile();

  const std::string& FileName() const { return file_name_; }
  bool Modified() const { return modified_; }
  bool ReadOnly() const { return read_only_; }
  const TSectionList& Sections() const { return sections_; }
  void SetOnDuplicateSection(DuplicateSectionEvent event) { on_duplicate_section_ = std::move(event); }

 protected:
  TuxIniFile(std::string file_name, bool read_only) : file_name_(std::move(file_name)), read_only_(read_only) {}

 private:
  shared::Status Load();
  void Parse(std::string_view text);
  void ResolveDuplicates();
  // Index of the section, looked up from the section cursor; -1 when missing.
  int FindSection(std::string_view section);
  static int FindLine(const Lines& lines, std::string_view name);
  // FindLine for reading: long sections are searched through an index of their names.
  int FindLineToRead(int section, std::string_view name);
  void ForgetLineIndex() { indexed_section_ = -1; }
  std::string Serialize() const;

  std::string file_name_;
  std::optional<platform::HeldFile> handle_;
  bool modified_ = false;
  TSectionList sections_;
  int section_cursor_ = 0;
  // Folded name -> its first line, for one section; every change forgets it.
  int indexed_section_ = -1;
  std::unordered_map<std::string, int> line_index_;
  bool read_only_ = false;
  bool byte_order_mark_ = false;
  DuplicateSectionEvent on_duplicate_section_;
};

}  // namespace console::util
