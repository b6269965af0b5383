#pragma once

// The editing commands of the structure tree as model operations: each asks its
// questions through the Questions seam, writes the work-log lines and journal rows,
// and returns what the window selects next. Every command that changes the tree is
// refused while ProtectData holds.

#include <functional>
#include <string>
#include <vector>

#include "console/archive/questions.h"
#include "console/archive/tree/tree_model.h"
#include "console/archive/tree/tree_store.h"

namespace console::archive::tree {

// What the add-node dialog gives.
struct AddRequest {
  std::string name;
  int kind = kKindOther;
  bool sublevel = false;        // "Подуровень": one node as the last child
  bool repeat = false;          // "Повторить"
  int count = 1;                // N of the repeat
  bool inventory = false;       // "Добавить инвентарный"
  std::string number;           // the dialog's number text
  bool auto_increment = false;  // "+ автоприращение с"
  int start = 1;
};

// Three parallel lists read by the moving request: moved node, old parent, target,
// each a UNO followed by a text or path.
struct MoveRecord {
  std::vector<std::string> nodes;
  std::vector<std::string> old_parents;
  std::vector<std::string> targets;
};

enum class SearchScope { kStructure, kConfigurations, kAdditionalData };

class TreeEditor {
 public:
  static constexpr size_t kMaxSelection = 32;

  TreeEditor(TreeModel& model, TreeStore& store, const shared::Clock& clock, TreeJournal& journal, TreeHost& host,
             Questions& questions);

  // The text of the run_index-th (from 1) node of a run of `request`.
  static std::string NumberedText(const AddRequest& request, int run_index);
  // Adds after the dialog was confirmed; the last node returned is the new selection.
  // `selected` kNoNode adds at the top level.
  std::vector<NodeHandle> AddNodes(NodeHandle selected, const AddRequest& request);

  struct DeleteResult {
    bool deleted = false;
    NodeHandle select = kNoNode;
  };
  // Cancels a move the node takes part in, refuses the first node, asks "Удалить
  // запись ..." and refuses a node with children.
  DeleteResult DeleteNode(NodeHandle node);

  // The in-place edit was accepted.
  bool RenameNode(NodeHandle node, const std::string& new_text);
  // The kind chosen in the change-kind dialog.
  bool ChangeKind(NodeHandle node, int kind);

  // Moving by selection: the node joins the selection (Ctrl+click). With members in
  // the selection the multi-user refresh runs first and, until "yes to all" was
  // answered, the question yes / no / yes to all is asked. True when it joined.
  bool AddToSelection(NodeHandle node);
  const std::vector<NodeHandle>& selection() const { return selection_; }
  bool InMoveMode() const { return !selection_.empty(); }
  bool IsSelected(NodeHandle node) const;
  // The label shown while in move mode.
  static std::string MoveModeLabel();
  struct MoveResult {
    bool moved = false;
    // Multi-user mode without auto-save, and the administrator wants the tree saved now.
    bool save_now = false;
  };
  // Double click on the target in move mode: asks yes / no / cancel; yes moves every
  // member, no keeps the mode, cancel ends it.
  MoveResult MoveSelectionTo(NodeHandle target);
  // Ends the move mode and drops the move-record lines of this selection.
  void CancelMove();
  const MoveRecord& move_record() const { return move_record_; }

  // Whether a node may be dropped just before the target. Nothing goes before the
  // first top-level node: it is the holding place of new equipment, and the save would
  // take a new first node for a damaged tree.
  bool CanDropBefore(NodeHandle dragged, NodeHandle target) const;
  // Asks, and after a yes the dragged node becomes the sibling just before the target.
  bool DragBefore(NodeHandle dragged, NodeHandle target);

  // Ctrl+A / Ctrl+Z. The first top-level node keeps its place either way.
  bool ShiftUp(NodeHandle node);
  bool ShiftDown(NodeHandle node);

  // Pre-order from the first node or from the node after `selected`; a node matches
  // when its text contains the text or the text contains the node's text. Nodes whose
  // texts have fewer than two characters are left out: they would match every search.
  NodeHandle FindInStructure(const std::string& text, bool case_sensitive, bool from_start, NodeHandle selected) const;
  // Reads rows from `next_row` (key = MAC_ADR or UNO, and TEXT; false at the end)
  // until a TEXT contains `text` and the row's node is in the tree.
  NodeHandle FindInTable(SearchScope scope, const std::function<bool(std::string& key, std::string& text)>& next_row,
                         const std::string& text, bool case_sensitive) const;
  // The computer above the kind-4 node whose trimmed text is the trimmed MAC.
  NodeHandle FindComputerByMac(const std::string& mac) const;
  static std::string NotFoundMessage();

  // Comments.
  void AddComment(NodeHandle node);
  void EditComments(NodeHandle node, std::vector<std::string> lines);
  // Asks "Удалить комментарий для ..." first.
  bool DeleteComment(NodeHandle node);

 private:
  bool ReadOnly() { return host_.ProtectData(); }
  std::string UnoText(NodeHandle node, const std::string& text);
  void MoveJournal(NodeHandle node, const std::string& old_parent_path, const std::string& target_text,
                   const std::string& target_path);
  void EndMoveMode();
  void JoinSelection(NodeHandle node);

  TreeModel& model_;
  TreeStore& store_;
  const shared::Clock& clock_;
  TreeJournal& journal_;
  TreeHost& host_;
  Questions& questions_;
  std::vector<NodeHandle> selection_;
  bool join_all_ = false;
  MoveRecord move_record_;
  size_t record_start_ = 0;  // first move-record line of the current selection
};

}  // namespace console::archive::tree
