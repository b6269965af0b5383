#pragma once

// The result tree on the page "  Результаты проверки  ": shows a core::ResultTree and
// offers its commands (popup menu, Enter, double click, Ctrl+C). What a command does
// is bound by the owner through the callbacks; an unbound command does nothing.

#include <QTreeWidget>
#include <functional>

#include "watchdog/core/result_tree.h"

class QAction;

namespace watchdog::ui {

class ResultTreeView : public QTreeWidget {
 public:
  explicit ResultTreeView(QWidget* parent = nullptr);

  // Rebuilds the widget from the tree: every node with its icon and mark, nodes that
  // a rule asked for expanded, all of them with `expand_all`; the first node selected.
  void ShowTree(const core::ResultTree& tree, bool expand_all);
  // The result node of the selected item; -1 when nothing is selected.
  int CurrentNode() const;
  int NodeOf(const QTreeWidgetItem* item) const;
  QTreeWidgetItem* ItemOf(int node) const;

  // "Просмотреть конфигурацию !", "Скопировать строку", "Амнистия !", with the node.
  std::function<void(int node)> on_view_config;
  std::function<void(int node)> on_copy_line;
  std::function<void(int node)> on_amnesty;

  QAction* view_action() const { return view_action_; }
  QAction* copy_action() const { return copy_action_; }
  QAction* amnesty_action() const { return amnesty_action_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Run(const std::function<void(int)>& command);

  std::vector<QTreeWidgetItem*> items_;
  QAction* view_action_ = nullptr;
  QAction* copy_action_ = nullptr;
  QAction* amnesty_action_ = nullptr;
};

}  // namespace watchdog::ui
