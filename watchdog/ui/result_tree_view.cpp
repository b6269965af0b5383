/*
 * Fills a tree widget from a core::ResultTree and turns clicks and keys into calls on the owner's
 * callbacks. ShowTree stamps each item with its index in the result tree and keeps the items in
 * items_ by the same index, so NodeOf and ItemOf translate in both directions. Menu, Enter and
 * copy commands act on the current item through Run, while a double click passes the item that was
 * hit.
 */
#include "watchdog/ui/result_tree_view.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>

#include "shared/qt/qt_text.h"
#include "watchdog/ui/result_icons.h"

namespace watchdog::ui {

using shared::qt::FromCp1251;
using shared::qt::Rus;

namespace {
constexpr int kNodeRole = Qt::UserRole + 1;
}

ResultTreeView::ResultTreeView(QWidget* parent) : QTreeWidget(parent) {
  setObjectName("ResultTree");
  setColumnCount(1);
  setHeaderHidden(true);
  setIconSize(kNodeIconSize);
  setUniformRowHeights(true);
  setExpandsOnDoubleClick(false);
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  header()->setStretchLastSection(false);

  view_action_ = new QAction(Rus("Просмотреть конфигурацию !"), this);
  view_action_->setObjectName("ViewConfigAction");
  copy_action_ = new QAction(Rus("Скопировать строку"), this);
  copy_action_->setObjectName("CopyLineAction");
  copy_action_->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
  // The shortcut works only while the tree itself has the focus, so Ctrl+C in other controls of
  // the window is left to them.
  copy_action_->setShortcutContext(Qt::WidgetShortcut);
  amnesty_action_ = new QAction(Rus("Амнистия !"), this);
  amnesty_action_->setObjectName("AmnestyAction");
  addAction(view_action_);
  addAction(copy_action_);
  addAction(amnesty_action_);
  setContextMenuPolicy(Qt::ActionsContextMenu);

  connect(view_action_, &QAction::triggered, this, [this] { Run(on_view_config); });
  connect(copy_action_, &QAction::triggered, this, [this] { Run(on_copy_line); });
  connect(amnesty_action_, &QAction::triggered, this, [this] { Run(on_amnesty); });
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
    // Top-level items have no parent and do not answer a double click.
    if (item != nullptr && item->parent() != nullptr && on_view_config) on_view_config(NodeOf(item));
  });
}

void ResultTreeView::Run(const std::function<void(int)>& command) {
  const int node = CurrentNode();
  if (node >= 0 && command) command(node);
}

void ResultTreeView::ShowTree(const core::ResultTree& tree, bool expand_all) {
  clear();
  // clear() has deleted the old items, so pointers got earlier from ItemOf are dead from here on.
  items_.assign(static_cast<size_t>(tree.size()), nullptr);
  for (int i = 0; i < tree.size(); ++i) {
    const core::ResultNode& node = tree[i];
    // A parent must come before its children; an index that is negative or not below i puts the
    // node at the top level.
    QTreeWidgetItem* parent =
        node.parent >= 0 && node.parent < i ? items_[static_cast<size_t>(node.parent)] : nullptr;
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, FromCp1251(node.text));
    item->setIcon(0, NodeIcon(node.icon, node.mark));
    item->setData(0, kNodeRole, i);
    items_[static_cast<size_t>(i)] = item;
  }
  // A node a rule expands is also brought into view.
  for (int i = 0; i < tree.size(); ++i) {
    if (!tree[i].expand) continue;
    // Expanding the node alone would leave it hidden inside a folded ancestor, so the walk goes up
    // to the root.
    for (QTreeWidgetItem* item = items_[static_cast<size_t>(i)]; item != nullptr; item = item->parent())
      item->setExpanded(true);
  }
  if (expand_all) expandAll();
  if (topLevelItemCount() > 0) setCurrentItem(topLevelItem(0));
}

int ResultTreeView::NodeOf(const QTreeWidgetItem* item) const {
  return item == nullptr ? -1 : item->data(0, kNodeRole).toInt();
}

int ResultTreeView::CurrentNode() const { return NodeOf(currentItem()); }

QTreeWidgetItem* ResultTreeView::ItemOf(int node) const {
  if (node < 0 || node >= static_cast<int>(items_.size())) return nullptr;
  return items_[static_cast<size_t>(node)];
}

void ResultTreeView::keyPressEvent(QKeyEvent* event) {
  // The keypad's Enter carries KeypadModifier, so only Ctrl, Alt and Shift are tested; with one of
  // them the key goes to the base class.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) == 0) {
    Run(on_view_config);
    return;
  }
  if (event->matches(QKeySequence::Copy)) {
    Run(on_copy_line);
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

}  // namespace watchdog::ui
