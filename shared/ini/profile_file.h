#pragma once

// INI files with the semantics of the Windows profile functions, kept in memory.
//
// Promise: sections and keys are found without regard to case (Latin and Cyrillic
// letters of code page 1251); the first matching section and the first matching key
// win; blanks around keys and values are dropped and a value enclosed in a pair of
// double or single quotes loses them on reading; at most 1023 characters are read; a
// default comes back without its trailing spaces. A write replaces the first matching
// entry in place (a line that already holds the value stays as it stands), appends a
// new key after the last key of its section and a new section at the end of the file;
// blanks around the value are not written, and a key holding "=" is the text before it
// at once, as after a reload. A name alone on its line is that key without a value: it
// reads as the default, hides later entries of the key and takes the value of a write.
// Other lines the programs do not understand (comments, blank lines) are kept as they
// stand. A file that starts with a UTF-8 byte-order mark (as editors save it) is UTF-8:
// the programs read it in code page 1251, and what they write goes in as UTF-8 after
// the mark. Nothing reaches the disk until Flush (or Close, or destruction); every
// write-back replaces the file safely and reports its failure.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/util/result.h"

namespace shared::ini {

// What the profile functions return at most for one value.
inline constexpr size_t kMaxValueLength = 1023;
// The buffer the programs hand to a listing of key or section names.
inline constexpr size_t kListingBufferBytes = 8192;
// What an editor that saves UTF-8 puts before the first line.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

class ProfileFile {
 public:
  enum class Mode { kReadWrite, kReadOnly };

  // Loads the file; a missing file is an empty one (it is created by the first flush
  // after a write). A read-only file is never written back.
  static Result<ProfileFile> Open(const std::string& path, Mode mode = Mode::kReadWrite);
  // A nameless file over the given text; it is never written anywhere.
  static ProfileFile FromText(std::string_view text);

  ProfileFile(ProfileFile&& other) noexcept;
  ProfileFile& operator=(ProfileFile&& other) noexcept;
  ProfileFile(const ProfileFile&) = delete;
  ProfileFile& operator=(const ProfileFile&) = delete;
  // Writes pending changes back; use Close to learn whether that worked.
  ~ProfileFile();

  const std::string& path() const { return path_; }
  bool read_only() const { return mode_ == Mode::kReadOnly; }
  // True while changes wait for Flush.
  bool dirty() const { return dirty_; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view default_value) const;
  // Decimal, or hexadecimal after "0x"; anything else gives the default.
  int ReadInteger(std::string_view section, std::string_view key, int default_value) const;
  bool ReadBool(std::string_view section, std::string_view key, bool default_value) const;
  bool HasSection(std::string_view section) const;
  bool HasKey(std::string_view section, std::string_view key) const;

  // Line breaks inside a key or value would split the entry; they become blanks.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, long long value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  // Key names of the first matching section in file order (repeats included).
  std::vector<std::string> ReadKeys(std::string_view section) const;
  // The same, cut as the profile functions cut it for a buffer of `buffer_bytes`
  // bytes: each name takes its length plus one zero byte and the list one more;
  // the name that no longer fits is cut short, and nothing follows it.
  std::vector<std::string> ReadKeys(std::string_view section, size_t buffer_bytes) const;
  // "key=value" lines of a section built from the key list and the read value:
  // entries with an empty value are left out, a repeated key is listed once.
  std::vector<std::string> ReadEntries(std::string_view section) const;
  // Section names in file order.
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSections(size_t buffer_bytes) const;

  // Removes every section of that name with all its lines.
  void EraseSection(std::string_view section);
  // Removes the first matching entry.
  void DeleteKey(std::string_view section, std::string_view key);

  // Writes pending changes back to the file. The old file survives any failure and
  // the changes stay pending.
  Status Flush();
  // Flush; the object stays usable.
  Status Close() { return Flush(); }

  // The text that Flush writes: code page 1251, every line ended by CR LF; after the
  // byte-order mark, when the file had one, UTF-8 with its untouched lines as they were.
  std::string Text() const;

 private:
  struct Line {
    std::string text;    // the line without its end, in code page 1251
    std::string folded;  // folded key of an entry or a bare name; empty for other lines
    bool entry = false;
    // A name alone on its line: to the profile functions that key without a value,
    // found (and read as the default) before any later entry of it.
    bool bare = false;
    // The line's bytes when the file holds it otherwise than Text would write `text`
    // (a UTF-8 line with characters 1251 has not, a 1251 line in a marked file).
    std::string original;
  };
  struct Section {
    std::string header;           // the header line; empty for the lines before the first header
    std::string header_original;  // as Line::original
    std::string name;
    std::string folded;
    std::vector<Line> lines;
    // A big section (garvel.ini keeps one key per watched file) is searched through a
    // hash table of its entries' line numbers, built at the first lookup.
    mutable std::vector<uint32_t> index;
    mutable bool indexed = false;
  };

  ProfileFile(std::string path, Mode mode) : path_(std::move(path)), mode_(mode) {}
  void Parse(std::string_view text);
  const Section* FindSection(std::string_view folded) const;
  Section* FindSection(std::string_view folded);
  static const Line* FindLine(const Section& section, std::string_view folded_key);
  static size_t FindLineIndex(const Section& section, std::string_view folded_key);
  static void IndexLine(const Section& section, size_t line);
  static std::string ValueOf(const Line& line);

  std::string path_;
  Mode mode_ = Mode::kReadWrite;
  std::vector<Section> sections_;  // sections_[0] holds what stands before the first header
  bool byte_order_mark_ = false;
  bool dirty_ = false;
  bool owns_ = true;  // false once moved from
};

}  // namespace shared::ini
