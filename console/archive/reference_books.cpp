/*
 * Loads one small text list at a time, lets it be edited in memory and writes it back, one value
 * per line. Choose saves the open book before it loads the next, and values_, current_ and
 * modified_ together describe that open book. Edits reach the disk only through SaveSpravki, which
 * Close also calls, so dropping the object without it loses them. Until Activate or Choose opens a
 * book, current_ is -1 and Add refuses.
 */
#include "console/archive/reference_books.h"

#include <algorithm>
#include <utility>

#include "platform/api/file_system.h"
#include "shared/text/trim.h"
#include "shared/text/upper_case.h"

namespace console::archive {

TSpravki::TSpravki(const std::vector<IniEntry>& books, std::function<bool()> is_protected)
    : is_protected_(std::move(is_protected)) {
  for (const IniEntry& entry : books) {
    // A line with nothing before "=" names no book.
    if (entry.key.empty()) continue;
    books_.push_back({entry.key, entry.value});
  }
}

shared::Status TSpravki::Activate() {
  // The flag is cleared without a save, so activating again discards pending changes and starts
  // from the file.
  modified_ = false;
  values_.clear();
  current_ = -1;
  if (books_.empty()) return shared::Status::Ok();
  return LoadSpravki(0);
}

shared::Status TSpravki::Choose(int book) {
  if (book < 0 || book >= static_cast<int>(books_.size())) {
    return shared::Error{"No such reference book", std::to_string(book)};
  }
  // LoadSpravki clears values_, so a failed save has to end the call here, while the edits are
  // still held.
  if (shared::Status saved = SaveSpravki(); !saved) return saved;
  return LoadSpravki(book);
}

shared::Status TSpravki::LoadSpravki(int book) {
  values_.clear();
  modified_ = false;
  current_ = book;
  const std::string& file = books_[book].file;
  // A book whose file does not exist opens as an empty list, not as an error.
  if (!platform::FileExists(file)) return shared::Status::Ok();
  auto content = platform::ReadWholeFile(file);
  if (!content) return content.error();
  std::string_view rest = *content;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) values_.emplace_back(line);
    // A last line without a line feed has been added by now: "b\r\na" gives "b" and "a".
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  Sort();
  return shared::Status::Ok();
}

void TSpravki::Sort() {
  // Values that are equal after folding keep their relative order, so sorting again does not
  // shuffle them.
  std::stable_sort(values_.begin(), values_.end(), [](const std::string& a, const std::string& b) {
    return shared::text::FoldCase(a) < shared::text::FoldCase(b);
  });
}

bool TSpravki::Add(std::string_view entry) {
  // Trim serves only the blank test; the entry is stored with its outer spaces.
  if (current_ < 0 || shared::text::Trim(entry).empty()) return false;
  values_.emplace_back(entry);
  Sort();
  modified_ = true;
  return true;
}

std::string TSpravki::Remove(int index) {
  if (index < 0 || index >= static_cast<int>(values_.size())) return {};
  std::string value = std::move(values_[index]);
  values_.erase(values_.begin() + index);
  modified_ = true;
  return value;
}

std::string TSpravki::GetSelectedString(int index) const {
  if (index < 0 || index >= static_cast<int>(values_.size())) return {};
  return values_[index];
}

shared::Status TSpravki::SaveSpravki() {
  const bool write = modified_ && current_ >= 0 && !(is_protected_ && is_protected_());
  modified_ = false;
  if (!write) return shared::Status::Ok();
  std::string content;
  for (const std::string& value : values_) content += value + "\r\n";
  if (shared::Status status = platform::ReplaceFile(books_[current_].file, content); !status) {
    // The changes stay pending so that a later save can still write them.
    modified_ = true;
    return status;
  }
  return shared::Status::Ok();
}

}  // namespace console::archive
