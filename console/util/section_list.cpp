/*
 * Keeps named sections in order, with a folded copy of each name so that a lookup folds only the
 * text it seeks. A hit moves the starting point of the next lookup; removing sections resets it,
 * because indexes may have shifted.
 */
#include "console/util/section_list.h"

#include "shared/text/upper_case.h"

namespace console::util {

int TSectionList::IndexOf(std::string_view name) {
  const int count = Count();
  if (count == 0) return -1;
  const std::string folded = shared::text::FoldCase(name);
  const int start = position_ < count ? position_ : 0;
  for (int k = 0; k < count; ++k) {
    // With 4 sections and position 2 the order is 2, 3, 0, 1.
    const int i = (start + k) % count;
    if (entries_[i].folded == folded) {
      position_ = i;
      return i;
    }
  }
  return -1;
}

int TSectionList::Add(std::string name) {
  Entry entry;
  entry.folded = shared::text::FoldCase(name);
  entry.name = std::move(name);
  entry.lines = std::make_unique<Lines>();
  entries_.push_back(std::move(entry));
  return Count() - 1;
}

void TSectionList::Delete(int index) {
  entries_.erase(entries_.begin() + index);
  position_ = 0;
}

// Needs a flag for each section, as `keep` is read without a size check.
void TSectionList::Retain(const std::vector<bool>& keep) {
  size_t out = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!keep[i]) continue;
    if (out != i) entries_[out] = std::move(entries_[i]);
    ++out;
  }
  entries_.resize(out);
  position_ = 0;
}

void TSectionList::Clear() {
  entries_.clear();
  position_ = 0;
}

}  // namespace console::util
