/*
 * Holds a fixed table of menu items and answers questions about it: captions, enabled and visible
 * states, and the command behind a journal or user-report item. The window first fills a
 * MenuState, with DescribeSelection supplying the part that depends on the tree node, and then
 * passes it to AllMenuSetup. That function starts with everything enabled and visible, applies the
 * rules item by item, and finally lets submenus pass their state down. The report functions work
 * the other way, from a clicked caption back to a number and a template. Apart from the constant
 * tables, nothing is remembered between calls.
 */
#include "console/archive/menus.h"

#include <algorithm>
#include <stdexcept>

#include "console/archive/run_state.h"
#include "console/util/translator.h"
#include "shared/text/codepage.h"
#include "shared/text/trim.h"

namespace console::archive {
namespace {

using M = MenuItem;
using shared::text::Ru;
// The enumeration's end marker doubles as "no parent". It is not a valid index, so code that
// follows a parent must test for it first.
constexpr M kTop = M::kCount;

// A row's position must equal the value of its enumerator, because Info and AllMenuSetup index by
// that value. A submenu's own row must also stand above the rows that name it as parent, which the
// compile-time check does not cover.
constexpr std::array<MenuItemInfo, kMenuItemCount> kItems = {{
    {M::kUpdate, Menu::kFile, kTop, "Обновить данные ....", ""},
    {M::kPlace, Menu::kFile, kTop, "Распределить неучтенные компьютеры", ""},
    {M::kBulkData, Menu::kFile, kTop, "Заполнение дополнительных данных ...", ""},
    {M::kSave, Menu::kFile, kTop, "Сохранить ...", "Ctrl+S"},
    {M::kCalculator, Menu::kFile, kTop, "Калькулятор", ""},
    {M::kSettings, Menu::kFile, kTop, "Настройки ...", ""},
    {M::kProgramSettings, Menu::kFile, M::kSettings, "Настройки программы", ""},
    {M::kMevrixSettings, Menu::kFile, M::kSettings, "Настройки Mevrix", ""},
    {M::kChangeLanguage, Menu::kFile, kTop, "Change Language", ""},
    {M::kExit, Menu::kFile, kTop, "Выход", ""},

    {M::kRename, Menu::kNavigation, kTop, "Переименовать", "F2"},
    {M::kFind, Menu::kNavigation, kTop, "Найти", "F7"},
    {M::kAdditionalData, Menu::kNavigation, kTop, "Дополнительные данные", ""},
    {M::kAddComment, Menu::kNavigation, M::kAdditionalData, "Добавить комментарий", ""},
    {M::kDeleteComment, Menu::kNavigation, M::kAdditionalData, "Удалить комментарий", ""},
    {M::kAdd, Menu::kNavigation, kTop, "Добавить", "Ins"},
    {M::kMove, Menu::kNavigation, kTop, "Переместить", "Ctrl+M"},
    {M::kDelete, Menu::kNavigation, kTop, "Удалить", "Ctrl+Del"},
    {M::kChangeKind, Menu::kNavigation, kTop, "Изменить тип", "Ctrl+T"},
    {M::kShift, Menu::kNavigation, kTop, "&Сдвинуть ...", ""},
    {M::kShiftUp, Menu::kNavigation, M::kShift, "Сдвинуть вверх", "Ctrl+A"},
    {M::kShiftDown, Menu::kNavigation, M::kShift, "Сдвинуть вниз", "Ctrl+Z"},
    {M::kExpand, Menu::kNavigation, kTop, "Развернуть", "F4"},
    {M::kCollapse, Menu::kNavigation, kTop, "Свернуть", "F5"},
    {M::kExpandAll, Menu::kNavigation, kTop, "Развернуть все ...", "Ctrl+F4"},
    {M::kCollapseAll, Menu::kNavigation, kTop, "Свернуть все...", "Ctrl+F5"},
    {M::kCurrentConfig, Menu::kNavigation, kTop, "&Текущая конфигурация", ""},
    {M::kReread, Menu::kNavigation, M::kCurrentConfig, "Перечитать...", ""},
    {M::kUpdateArchive, Menu::kNavigation, M::kCurrentConfig, "Обновить архив !", ""},
    {M::kInventory, Menu::kNavigation, M::kCurrentConfig, "Инвентаризировать", ""},
    {M::kAmnesty, Menu::kNavigation, M::kCurrentConfig, "Амнистия ...", ""},
    {M::kDeleteFile, Menu::kNavigation, M::kCurrentConfig, "Удалить файл !", ""},
    {M::kReferenceBooks, Menu::kNavigation, kTop, "Справочники", "F1"},
    {M::kViewLog, Menu::kNavigation, kTop, "Просмотреть журнал ...", ""},

    {M::kAddBookmark, Menu::kBookmarks, kTop, "Сделать закладку", "F9"},
    {M::kDelBookmark, Menu::kBookmarks, kTop, "Удалить закладку", "Ctrl+F9"},
    {M::kToggleBookmarks, Menu::kBookmarks, kTop, "Показать/Скрыть закладки", "F10"},

    {M::kPassport, Menu::kReports, kTop, "Паспорт компьютера", ""},
    {M::kAccountCard, Menu::kReports, kTop, "Учетная карточка", ""},
    {M::kMoveRequest, Menu::kReports, kTop, "Требование на перемещение", ""},
    {M::kRevision, Menu::kReports, kTop, "Ревизия ", ""},
    {M::kSummaries, Menu::kReports, kTop, "Своды ...", ""},
    {M::kEnterpriseSummary, Menu::kReports, M::kSummaries, "Свод по предприятию", ""},
    {M::kOwnersSummary, Menu::kReports, M::kSummaries, "Свод по владельцам", ""},
    {M::kSoftwareSummary, Menu::kReports, M::kSummaries, "Свод по программам", ""},
    {M::kJournals, Menu::kReports, kTop, "Журналы ...", ""},
    {M::kInventoryMenu, Menu::kReports, kTop, "Инвентаризация ...", ""},
    {M::kSyncNumbers, Menu::kReports, M::kInventoryMenu, "Синхронизировать инв.номера", ""},
    {M::kCheckNumbers, Menu::kReports, M::kInventoryMenu, "Проверить инв.номера", ""},
    {M::kSetNumbers, Menu::kReports, M::kInventoryMenu, "Проставить номера !", ""},
    {M::kInventoryStatement, Menu::kReports, M::kInventoryMenu, "Инвентаризационная ведомость", ""},
    {M::kForAdmins, Menu::kReports, kTop, "Администратору сети", ""},
    {M::kHosts, Menu::kReports, M::kForAdmins, "Hosts", ""},
    {M::kMacIp, Menu::kReports, M::kForAdmins, "MAC and IP-addr", ""},
    {M::kStaticIp, Menu::kReports, M::kForAdmins, "Static IP", ""},

    {M::kAbout, Menu::kHelp, kTop, "О программе", ""},
    {M::kSite, Menu::kHelp, kTop, "Сайт программы : ", ""},
    {M::kMail, Menu::kHelp, kTop, "Письмо автору : ", ""},

    {M::kPopupRename, Menu::kTreePopup, kTop, "Переименовать", ""},
    {M::kPopupFind, Menu::kTreePopup, kTop, "Найти ...", "Ctrl+F"},
    {M::kPopupAddComment, Menu::kTreePopup, kTop, "Добавить комментарий", ""},
    {M::kPopupDeleteComment, Menu::kTreePopup, kTop, "Удалить комментарий", ""},
    {M::kPopupAddBookmark, Menu::kTreePopup, kTop, "Сделать закладку", ""},
    {M::kPopupDelBookmark, Menu::kTreePopup, kTop, "Удалить закладку", ""},
    {M::kPopupAdd, Menu::kTreePopup, kTop, "Добавить ...", ""},
    {M::kPopupMove, Menu::kTreePopup, kTop, "Переместить...    Ctrl+Left Mouse", ""},
    {M::kPopupDelete, Menu::kTreePopup, kTop, "Удалить...", ""},
    {M::kPopupChangeKind, Menu::kTreePopup, kTop, "Изменить тип", ""},
    {M::kPopupShiftUp, Menu::kTreePopup, kTop, "Сдвинуть вверх", ""},
    {M::kPopupShiftDown, Menu::kTreePopup, kTop, "Сдвинуть вниз", ""},
    {M::kPopupExpand, Menu::kTreePopup, kTop, "Развернуть...", ""},
    {M::kPopupCollapse, Menu::kTreePopup, kTop, "Свернуть...", ""},
    {M::kPopupCurrentConfig, Menu::kTreePopup, kTop, "Текущая конфигурация ...", ""},
    {M::kPopupViewLog, Menu::kTreePopup, kTop, "Просмотреть журнал ...", ""},

    {M::kConfigReread, Menu::kConfigPopup, kTop, "Перечитать...", ""},
    {M::kConfigUpdateArchive, Menu::kConfigPopup, kTop, "Обновить архив !", ""},
    {M::kConfigInventory, Menu::kConfigPopup, kTop, "Инвентаризировать", ""},
    {M::kConfigAmnesty, Menu::kConfigPopup, kTop, "Амнистия ...", ""},
    {M::kConfigDeleteFile, Menu::kConfigPopup, kTop, "Удалить файл !", ""},

    {M::kCopy, Menu::kPanelPopup, kTop, "Копировать ...", ""},

    {M::kToolbarAddBookmark, Menu::kBookmarkToolbarPopup, kTop, "Сделать закладку", ""},
    {M::kToolbarDelBookmark, Menu::kBookmarkToolbarPopup, kTop, "Удалить закладку", ""},
}};

// The table is indexed by the enumeration: a slip in its order fails at compile time.
constexpr bool InEnumOrder() {
  for (size_t i = 0; i < kItems.size(); ++i) {
    // If kRename (10) and kFind (11) were swapped, index 10 would hold 11 and the check would
    // return false. Rows left out at the end are caught too: they are zero-filled, so their item
    // reads as kUpdate (0), which differs from their index.
    if (static_cast<size_t>(kItems[i].item) != i) return false;
  }
  return true;
}
static_assert(InEnumOrder(), "menu items out of the enumeration's order");

// The main menu's items that change the archive, with their counterparts in the tree's
// pop-up (the comment items stand for "Дополнительные данные", the shift items for
// "Сдвинуть ...").
const std::vector<MenuItem> kProtectDataItems = {
    M::kUpdate,
    M::kBulkData,
    M::kPlace,
    M::kSave,
    M::kRename,
    M::kAdd,
    M::kMove,
    M::kDelete,
    M::kAdditionalData,
    M::kShift,
    M::kChangeKind,
    M::kPopupRename,
    M::kPopupAdd,
    M::kPopupMove,
    M::kPopupDelete,
    M::kPopupChangeKind,
    M::kPopupAddComment,
    M::kPopupDeleteComment,
    M::kPopupShiftUp,
    M::kPopupShiftDown,
    // The synchronisation edits the tree and the additional data; the writing run
    // rewrites the computers' configuration files.
    M::kSyncNumbers,
    M::kSetNumbers,
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

const std::array<MenuItemInfo, kMenuItemCount>& MenuItems() { return kItems; }

// Only kCount is rejected, so the caller must pass a declared enumerator. Passing the parent of a
// top-level item throws, since that parent is kCount.
const MenuItemInfo& Info(MenuItem item) {
  if (item == M::kCount) throw std::out_of_range("no menu item");
  return kItems[static_cast<size_t>(item)];
}

std::string Caption(MenuItem item) { return Ru(Info(item).caption); }

std::string MenuCaption(Menu menu) {
  switch (menu) {
    case Menu::kFile:
      return "&File";
    case Menu::kNavigation:
      return Ru("&Навигация");
    case Menu::kBookmarks:
      return Ru("&Закладки");
    case Menu::kReports:
      return Ru("&Отчеты");
    case Menu::kHelp:
      return "&?";
    // The four pop-up menus have no title of their own and get an empty string.
    default:
      return {};
  }
}

// The wording comes from the translator and not from the item table. Every item except the three
// adding ones gets the delete text, so callers should pass only bookmark items.
std::string BookmarkPopupCaption(MenuItem item, const std::string& node_text) {
  const bool add = item == M::kAddBookmark || item == M::kPopupAddBookmark || item == M::kToolbarAddBookmark;
  return util::Translate(add ? 230 : 232) + " " + Quoted(node_text);
}

// The address is appended with no separator, so the table captions of kSite and kMail have to keep
// their trailing ": ".
std::string SiteCaption(const std::string& site_address) { return Caption(M::kSite) + site_address; }
std::string MailCaption(const std::string& mail_address) { return Caption(M::kMail) + mail_address; }

// All five node fields are written on every call, so a reused state keeps nothing from an earlier
// selection. The other fields of the state are left as they were.
void DescribeSelection(const tree::TreeModel& model, tree::NodeHandle node, MenuState& state) {
  // A handle can outlive its node, so a dead one is treated like no selection. Every later query
  // of the model is guarded by this flag.
  const bool alive = node != tree::kNoNode && model.IsAlive(node);
  state.has_node = alive;
  state.selected_kind = alive ? model.Kind(node) : 0;
  const tree::TNodeRec* record = alive ? model.Record(node) : nullptr;
  // What counts is that the list is present, not what it contains. A missing record gives false.
  state.has_comments = record != nullptr && record->Comments.has_value();
  state.is_computer = alive && model.IsComputer(node);
  state.has_following_node = alive && model.Next(node) != tree::kNoNode;
}

// The list is built during start-up, so initialisers of static objects in other source files must
// not depend on it.
const std::vector<MenuItem>& ProtectDataItems() { return kProtectDataItems; }

std::string JournalsCaption(bool department_selected) { return util::Translate(department_selected ? 1001 : 1000); }

std::string MainWindowCaption() { return Ru("Распределение оргтехники") + "  " + std::string(kVersion); }

MenuSetup AllMenuSetup(const MenuState& state) {
  MenuSetup setup;
  auto enable = [&](MenuItem item, bool enabled) {
    ItemState& s = setup.items[static_cast<size_t>(item)];
    // Conditions accumulate: an item stays enabled only if every rule for it holds, and no later
    // rule can switch it back on. With writable data and no node, kRename goes true, then false.
    // The order of the enable calls therefore does not matter.
    s.enabled = s.enabled && enabled;
  };
  // Unlike enable, this overwrites, so with two calls for the same item the last would win.
  auto show = [&](MenuItem item, bool visible) { setup.items[static_cast<size_t>(item)].visible = visible; };

  // kAdditionalData and kShift are listed without their submenu items, which pick up the
  // restriction in the parent pass at the end.
  for (MenuItem item : kProtectDataItems) enable(item, !state.protected_data);
  // Commands on the selected node need one.
  for (MenuItem item : {M::kRename, M::kMove, M::kDelete, M::kChangeKind, M::kShift, M::kExpand, M::kCollapse,
                        M::kAddComment, M::kDeleteComment, M::kAddBookmark, M::kDelBookmark, M::kPopupRename,
                        M::kPopupMove, M::kPopupDelete, M::kPopupChangeKind, M::kPopupShiftUp, M::kPopupShiftDown,
                        M::kPopupExpand, M::kPopupCollapse, M::kPopupAddComment, M::kPopupDeleteComment,
                        M::kPopupAddBookmark, M::kPopupDelBookmark, M::kToolbarAddBookmark, M::kToolbarDelBookmark}) {
    // kAdd and kPopupAdd are left out of this list, so adding stays possible with nothing selected
    // as long as the data is writable.
    enable(item, state.has_node);
  }
  enable(M::kDeleteComment, state.has_comments && !state.protected_data);
  enable(M::kPopupDeleteComment, state.has_comments && !state.protected_data);
  // Through the parent pass this also governs the whole submenu, so kUpdateArchive needs both a
  // selected computer and config_action. Its pop-up twin kConfigUpdateArchive has no parent and
  // needs config_action alone.
  enable(M::kCurrentConfig, state.selected_kind == tree::kKindComputer);
  // The pop-up item uses the stricter test, which also looks at the node after the selected one;
  // the main menu goes by the kind alone.
  enable(M::kPopupCurrentConfig, state.is_computer);
  enable(M::kReferenceBooks, state.tab == RightTab::kAdditionalData);
  enable(M::kToggleBookmarks, state.bookmark_slot1_used);
  const bool computer_report = state.selected_kind == tree::kKindComputer && state.has_following_node;
  enable(M::kPassport, computer_report);
  enable(M::kAccountCard, computer_report);
  enable(M::kMoveRequest, state.tp_create);
  const bool config_action = state.current_config_shows && !state.protected_data;
  for (MenuItem item : {M::kUpdateArchive, M::kInventory, M::kAmnesty, M::kDeleteFile, M::kConfigUpdateArchive,
                        M::kConfigInventory, M::kConfigAmnesty, M::kConfigDeleteFile}) {
    enable(item, config_action);
  }
  // With no language file or just one there is nothing to switch to, so the item is hidden.
  show(M::kChangeLanguage, state.languages > 1);
  show(M::kSite, state.site_links_visible);
  show(M::kMail, state.site_links_visible);
  for (MenuItem item : state.without_window) {
    // kCount would index one past the end of the items array, so it is skipped.
    if (item != M::kCount) enable(item, false);
  }
  // Parents come before their children in the table.
  for (const MenuItemInfo& info : kItems) {
    if (info.parent == kTop) continue;
    const ItemState parent = setup.items[static_cast<size_t>(info.parent)];
    ItemState& child = setup.items[static_cast<size_t>(info.item)];
    // kReread has no rule of its own and starts enabled; when the selected node is not a computer,
    // kCurrentConfig is disabled and kReread follows it here. This pass must stay after all the
    // rules, or children would copy a parent state that is not yet final.
    child.enabled = child.enabled && parent.enabled;
    child.visible = child.visible && parent.visible;
  }
  setup.journals_caption = JournalsCaption(state.selected_kind == tree::kKindDepartment);
  return setup;
}

ReportCommand JournalCommand(std::string_view caption, const std::vector<std::string>& journal_names) {
  const std::string_view wanted = shared::text::Trim(caption);
  ReportCommand command;
  // Kinds from 200 up are the user reports: journals beyond the hundredth have no kind.
  for (size_t j = 0; j < std::min<size_t>(journal_names.size(), 100); ++j) {
    if (journal_names[j] == wanted) command.kind = 100 + static_cast<int>(j);
  }
  // The message is set only when nothing matched, so callers can tell success by whether kind
  // holds a value.
  if (!command.kind) command.message = util::Translate(1070);
  return command;
}

ReportCommand UserReportCommand(std::string_view caption, const std::vector<IniEntry>& reports) {
  // The "=" makes the whole key count: the caption "Stock" does not match an entry "Stock
  // list=a.txt".
  const std::string prefix = std::string(shared::text::Trim(caption)) + "=";
  ReportCommand command;
  for (size_t k = 0; k < std::min<size_t>(reports.size(), 100); ++k) {
    const std::string line = reports[k].key + "=" + reports[k].value;
    // For the caption "Stock" and a first entry "Stock=a.txt", kind becomes 200 and the template
    // "a.txt". Both are set together, so after duplicates they still describe the same entry, the
    // last one.
    if (line.starts_with(prefix)) {
      command.kind = 200 + static_cast<int>(k);
      command.template_file = line.substr(prefix.size());
    }
  }
  if (!command.kind) command.message = util::Translate(1100);
  return command;
}

std::vector<std::string> UserReportCaptions(const std::vector<IniEntry>& reports) {
  std::vector<std::string> captions;
  captions.reserve(reports.size());
  // The key becomes the caption that UserReportCommand later searches for. Entries with equal keys
  // give separate items that lead to the same report.
  for (const IniEntry& entry : reports) captions.push_back(entry.key);
  return captions;
}

}  // namespace console::archive
