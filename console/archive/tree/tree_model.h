#pragma once

// The enterprise structure tree without any window: nodes with a kind (the image
// index), a text and an optional node record, addressed by stable handles that stay
// valid until the node is removed. Every change goes through the model so that an
// item model of the window can follow it through TreeObserver.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/util/clock.h"

namespace console::archive::tree {

using NodeHandle = std::uint32_t;
inline constexpr NodeHandle kNoNode = 0;

// Kind 10 is the fallback for kinds without an image, kind 4 holds a MAC address.
inline constexpr int kKindDepartment = 1;
inline constexpr int kKindEmployee = 2;
inline constexpr int kKindComputer = 3;
inline constexpr int kKindMac = 4;
inline constexpr int kKindOther = 10;
inline constexpr int kKindNote = 11;
inline constexpr int kBuiltInKinds = 13;

struct TNodeRec {
  std::optional<std::vector<std::string>> Comments;
  std::string UNO;  // 12 characters
};

// Told about every change, before and after, in the order an item model needs.
// Rows count among the children of `parent` (kNoNode for the top level).
class TreeObserver {
 public:
  virtual ~TreeObserver() = default;
  virtual void BeginInsert(NodeHandle /*parent*/, int /*row*/) {}
  virtual void EndInsert() {}
  virtual void BeginRemove(NodeHandle /*parent*/, int /*row*/) {}
  virtual void EndRemove() {}
  // `to_row` counts the destination's rows before the node leaves its old place.
  virtual void BeginMove(NodeHandle /*from_parent*/, int /*from_row*/, NodeHandle /*to_parent*/, int /*to_row*/) {}
  virtual void EndMove() {}
  // Text, kind or record of the node changed.
  virtual void Changed(NodeHandle /*node*/) {}
  virtual void BeginReset() {}
  virtual void EndReset() {}
  // The tree-changed flag rose or fell.
  virtual void ModifiedChanged(bool /*changed*/) {}
};

class TreeModel {
 public:
  // Names of the extra kinds 14 and up, in their order.
  explicit TreeModel(std::vector<std::string> extra_kind_names = {});
  TreeModel(const TreeModel&) = delete;
  TreeModel& operator=(const TreeModel&) = delete;

  void AddObserver(TreeObserver* observer);
  void RemoveObserver(TreeObserver* observer);

  // Removes every node (one reset for the observers).
  void Clear();
  // Appends `text` as the last child of `parent` (kNoNode: top level), or inserts it
  // before the child at `row`.
  NodeHandle AddChild(NodeHandle parent, std::string text, int kind = 0, int row = -1);
  // Removes the node with everything under it.
  void Remove(NodeHandle node);
  // Puts `node` as a child of `new_parent` at `row` (-1: last). Refuses (false) to
  // put a node under itself or one of its descendants.
  bool Move(NodeHandle node, NodeHandle new_parent, int row = -1);

  bool IsAlive(NodeHandle node) const;
  bool Empty() const { return top_.empty(); }
  size_t Count() const { return nodes_.size(); }

  const std::string& Text(NodeHandle node) const;
  void SetText(NodeHandle node, std::string text);
  int Kind(NodeHandle node) const;
  void SetKind(NodeHandle node, int kind);
  // The record, or nothing while the node has none.
  const TNodeRec* Record(NodeHandle node) const;
  // `fresh`: an identifier made now rather than read from the tree files.
  void SetUno(NodeHandle node, std::string uno, bool fresh = false);
  void SetComments(NodeHandle node, std::optional<std::vector<std::string>> comments);

  // Navigation; kNoNode where there is nothing.
  NodeHandle First() const;
  NodeHandle Parent(NodeHandle node) const;
  const std::vector<NodeHandle>& Children(NodeHandle parent) const;  // kNoNode: top level
  int Row(NodeHandle node) const;  // index among its siblings
  NodeHandle PrevSibling(NodeHandle node) const;
  NodeHandle NextSibling(NodeHandle node) const;
  NodeHandle Next(NodeHandle node) const;      // pre-order
  NodeHandle Previous(NodeHandle node) const;  // pre-order
  int Level(NodeHandle node) const;            // 0 for top level
  bool IsAncestor(NodeHandle ancestor, NodeHandle node) const;  // node itself included
  // Position in pre-order from 0; -1 for a dead handle.
  int AbsoluteIndex(NodeHandle node) const;
  // Every node in pre-order.
  std::vector<NodeHandle> PreOrder() const;

