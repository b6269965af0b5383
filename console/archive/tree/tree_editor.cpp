/*
 * Carries out the administrator's edits of the tree: adding, deleting, renaming, moving, searching
 * and commenting nodes. Methods that change the tree do nothing while ReadOnly() holds or the node
 * is gone, and most of them write a journal entry beside the change. A move takes several calls:
 * AddToSelection or JoinSelection collect nodes in selection_, then MoveSelectionTo carries them
 * to a target or CancelMove drops them. With tp_create set, these steps also fill the parallel
 * lists of move_record_, where record_start_ marks the first entry of the current selection.
 */
#include "console/archive/tree/tree_editor.h"

#include <algorithm>

#include "console/util/translator.h"
#include "shared/text/codepage.h"
#include "shared/text/upper_case.h"
#include "shared/text/trim.h"

namespace console::archive::tree {

using console::util::Translate;
using shared::text::Ru;

namespace {

std::string Trimmed(const std::string& s) { return std::string(shared::text::Trim(s)); }

bool Contains(const std::string& haystack, const std::string& needle, bool case_sensitive) {
  if (case_sensitive) return haystack.find(needle) != std::string::npos;
  return shared::text::UpperCaseConsole(haystack).find(shared::text::UpperCaseConsole(needle)) != std::string::npos;
}

}  // namespace

TreeEditor::TreeEditor(TreeModel& model, TreeStore& store, const shared::Clock& clock, TreeJournal& journal,
                       TreeHost& host, Questions& questions)
    : model_(model), store_(store), clock_(clock), journal_(journal), host_(host), questions_(questions) {}

// The number for run_index, which counts from 1, is start + run_index - 1, padded with zeros to
// one digit less than the last number has. With start 1 and count 100 the last is 100 and the
// width 2, so the runs give 01, 02 and so on up to 99 and 100. `runs` must be computed as in
// AddNodes, or the width no longer fits the numbers handed out.
std::string TreeEditor::NumberedText(const AddRequest& request, int run_index) {
  if (!request.inventory) return request.name;
  std::string counter;
  if (request.auto_increment) {
    const int runs = request.sublevel ? 1 : std::max(1, request.repeat ? request.count : 1);
    const size_t width = std::to_string(request.start + runs - 1).size() - 1;
    counter = std::to_string(run_index + request.start - 1);
    if (counter.size() < width) counter.insert(0, width - counter.size(), '0');
  }
  return request.name + Ru(" №") + request.number + counter;
}

std::vector<NodeHandle> TreeEditor::AddNodes(NodeHandle selected, const AddRequest& request) {
  std::vector<NodeHandle> added;
  if (ReadOnly()) return added;
  const NodeHandle alive = model_.IsAlive(selected) ? selected : kNoNode;
  const int runs = request.sublevel ? 1 : std::max(1, request.repeat ? request.count : 1);
  // A sublevel request adds one child to the selected node; otherwise the new nodes become its
  // siblings. Without a living selection both cases add at the top level.
  const NodeHandle parent = request.sublevel ? alive : (alive == kNoNode ? kNoNode : model_.Parent(alive));
  for (int i = 1; i <= runs; ++i) {
    const NodeHandle node = model_.AddChild(parent, NumberedText(request, i), request.kind);
    model_.NewAddData(node, clock_);
    journal_.LogNode(request.kind, model_.GetPath(node) + Translate(1056));
    added.push_back(node);
  }
  return added;
}

TreeEditor::DeleteResult TreeEditor::DeleteNode(NodeHandle node) {
  DeleteResult result;
  if (ReadOnly() || !model_.IsAlive(node)) return result;
  // Comes before the question, so a pending move is dropped even when the deletion is then
  // refused.
  if (IsSelected(node)) CancelMove();
  // The first top-level node is the holding place for new computers and cannot be deleted here.
  if (node == model_.First()) return result;
  if (!questions_.Confirm(Translate(1059) + "\"" + model_.Text(node) + "\"")) return result;
  if (!model_.Children(node).empty()) {
    questions_.Show(MessageKind::kWarning, Translate(1061));
    return result;
  }
  // The journal entry, the UNO and the node to select next are all read from the node, so these
  // steps must come before Remove.
  journal_.LogNode(model_.Kind(node), model_.GetPath(node) + Translate(1060));
  if (const TNodeRec* rec = model_.Record(node); rec && !rec->UNO.empty()) journal_.DeleteAddData(rec->UNO);
  result.select = model_.Previous(node);
  model_.Remove(node);
  result.deleted = true;
  return result;
}

bool TreeEditor::RenameNode(NodeHandle node, const std::string& new_text) {
  if (ReadOnly() || !model_.IsAlive(node)) return false;
  // Copied before SetText, because the journal entries below need both texts.
  const std::string old_text = model_.Text(node);
  const int kind = model_.Kind(node);
  const std::string message = kind == kKindMac ? Translate(1087) : Translate(1086);
  model_.SetText(node, new_text);
  journal_.LogNode(kind, old_text + " " + message + Translate(1089) + new_text);
  const std::string entry =
      message + store_.settings().current_user + Translate(1090) + old_text + Translate(1089) + new_text;
  if (model_.IsComputer(node)) {
    journal_.AddToLog(model_.ComputerMac(node), entry);
  } else if (kind == kKindMac) {
    // A changed MAC is logged under both addresses, so the journal of the old one tells where it
    // went and that of the new one where it came from. The second entry starts with the computer's
    // name, taken from the parent node.
    journal_.AddToLog(old_text, entry);
    const NodeHandle parent = model_.Parent(node);
    journal_.AddToLog(new_text, (parent == kNoNode ? std::string() : model_.Text(parent)) + " " + entry);
  }
  return true;
}

bool TreeEditor::IsSelected(NodeHandle node) const {
  return std::find(selection_.begin(), selection_.end(), node) != selection_.end();
}

bool TreeEditor::ChangeKind(NodeHandle node, int kind) {
  if (ReadOnly() || !model_.IsAlive(node) || kind < 1 || kind > model_.HighestKind()) return false;
  const int old_kind = model_.Kind(node);
  // Choosing the present kind again changes nothing and leaves no journal entry.
  if (old_kind == kind) return false;
  model_.SetKind(node, kind);
  journal_.LogNode(kind, model_.GetPath(node) + Ru(" : тип ") + model_.KindName(old_kind) + Translate(1089) +
                             model_.KindName(kind));
  return true;
}

bool TreeEditor::AddToSelection(NodeHandle node) {
  if (ReadOnly() || !model_.IsAlive(node) || selection_.size() >= kMaxSelection || IsSelected(node)) return false;
  // The first node joins without a question. Each later one first lets the host refresh the tree,
  // then asks, unless "yes to all" was given earlier in this selection.
  if (!selection_.empty()) {
    // Another console's tree loaded in between leaves nothing of this selection.
    if (host_.RefreshTree()) {
      EndMoveMode();
      return false;
    }
    // Checked again because the refresh ran since the first check.
    if (ReadOnly()) return false;
    if (!join_all_) {
      const Answer answer = questions_.Ask(Translate(205) + " " + model_.Text(node) + Translate(1065), kYesNoAll);
      if (answer == Answer::kYesToAll) join_all_ = true;
      if (answer != Answer::kYes && answer != Answer::kYesToAll) return false;
    }
  }
  // JoinSelection repeats the checks on the node, as the refresh and the question came in between.
  JoinSelection(node);
  return true;
}

std::string TreeEditor::UnoText(NodeHandle node, const std::string& text) {
  return (node == kNoNode ? std::string() : model_.NodeUno(node, clock_)) + text;
}

void TreeEditor::JoinSelection(NodeHandle node) {
  if (ReadOnly() || !model_.IsAlive(node) || selection_.size() >= kMaxSelection || IsSelected(node)) return;
  // Remembers where this selection's entries begin, so that CancelMove can cut them off again.
  // With 3 entries from earlier moves the mark is 3; two nodes picked make 5, and a cancel goes
  // back to 3.
  if (selection_.empty()) record_start_ = move_record_.nodes.size();
  selection_.push_back(node);
  if (store_.settings().tp_create) {
    const NodeHandle parent = model_.Parent(node);
    move_record_.nodes.push_back(UnoText(node, model_.Text(node)));
    move_record_.old_parents.push_back(UnoText(parent, model_.GetPath(parent)));
  }
}

std::string TreeEditor::MoveModeLabel() {
  return Ru("DoubleClick на месте перемещения, Ctrl+LeftMouse для продолжения выборки");
}

// Called after the move, so the old parent's path must be read by the caller beforehand. A
// computer gets an additional entry in the journal of its MAC.
void TreeEditor::MoveJournal(NodeHandle node, const std::string& old_parent_path, const std::string& target_text,
                             const std::string& target_path) {
  if (model_.IsComputer(node)) {
    journal_.AddToLog(model_.ComputerMac(node), Translate(1062) + store_.settings().current_user + Translate(1063) +
                                                    target_text + Translate(4320) + old_parent_path);
  }
  journal_.LogNode(model_.Kind(node),
                   model_.Text(node) + Translate(1064) + old_parent_path + Translate(1063) + target_path);
}

TreeEditor::MoveResult TreeEditor::MoveSelectionTo(NodeHandle target) {
  MoveResult result;
  if (!InMoveMode() || !model_.IsAlive(target) || IsSelected(target) || ReadOnly()) return result;
  std::string question = Translate(206) + " :\r\n";
  for (NodeHandle node : selection_) {
    if (model_.IsAlive(node)) question += "- " + model_.Text(node) + "\r\n";
  }
  const Answer answer = questions_.Ask(question + Translate(1008) + model_.Text(target), kYesNoCancel);
  // Cancel gives up the selection; a plain "no" keeps it, so that another target can be chosen.
  if (answer == Answer::kCancel) {
    CancelMove();
    return result;
  }
  if (answer != Answer::kYes) return result;
  const std::string target_text = model_.Text(target);
  const std::string target_path = model_.GetPath(target);
  for (NodeHandle node : selection_) {
    // Pushed for every selected node, even one that is gone or cannot be moved, to keep targets in
    // step with nodes and old_parents.
    if (store_.settings().tp_create) move_record_.targets.push_back(UnoText(target, target_path));
    if (!model_.IsAlive(node)) continue;
    const NodeHandle old_parent = model_.Parent(node);
    const std::string old_parent_path = model_.GetPath(old_parent);
    // A node cannot go under itself; such a member of the selection stays where it is.
    if (!model_.Move(node, target)) continue;
    result.moved = true;
    MoveJournal(node, old_parent_path, target_text, target_path);
  }
  EndMoveMode();
  if (host_.MultiUser() && !host_.AutoSave()) {
    result.save_now =
        questions_.Confirm(Translate(252) + " !\r\n" + Translate(4501) + "\r\n" + Translate(3007) + " ?");
  }
  return result;
}

// Leaves move_record_ alone, so the entries of a completed move stay; CancelMove removes them
// before it calls this.
void TreeEditor::EndMoveMode() {
  selection_.clear();
  join_all_ = false;
}

void TreeEditor::CancelMove() {
  if (!InMoveMode()) return;
  auto drop = [this](std::vector<std::string>& list) {
    // The size test keeps resize from filling up a shorter list with empty strings; targets gets
    // no entries before the move is confirmed.
    if (list.size() > record_start_) list.resize(record_start_);
  };
  drop(move_record_.nodes);
  drop(move_record_.old_parents);
  drop(move_record_.targets);
  EndMoveMode();
}

bool TreeEditor::CanDropBefore(NodeHandle dragged, NodeHandle target) const {
  if (!model_.IsAlive(dragged) || !model_.IsAlive(target) || dragged == target) return false;
  // A node dropped here would itself become First() and so take over the role of the holding
  // place.
  if (target == model_.First()) return false;
  // Before its own descendant it cannot go.
  return !model_.IsAncestor(dragged, target);
}

bool TreeEditor::DragBefore(NodeHandle dragged, NodeHandle target) {
  if (ReadOnly() || !CanDropBefore(dragged, target)) return false;
  if (!questions_.Confirm(Translate(206) + " :\r\n" + model_.Text(dragged) + Translate(1102) + model_.Text(target)))
    return false;
  const NodeHandle old_parent = model_.Parent(dragged);
  const std::string old_parent_path = model_.GetPath(old_parent);
  const NodeHandle new_parent = model_.Parent(target);
  // Row(target) is the place in front of the target, counted while the dragged node still stands
  // at its old position.
  if (!model_.Move(dragged, new_parent, model_.Row(target))) return false;
  const std::string new_parent_text = new_parent == kNoNode ? std::string() : model_.Text(new_parent);
  MoveJournal(dragged, old_parent_path, new_parent_text, model_.GetPath(new_parent));
  return true;
}

bool TreeEditor::ShiftUp(NodeHandle node) {
  if (ReadOnly() || !model_.IsAlive(node)) return false;
  const NodeHandle previous = model_.PrevSibling(node);
  // Stepping over the first top-level node would take its place as the holding place.
  if (previous == kNoNode || previous == model_.First()) return false;
  model_.Move(node, model_.Parent(node), model_.Row(node) - 1);
  return true;
}

bool TreeEditor::ShiftDown(NodeHandle node) {
  if (ReadOnly() || !model_.IsAlive(node) || node == model_.First() || model_.NextSibling(node) == kNoNode)
    return false;
  // The row is counted with the node still in its old place, so + 1 would put it in front of its
  // next sibling, where it already is. From row 1 of A, N, B, C the call passes 3, in front of C,
  // which gives A, B, N, C.
  model_.Move(node, model_.Parent(node), model_.Row(node) + 2);
  return true;
}

NodeHandle TreeEditor::FindInStructure(const std::string& text, bool case_sensitive, bool from_start,
                                       NodeHandle selected) const {
  // The search goes on after the selected node to the end of the tree and does not wrap round to
  // the start.
  NodeHandle node = from_start || !model_.IsAlive(selected) ? model_.First() : model_.Next(selected);
  const std::string wanted = case_sensitive ? text : shared::text::UpperCaseConsole(text);
  for (; node != kNoNode; node = model_.Next(node)) {
    // As matching works both ways, a node text of one character would be found in almost any
    // search text.
    if (model_.Text(node).size() < 2) continue;
    const std::string own = case_sensitive ? model_.Text(node) : shared::text::UpperCaseConsole(model_.Text(node));
    // Either text may contain the other: "Room 12 printer" finds a node named "Room 12". An empty
    // search text matches the first node that is long enough.
    if (own.find(wanted) != std::string::npos || wanted.find(own) != std::string::npos) return node;
  }
  return kNoNode;
}

// Looks for the MAC node but returns its parent, the computer; spaces around either address do not
// matter.
NodeHandle TreeEditor::FindComputerByMac(const std::string& mac) const {
  const std::string wanted = Trimmed(mac);
  for (NodeHandle node : model_.PreOrder()) {
    if (model_.Kind(node) == kKindMac && Trimmed(model_.Text(node)) == wanted) return model_.Parent(node);
  }
  return kNoNode;
}

NodeHandle TreeEditor::FindInTable(SearchScope scope,
                                   const std::function<bool(std::string& key, std::string& text)>& next_row,
                                   const std::string& text, bool case_sensitive) const {
  std::string key, row_text;
  // Reads on from wherever next_row stands until it returns false. A row that matches but whose
  // key has no node in the tree is passed over, so the search does not end on it.
  while (next_row(key, row_text)) {
    if (!Contains(row_text, text, case_sensitive)) continue;
    // The key is a MAC for the configurations and a UNO for the other scope, hence the two
    // lookups.
    const NodeHandle node = scope == SearchScope::kConfigurations ? FindComputerByMac(key) : model_.FindUno(key);
    if (node != kNoNode) return node;
  }
  return kNoNode;
}

std::string TreeEditor::NotFoundMessage() { return Translate(1067); }

void TreeEditor::AddComment(NodeHandle node) {
  if (ReadOnly() || !model_.IsAlive(node)) return;
  const TNodeRec& rec = model_.NewAddData(node, clock_);
  // An empty list means a comment that has no lines yet, unlike no comment at all; one that
  // already exists is kept.
  if (!rec.Comments) model_.SetComments(node, std::vector<std::string>{});
}

void TreeEditor::EditComments(NodeHandle node, std::vector<std::string> lines) {
  if (ReadOnly() || !model_.IsAlive(node)) return;
  model_.NewAddData(node, clock_);
  model_.SetComments(node, std::move(lines));
}

bool TreeEditor::DeleteComment(NodeHandle node) {
  if (ReadOnly() || !model_.IsAlive(node) || !model_.Record(node)) return false;
  if (!questions_.Confirm(Translate(1091) + model_.Text(node) + " ?")) return false;
  // Removes the comment itself, where an empty list would leave an empty one; the node's record
  // stays.
  model_.SetComments(node, std::nullopt);
  return true;
}

}  // namespace console::archive::tree
