#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <array>
#include <functional>
#include <map>
#include <string>

#include "console/archive/console_core.h"
#include "console/archive/menus.h"
#include "console/view/admin_exports.h"
#include "console/view/configuration_view.h"
#include "console/view/current_config.h"

namespace console::ui {

// The main window's right pane: the tabs "  Данные архива    " and " Текущая
// конфигурация    " over the view core, and the administrator exports.
class RightPane : public QObject {
  Q_OBJECT

 public:
  using NodeHandle = console::archive::tree::NodeHandle;
  // The picture number of a configuration-tree item, kept beside its icon.
  static constexpr int kIconRole = Qt::UserRole + 1;
  // Path chosen for a file to write (caption, proposed name); empty: cancelled.
  using SaveDialog = std::function<QString(const QString& caption, const QString& default_name)>;

  // Fills `archive_page` and `current_page` of `tabs`; `node_icon` draws node kinds,
  // `view_icon` the pictures 0 to 41 of the configuration view.
  RightPane(console::archive::ConsoleCore& core, QTabWidget* tabs, QWidget* archive_page, QWidget* current_page,
            std::function<QIcon(int)> node_icon, std::function<QIcon(int)> view_icon);

  void set_view_icon(std::function<QIcon(int)> icon) { view_icon_ = std::move(icon); }
  void set_save_dialog(SaveDialog dialog) { save_dialog_ = std::move(dialog); }
  void set_update(console::view::UpdateComputerFunction update) { update_ = std::move(update); }

  // Rebuilds the pane for a newly selected node (after the tab choice of the view core).
  void StructTreeViewChange(NodeHandle node);
  // The current-configuration tab for the selected node, when it is shown.
  void ShowCurrentConfig(bool force = false);
  bool current_config_shows() const { return current_.shows_file(); }
  void ApplyMenuSetup(const console::archive::MenuSetup& setup);

  void RereadClick();
  void UpdateArchiveClick();
  void InventoryClick();
  void AmnestyClick();
  void DeleteFileClick();
  void ForAdmins(console::view::ExportKind kind);
  // The panel text a right-button release remembered goes to the clipboard.
  void CopyClick();

  const console::view::CurrentConfigTab& current() const { return current_; }
  QMenu* panel_popup() const { return panel_popup_; }

  // Whenever an action changed the archive or the file.
  std::function<void()> on_changed;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildArchivePage(QWidget* page);
  void BuildCurrentPage(QWidget* page);
  QAction* MakeAction(const char* name, const char* caption, void (RightPane::*handler)());
  void ClearArchive(bool gauges = true);
  void ShowComputer(const console::view::ComputerView& view);
  void ShowSummary(const console::view::ViewTree& summary);
  void FillTree(const console::view::ViewTree& tree, const std::function<QIcon(int)>& icon, bool expand);
  void ShowGauge(QProgressBar* bar, const console::view::Gauge& gauge);
  void FillCurrentTree();
  void Finish(const console::view::ActionOutcome& outcome, bool rebuild);
  console::view::ActionContext Context();
  // The node shown last while it is still in the tree; a reload of the tree ends it.
  NodeHandle Selected() const;
  QWidget* Window() const;

  console::archive::ConsoleCore& core_;
  QTabWidget* tabs_;
  std::function<QIcon(int)> node_icon_;
  std::function<QIcon(int)> view_icon_;
  SaveDialog save_dialog_;
  console::view::UpdateComputerFunction update_;
  console::view::ConfigurationView view_;
  console::view::CurrentConfigTab current_;
  NodeHandle selected_ = console::archive::tree::kNoNode;
  NodeHandle current_node_ = console::archive::tree::kNoNode;
  std::string archive_file_name_;  // of the computer shown last

  QWidget* key_panel_ = nullptr;
  std::array<QLineEdit*, console::view::kPanelCount> panels_{};
  QComboBox* cards_ = nullptr;
  QComboBox* macs_ = nullptr;
  QComboBox* disks_ = nullptr;
  QComboBox* cdroms_ = nullptr;
  QGroupBox* evaluation_ = nullptr;
  std::array<QProgressBar*, 3> gauges_{};
  QProgressBar* overall_ = nullptr;
  QPlainTextEdit* attention_ = nullptr;
  QTreeWidget* config_tree_ = nullptr;
  QMenu* panel_popup_ = nullptr;
  QString remembered_;

  QLineEdit* folder_ = nullptr;
  QTreeWidget* current_tree_ = nullptr;
  QMenu* config_popup_ = nullptr;
  std::map<console::archive::MenuItem, QAction*> actions_;
};


}  // namespace console::ui
