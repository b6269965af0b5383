#pragma once

// The editing commands of the structure tree as model operations: each returns what
// the window shows or asks next, and writes the work-log lines and journal rows.
// Every command that changes the tree is refused while ProtectData holds.

#include <functional>
#include <string>
#include <vector>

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

enum class Answer { kYes, kNo, kAll, kCancel };

enum class SearchScope { kStructure, kConfigurations, kAdditionalData };

class TreeEditor {
 public:
  static constexpr size_t kMaxSelection = 32;

  TreeEditor(TreeModel& model, TreeStore& store, const shared::Clock& clock, TreeJournal& journal, TreeHost& host);

  // The text of the run_index-th (from 1) node of a run of `request`.
  static std::string NumberedText(const AddRequest& request, int run_index);
  // Adds after the dialog was confirmed; the last node returned is the new selection.
  // `selected` kNoNode adds at the top level.
  std::vector<NodeHandle> AddNodes(NodeHandle selected, const AddRequest& request);

  struct DeleteCheck {
    bool allowed = false;
    std::string question;  // "Удалить запись ..." when allowed
  };
  // Cancels a move the node takes part in; refuses the first node.
  DeleteCheck PrepareDelete(NodeHandle node);
  struct DeleteResult {
    bool deleted = false;
    std::string message;  // the refusal to show
    NodeHandle select = kNoNode;
  };
  // After a yes to PrepareDelete's question.
  DeleteResult DeleteNode(NodeHandle node);

  // The in-place edit was accepted.
  bool RenameNode(NodeHandle node, const std::string& new_text);

  // Moving by selection.
  struct JoinStep {
    enum Action { kRefused, kAsk, kJoin } action = kRefused;
    std::string question;  // yes / no / all, for AnswerJoin
    TreeStore::Refresh refresh = TreeStore::Refresh::kNothing;  // kAskReload: ask that first
  };
  JoinStep PrepareJoin(NodeHandle node);
  // kYes and kAll join the node, kAll stops further questions.
  void AnswerJoin(NodeHandle node, Answer answer);
  // The node joins the selection without a question.
  void JoinSelection(NodeHandle node);
  const std::vector<NodeHandle>& selection() const { return selection_; }
  bool InMoveMode() const { return !selection_.empty(); }
  bool IsSelected(NodeHandle node) const;
  // The label shown while in move mode.
  static std::string MoveModeLabel();
  // Empty when the target takes part in the selection (no move then).
  std::string MoveQuestion(NodeHandle target) const;
  // kYes moves, kNo keeps the mode, kCancel ends it. After a move, the outcome may ask
  // whether to save (multi-user mode without auto-save; yes runs SaveAll).
  TreeOutcome AnswerMove(NodeHandle target, Answer answer);
  // Ends the move mode and drops the move-record lines of this selection.
  void CancelMove();
  const MoveRecord& move_record() const { return move_record_; }

  std::string DragQuestion(NodeHandle dragged, NodeHandle target) const;
  // After a yes: the dragged node becomes the sibling just before the target.
  bool DragBefore(NodeHandle dragged, NodeHandle target);

  bool ShiftUp(NodeHandle node);
  bool ShiftDown(NodeHandle node);

  // Pre-order from the first node or from the node after `selected`; a node matches
  // when its text contains the text or the text contains the node's text.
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
  std::string DeleteCommentQuestion(NodeHandle node) const;
  void DeleteComment(NodeHandle node);

 private:
  bool ReadOnly() { return host_.ProtectData(); }
  std::string UnoText(NodeHandle node, const std::string& text);
  void MoveJournal(NodeHandle node, const std::string& old_parent_path, const std::string& target_text,
                   const std::string& target_path);
  void EndMoveMode();

  TreeModel& model_;
  TreeStore& store_;
  const shared::Clock& clock_;
  TreeJournal& journal_;
  TreeHost& host_;
  std::vector<NodeHandle> selection_;
  bool join_all_ = false;
  MoveRecord move_record_;
  size_t record_start_ = 0;  // first move-record line of the current selection
};

}  // namespace console::archive::tree
