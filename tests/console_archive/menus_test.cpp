/*
 * Checks the tables and rules behind the console's menus without opening a window. A MenuState
 * describes the selection, the active tab and the settings; AllMenuSetup turns it into enabled and
 * visible flags and the journals caption, which the tests read back item by item. Other cases fill
 * such a state from a tree node, or turn a clicked caption into a report number. The item table
 * keeps captions in UTF-8, whereas the functions that return finished captions give code page
 * 1251, so their expected texts go through Ru().
 */
#include "console/archive/menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "shared/text/codepage.h"

namespace console::archive {
namespace {

using M = MenuItem;
using shared::text::Ru;

TEST(Menus, EverySubmenuItemFollowsItsParentInTheSameMenu) {
  // Collects the items already passed, so a child listed ahead of its parent fails. A parent of
  // kCount marks a top-level item.
  std::set<M> seen;
  for (const MenuItemInfo& info : MenuItems()) {
    SCOPED_TRACE(std::string(info.caption));
    EXPECT_FALSE(info.caption.empty());
    if (info.parent != M::kCount) {
      EXPECT_TRUE(seen.count(info.parent));
      EXPECT_EQ(Info(info.parent).menu, info.menu);
    }
    seen.insert(info.item);
  }
  // A set drops repeats, so this size is reached when the table holds kMenuItemCount different
  // items.
  EXPECT_EQ(seen.size(), kMenuItemCount);
}

TEST(Menus, WritableOnlyItemsAreTheProtectedCommandsOfMainMenuAndTreePopup) {
  std::set<std::string> main_captions;
  for (M item : ProtectDataItems()) {
    // Pop-up items are left out of the caption comparison; several of them are covered by the
    // enabled checks below.
    if (Info(item).menu != Menu::kTreePopup) main_captions.insert(std::string(Info(item).caption));
  }
  EXPECT_EQ(main_captions, (std::set<std::string>{"Обновить данные ....", "Заполнение дополнительных данных ...",
                                                  "Распределить неучтенные компьютеры", "Сохранить ...",
                                                  "Переименовать", "Добавить", "Переместить", "Удалить",
                                                  "Дополнительные данные", "&Сдвинуть ...", "Изменить тип",
                                                  // They write the tree, the additional data or the
                                                  // computers' configuration files.
                                                  "Синхронизировать инв.номера", "Проставить номера !"}));
  MenuState state;
  state.protected_data = true;
  // Items such as rename are off without a node anyway. With one selected, protection is what
  // turns them off here.
  state.has_node = true;
  const MenuSetup setup = AllMenuSetup(state);
  // The submenus of protected items go with them.
  for (M item : {M::kRename, M::kPopupRename, M::kPopupMove, M::kAddComment, M::kShiftDown, M::kPopupShiftUp,
                 M::kPopupAddComment, M::kSave}) {
    SCOPED_TRACE(std::string(Info(item).caption));
    EXPECT_FALSE(setup.Enabled(item));
  }
  for (M item : {M::kFind, M::kExpand, M::kAddBookmark, M::kSummaries, M::kEnterpriseSummary, M::kAbout, M::kExit}) {
    SCOPED_TRACE(std::string(Info(item).caption));
    EXPECT_TRUE(setup.Enabled(item));
  }
}

TEST(AllMenuSetup, EnablingRules) {
  struct Case {
    std::string name;
    std::function<void(MenuState&)> state;
    M item;
    bool enabled;
    // Enabled and visible are independent: with one language the language item is hidden although
    // it stays enabled, so such a case gives both values.
    bool visible = true;
  };
  // The common starting points. A case changes a default MenuState through its function, and
  // config_shown builds on computer, so a case can take the full state and switch off the single
  // condition it is about.
  auto computer = [](MenuState& s) {
    s.has_node = true;
    s.selected_kind = 3;
    s.is_computer = true;
    s.has_following_node = true;
  };
  auto config_shown = [&](MenuState& s) {
    computer(s);
    s.tab = RightTab::kCurrentConfig;
    s.current_config_shows = true;
  };
  const std::vector<Case> cases = {
      {"nothing selected: no current configuration", [](MenuState&) {}, M::kCurrentConfig, false},
      {"kind 3 shows the current configuration", [](MenuState& s) { s.selected_kind = 3; }, M::kCurrentConfig, true},
      {"kind 3 without MAC child: pop-up item off", [](MenuState& s) { s.selected_kind = 3; }, M::kPopupCurrentConfig,
       false},
      {"a computer: pop-up item on", computer, M::kPopupCurrentConfig, true},
      {"passport for kind 3 with a following node", computer, M::kPassport, true},
      {"accounting card for kind 3 with a following node", computer, M::kAccountCard, true},
      {"passport: kind 3 as the last node",
       [](MenuState& s) {
         s.selected_kind = 3;
         // Kind 3 alone is not enough for the passport. Together with the employee case, which has
         // a following node but kind 2, this shows that both conditions count.
         s.has_following_node = false;
       },
       M::kPassport, false},
      {"passport: an employee",
       [](MenuState& s) {
         s.selected_kind = 2;
         s.has_following_node = true;
       },
       M::kPassport, false},
      {"reference books on the archive tab", [](MenuState&) {}, M::kReferenceBooks, false},
      {"reference books on the additional-data tab", [](MenuState& s) { s.tab = RightTab::kAdditionalData; },
       M::kReferenceBooks, true},
      {"bookmark toggle without bookmarks", [](MenuState&) {}, M::kToggleBookmarks, false},
      {"bookmark toggle with slot 1 used", [](MenuState& s) { s.bookmark_slot1_used = true; }, M::kToggleBookmarks,
       true},
      {"move request without TP_Create", [](MenuState&) {}, M::kMoveRequest, false},
      {"move request with TP_Create", [](MenuState& s) { s.tp_create = true; }, M::kMoveRequest, true},
      {"archive update from a shown file", config_shown, M::kUpdateArchive, true},
      {"amnesty in the pop-up from a shown file", config_shown, M::kConfigAmnesty, true},
      {"delete file: nothing shown",
       [&](MenuState& s) {
         config_shown(s);
         // The same state that enables the other file commands, less the shown file.
         s.current_config_shows = false;
       },
       M::kDeleteFile, false},
      {"inventory: protected data",
       [&](MenuState& s) {
         config_shown(s);
         // A file is shown, so protection is the one thing left to disable the item.
         s.protected_data = true;
       },
       M::kConfigInventory, false},
      {"re-read stays on", config_shown, M::kConfigReread, true},
      {"one language: no language item", [](MenuState& s) { s.languages = 1; }, M::kChangeLanguage, true, false},
      {"two languages", [](MenuState& s) { s.languages = 2; }, M::kChangeLanguage, true, true},
      {"site link hidden by ordla.set", [](MenuState& s) { s.site_links_visible = false; }, M::kSite, true, false},
      {"mail link hidden by ordla.set", [](MenuState& s) { s.site_links_visible = false; }, M::kMail, true, false},
      {"a command without its window", [](MenuState& s) { s.without_window = {M::kCalculator}; }, M::kCalculator,
       false},
      {"rename without a selected node", [](MenuState&) {}, M::kRename, false},
      {"rename of a node of kind 0", [](MenuState& s) { s.has_node = true; }, M::kRename, true},
      {"shift in the pop-up without a node", [](MenuState&) {}, M::kPopupShiftDown, false},
      {"delete comment of a node without comments", computer, M::kPopupDeleteComment, false},
      {"delete comment of a node with comments",
       [&](MenuState& s) {
         computer(s);
         s.has_comments = true;
       },
       M::kDeleteComment, true},
      {"delete comment on protected data",
       [&](MenuState& s) {
         computer(s);
         s.has_comments = true;
         // The node has comments, which enables the item in the case above, so the result comes
         // from protection overruling it.
         s.protected_data = true;
       },
       M::kDeleteComment, false},
      {"a submenu without its window takes its items", [](MenuState& s) { s.without_window = {M::kInventoryMenu}; },
       M::kInventoryStatement, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh state for each case, so that nothing carries over from the one before.
    MenuState state;
    c.state(state);
    const MenuSetup setup = AllMenuSetup(state);
    EXPECT_EQ(setup.Enabled(c.item), c.enabled);
    EXPECT_EQ(setup.Visible(c.item), c.visible);
  }
}

TEST(AllMenuSetup, JournalsAreSummaryJournalsForADepartment) {
  for (const auto& [kind, caption] : std::vector<std::pair<int, std::string>>{
           {0, "Журналы..."}, {1, "Сводные журналы..."}, {2, "Журналы..."}, {3, "Журналы..."}}) {
    SCOPED_TRACE(kind);
    MenuState state;
    // Kind 1 is a department and gets the summary caption; the other kinds share the plain one, 0
    // for no selection among them.
    state.selected_kind = kind;
    EXPECT_EQ(AllMenuSetup(state).journals_caption, Ru(caption));
  }
}

TEST(AllMenuSetup, DescribesTheSelectedNodeOfTheTree) {
  tree::TreeModel model;
  const tree::NodeHandle dept = model.AddChild(tree::kNoNode, "Dept", tree::kKindDepartment);
  const tree::NodeHandle pc = model.AddChild(dept, "PC", tree::kKindComputer);
  // The MAC child is what makes pc a computer in the menu's sense. PC2 is of the same kind but has
  // no such child, so is_computer stays false for it.
  model.AddChild(pc, "000102030405", tree::kKindMac);
  const tree::NodeHandle lone = model.AddChild(dept, "PC2", tree::kKindComputer);
  struct Case {
    tree::NodeHandle node;
    int kind;
    bool computer;
    bool following;
  };
  for (const Case& c : std::vector<Case>{
           {pc, 3, true, true}, {lone, 3, false, false}, {dept, 1, false, true}, {tree::kNoNode, 0, false, false}}) {
    SCOPED_TRACE(c.kind);
    MenuState state;
    DescribeSelection(model, c.node, state);
    EXPECT_EQ(state.selected_kind, c.kind);
    EXPECT_EQ(state.is_computer, c.computer);
    // Following means next in the order of the tree, children included: dept is followed by pc and
    // pc by its MAC node, while PC2 comes last and has nothing after it.
    EXPECT_EQ(state.has_following_node, c.following);
  }
}

TEST(ReportCommands, JournalByTrimmedCaptionLastMatchWins) {
  // The number is 100 plus the position in this list. The first title appears at 0 and 2, and the
  // last match wins, so it gives 102; the spaces around the clicked caption are trimmed first.
  const std::vector<std::string> journals = {Ru("Ремонты"), Ru("Модернизации"), Ru("Ремонты")};
  struct Case {
    std::string caption;
    std::optional<int> kind;
  };
  for (const Case& c : std::vector<Case>{
           {Ru("  Ремонты "), 102}, {Ru("Модернизации"), 101}, {Ru("Заправки"), std::nullopt}, {"", std::nullopt}}) {
    SCOPED_TRACE(c.caption);
    const ReportCommand command = JournalCommand(c.caption, journals);
    EXPECT_EQ(command.kind, c.kind);
    // Exactly one of the two is filled in: a command number, or the message that the journal is no
    // longer kept.
    EXPECT_EQ(command.message, c.kind ? std::string() : Ru("Данный журнал более не ведется"));
  }
}

TEST(ReportCommands, UserReportByCaptionBeforeTheEqualsSignLastMatchWins) {
  // User reports count from 200 in the same way, so the repeated first caption gives 202 and the
  // file p3.rtf. A file name may contain an equals sign of its own and comes back whole.
  const std::vector<IniEntry> reports = {
      {Ru("Паспорт"), "p1.rtf"}, {Ru("Паспорт 2"), "p2.rtf"}, {Ru("Паспорт"), "p3.rtf"}, {Ru("Итог"), "a=b.rtf"}};
  // Repeats stay in the list and the order is kept, so positions here match those the report
  // numbers are made from.
  EXPECT_EQ(UserReportCaptions(reports),
            (std::vector<std::string>{Ru("Паспорт"), Ru("Паспорт 2"), Ru("Паспорт"), Ru("Итог")}));
  struct Case {
    std::string caption;
    std::optional<int> kind;
    std::string file;
  };
  // The last case is merely the beginning of a caption and finds nothing: the whole trimmed
  // caption has to match.
  for (const Case& c : std::vector<Case>{{Ru(" Паспорт "), 202, "p3.rtf"},
                                         {Ru("Паспорт 2"), 201, "p2.rtf"},
                                         {Ru("Итог"), 203, "a=b.rtf"},
                                         {Ru("Пасп"), std::nullopt, ""}}) {
    SCOPED_TRACE(c.caption);
    const ReportCommand command = UserReportCommand(c.caption, reports);
    EXPECT_EQ(command.kind, c.kind);
    EXPECT_EQ(command.template_file, c.file);
    EXPECT_EQ(command.message, c.kind ? std::string() : Ru("Данный отчет более не ведется"));
  }
}

TEST(Menus, CaptionsThatNameSomething) {
  EXPECT_EQ(MainWindowCaption(), Ru("Распределение оргтехники  2.19.04"));
  // The name arrives in code page 1251 like the result, and is set in quotes behind the item's own
  // wording.
  EXPECT_EQ(BookmarkPopupCaption(M::kPopupAddBookmark, Ru("Бухгалтерия")), Ru("Сделать закладку \"Бухгалтерия\""));
  EXPECT_EQ(BookmarkPopupCaption(M::kToolbarDelBookmark, "PC"), Ru("Удалить закладку \"PC\""));
  EXPECT_EQ(SiteCaption("www.x"), Ru("Сайт программы : www.x"));
  EXPECT_EQ(Caption(M::kPopupMove), Ru("Переместить...    Ctrl+Left Mouse"));
  EXPECT_EQ(Info(M::kDelete).shortcut, "Ctrl+Del");
  EXPECT_EQ(MenuCaption(Menu::kReports), Ru("&Отчеты"));
}

}  // namespace
}  // namespace console::archive
