#include "watchdog/core/result_tree.h"

namespace watchdog::core {

std::vector<int> ResultTree::TreeOrder() const {
  // Children are added after their parents, so one pass groups them by parent.
  std::vector<std::vector<int>> children(nodes_.size());
  std::vector<int> tops;
  for (int i = 0; i < size(); ++i) {
    const int parent = nodes_[static_cast<size_t>(i)].parent;
    (parent < 0 ? tops : children[static_cast<size_t>(parent)]).push_back(i);
  }
  std::vector<int> order;
  order.reserve(nodes_.size());
  std::vector<int> stack(tops.rbegin(), tops.rend());
  while (!stack.empty()) {
    const int node = stack.back();
    stack.pop_back();
    order.push_back(node);
    const auto& kids = children[static_cast<size_t>(node)];
    stack.insert(stack.end(), kids.rbegin(), kids.rend());
  }
  return order;
}

std::string ResultTree::IndentedText() const {
  std::string text;
  for (int node : TreeOrder()) {
    text.append(static_cast<size_t>(Level(node)), '\t');
    text += nodes_[static_cast<size_t>(node)].text;
    text += "\r\n";
  }
  return text;
}

int ResultTree::AncestorWithIcon(int index, int icon) const {
  for (int n = index; n >= 0; n = nodes_[static_cast<size_t>(n)].parent)
    if (nodes_[static_cast<size_t>(n)].icon == icon) return n;
  return -1;
}

}  // namespace watchdog::core
