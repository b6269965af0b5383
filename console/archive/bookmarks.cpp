/*
 * Holds up to five tree nodes in two parallel arrays, the handles and their temporary flags, and
 * keeps the used slots in one run by calling Compact after slots are emptied. As an observer of
 * the model it drops nodes that are removed. Across a reset it remembers the slots as UNOs and
 * indexes in before_reset_, and Changed, EndReset or RestoreAfterReload finds the nodes again
 * while relinking_ is set. Load and Save pass through the same stored form.
 */
#include "console/archive/bookmarks.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace console::archive {

using tree::kNoNode;
using tree::NodeHandle;

Bookmarks::Bookmarks(tree::TreeModel& model) : model_(model) { model_.AddObserver(this); }

Bookmarks::~Bookmarks() { model_.RemoveObserver(this); }

NodeHandle Bookmarks::Node(int slot) const { return Valid(slot) ? slots_[static_cast<size_t>(slot - 1)] : kNoNode; }

int Bookmarks::SlotOf(NodeHandle node) const {
  // Empty slots hold kNoNode too, so without this test the search would report the first free slot
  // as the holder.
  if (node == kNoNode) return 0;
  for (int slot = 1; slot <= kSlots; ++slot) {
    if (Node(slot) == node) return slot;
  }
  return 0;
}

int Bookmarks::UsedCount() const {
  return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](NodeHandle n) { return n != kNoNode; }));
}

int Bookmarks::Counter() const { return std::min(UsedCount() + 1, kSlots); }

// Moves the used slots down in their order, flags with them: A, -, C, -, - becomes A, C, -, -, -.
// The flags of the free slots are cleared here, so callers that empty a slot may leave its flag
// standing.
void Bookmarks::Compact() {
  size_t to = 0;
  for (size_t from = 0; from < slots_.size(); ++from) {
    if (slots_[from] == kNoNode) continue;
    slots_[to] = slots_[from];
    temporary_[to] = temporary_[from];
    ++to;
  }
  for (; to < slots_.size(); ++to) {
    slots_[to] = kNoNode;
    temporary_[to] = false;
  }
}

int Bookmarks::AddBookmark(NodeHandle node) {
  // From here on Changed must not rebuild the slots from before_reset_, or it would undo this
  // command. The waiting ends even when the node is refused.
  relinking_ = false;
  if (node == kNoNode || !model_.IsAlive(node)) return 0;
  hidden_by_user_ = false;
  if (const int slot = SlotOf(node)) {
    temporary_[static_cast<size_t>(slot - 1)] = false;
    return slot;
  }
  // With four bookmarks the counter is already 5 while slot 5 is still free: the node
  // takes it, and only a sixth pushes the first one out.
  if (UsedCount() == kSlots) {
    std::move(slots_.begin() + 1, slots_.end(), slots_.begin());
    std::move(temporary_.begin() + 1, temporary_.end(), temporary_.begin());
    slots_.back() = kNoNode;
  }
  const size_t at = static_cast<size_t>(UsedCount());
  slots_[at] = node;
  temporary_[at] = false;
  return static_cast<int>(at) + 1;
}

bool Bookmarks::SetBookMark(int slot, NodeHandle node) {
  relinking_ = false;
  if (!Valid(slot) || (node != kNoNode && !model_.IsAlive(node))) return false;
  const size_t at = static_cast<size_t>(slot - 1);
  if (node != kNoNode) {
    // The node leaves its other slot first, which keeps it to one slot: with A, B, C, putting C
    // into slot 1 drops A and leaves C, B.
    if (const int held = SlotOf(node); held != 0 && held != slot) slots_[static_cast<size_t>(held - 1)] = kNoNode;
  }
  slots_[at] = node;
  temporary_[at] = false;
  Compact();
  return true;
}

bool Bookmarks::DelBookmark(NodeHandle node) {
  const int slot = SlotOf(node);
  return slot != 0 && DelThisBookmark(slot);
}

bool Bookmarks::DelThisBookmark(int slot) {
  relinking_ = false;
  if (!Valid(slot) || Node(slot) == kNoNode) return false;
  slots_[static_cast<size_t>(slot - 1)] = kNoNode;
  temporary_[static_cast<size_t>(slot - 1)] = false;
  Compact();
  return true;
}

