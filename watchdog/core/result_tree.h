#pragma once

// The result tree of the checks of one program run, as data: the window shows it with
// icons and state marks, the batch mode prints it, the log takes its texts. Results of
// successive checks are appended to the same tree.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "shared/text/printable.h"

namespace watchdog::core {

// Icon indexes of the image list.
enum ResultIcon {
  kNoIcon = -1,
  kIconFolder = 1,
  kIconComputer = 2,
  kIconCounter = 3,
  kIconOther = 4,
  kIconRemote = 5,
  kIconModem = 6,
  kIconWarning = 7,
  kIconShareAdded = 8,
  kIconSmart = 9,
  kIconRemoved = 10,
  kIconAdded = 11,
};
// State marks.
enum ResultMark { kNoMark = -1, kMarkFlagged = 4, kMarkRuleMatched = 12 };

struct ResultNode {
  std::string text;   // code page 1251, one line: control characters are shown as "\xNN"
  int parent = -1;    // index of the parent node; -1 at the top
  int icon = kNoIcon;
  int mark = kNoMark;
  std::string file;   // the configuration file in its folder as listed; empty: none
  bool expand = false;  // a rule asked to expand it
};

class ResultTree {
 public:
  // Node texts carry names and lines of other computers' files; a control character
  // among them would split the node's line in the log and the saved tree.
  int Add(int parent, std::string_view text, int icon = kNoIcon, int mark = kNoMark, std::string file = {}) {
    nodes_.push_back(ResultNode{shared::text::Printable(text), parent, icon, mark, std::move(file), false});
    return static_cast<int>(nodes_.size()) - 1;
  }
  ResultNode& operator[](int index) { return nodes_[static_cast<size_t>(index)]; }
  const ResultNode& operator[](int index) const { return nodes_[static_cast<size_t>(index)]; }
  int size() const { return static_cast<int>(nodes_.size()); }
  bool empty() const { return nodes_.empty(); }
  const std::vector<ResultNode>& nodes() const { return nodes_; }

  int Level(int index) const {
    int level = 0;
    for (int p = nodes_[static_cast<size_t>(index)].parent; p >= 0; p = nodes_[static_cast<size_t>(p)].parent) ++level;
    return level;
  }
  std::vector<int> Children(int parent) const {
    std::vector<int> out;
    for (int i = 0; i < size(); ++i)
      if (nodes_[static_cast<size_t>(i)].parent == parent) out.push_back(i);
    return out;
  }
  // Node indexes in tree order (a node, then its children, depth first).
  std::vector<int> TreeOrder() const;
  // One node a line, one tab per level, CR LF line ends (the "Сохранить... " file).
  std::string IndentedText() const;
  // The nearest node on the way to the top (the node itself included) with that icon;
  // -1 when there is none.
  int AncestorWithIcon(int index, int icon) const;

 private:
  std::vector<ResultNode> nodes_;
};

}  // namespace watchdog::core
