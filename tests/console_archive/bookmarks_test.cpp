/*
 * Checks how Bookmarks keeps tree nodes in slots 1 to 5 without gaps, and how that run survives
 * edits, node removals, moves, saving and a reload of the tree. The in-memory tests build a Tree,
 * attach a Bookmarks to its model, run commands, and compare the slots as a short string such as
 * "ACD--". The persistence tests pass the bookmarks through SettingsFile, which writes a real
 * ordla.ini with one settings object and reads it with another. Saved indexes count the nodes in
 * tree order from 0, so in the small tree the department is 0, A is 1 and G is 7.
 */
#include "console/archive/bookmarks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/archive/run_state.h"
#include "console/archive/settings.h"
#include "console/archive/tree/tree_files.h"
#include "shared/ini/profile_file.h"
#include "shared/text/date_time.h"
#include "shared/util/clock.h"
#include "tests/support/temp_dir.h"

namespace console::archive {
namespace {

using tree::kNoNode;
using tree::NodeHandle;
using tree::TreeModel;

// A department with seven employees, each with a UNO made of its letter.
struct Tree {
  Tree() {
    // The department is added first, so it takes index 0 and nodes[i] has index i + 1. The
    // expected numbers in the persistence tests depend on this order.
    root = model.AddChild(kNoNode, "Dept", tree::kKindDepartment);
    model.SetUno(root, "ROOTROOTROOT");
    for (char c = 'A'; c <= 'G'; ++c) {
      const NodeHandle node = model.AddChild(root, std::string(1, c), tree::kKindEmployee);
      model.SetUno(node, std::string(12, c));
      nodes.push_back(node);
    }
  }
  // The texts of the used slots in order.
  std::string Slots(const Bookmarks& marks) const {
    // An empty slot adds "-" and a used one adds its node's whole text, so the string is longer
    // than five characters when the department is bookmarked: "EDeptB--" is E, Dept, B and two
    // empty slots.
    std::string texts;
    for (int slot = 1; slot <= Bookmarks::kSlots; ++slot) {
      const NodeHandle node = marks.Node(slot);
      texts += node == kNoNode ? "-" : model.Text(node);
    }
    return texts;
  }

