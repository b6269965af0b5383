/*
 * Holds the structure tree as nodes found by handle, with an ordered child list for each parent
 * and a separate list for the top level, addressed as kNoNode. Structural changes are bracketed by
 * Begin and End calls to the observers, so a view can follow them; a bulk change replaces these
 * with one reset. Touch counts revisions and raises the changed flag. Two caches must follow the
 * data: the row numbers, cut back by InvalidateRows and renewed by Row, and the count of
 * identifiers in use, kept by CountUno for CreateUNO and FindUno.
 */
#include "console/archive/tree/tree_model.h"

#include <algorithm>
#include <stdexcept>

#include "shared/text/codepage.h"
#include "shared/text/date_time.h"

namespace console::archive::tree {

using shared::text::Ru;

TreeModel::TreeModel(std::vector<std::string> extra_kind_names) : extra_kind_names_(std::move(extra_kind_names)) {}

// Only the pointer is kept, so an observer must be removed before it is destroyed. Observers are
// called while this list is being walked, so none may be added or removed from inside a
// notification.
void TreeModel::AddObserver(TreeObserver* observer) { observers_.push_back(observer); }

void TreeModel::RemoveObserver(TreeObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

TreeModel::Node& TreeModel::At(NodeHandle node) {
  auto found = nodes_.find(node);
  if (found == nodes_.end()) throw std::out_of_range("dead tree node handle");
  return found->second;
}

const TreeModel::Node& TreeModel::At(NodeHandle node) const {
  auto found = nodes_.find(node);
  if (found == nodes_.end()) throw std::out_of_range("dead tree node handle");
  return found->second;
}

std::vector<NodeHandle>& TreeModel::ChildList(NodeHandle parent) { return parent == kNoNode ? top_ : At(parent).children; }

const std::vector<NodeHandle>& TreeModel::Children(NodeHandle parent) const {
  return parent == kNoNode ? top_ : At(parent).children;
}

size_t& TreeModel::RowsValid(NodeHandle parent) const {
  return parent == kNoNode ? top_rows_valid_ : At(parent).rows_valid;
}

// The valid count says how many leading children have a correct row number. With ten numbered
// children, an insert at row 4 lowers it to 4: rows 0 to 3 still hold and the rest are renumbered
// on demand.
void TreeModel::InvalidateRows(NodeHandle parent, size_t from) {
  size_t& valid = RowsValid(parent);
  valid = std::min(valid, from);
}

// Counts instead of a plain set, because an identifier read from a file may occur on two nodes; it
// stays in use until the last of them loses it. Empty identifiers are not counted.
void TreeModel::CountUno(const std::string& uno, int delta) {
  if (uno.empty()) return;
  auto& count = uno_count_[uno];
  count += delta;
  if (count <= 0) uno_count_.erase(uno);
}

// Gives an empty list during a bulk change, which silences the single notifications of all the
// methods that loop over it.
const std::vector<TreeObserver*>& TreeModel::Observers() const {
  static const std::vector<TreeObserver*> kNone;
  return bulk_depth_ > 0 ? kNone : observers_;
}

// Also called between a Begin and its End, so ModifiedChanged can reach an observer inside that
// bracket.
void TreeModel::Touch() {
  ++revision_;
  SetChanged(true);
}

void TreeModel::SetChanged(bool changed) {
  if (changed_ == changed) return;
  changed_ = changed;
  for (auto* o : Observers()) o->ModifiedChanged(changed);
}

// Calls may nest; only the outermost pair notifies. It uses observers_ directly because the depth
// is already raised and Observers() would be empty.
void TreeModel::BeginBulk() {
  if (bulk_depth_++ == 0) {
    for (auto* o : observers_) o->BeginReset();
  }
}

// Each call needs an earlier BeginBulk. The changed flag is sent even if it did not flip, since
// flips during the bulk change went unreported.
void TreeModel::EndBulk() {
  if (--bulk_depth_ > 0) return;
  for (auto* o : observers_) o->EndReset();
  for (auto* o : observers_) o->ModifiedChanged(changed_);
}

// The handle counter is not reset, so a handle from before the clearing does not come to mean a
// new node.
void TreeModel::Clear() {
  for (auto* o : Observers()) o->BeginReset();
  nodes_.clear();
  top_.clear();
  top_rows_valid_ = 0;
  uno_count_.clear();
  unsaved_unos_ = false;
  Touch();
  for (auto* o : Observers()) o->EndReset();
}

NodeHandle TreeModel::AddChild(NodeHandle parent, std::string text, int kind, int row) {
  auto& list = ChildList(parent);
  // A negative row or one past the end appends: with five children, both -1 and 9 give row 5.
  const int at = row < 0 || row > static_cast<int>(list.size()) ? static_cast<int>(list.size()) : row;
  for (auto* o : Observers()) o->BeginInsert(parent, at);
  const NodeHandle handle = next_handle_++;
  Node node;
  node.text = std::move(text);
  node.kind = kind;
  node.parent = parent;
  nodes_.emplace(handle, std::move(node));
  auto& same_list = ChildList(parent);  // the emplace may have moved the parent's node
  same_list.insert(same_list.begin() + at, handle);
  Touch();
  InvalidateRows(parent, static_cast<size_t>(at));
  for (auto* o : Observers()) o->EndInsert();
  return handle;
}

// Drops the whole subtree, children first, and releases each identifier from the count. It leaves
// the parent's child list alone; Remove takes the node out of that.
void TreeModel::Forget(NodeHandle node) {
  Node& n = At(node);
  for (NodeHandle child : n.children) Forget(child);
  if (n.rec) CountUno(n.rec->UNO, -1);
  nodes_.erase(node);
}

void TreeModel::Remove(NodeHandle node) {
  // Parent and row are read first, because the node's entry is gone after Forget and BeginRemove
  // must name the row while it still exists.
  const NodeHandle parent = At(node).parent;
  const int row = Row(node);
  for (auto* o : Observers()) o->BeginRemove(parent, row);
  auto& list = ChildList(parent);
  list.erase(list.begin() + row);
  InvalidateRows(parent, static_cast<size_t>(row));
  Forget(node);
  Touch();
  for (auto* o : Observers()) o->EndRemove();
}

bool TreeModel::Move(NodeHandle node, NodeHandle new_parent, int row) {
  // IsAncestor counts a node as its own ancestor, so this refuses a move into the node itself as
  // well as into its subtree, which would cut the branch off from the tree.
  if (!IsAlive(node) || (new_parent != kNoNode && IsAncestor(node, new_parent))) return false;
  const NodeHandle old_parent = At(node).parent;
  const int old_row = Row(node);
  auto& target = ChildList(new_parent);
  int qt_row = row < 0 || row > static_cast<int>(target.size()) ? static_cast<int>(target.size()) : row;
  // The row is counted before the node is taken out, so both its own row and the one after it mean
  // "stay". This succeeds without a notification or a new revision.
  if (old_parent == new_parent && (qt_row == old_row || qt_row == old_row + 1)) return true;
  for (auto* o : Observers()) o->BeginMove(old_parent, old_row, new_parent, qt_row);
  auto& source = ChildList(old_parent);
  source.erase(source.begin() + old_row);
  InvalidateRows(old_parent, static_cast<size_t>(old_row));
  int final_row = qt_row;
  // Taking the node out shifts later siblings up by one. Moving A to row 3 in A B C D: the list
  // becomes B C D, the row becomes 2, and the result is B C A D.
  if (old_parent == new_parent && qt_row > old_row) --final_row;
  auto& dest = ChildList(new_parent);
  dest.insert(dest.begin() + final_row, node);
  InvalidateRows(new_parent, static_cast<size_t>(final_row));
  At(node).parent = new_parent;
  Touch();
  for (auto* o : Observers()) o->EndMove();
  return true;
}

bool TreeModel::IsAlive(NodeHandle node) const { return node != kNoNode && nodes_.count(node) != 0; }

const std::string& TreeModel::Text(NodeHandle node) const { return At(node).text; }

void TreeModel::SetText(NodeHandle node, std::string text) {
  At(node).text = std::move(text);
  Touch();
  for (auto* o : Observers()) o->Changed(node);
}

int TreeModel::Kind(NodeHandle node) const { return At(node).kind; }

void TreeModel::SetKind(NodeHandle node, int kind) {
  At(node).kind = kind;
  Touch();
  for (auto* o : Observers()) o->Changed(node);
}

// Null when the node has no record yet. The pointer leads into the node, so do not keep it across
// changes to the tree.
const TNodeRec* TreeModel::Record(NodeHandle node) const {
  const Node& n = At(node);
  return n.rec ? &*n.rec : nullptr;
}

TNodeRec& TreeModel::EnsureRecord(NodeHandle node) {
  Node& n = At(node);
  if (!n.rec) n.rec.emplace();
  return *n.rec;
}

// Does not call Touch: the revision and the changed flag stay as they are, and a fresh identifier
// is noted in unsaved_unos_ instead. The old identifier leaves the count before the new one enters
// it.
void TreeModel::SetUno(NodeHandle node, std::string uno, bool fresh) {
  if (fresh) unsaved_unos_ = true;
  TNodeRec& rec = EnsureRecord(node);
  CountUno(rec.UNO, -1);
  rec.UNO = std::move(uno);
  CountUno(rec.UNO, +1);
  for (auto* o : Observers()) o->Changed(node);
}

void TreeModel::SetComments(NodeHandle node, std::optional<std::vector<std::string>> comments) {
  EnsureRecord(node).Comments = std::move(comments);
  Touch();
  for (auto* o : Observers()) o->Changed(node);
}

NodeHandle TreeModel::First() const { return top_.empty() ? kNoNode : top_.front(); }

NodeHandle TreeModel::Parent(NodeHandle node) const { return At(node).parent; }

int TreeModel::Row(NodeHandle node) const {
  const Node& n = At(node);
  const auto& list = Children(n.parent);
  size_t& valid = RowsValid(n.parent);
  // A walk asks for the row of every sibling in turn: the rows are numbered once after
  // a change instead of searching the list for each of them.
  if (n.row < valid && n.row < list.size() && list[n.row] == node) return static_cast<int>(n.row);
  for (size_t i = std::min(valid, list.size()); i < list.size(); ++i) At(list[i]).row = i;
  valid = list.size();
  return static_cast<int>(n.row);
}

NodeHandle TreeModel::PrevSibling(NodeHandle node) const {
  const int row = Row(node);
  return row == 0 ? kNoNode : Children(At(node).parent)[static_cast<size_t>(row - 1)];
}

NodeHandle TreeModel::NextSibling(NodeHandle node) const {
  const auto& list = Children(At(node).parent);
  const size_t row = static_cast<size_t>(Row(node));
  return row + 1 < list.size() ? list[row + 1] : kNoNode;
}

// Pre-order successor: the first child, else the next sibling of the node or of its nearest
// ancestor that has one. kNoNode after the last node.
NodeHandle TreeModel::Next(NodeHandle node) const {
  const Node& n = At(node);
  if (!n.children.empty()) return n.children.front();
  for (NodeHandle at = node; at != kNoNode; at = At(at).parent) {
    const NodeHandle sibling = NextSibling(at);
    if (sibling != kNoNode) return sibling;
  }
  return kNoNode;
}

NodeHandle TreeModel::LastDescendant(NodeHandle node) const {
  while (!At(node).children.empty()) node = At(node).children.back();
  return node;
}

// Reverse of Next: the deepest last node under the previous sibling, or the parent when there is
// no such sibling. For the first node this is kNoNode.
NodeHandle TreeModel::Previous(NodeHandle node) const {
  const NodeHandle sibling = PrevSibling(node);
  return sibling == kNoNode ? At(node).parent : LastDescendant(sibling);
}

int TreeModel::Level(NodeHandle node) const {
  int level = 0;
  for (NodeHandle at = At(node).parent; at != kNoNode; at = At(at).parent) ++level;
  return level;
}

bool TreeModel::IsAncestor(NodeHandle ancestor, NodeHandle node) const {
  for (NodeHandle at = node; at != kNoNode; at = At(at).parent) {
    if (at == ancestor) return true;
  }
  return false;
}

std::vector<NodeHandle> TreeModel::PreOrder() const {
  std::vector<NodeHandle> order;
  order.reserve(nodes_.size());
  // Siblings are pushed in reverse so that the first one is popped first; a node's children go on
  // top and come out before its next sibling.
  std::vector<NodeHandle> stack(top_.rbegin(), top_.rend());
  while (!stack.empty()) {
    const NodeHandle node = stack.back();
    stack.pop_back();
    order.push_back(node);
    const auto& children = At(node).children;
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  return order;
}

// Gives the node's position in PreOrder without building it. For A with children B and C, asking
// for C counts the parent A and the earlier sibling B, giving 2. A dead handle gives -1.
int TreeModel::AbsoluteIndex(NodeHandle node) const {
  if (!IsAlive(node)) return -1;
  int index = 0;
  // Count every node before it: earlier siblings' subtrees on each level up, plus the ancestors.
  std::vector<NodeHandle> stack;
  for (NodeHandle at = node; at != kNoNode; at = At(at).parent) {
    const auto& list = Children(At(at).parent);
    for (NodeHandle sibling : list) {
      if (sibling == at) break;
      stack.push_back(sibling);
    }
    if (At(at).parent != kNoNode) ++index;
  }
  // Only the number of nodes matters here, so the children need no reversing.
  while (!stack.empty()) {
    const NodeHandle n = stack.back();
    stack.pop_back();
    ++index;
    const auto& children = At(n).children;
    stack.insert(stack.end(), children.begin(), children.end());
  }
  return index;
}

// The kind alone is not enough: the first child must be a MAC node, and a MAC node further down
// the list does not count.
bool TreeModel::IsComputer(NodeHandle node) const {
  if (!IsAlive(node)) return false;
  const Node& n = At(node);
  return n.kind == kKindComputer && !n.children.empty() && At(n.children.front()).kind == kKindMac;
}

std::string TreeModel::ComputerMac(NodeHandle node) const {
  return IsComputer(node) ? At(At(node).children.front()).text : std::string();
}

// The search starts at the node itself, so a department or employee is its own owner.
NodeHandle TreeModel::Owner(NodeHandle node) const {
  for (NodeHandle at = node; at != kNoNode; at = At(at).parent) {
    const int kind = At(at).kind;
    if (kind == kKindDepartment || kind == kKindEmployee) return at;
  }
  return kNoNode;
}

std::string TreeModel::OwnerText(NodeHandle node) const {
  const NodeHandle owner = IsAlive(node) ? Owner(node) : kNoNode;
  return owner == kNoNode ? std::string() : At(owner).text;
}

std::string TreeModel::GetPath(NodeHandle node) const {
  if (!IsAlive(node)) return std::string();
  std::vector<const std::string*> texts;
  for (NodeHandle at = node; at != kNoNode; at = At(at).parent) texts.push_back(&At(at).text);
  std::string path = "\\";
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) path += "\\" + **it;
  return path;
}

std::string TreeModel::ParentPathReport(NodeHandle node) const {
  if (!IsAlive(node) || At(node).parent == kNoNode) return std::string();
  std::string path = GetPath(At(node).parent);
  std::replace(path.begin(), path.end(), '\\', ';');
  // Two separators lead the path: "\\A\B" becomes ";;A;B", and cutting two characters leaves
  // "A;B". A backslash inside a node's text turns into a semicolon as well.
  return path.substr(2);
}

std::string TreeModel::KindName(int kind) const {
  static const char* const kNames[kBuiltInKinds] = {"Отдел",  "Сотрудник", "Компьютер", "MAC-adr", "Монитор",
                                                     "Принтер", "Сканер",   "Модем",     "Hub",     "Прочее",
                                                     "Примеч.", "Ксерокс",  "UPS"};
  if (kind >= 1 && kind <= kBuiltInKinds) return Ru(kNames[kind - 1]);
  // Extra kinds follow the built-in ones, so kBuiltInKinds + 1 is the first extra name, at index
  // 0.
  if (kind > kBuiltInKinds && kind <= HighestKind()) return extra_kind_names_[static_cast<size_t>(kind - kBuiltInKinds - 1)];
  return "?";
}

namespace {

std::string UnoFrom(int kind, const std::string& stamp, std::uint64_t item) {
  // The zeros fill up short input before the cut to 24 characters, which make twelve pairs, one
  // for each character of the result.
  std::string s = std::to_string(kind) + stamp + std::to_string(item) + "0000000000";
  s.resize(24);
  std::string uno(12, ' ');
  for (int i = 1; i <= 12; ++i) {
    const std::string pair = s.substr(static_cast<size_t>(2 * i - 2), 2);
    const bool digits = pair[0] >= '0' && pair[0] <= '9' && pair[1] >= '0' && pair[1] <= '9';
    const int n = digits ? (pair[0] - '0') * 10 + (pair[1] - '0') : 0;
    // Pairs up to "60" map to 65 plus their value, higher ones to a value that depends on the
    // position. At i = 3 the pair "61" gives 3 + 5 + 61 = 69, the same character as "04" with 65 +
    // 4.
    uno[static_cast<size_t>(i - 1)] = static_cast<char>(pair <= "60" ? 65 + n : i + 5 + n);
  }
  return uno;
}

}  // namespace

// Only computes the identifier; it counts as used once SetUno stores it. The kind is the one at
// this moment, and a later SetKind leaves the identifier alone. A dead handle is treated as kind
// 0.
std::string TreeModel::CreateUNO(NodeHandle node, const shared::Clock& clock) {
  const std::string stamp = shared::text::NodeIdStamp(clock.Now());
  const int kind = IsAlive(node) ? At(node).kind : 0;
  std::uint64_t item = node;
  std::string uno = UnoFrom(kind, stamp, item);
  // The character mapping folds some pairs onto others, so two live nodes can meet;
  // a fresh number from the handle counter is an identifier no live node has.
  while (uno_count_.count(uno) != 0) {
    item = next_handle_++;
    uno = UnoFrom(kind, stamp, item);
  }
  return uno;
}

// An existing identifier is kept. Only an empty one is replaced, through SetUno, so the observers
// hear of it and unsaved_unos_ is raised.
const TNodeRec& TreeModel::NewAddData(NodeHandle node, const shared::Clock& clock) {
  TNodeRec& rec = EnsureRecord(node);
  if (rec.UNO.empty()) SetUno(node, CreateUNO(node, clock), true);
  return *At(node).rec;
}

std::string TreeModel::NodeUno(NodeHandle node, const shared::Clock& clock) {
  if (!IsAlive(node)) return "Error_Node";
  return NewAddData(node, clock).UNO;
}

// The count answers for unknown and empty identifiers without a walk. If several nodes share one,
// the first in pre-order is returned.
NodeHandle TreeModel::FindUno(const std::string& uno) const {
  if (uno_count_.count(uno) == 0) return kNoNode;
  for (NodeHandle node : PreOrder()) {
    const Node& n = At(node);
    if (n.rec && n.rec->UNO == uno) return node;
  }
  return kNoNode;
}

}  // namespace console::archive::tree
