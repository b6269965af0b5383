/*
 * Serves the node tree to Qt views by storing the node handle itself in each index's internal id,
 * so no wrapper objects are kept per node. Reads go straight to the tree model, while renames and
 * drops are handed to the editor. The resulting changes come back through the observer calls at
 * the end, and only these tell the views that rows have changed. An invalid index and kNoNode
 * stand for each other and mean the invisible root.
 */
#include "console/ui/main/tree_item_model.h"

#include <QBrush>
#include <QFont>
#include <QMimeData>
#include <QPalette>

#include "shared/qt/qt_text.h"

namespace console::ui {

using console::archive::tree::kNoNode;

TreeItemModel::TreeItemModel(console::archive::tree::TreeModel& tree, console::archive::tree::TreeEditor& editor,
                             std::function<QIcon(int kind)> icon, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree), editor_(editor), icon_(std::move(icon)) {
  // The destructor calls back into the tree to unregister, so the tree must outlive this model.
  tree_.AddObserver(this);
}

TreeItemModel::~TreeItemModel() { tree_.RemoveObserver(this); }

QModelIndex TreeItemModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  // An invalid parent becomes kNoNode here, whose children are the top-level nodes.
  const auto& children = tree_.Children(NodeOf(parent));
  if (static_cast<size_t>(row) >= children.size()) return {};
  return createIndex(row, 0, static_cast<quintptr>(children[static_cast<size_t>(row)]));
}

QModelIndex TreeItemModel::parent(const QModelIndex& child) const {
  const NodeHandle node = NodeOf(child);
  if (node == kNoNode) return {};
  // IndexOf turns kNoNode into an invalid index, which is how Qt recognises a top-level row.
  return IndexOf(tree_.Parent(node));
}

int TreeItemModel::rowCount(const QModelIndex& parent) const {
  // By Qt's convention only column 0 has children.
  if (parent.isValid() && parent.column() != 0) return 0;
  return static_cast<int>(tree_.Children(NodeOf(parent)).size());
}

int TreeItemModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TreeItemModel::data(const QModelIndex& index, int role) const {
  const NodeHandle node = NodeOf(index);
  if (node == kNoNode) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
      return shared::qt::FromCp1251(tree_.Text(node));
    case Qt::DecorationRole:
      return icon_ ? icon_(tree_.Kind(node)) : QIcon();
    case Qt::ForegroundRole:
      // Nodes picked for a move are drawn greyed, as cut.
      if (editor_.IsSelected(node)) return QBrush(QPalette().color(QPalette::Disabled, QPalette::Text));
      return {};
    case Qt::FontRole:
      if (editor_.IsSelected(node)) {
        QFont font;
        font.setItalic(true);
        return font;
      }
      return {};
    default:
      return {};
  }
}

bool TreeItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const NodeHandle node = NodeOf(index);
  if (role != Qt::EditRole || node == kNoNode) return false;
  const std::string text = shared::qt::ToCp1251(value.toString());
  // Closing the cell editor without a change ends here, so the tree editor sees no rename. The
  // comparison is made in the stored encoding, after the conversion.
  if (text == tree_.Text(node)) return false;
  return editor_.RenameNode(node, text);
}

Qt::ItemFlags TreeItemModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (editable_) flags |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  return flags;
}

QStringList TreeItemModel::mimeTypes() const { return {QLatin1String(kMimeType)}; }

QMimeData* TreeItemModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty()) return nullptr;
  auto* data = new QMimeData;
  // Only the first index travels, as its handle in decimal text: node 42 is carried as "42".
  data->setData(QLatin1String(kMimeType), QByteArray::number(NodeOf(indexes.front())));
  return data;
}

TreeItemModel::NodeHandle TreeItemModel::DraggedNode(const QMimeData* data) {
  if (data == nullptr || !data->hasFormat(QLatin1String(kMimeType))) return kNoNode;
  bool ok = false;
  const NodeHandle node = data->data(QLatin1String(kMimeType)).toUInt(&ok);
  return ok ? node : kNoNode;
}