  TreeModel model;
  NodeHandle root = kNoNode;
  std::vector<NodeHandle> nodes;  // A..G
};

// The counter is the slot the next bookmark goes to, capped at 5, so it reads 5 both with four
// bookmarks and with a full run. In the full run a new bookmark drops slot 1 and moves the others
// down: ABCDE plus F gives BCDEF.
TEST(Bookmarks, AddFillsTheRunAndASixthPushesOutTheFirst) {
  struct Case {
    int adds;
    std::string slots;
    int counter;
  };
  // Four bookmarks leave the counter at 5 with slot 5 still free: the fifth takes it.
  const std::vector<Case> cases = {
      {0, "-----", 1}, {1, "A----", 2}, {4, "ABCD-", 5}, {5, "ABCDE", 5}, {6, "BCDEF", 5}, {7, "CDEFG", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.adds);
    Tree t;
    Bookmarks marks(t.model);
    // AddBookmark returns the slot it used. The sixth and seventh additions still return 5,
    // because the run has moved down and the new node takes the last slot.
    for (int i = 0; i < c.adds; ++i) EXPECT_EQ(marks.AddBookmark(t.nodes[static_cast<size_t>(i)]), std::min(i + 1, 5));
    EXPECT_EQ(t.Slots(marks), c.slots);
    EXPECT_EQ(marks.Counter(), c.counter);
  }
}

// Each case starts from A, B, C, D in slots 1 to 4 with the counter at 5. Commands that should be
// refused are negated in their lambda, so act returns true when the outcome is the expected one,
// and the slots must then be unchanged.
TEST(Bookmarks, DeletingMovesTheLaterSlotsDown) {
  struct Case {
    std::string name;
    std::function<bool(Tree&, Bookmarks&)> act;
    std::string slots;
    int counter;
  };
  // A node may hold one slot only. Setting slot 1 to D, which sits in slot 4, overwrites A and
  // empties slot 4, giving "DBC--" and counter 4. Adding B again reports its present slot 2 and
  // changes nothing. Setting a slot to kNoNode works like a delete, so the later slots close the
  // gap.
  const std::vector<Case> cases = {
      {"slot 2 of 4", [](Tree&, Bookmarks& m) { return m.DelThisBookmark(2); }, "ACD--", 4},
      {"node C of 4", [](Tree& t, Bookmarks& m) { return m.DelBookmark(t.nodes[2]); }, "ABD--", 4},
      {"slot 1 of 4", [](Tree&, Bookmarks& m) { return m.DelThisBookmark(1); }, "BCD--", 4},
      {"empty slot 5", [](Tree&, Bookmarks& m) { return !m.DelThisBookmark(5); }, "ABCD-", 5},
      {"node without bookmark", [](Tree& t, Bookmarks& m) { return !m.DelBookmark(t.nodes[6]); }, "ABCD-", 5},
      {"swap 1 and 4", [](Tree&, Bookmarks& m) { return m.SwapBookMark(1, 4); }, "DBCA-", 5},
      {"swap with an empty slot", [](Tree&, Bookmarks& m) { return !m.SwapBookMark(2, 5); }, "ABCD-", 5},
      {"set beyond the run", [](Tree& t, Bookmarks& m) { return m.SetBookMark(5, t.nodes[6]); }, "ABCDG", 5},
      {"set a held node elsewhere", [](Tree& t, Bookmarks& m) { return m.SetBookMark(1, t.nodes[3]); }, "DBC--", 4},
      {"set slot 2 empty", [](Tree&, Bookmarks& m) { return m.SetBookMark(2, kNoNode); }, "ACD--", 4},
      {"add a held node", [](Tree& t, Bookmarks& m) { return m.AddBookmark(t.nodes[1]) == 2; }, "ABCD-", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree t;
    Bookmarks marks(t.model);
    for (int i = 0; i < 4; ++i) marks.AddBookmark(t.nodes[static_cast<size_t>(i)]);
    EXPECT_TRUE(c.act(t, marks));
    EXPECT_EQ(t.Slots(marks), c.slots);
    EXPECT_EQ(marks.Counter(), c.counter);
  }
}

TEST(Bookmarks, ButtonsShowTheNodeAndEmptySlotsAreDisabled) {
  Tree t;
  Bookmarks marks(t.model);
  marks.AddBookmark(t.nodes[1]);
  const BookmarkButton used = marks.Button(1);
  EXPECT_EQ(used.caption, "B");
  // The hint is the node's path from the top of the tree, with two backslashes in front and one
  // between the names.
  EXPECT_EQ(used.hint, "\\\\Dept\\B");
  EXPECT_EQ(used.kind, tree::kKindEmployee);
  EXPECT_TRUE(used.enabled);
  EXPECT_FALSE(marks.Button(2).enabled);
  EXPECT_EQ(marks.GotoBookmark(1), t.nodes[1]);
  EXPECT_EQ(marks.GotoBookmark(2), kNoNode);
}

TEST(Bookmarks, ToolbarIsVisibleWhileSlotOneIsUsedUnlessTheUserHidIt) {
  Tree t;
  Bookmarks marks(t.model);
  struct Step {
    std::string what;
    std::function<void()> act;
    bool visible;
    bool toggle_enabled;
  };
  // The steps share one Bookmarks object and each builds on the state the previous one left, so
  // they can't be reordered or run alone.
  const std::vector<Step> steps = {
      {"start", [] {}, false, false},
      {"F10 without bookmarks", [&] { marks.ToggleToolbar(); }, false, false},
      {"first bookmark", [&] { marks.AddBookmark(t.nodes[0]); }, true, true},
      {"F10 hides", [&] { marks.ToggleToolbar(); }, false, true},
      {"a delete keeps it hidden",
       [&] {
         // Adding a bookmark brings a hidden toolbar back, so it has to be hidden again before the
         // delete. Otherwise the step would not show that deleting leaves the user's choice alone.
         marks.AddBookmark(t.nodes[1]);
         marks.ToggleToolbar();
         marks.DelThisBookmark(2);
       },
       false, true},
      {"F10 shows", [&] { marks.ToggleToolbar(); }, true, true},
      {"F10 hides again", [&] { marks.ToggleToolbar(); }, false, true},
      {"an added bookmark shows it", [&] { marks.AddBookmark(t.nodes[2]); }, true, true},
      {"last ones deleted",
       [&] {
         // Slots 1 and 2 hold A and C here. After the first delete C moves down to slot 1, so
         // deleting slot 1 twice empties the run.
         marks.DelThisBookmark(1);
         marks.DelThisBookmark(1);
       },
       false, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(marks.ToolbarVisible(), step.visible);
    EXPECT_EQ(marks.ToggleEnabled(), step.toggle_enabled);
  }
}

TEST(Bookmarks, ButtonWidthFollowsTheHighestUsedSlot) {
  struct Case {
    int highest;
    bool docked_beside_tree;
    std::optional<int> width;
  };
  // The expected widths fit 20 taken off the total and the rest shared by the highest used slot,
  // counted as at least two: 520 leaves 500, which gives 250 for two, 166 for three (rounded down)
  // and 100 for five. Docked beside the tree there is no computed width.
  const std::vector<Case> cases = {
      {0, false, 250}, {1, false, 250}, {2, false, 250},         {3, false, 166},
      {4, false, 125}, {5, false, 100}, {5, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.highest);
    EXPECT_EQ(Bookmarks::ButtonWidth(520, c.highest, c.docked_beside_tree), c.width);
  }
  // A total too small for the margin gives 0, not a negative width.
  EXPECT_EQ(Bookmarks::ButtonWidth(10, 5, false), 0);
}

// The run starts as B, A1, C, A. Removing A also removes A1 below it, so slots 2 and 4 empty at
// once and C moves down beside B.
TEST(Bookmarks, RemovedNodesAndTheirDescendantsLoseTheirSlots) {
  Tree t;
  const NodeHandle sub = t.model.AddChild(t.nodes[0], "A1", tree::kKindComputer);
  Bookmarks marks(t.model);
  marks.AddBookmark(t.nodes[1]);
  marks.AddBookmark(sub);
  marks.AddBookmark(t.nodes[2]);
  marks.AddBookmark(t.nodes[0]);
  t.model.Remove(t.nodes[0]);  // A with A1 below it
  EXPECT_EQ(t.Slots(marks), "BC---");
  // C is still in the model at this point, so the slot is cleared by this call alone and not by
  // the removal of the node.
  marks.NodeRemoved(t.nodes[2]);  // the window's call before a removal
  EXPECT_EQ(t.Slots(marks), "B----");
  // Removing the department takes B with it, the last bookmarked node, and with no used slot the
  // toolbar goes too.
  t.model.Remove(t.root);
  EXPECT_EQ(marks.UsedCount(), 0);
  EXPECT_FALSE(marks.ToolbarVisible());
}

// Temporary bookmarks share the five slots with lasting ones but are dropped by MoveDone for one
// node or by EndMove for those left. AddTemporary refuses when the run is full and does not push
// out slot 1 as AddBookmark does.
TEST(Bookmarks, TemporaryBookmarksOfAMove) {
  Tree t;
  Bookmarks marks(t.model);
  marks.AddBookmark(t.nodes[0]);
  marks.AddBookmark(t.nodes[1]);
  EXPECT_FALSE(marks.AddTemporary(t.nodes[2], false));  // the setting forbids it
  EXPECT_FALSE(marks.AddTemporary(t.nodes[1], true));   // the node has one
  EXPECT_TRUE(marks.AddTemporary(t.nodes[2], true));
  EXPECT_TRUE(marks.AddTemporary(t.nodes[3], true));
  EXPECT_TRUE(marks.AddTemporary(t.nodes[4], true));
  EXPECT_FALSE(marks.AddTemporary(t.nodes[5], true));  // five exist
  EXPECT_EQ(t.Slots(marks), "ABCDE");

  Settings settings;
  marks.Save(settings);  // a save during the move keeps no temporary bookmark
  // The saved values are tree indexes, A at 1 and B at 2, with -1 for a slot that has nothing to
  // save.
  EXPECT_EQ(settings.bookmarks, (std::array<int, 5>{1, 2, -1, -1, -1}));

  // D was temporary, so its slot empties and E moves down from slot 5 to slot 4.
  marks.MoveDone(t.nodes[3]);
  marks.MoveDone(t.nodes[0]);  // a lasting bookmark stays
  EXPECT_EQ(t.Slots(marks), "ABCE-");
  // C already holds slot 3, so adding it again keeps the place and only changes its status.
  // EndMove then drops E and leaves C.
  marks.AddBookmark(t.nodes[2]);  // made lasting by hand
  marks.EndMove();
  EXPECT_EQ(t.Slots(marks), "ABC--");
}

// [BookMarks] through the real settings file, read back by a second settings object.
struct SettingsFile {
  // Make builds a new settings object on each call, so what Read returns has come from the file
  // and not from memory left by Write.
  SettingsFile() {
    std::filesystem::create_directories(dir.path() / "BASE");
    state.device_open = state.other_open = true;
  }
  OrdlaSettings Make() {
    return OrdlaSettings(
        dir.path().string() + "/", "IVAN", state, [](const std::string&) {}, clock, PlatformDefaults{"/w", "/d"});
  }
  void Write(const Bookmarks& marks) {
    OrdlaSettings settings = Make();
    marks.Save(settings.values());
    // ReadIni(false) writes the file and ReadIni(true) reads it.
    ASSERT_TRUE(settings.ReadIni(false).written);
  }
  Settings Read() {
    OrdlaSettings settings = Make();
    EXPECT_TRUE(settings.ReadIni(true).status);
    return settings.values();
  }
  std::string Ini() const { return test_support::ReadBytes(dir.path().string() + "/ordla.ini"); }

  test_support::TempDir dir;
  shared::FixedClock clock{shared::text::DateTime{2026, 12, 1, 9, 5, 3, 0}};
  RunState state;
};

TEST(BookmarksPersistence, RoundTripKeepsIndexesForOldConsolesAndUnos) {
  SettingsFile file;
  Tree t;
  Bookmarks marks(t.model);
  marks.AddBookmark(t.nodes[4]);
  marks.AddBookmark(t.root);
  marks.AddBookmark(t.nodes[1]);
  file.Write(marks);
  const auto ini = shared::ini::ProfileFile::FromText(file.Ini());
  // E is the fifth employee after the department at 0, hence "5". BMU1 repeats that index after
  // the UNO, so a reader can tell whether both entries were written together. An empty slot is
  // stored as -1 and gets no BMU key.
  EXPECT_EQ(ini.ReadString("BookMarks", "BM1", ""), "5");
  EXPECT_EQ(ini.ReadString("BookMarks", "BM2", ""), "0");
  EXPECT_EQ(ini.ReadString("BookMarks", "BM3", ""), "2");
  EXPECT_EQ(ini.ReadString("BookMarks", "BM4", ""), "-1");
  EXPECT_EQ(ini.ReadString("BookMarks", "BMU1", ""), "EEEEEEEEEEEE;5");
  EXPECT_FALSE(ini.HasKey("BookMarks", "BMU4"));

  // The second tree has the same shape but its own model, so the bookmarks must be found from the
  // saved values and not from old handles.
  Tree again;
  Bookmarks loaded(again.model);
  loaded.Load(file.Read());
  EXPECT_EQ(again.Slots(loaded), "EDeptB--");
  EXPECT_TRUE(loaded.ToolbarVisible());
}

TEST(BookmarksPersistence, LoadResolvesEachSlotAndCompactsTheRun) {
  struct Case {
    std::string name;
    std::string section;  // [BookMarks] as found in ordla.ini
    std::string slots;
  };
  // The UNO counts only while the index behind its semicolon equals the BM value. BM1=1 with
  // "FFFFFFFFFFFF;1" finds F wherever it stands, but BM1=3 with the same entry falls back to index
  // 3, which is C. A matching UNO that is not in the tree drops the slot and does not fall back.
  // Valid indexes are 0 to 7, so 8, 99 and -5 are dropped, and the slots found close up.
  const std::vector<Case> cases = {
      {"indexes only (an old console's file)", "BM1=3\r\nBM2=1\r\nBM3=-1\r\n", "CA---"},
      {"a stale index out of range", "BM1=99\r\nBM2=2\r\nBM3=8\r\nBM4=-5\r\nBM5=4\r\n", "BD---"},
      {"a node moved by another console is found by its UNO", "BM1=1\r\nBMU1=FFFFFFFFFFFF;1\r\n", "F----"},
      {"a UNO no longer in the tree drops the slot", "BM1=1\r\nBMU1=ZZZZZZZZZZZZ;1\r\nBM2=2\r\n", "B----"},
      {"an old console rewrote the index since", "BM1=3\r\nBMU1=FFFFFFFFFFFF;1\r\n", "C----"},
      {"a slot found twice keeps its first place", "BM1=1\r\nBM2=1\r\nBM3=2\r\n", "AB---"},
      {"a bad UNO entry is no UNO", "BM1=2\r\nBMU1=FFFFFFFFFFFF\r\n", "B----"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsFile file;
    test_support::WriteBytes(file.dir.path().string() + "/ordla.ini", "[BookMarks]\r\n" + c.section);
    Tree t;
    Bookmarks marks(t.model);
    marks.Load(file.Read());
    EXPECT_EQ(t.Slots(marks), c.slots);
    EXPECT_EQ(marks.ToolbarVisible(), marks.UsedCount() > 0);
  }
}

// Another console saved the tree: F moved to the top, A deleted. The reload reads its
// files into the same model, as the multi-user refresh and a merging save do.
TEST(BookmarksPersistence, AReloadOfTheTreeFindsTheNodesAgain) {
  Tree t;
  // B1 stands right after B, at index 3: Dept 0, A 1, B 2, B1 3. The new structure below gives F
  // 0, Dept 1, B 2, B1 3, so the index still points at it.
  const NodeHandle no_uno = t.model.AddChild(t.nodes[1], "B1", tree::kKindComputer);  // kept by index only
  Bookmarks marks(t.model);
  marks.AddBookmark(t.nodes[5]);
  marks.AddBookmark(t.nodes[0]);
  marks.AddBookmark(no_uno);
  marks.ToggleToolbar();  // the user hid the toolbar
  const shared::FixedClock clock{shared::text::DateTime{2026, 12, 1, 9, 5, 3, 0}};

  ASSERT_TRUE(tree::ReadStructure(t.model, "F\r\nDept\r\n\tB\r\n\t\tB1\r\n\tC\r\n").ok());
  // The structure carries names only, so until the image brings the UNOs there is nothing to match
  // and the bookmarks wait unresolved.
  EXPECT_EQ(marks.UsedCount(), 0);
  tree::ReadImage(t.model, "2 ; FFFFFFFFFFFF ;F\r\n1 ; ROOTROOTROOT ;Dept\r\n2 ; BBBBBBBBBBBB ;B\r\n3 ;\r\n", "image",
                  clock);
  // Found by its UNO while the files were read, without a word from the window.
  EXPECT_EQ(t.Slots(marks), "F----");
  // This ends the search by UNO and resolves the rest by index. A is dropped because its UNO is
  // gone, although its old index 1 would now give Dept.
  marks.RestoreAfterReload();
  EXPECT_EQ(t.Slots(marks), "FB1---");  // B1 by its index 3, which it keeps
  EXPECT_FALSE(marks.ToolbarVisible());

  // A bookmark command ends the waiting: a later reload of the old tree changes nothing.
  marks.DelThisBookmark(2);
  // B1 was just deleted and is still in the tree at index 3, so a second restore working from the
  // remembered slots would bring it back.
  marks.RestoreAfterReload();
  EXPECT_EQ(t.Slots(marks), "F----");
}

}  // namespace
}  // namespace console::archive
