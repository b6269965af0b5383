#pragma once

// The main window's menus as data (every item with its menu, its submenu, its caption
// and its shortcut), the enabling rules of AllMenuSetup as a pure function of what the
// window shows, and the dispatch of the journal and user-report commands.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/archive/settings.h"
#include "console/archive/tree/tree_model.h"

namespace console::archive {

// The top-level menus of the main menu and the pop-up menus.
enum class Menu {
  kFile,
  kNavigation,
  kBookmarks,
  kReports,
  kHelp,
  kTreePopup,    // the structure tree's pop-up
  kConfigPopup,  // the current-configuration tree's pop-up
  kPanelPopup,   // the display panels' pop-up
  kBookmarkToolbarPopup,
};

enum class MenuItem {
  // "&File"
  kUpdate,
  kPlace,
  kBulkData,
  kSave,
  kCalculator,
  kSettings,
  kProgramSettings,
  kMevrixSettings,
  kChangeLanguage,
  kExit,
  // "&Навигация"
  kRename,
  kFind,
  kAdditionalData,
  kAddComment,
  kDeleteComment,
  kAdd,
  kMove,
  kDelete,
  kChangeKind,
  kShift,
  kShiftUp,
  kShiftDown,
  kExpand,
  kCollapse,
  kExpandAll,
  kCollapseAll,
  kCurrentConfig,
  kReread,
  kUpdateArchive,
  kInventory,
  kAmnesty,
  kDeleteFile,
  kReferenceBooks,
  kViewLog,
  // "&Закладки"
  kAddBookmark,
  kDelBookmark,
  kToggleBookmarks,
  // "&Отчеты"
  kPassport,
  kAccountCard,
  kMoveRequest,
  kRevision,
  kSummaries,
  kEnterpriseSummary,
  kOwnersSummary,
  kSoftwareSummary,
  kJournals,
  kInventoryMenu,
  kSyncNumbers,
  kCheckNumbers,
  kSetNumbers,
  kInventoryStatement,
  kForAdmins,
  kHosts,
  kMacIp,
  kStaticIp,
  // "&?"
  kAbout,
  kSite,
  kMail,
  // the structure tree's pop-up
  kPopupRename,
  kPopupFind,
  kPopupAddComment,
  kPopupDeleteComment,
  kPopupAddBookmark,
  kPopupDelBookmark,
  kPopupAdd,
  kPopupMove,
  kPopupDelete,
  kPopupChangeKind,
  kPopupShiftUp,
  kPopupShiftDown,
  kPopupExpand,
  kPopupCollapse,
  kPopupCurrentConfig,
  kPopupViewLog,
  // the current-configuration tree's pop-up
  kConfigReread,
  kConfigUpdateArchive,
  kConfigInventory,
  kConfigAmnesty,
  kConfigDeleteFile,
  // the display panels' pop-up
  kCopy,
  // the bookmark toolbar's pop-up
  kToolbarAddBookmark,
  kToolbarDelBookmark,
  kCount,  // not an item
};

inline constexpr size_t kMenuItemCount = static_cast<size_t>(MenuItem::kCount);

struct MenuItemInfo {
  MenuItem item;
  Menu menu;
  // The item whose submenu holds it; kCount for an item straight in its menu.
  MenuItem parent;
  std::string_view caption;   // UTF-8 in the source; Caption() gives the system text
  std::string_view shortcut;  // as the menu shows it ("Ctrl+Del"), empty for none
};

// Every item in menu order (items of a submenu follow their parent).
const std::array<MenuItemInfo, kMenuItemCount>& MenuItems();
const MenuItemInfo& Info(MenuItem item);
// The item's built-in caption (code page 1251); the window translates it by its tag.
std::string Caption(MenuItem item);
std::string MenuCaption(Menu menu);
// The pop-up bookmark items name the node: "Сделать закладку" + a blank + the text in
// double quotes, "Удалить закладку" likewise.
std::string BookmarkPopupCaption(MenuItem item, const std::string& node_text);
// "Сайт программы : " and "Письмо автору : " with the address.
std::string SiteCaption(const std::string& site_address);
std::string MailCaption(const std::string& mail_address);

// The right pane's tabs.
enum class RightTab { kArchive, kCurrentConfig, kAdditionalData };

// What AllMenuSetup looks at.
struct MenuState {
  bool protected_data = false;  // ProtectData() returned true
  bool has_node = false;        // a node of the tree is selected
  int selected_kind = 0;        // 0 as well when no node is selected
  bool has_comments = false;    // the selected node has a comment list
  bool is_computer = false;     // a kind-3 node whose next node holds the MAC
  bool has_following_node = false;
  RightTab tab = RightTab::kArchive;
  bool current_config_shows = false;  // the current-configuration tree shows a file
  int languages = 0;                  // language files found
  bool bookmark_slot1_used = false;
  bool tp_create = false;                // [Setup] TP_Create
  bool site_links_visible = true;        // false once ordla.set exists
  std::vector<MenuItem> without_window;  // commands this build cannot carry out yet
};

// Fills the node part of the state from the selected node (kNoNode: nothing selected).
void DescribeSelection(const tree::TreeModel& model, tree::NodeHandle node, MenuState& state);

struct ItemState {
  bool enabled = true;
  bool visible = true;
};

struct MenuSetup {
  std::array<ItemState, kMenuItemCount> items{};
  // "Журналы..." or, with a department selected, "Сводные журналы...".
  std::string journals_caption;
  bool Enabled(MenuItem item) const { return items[static_cast<size_t>(item)].enabled; }
  bool Visible(MenuItem item) const { return items[static_cast<size_t>(item)].visible; }
};

// The items that are enabled only while the data is writable, in the main menu and
// the tree's pop-up menu (the buttons of add, delete and save follow them too).
const std::vector<MenuItem>& ProtectDataItems();

// The enabling and visibility of every item. An item inside a disabled or hidden
// submenu is disabled or hidden with it. The tab buttons of the current-configuration
// actions follow kUpdateArchive, kInventory, kAmnesty and kDeleteFile.
MenuSetup AllMenuSetup(const MenuState& state);

std::string JournalsCaption(bool department_selected);

// "Распределение оргтехники" + two blanks + the version.
std::string MainWindowCaption();

// What a journal or user-report item does: open the report window with `kind`, or
// show `message` when the definition is gone.
struct ReportCommand {
  std::optional<int> kind;
  std::string template_file;  // user reports: loaded into the template editor first
  std::string message;
};
// The trimmed caption among the journal names; the last match j gives kind 100 + j,
// none "Данный журнал более не ведется".
ReportCommand JournalCommand(std::string_view caption, const std::vector<std::string>& journal_names);
// The [Reports] entry that begins with the trimmed caption and "="; the last match k
// gives its template and kind 200 + k, none "Данный отчет более не ведется".
ReportCommand UserReportCommand(std::string_view caption, const std::vector<IniEntry>& reports);
// One item per [Reports] entry, captioned with the text before "=".
std::vector<std::string> UserReportCaptions(const std::vector<IniEntry>& reports);

}  // namespace console::archive