// Qt passes row -1 for a drop onto an item, and that item is then the target. A row from 0 up is a
// gap between the parent's children: with three children, row 1 gives the second child, while row
// 3, below the last, gives kNoNode and the drop is refused.
TreeItemModel::NodeHandle TreeItemModel::DropTarget(int row, const QModelIndex& parent) const {
  if (row < 0) return NodeOf(parent);
  const auto& children = tree_.Children(NodeOf(parent));
  if (static_cast<size_t>(row) >= children.size()) return kNoNode;
  return children[static_cast<size_t>(row)];
}

bool TreeItemModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                    const QModelIndex& parent) const {
  if (!editable_ || action != Qt::MoveAction) return false;
  const NodeHandle dragged = DraggedNode(data);
  const NodeHandle target = DropTarget(row, parent);
  // The dragged handle comes from plain text, so it has to be checked against the tree as it
  // stands now.
  if (dragged == kNoNode || target == kNoNode || !tree_.IsAlive(dragged)) return false;
  return editor_.CanDropBefore(dragged, target);
}

bool TreeItemModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                 const QModelIndex& parent) {
  if (!canDropMimeData(data, action, row, column, parent)) return false;
  editor_.DragBefore(DraggedNode(data), DropTarget(row, parent));
  return false;
}

TreeItemModel::NodeHandle TreeItemModel::NodeOf(const QModelIndex& index) const {
  // An internal id means a node handle only in this model's own indexes, so those of another
  // model, such as a proxy, count as no node.
  if (!index.isValid() || index.model() != this) return kNoNode;
  return static_cast<NodeHandle>(index.internalId());
}

QModelIndex TreeItemModel::IndexOf(NodeHandle node) const {
  if (node == kNoNode || !tree_.IsAlive(node)) return {};
  return createIndex(tree_.Row(node), 0, static_cast<quintptr>(node));
}

// Only the two roles whose answer in data() depends on the move selection are announced.
void TreeItemModel::Repaint(NodeHandle node) {
  const QModelIndex at = IndexOf(node);
  if (at.isValid()) emit dataChanged(at, at, {Qt::ForegroundRole, Qt::FontRole});
}

void TreeItemModel::BeginInsert(NodeHandle parent, int row) {
  ++inserts_;
  beginInsertRows(IndexOf(parent), row, row);
}
void TreeItemModel::EndInsert() { endInsertRows(); }
void TreeItemModel::BeginRemove(NodeHandle parent, int row) { beginRemoveRows(IndexOf(parent), row, row); }
void TreeItemModel::EndRemove() { endRemoveRows(); }

// Qt takes to_row as the row to insert before, counted while the node is still in its old place:
// moving the first of three siblings to the end needs 3, not 2.
void TreeItemModel::BeginMove(NodeHandle from_parent, int from_row, NodeHandle to_parent, int to_row) {
  // Qt refuses a move that leaves the node where it is; the tree model then changes
  // nothing either.
  moving_ = beginMoveRows(IndexOf(from_parent), from_row, from_row, IndexOf(to_parent), to_row);
}
// endMoveRows may follow only a beginMoveRows that returned true, so the stored answer decides.
void TreeItemModel::EndMove() {
  if (moving_) endMoveRows();
  moving_ = false;
}

void TreeItemModel::Changed(NodeHandle node) {
  const QModelIndex at = IndexOf(node);
  if (at.isValid()) emit dataChanged(at, at);
}

void TreeItemModel::BeginReset() {
  ++resets_;
  beginResetModel();
}
// The signal follows endResetModel, so its receivers can already ask for indexes of the new
// content.
void TreeItemModel::EndReset() {
  endResetModel();
  emit treeReset();
}
void TreeItemModel::ModifiedChanged(bool changed) { emit modifiedChanged(changed); }

}  // namespace console::ui