bool Bookmarks::SwapBookMark(int from, int to) {
  relinking_ = false;
  // Node gives kNoNode for a slot out of range, so this test also guards the indexing below.
  if (Node(from) == kNoNode || Node(to) == kNoNode) return false;
  std::swap(slots_[static_cast<size_t>(from - 1)], slots_[static_cast<size_t>(to - 1)]);
  std::swap(temporary_[static_cast<size_t>(from - 1)], temporary_[static_cast<size_t>(to - 1)]);
  return true;
}

NodeHandle Bookmarks::GotoBookmark(int slot) const {
  const NodeHandle node = Node(slot);
  return node != kNoNode && model_.IsAlive(node) ? node : kNoNode;
}

BookmarkButton Bookmarks::Button(int slot) const {
  BookmarkButton button;
  const NodeHandle node = GotoBookmark(slot);
  if (node == kNoNode) return button;
  button.caption = model_.Text(node);
  button.hint = model_.GetPath(node);
  button.kind = model_.Kind(node);
  button.enabled = true;
  return button;
}

bool Bookmarks::ToolbarVisible() const { return Node(1) != kNoNode && !hidden_by_user_; }

void Bookmarks::ToggleToolbar() {
  if (ToolbarVisible() || Node(1) == kNoNode) {
    hidden_by_user_ = true;
  } else {
    hidden_by_user_ = false;
  }
}

std::optional<int> Bookmarks::ButtonWidth(int bottom_panel_width, int highest_used_slot, bool docked_beside_tree) {
  if (docked_beside_tree) return std::nullopt;
  // A panel of 620 with three used slots gives 600 / 3 = 200; with one used slot the divisor is
  // still 2 and the width 300. A panel narrower than 20 gives 0.
  const int k = std::clamp(highest_used_slot, 2, kSlots);
  return std::max(0, (bottom_panel_width - 20) / k);
}

bool Bookmarks::AddTemporary(NodeHandle node, bool make_bookmarks) {
  // A full set is refused because AddBookmark would push out slot 1, and a node with a slot is
  // refused because its lasting bookmark would turn temporary.
  if (!make_bookmarks || node == kNoNode || !model_.IsAlive(node) || UsedCount() >= kSlots || SlotOf(node) != 0) {
    return false;
  }
  const int slot = AddBookmark(node);
  // Set after the call, since AddBookmark clears the flag. The slot is not 0 here: the node was
  // found alive above.
  temporary_[static_cast<size_t>(slot - 1)] = true;
  return true;
}

bool Bookmarks::IsTemporary(int slot) const {
  return Node(slot) != kNoNode && temporary_[static_cast<size_t>(slot - 1)];
}

void Bookmarks::MoveDone(NodeHandle node) {
  if (const int slot = SlotOf(node); slot != 0 && IsTemporary(slot)) DelThisBookmark(slot);
}

void Bookmarks::EndMove() {
  relinking_ = false;
  // Empties all temporary slots before compacting once; compacting inside the loop would shift
  // slots under the index.
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (temporary_[i]) slots_[i] = kNoNode;
  }
  Compact();
}

// Has to run while the node is still in the model, because the ancestry of the held nodes is asked
// there. BeginRemove calls it at that moment.
void Bookmarks::NodeRemoved(NodeHandle node) {
  if (node == kNoNode || !model_.IsAlive(node)) return;
  bool dropped = false;
  for (NodeHandle& held : slots_) {
    if (held != kNoNode && model_.IsAlive(held) && model_.IsAncestor(node, held)) {
      held = kNoNode;
      dropped = true;
    }
  }
  if (dropped) Compact();
}

void Bookmarks::BeginRemove(NodeHandle parent, int row) {
  const std::vector<NodeHandle>& children = model_.Children(parent);
  if (row >= 0 && static_cast<size_t>(row) < children.size()) NodeRemoved(children[static_cast<size_t>(row)]);
}

void Bookmarks::BeginReset() {
  // A load that fails half-way clears the model twice: the first reset's slots stay
  // the ones to find again.
  if (!relinking_) {
    // Taken before the slots are emptied, while the handles can still be turned into UNOs and
    // indexes. Without bookmarks there is nothing to wait for.
    before_reset_ = Store();
    relinking_ = UsedCount() > 0;
  }
  slots_.fill(kNoNode);
  temporary_.fill(false);
}

