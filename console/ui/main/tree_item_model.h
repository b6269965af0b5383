#pragma once

// The structure tree as a Qt item model: every TreeObserver call of the tree model
// becomes the matching begin/end call of the item model, so a view follows each edit
// row by row and a whole load as one reset. Drag and drop of a node before another goes
// to the tree editor, which asks and refuses.

#include <QAbstractItemModel>
#include <QIcon>
#include <functional>

#include "console/archive/tree/tree_editor.h"
#include "console/archive/tree/tree_model.h"

namespace console::ui {

class TreeItemModel : public QAbstractItemModel, private console::archive::tree::TreeObserver {
  Q_OBJECT

 public:
  using NodeHandle = console::archive::tree::NodeHandle;
  static constexpr const char* kMimeType = "application/x-ordla-node";

  TreeItemModel(console::archive::tree::TreeModel& tree, console::archive::tree::TreeEditor& editor,
                std::function<QIcon(int kind)> icon, QObject* parent = nullptr);
  ~TreeItemModel() override;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
  Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  // A drop onto a node or between rows puts the dragged node just before that node.
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  // The editor moves the node itself; false so that the view removes nothing.
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

  NodeHandle NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(NodeHandle node) const;
  // Editing (rename, drag) only while the data may be changed.
  void set_editable(bool editable) { editable_ = editable; }
  // A node's look changed outside the tree model (its move-selection mark).
  void Repaint(NodeHandle node);

  // What the view was told since the start: a load must cost one reset, no inserts.
  int resets() const { return resets_; }
  int inserts() const { return inserts_; }

 signals:
  void modifiedChanged(bool changed);
  // A reset is over: handles held before are dead.
  void treeReset();

 private:
  void BeginInsert(NodeHandle parent, int row) override;
  void EndInsert() override;
  void BeginRemove(NodeHandle parent, int row) override;
  void EndRemove() override;
  void BeginMove(NodeHandle from_parent, int from_row, NodeHandle to_parent, int to_row) override;
  void EndMove() override;
  void Changed(NodeHandle node) override;
  void BeginReset() override;
  void EndReset() override;
  void ModifiedChanged(bool changed) override;

  // The node a drop lands before; kNoNode when there is none.
  NodeHandle DropTarget(int row, const QModelIndex& parent) const;
  static NodeHandle DraggedNode(const QMimeData* data);

  console::archive::tree::TreeModel& tree_;
  console::archive::tree::TreeEditor& editor_;
  std::function<QIcon(int)> icon_;
  bool editable_ = true;
  bool moving_ = false;
  int resets_ = 0;
  int inserts_ = 0;
};

}  // namespace console::ui
