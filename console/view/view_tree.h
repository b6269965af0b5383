#pragma once

// A tree of texts with icons as the right pane shows it, kept flat: items in the order
// they were added, each naming its parent, so that a builder may hang rows under any
// item it made before.

#include <string>
#include <string_view>
#include <vector>

#include "shared/text/printable.h"

namespace console::view {

struct ViewItem {
  std::string text;  // code page 1251
  int icon = 0;
  int parent = -1;  // -1: top level
};

class ViewTree {
 public:
  // Texts come from other computers' files and the tree: control characters are shown
  // as "\xNN", so that every item stays one line.
  int Add(int parent, std::string_view text, int icon) {
    items_.push_back(ViewItem{shared::text::Printable(text), icon, parent});
    return static_cast<int>(items_.size()) - 1;
  }
  const std::vector<ViewItem>& items() const { return items_; }
  const ViewItem& operator[](int index) const { return items_[static_cast<size_t>(index)]; }
  int size() const { return static_cast<int>(items_.size()); }
  bool empty() const { return items_.empty(); }
  void Clear() { items_.clear(); }
  // The items under `parent` (-1: the top level) in the order they were added.
  std::vector<int> Children(int parent) const {
    std::vector<int> out;
    for (int i = 0; i < size(); ++i) {
      if (items_[static_cast<size_t>(i)].parent == parent) out.push_back(i);
    }
    return out;
  }

 private:
  std::vector<ViewItem> items_;
};

}  // namespace console::view