  // A kind-3 node whose next node in pre-order has kind 4.
  bool IsComputer(NodeHandle node) const;
  // The computer's MAC (text of the kind-4 child); empty when not a computer.
  std::string ComputerMac(NodeHandle node) const;
  // The nearest node from the node itself upwards of kind 1 or 2; kNoNode if none.
  NodeHandle Owner(NodeHandle node) const;
  std::string OwnerText(NodeHandle node) const;
  // "\" + for the node's ancestors and itself: "\" + text.
  std::string GetPath(NodeHandle node) const;
  // The parent's path with "\" turned into ";" and the leading "\\" removed.
  std::string ParentPathReport(NodeHandle node) const;

  // Name of a kind as the add-node dialog lists it; "?" for a kind without a name.
  std::string KindName(int kind) const;
  // The highest image index: the built-in kinds and the extra kinds.
  int HighestKind() const { return kBuiltInKinds + static_cast<int>(extra_kind_names_.size()); }
  const std::vector<std::string>& extra_kind_names() const { return extra_kind_names_; }

  // A new identifier for the node: "ddmmyyhhnnss" from the clock turned into 12
  // characters, different from every UNO in the tree.
  std::string CreateUNO(NodeHandle node, const shared::Clock& clock);
  // The node's record, given a new UNO unless it has one.
  const TNodeRec& NewAddData(NodeHandle node, const shared::Clock& clock);
  // UNO of the node, creating the record if missing; "Error_Node" for no node.
  std::string NodeUno(NodeHandle node, const shared::Clock& clock);
  // The node with this UNO; kNoNode if none.
  NodeHandle FindUno(const std::string& uno) const;

  // Counts every change of the nodes, their texts, kinds and comments (not the records
  // and identifiers given on demand), so that the store knows whether each change since
  // its last load or save is one it can make again.
  std::uint64_t revision() const { return revision_; }

  // The tree-changed flag: every change of the nodes, their texts, kinds and comments
  // raises it; the store lowers it after a load or a save.
  bool changed() const { return changed_; }
  void SetChanged(bool changed);
  // Identifiers made since the tree files were last written. They are no change the
  // user sees, but rows of the additional data may be stored under them already, so
  // the tree must be saved to keep them; a save lowers the flag.
  bool unsaved_unos() const { return unsaved_unos_; }
  void MarkUnosSaved() { unsaved_unos_ = false; }

  // Many changes at once (a load): the observers see one reset for all of them.
  class Bulk {
   public:
    explicit Bulk(TreeModel& model) : model_(model) { model_.BeginBulk(); }
    ~Bulk() { model_.EndBulk(); }
    Bulk(const Bulk&) = delete;
    Bulk& operator=(const Bulk&) = delete;

   private:
    TreeModel& model_;
  };

 private:
  struct Node {
    std::string text;
    int kind = 0;
    NodeHandle parent = kNoNode;
    std::vector<NodeHandle> children;
    std::optional<TNodeRec> rec;
    // Index among the siblings, valid while below the list's rows_valid mark.
    mutable size_t row = 0;
    // The first rows of `children` whose `row` is known to be right.
    mutable size_t rows_valid = 0;
  };

  // Creates an empty record (no UNO) when missing.
  TNodeRec& EnsureRecord(NodeHandle node);
  void Touch();
  void BeginBulk();
  void EndBulk();
  // Nobody while a bulk change runs.
  const std::vector<TreeObserver*>& Observers() const;
  Node& At(NodeHandle node);
  const Node& At(NodeHandle node) const;
  std::vector<NodeHandle>& ChildList(NodeHandle parent);
  void Forget(NodeHandle node);
  void CountUno(const std::string& uno, int delta);
  NodeHandle LastDescendant(NodeHandle node) const;
  // The mark of the child list of `parent`; a change at `from` invalidates the rows from there.
  size_t& RowsValid(NodeHandle parent) const;
  void InvalidateRows(NodeHandle parent, size_t from);

  std::vector<std::string> extra_kind_names_;
  std::unordered_map<NodeHandle, Node> nodes_;
  std::vector<NodeHandle> top_;
  mutable size_t top_rows_valid_ = 0;
  std::unordered_map<std::string, int> uno_count_;
  std::vector<TreeObserver*> observers_;
  // Handles start with seven digits so that the item identifier of CreateUNO has the
  // same length for every node (shorter ones would repeat longer ones followed by 0).
  NodeHandle next_handle_ = 1000000;
  bool changed_ = false;
  bool unsaved_unos_ = false;
  int bulk_depth_ = 0;
  std::uint64_t revision_ = 0;
};

}  // namespace console::archive::tree
