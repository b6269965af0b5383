#pragma once

// The five bookmarks of the structure tree (the toolbar "Закладки"): which node each
// slot holds, what its button shows, when the toolbar is visible, the temporary
// bookmarks of a move, and the [BookMarks] section they are kept in.
//
// Promise: the used slots always form a run from slot 1; a node holds at most one
// slot; a node removed from the model (with everything under it) loses its slot at
// once, because the bookmarks watch the model. Slots are numbered 1 to 5 as the
// buttons are. The bookmarks must not outlive their model.

#include <array>
#include <optional>
#include <string>

#include "console/archive/settings.h"
#include "console/archive/tree/tree_model.h"

namespace console::archive {

// What button n of the toolbar shows; an empty slot is a disabled button.
struct BookmarkButton {
  std::string caption;  // the node's text
  std::string hint;     // the node's path
  int kind = 0;         // the picture: the icon of the node's kind
  bool enabled = false;
};

// The form the bookmarks are kept in: per slot the node's absolute pre-order index
// (-1 empty) and its UNO (empty when the node has none), and whether the bookmark is a
// temporary one of a move.
struct StoredBookmarks {
  std::array<int, kBookmarkCount> index{-1, -1, -1, -1, -1};
  std::array<std::string, kBookmarkCount> uno;
  std::array<bool, kBookmarkCount> temporary{};
};

class Bookmarks : private tree::TreeObserver {
 public:
  static constexpr int kSlots = kBookmarkCount;

  explicit Bookmarks(tree::TreeModel& model);
  ~Bookmarks() override;
  Bookmarks(const Bookmarks&) = delete;
  Bookmarks& operator=(const Bookmarks&) = delete;

  // The node of a slot; kNoNode for an empty slot or one out of 1..5.
  tree::NodeHandle Node(int slot) const;
  // The slot holding the node, 0 when none does.
  int SlotOf(tree::NodeHandle node) const;
  int UsedCount() const;
  // The next free slot, 1 to 5 (5 also when all five are used).
  int Counter() const;

  // "Сделать закладку" (F9): the node goes into the next free slot; with five used,
  // slots 2 to 5 move down (slot 1's node is dropped) and the node goes into slot 5.
  // A node that has a bookmark keeps its slot (a temporary one becomes lasting).
  // Returns the node's slot, 0 for no node. Shows a toolbar the user had hidden.
  int AddBookmark(tree::NodeHandle node);
  // Stores the node in the slot (kNoNode empties it); the run from slot 1 is restored
  // afterwards, so a node put beyond the run lands in the first free slot. Refuses
  // (false) a slot out of 1..5 or a dead node.
  bool SetBookMark(int slot, tree::NodeHandle node);
  // "Удалить закладку" (Ctrl+F9): the node's slot is emptied; false when it has none.
  bool DelBookmark(tree::NodeHandle node);
  // Every later slot moves down by one and slot 5 is emptied.
  bool DelThisBookmark(int slot);
  // Exchanges two used slots; false when either is empty or out of 1..5.
  bool SwapBookMark(int from, int to);
  // The node a click on the button selects; kNoNode for an empty slot.
  tree::NodeHandle GotoBookmark(int slot) const;

  BookmarkButton Button(int slot) const;

  // The one visibility rule of the toolbar: visible while slot 1 is used, unless the
  // user hid it with "Показать/Скрыть закладки".
  bool ToolbarVisible() const;
  // "Показать/Скрыть закладки" (F10): hides a visible toolbar, shows a hidden one
  // while slot 1 is used.
  void ToggleToolbar();
  // The menu item of the toggle is enabled only while slot 1 is used.
  bool ToggleEnabled() const { return Node(1) != tree::kNoNode; }
  // The highest used slot (0 when none).
  int HighestUsedSlot() const { return UsedCount(); }
  // Width of each button: nothing when the toolbar is docked beside the tree (the
  // buttons are compact there), otherwise (panel width - 20) / k, k being the highest
  // used slot and at least 2.
  static std::optional<int> ButtonWidth(int bottom_panel_width, int highest_used_slot, bool docked_beside_tree);

  // A node joining a move selection gets a temporary bookmark when `make_bookmarks`
  // ([Setup] MakeBookmarks) allows it, fewer than five bookmarks exist and the node
  // has none. True when one was made.
  bool AddTemporary(tree::NodeHandle node, bool make_bookmarks);
  // The node was moved: its temporary bookmark, if any, goes.
  void MoveDone(tree::NodeHandle node);
  // The move mode ended (after a move or a cancel): every temporary bookmark left goes.
  void EndMove();
  bool IsTemporary(int slot) const;

  // The node and everything under it are about to leave the tree: their slots go. The
  // model's removals call it by themselves; the window may call it before it removes.
  void NodeRemoved(tree::NodeHandle node);

  // The slots as indexes and UNOs (temporary bookmarks included).
  StoredBookmarks Store() const;
  // Resolves stored slots against the current tree, slot by slot: a stored UNO found
  // in the tree gives that node, a UNO not found drops the slot (the node was deleted
  // by another console), a slot without UNO takes the node at its index when that
  // lies in 0..Count-1. The slots found are compacted to a run from slot 1; a node
  // found twice keeps its first slot.
  void Restore(const StoredBookmarks& stored);
  // A reload of the tree (a reset of the model, then the nodes one by one) keeps what
  // the slots held: while the reloaded nodes get their UNOs the slots that have one
  // find their nodes by themselves, so a reload the window does not hear of (the save
  // that merges another console's tree) keeps them. This resolves every slot once the
  // reload is complete, those kept by index too. Any bookmark command ends the waiting.
  void RestoreAfterReload();

  // [BookMarks] through the settings layer: "BM" + n the index as older consoles read
  // it, "BMU" + n the UNO. Temporary bookmarks are not kept. A load shows the toolbar
  // by the visibility rule, forgetting an F10 of an earlier tree.
  void Load(const Settings& settings);
  void Save(Settings& settings) const;

 private:
  // TreeObserver
  void BeginRemove(tree::NodeHandle parent, int row) override;
  void BeginReset() override;
  void EndReset() override;
  void Changed(tree::NodeHandle node) override;

  bool Valid(int slot) const { return slot >= 1 && slot <= kSlots; }
  void Compact();
  // The slots of the last reset that the reloaded nodes' UNOs find so far.
  void Relink();

  tree::TreeModel& model_;
  std::array<tree::NodeHandle, kSlots> slots_{};
  std::array<bool, kSlots> temporary_{};
  bool hidden_by_user_ = false;
  StoredBookmarks before_reset_;
  // No bookmark command since the last reset: the slots still follow before_reset_.
  bool relinking_ = false;
};

}  // namespace console::archive