void Bookmarks::EndReset() {
  // A load in one piece (the store's) ends its reset with the whole tree there; a reset
  // that empties the tree is followed by nodes one by one, which Changed follows.
  if (relinking_ && !model_.Empty()) Restore(before_reset_);
}

void Bookmarks::Changed(NodeHandle node) {
  if (!relinking_) return;
  const tree::TNodeRec* rec = model_.Record(node);
  // Slots without a UNO are stored as empty strings, so an empty UNO would match them in the
  // search below.
  if (rec == nullptr || rec->UNO.empty()) return;
  if (std::find(before_reset_.uno.begin(), before_reset_.uno.end(), rec->UNO) != before_reset_.uno.end()) Relink();
}

// Rebuilds the slots from the start on each call, so the stored order wins over the order of
// loading. With X, Y, Z stored and Z loaded first, Z sits in slot 1, then X, Z, and at the end X,
// Y, Z. Slots known by index alone wait, as positions still shift while nodes arrive.
void Bookmarks::Relink() {
  slots_.fill(kNoNode);
  temporary_.fill(false);
  size_t at = 0;
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (before_reset_.uno[i].empty()) continue;
    const NodeHandle node = model_.FindUno(before_reset_.uno[i]);
    if (node == kNoNode || SlotOf(node) != 0) continue;
    slots_[at] = node;
    temporary_[at] = before_reset_.temporary[i];
    ++at;
  }
}

void Bookmarks::RestoreAfterReload() {
  if (relinking_) Restore(before_reset_);
}

StoredBookmarks Bookmarks::Store() const {
  StoredBookmarks stored;
  for (size_t i = 0; i < slots_.size(); ++i) {
    const NodeHandle node = slots_[i];
    if (node == kNoNode || !model_.IsAlive(node)) continue;
    stored.index[i] = model_.AbsoluteIndex(node);
    if (const tree::TNodeRec* rec = model_.Record(node)) stored.uno[i] = rec->UNO;
    stored.temporary[i] = temporary_[i];
  }
  return stored;
}

void Bookmarks::Restore(const StoredBookmarks& stored) {
  relinking_ = false;
  slots_.fill(kNoNode);
  temporary_.fill(false);
  std::vector<NodeHandle> order;  // pre-order, built only when an index is needed
  size_t at = 0;
  for (size_t i = 0; i < slots_.size(); ++i) {
    NodeHandle node = kNoNode;
    if (!stored.uno[i].empty()) {
      // A UNO that is not found does not fall back to the index, where another node may stand by
      // now.
      node = model_.FindUno(stored.uno[i]);
    } else if (stored.index[i] >= 0 && static_cast<size_t>(stored.index[i]) < model_.Count()) {
      if (order.empty()) order = model_.PreOrder();
      node = order[static_cast<size_t>(stored.index[i])];
    }
    if (node == kNoNode || SlotOf(node) != 0) continue;
    slots_[at] = node;
    temporary_[at] = stored.temporary[i];
    ++at;
  }
}

void Bookmarks::Load(const Settings& settings) {
  // A slot whose UNO is not taken over keeps an empty one, which makes Restore go by its index.
  StoredBookmarks stored;
  for (size_t i = 0; i < slots_.size(); ++i) {
    stored.index[i] = settings.bookmarks[i];
    const BookmarkUno& kept = settings.bookmark_unos[i];
    // A console that knows only "BM" + n rewrote the index since the UNO was written
    // beside it: the UNO no longer describes that slot.
    if (kept.index == settings.bookmarks[i]) stored.uno[i] = kept.uno;
  }
  Restore(stored);
  hidden_by_user_ = false;
}

void Bookmarks::Save(Settings& settings) const {
  const StoredBookmarks stored = Store();
  size_t at = 0;
  // Cleared first so that slots used at an earlier save do not linger. The rest is written without
  // gaps: lasting, temporary, lasting fills the first two places.
  settings.bookmarks.fill(-1);
  settings.bookmark_unos.fill(BookmarkUno{});
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (stored.index[i] < 0 || stored.temporary[i]) continue;
    settings.bookmarks[at] = stored.index[i];
    // The index is kept beside the UNO as well, for Load to compare with the plain one.
    settings.bookmark_unos[at] = BookmarkUno{stored.uno[i], stored.index[i]};
    ++at;
  }
}

}  // namespace console::archive
