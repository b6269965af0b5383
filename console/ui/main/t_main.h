#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/archive/console_core.h"
#include "console/archive/menus.h"
#include "console/archive/table_search.h"
#include "console/ui/main/node_dialogs.h"
#include "console/ui/data/t_additional_tab.h"
#include "console/ui/main/tree_item_model.h"
#include "console/ui/reports/t_pasport.h"
#include "console/ui/tools/t_inv_vedom.h"
#include "console/ui/view/right_pane.h"

namespace console::ui {

class StructureTree;

// The archive console's main window.
class TMain : public QMainWindow {
  Q_OBJECT

 public:
  using NodeHandle = console::archive::tree::NodeHandle;
  enum Tab { kArchiveTab = 0, kCurrentTab = 1, kAdditionalTab = 2 };

  TMain(console::archive::ConsoleCore& core, NodeDialogs& dialogs, std::function<QIcon(int kind)> icon,
        QWidget* parent = nullptr);
  ~TMain() override;

  // What the enabling of the menu items and buttons depends on, and the enabling the
  // menus core decides from it; nothing else enables them.
  console::archive::MenuState CurrentMenuState() const;
  void ApplyMenuState(const console::archive::MenuState& state);
  // ordla.set hides the program-site and mail items.
  void set_site_links_visible(bool visible) { site_links_visible_ = visible; }
  // The enabling from the present state, then the multi-user refresh.
  void AllMenuSetup();

  // Commands of the menus, the popup, the buttons and the keys.
  void SaveAllClick();
  void AddClick();
  void DeleteClick();
  void RenameClick();
  void MoveClick();
  void ChangeKindClick();
  void FindClick();
  void ShiftUpClick();
  void ShiftDownClick();
  void ExpandClick();
  void CollapseClick();
  void ExpandAllClick();
  void CollapseAllClick();
  void AddCommentClick();
  void DelCommentClick();
  void CalculatorClick();
  // The current-configuration tab's actions, carried out by the right pane.
  void RereadClick();
  void UpdateArchiveClick();
  void InventoryClick();
  void AmnestyClick();
  void DeleteFileClick();
  // "Обновить данные ....": the update dialog; "Распределить неучтенные компьютеры": the
  // placement with its protocol.
  void UpdateClick();
  void PlaceClick();
  // "Просмотреть журнал ...": the work log searched for the node's text (and a computer's MAC).
  void ViewLogClick();
  // "Справочники" (F1) on the additional-data tab.
  void ReferenceClick();
  // "Заполнение дополнительных данных ...": the import wizard.
  void BulkDataClick();
  // "Инвентаризация ...": the synchronisation, the check and the writing of the numbers.
  void SyncNumbersClick();
  void CheckNumbersClick();
  void WriteNumbersClick();
  // Where the synchronisation's export list goes; a file dialog when not set.
  void set_export_dialog(ExportSaveDialog dialog) { export_dialog_ = std::move(dialog); }
  // "&Отчеты": the report window with a report kind; a user report by its item's caption.
  void ReportClick(int kind);
  void UserReportClick(const std::string& caption);
  // The boxes the report window waits on; tests replace them.
  void set_report_hooks(reports::PasportHooks hooks) { report_hooks_ = std::move(hooks); }
  // The bookmarks.
  void AddBookmarkClick();
  void DelBookmarkClick();
  void ShowBookmarksClick();
  void BookmarkButtonClick(int slot);
  // The "Закладки" toolbar as the bookmarks stand.
  void ShowBookmarks();
  // Ctrl+click: the node joins the move selection.
  void AddToMoveSelection(NodeHandle node);
  // Double click in move mode.
  void MoveSelectionTo(NodeHandle target);
  // The multi-user refresh; after a reload the first node is selected.
  void CheckCurrentConfig();
  // Updates the popup's captions and enabling for the selected node.
  void PreparePopup();

  NodeHandle SelectedNode() const;
  bool SelectNode(NodeHandle node);
  // Node texts joined by "\" from a top-level node down, leading "\" allowed; kNoNode
  // when there is no such node.
  NodeHandle NodeByPath(const std::string& path) const;
  void ShowTab(Tab tab);
  // The additional-data tab for the node, when the tab is shown.
  void ShowAdditional(NodeHandle node);
  TreeItemModel& item_model() { return *items_; }
  console::archive::ConsoleCore& core() { return core_; }
  QTreeView* tree() const;
  QMenu* popup() const { return popup_; }
  RightPane& right_pane() { return *right_pane_; }
  TAdditionalTab& additional_tab() { return *additional_; }
  bool activated() const { return activated_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QAction* MakeAction(QMenu* menu, const char* name, const char* caption, QKeySequence shortcut,
                      void (TMain::*handler)() = nullptr);
  void BuildMenus();
  void BuildPopup();
  void BuildToolbars();
  void BuildCentral();
  void FormActivate();
  void OnCurrentChanged(NodeHandle node);
  void ShowNodeInfo(NodeHandle node);
  void ShowComments(NodeHandle node);
  void OnCommentsEdited();
  void ShowProtection();
  void ShowMessages(const std::vector<std::string>& messages);
  void UpdateMoveLook();
  void OnTreeReset();
  void SplitWidth();
  int width_of_bar() const;
  bool Usable() const { return !closed_; }

  console::archive::ConsoleCore& core_;
  NodeDialogs& dialogs_;
  std::function<QIcon(int)> icon_;
  TreeItemModel* items_ = nullptr;
  console::archive::TableSearch table_search_;

  StructureTree* tree_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QLabel* path_label_ = nullptr;
  QLabel* protection_label_ = nullptr;
  QCheckBox* auto_save_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  RightPane* right_pane_ = nullptr;
  TAdditionalTab* additional_ = nullptr;
  QPlainTextEdit* comments_ = nullptr;
  QMenu* popup_ = nullptr;
  QMenu* current_config_menu_ = nullptr;
  QToolBar* main_bar_ = nullptr;
  QToolBar* bookmarks_bar_ = nullptr;
  std::array<QToolButton*, 5> bookmark_buttons_{};
  std::array<QAction*, 5> bookmark_actions_{};
  QTimer refresh_timer_;
  std::map<std::string, QAction*> actions_;

  std::vector<NodeHandle> marked_;  // drawn as picked for a move
  NodeHandle comments_node_ = console::archive::tree::kNoNode;
  bool showing_comments_ = false;
  bool site_links_visible_ = true;
  bool activated_ = false;
  bool closed_ = false;
  bool in_selection_change_ = false;
  // A run that walks the tree itself holds the window's reactions to its events.
  bool tree_events_suspended_ = false;
  ExportSaveDialog export_dialog_;
  reports::PasportHooks report_hooks_;
  // Made at the first report and kept for the others.
  std::unique_ptr<reports::TPasport> report_window_;
  // The template of the user report being run.
  const console::reports::TReportsSetup* current_report_setup_ = nullptr;
  std::string saved_label_;  // SaveAll's text for the label, until the label is shown anew
};

}  // namespace console::ui
