/*
 * Builds the two tab pages of the right pane and refills their widgets from what the view core
 * computes. A selected node enters through StructTreeViewChange, which has the core choose the tab
 * and the content, then fills the panels, drop lists, gauges, attention box and tree. Opening the
 * second tab runs ShowCurrentConfig, which finds the computer of the selected node and loads its
 * configuration file through current_. The archive-changing buttons take a fresh Context, call a
 * view-core function and end in Finish, which reports the outcome and refills the trees. Both tabs
 * depend on selected_, current_ and the folder line, so these have to stay in step.
 */
#include "console/ui/view/right_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <QVBoxLayout>

#include "shared/qt/qt_text.h"
#include "shared/text/codepage.h"

namespace console::ui {

using console::archive::MenuItem;
using console::archive::MessageKind;
using console::archive::tree::kNoNode;
using console::view::Panel;
using shared::qt::FromCp1251;
using shared::qt::Rus;
using shared::qt::ToCp1251;

namespace {

// Decodes before trimming, so padding around a stored value reaches neither the panels nor the
// drop lists.
QString Trimmed(const std::string& cp1251) { return FromCp1251(cp1251).trimmed(); }

// The result goes straight into a style sheet, so it has to stay a valid colour there. kNone
// leaves the switch and gives "transparent"; with no default branch, a compiler can warn about an
// enumerator that was added but not handled.
QString ColourOf(console::view::GaugeColour colour) {
  switch (colour) {
    case console::view::GaugeColour::kRed:
      return QStringLiteral("#d01010");
    case console::view::GaugeColour::kOlive:
      return QStringLiteral("#808000");
    case console::view::GaugeColour::kGreen:
      return QStringLiteral("#008000");
    case console::view::GaugeColour::kLime:
      return QStringLiteral("#00e000");
    case console::view::GaugeColour::kNone:
      break;
  }
  return QStringLiteral("transparent");
}

// The list and its panel share one grid cell, so their visibility is set as opposites: exactly one
// of them is meant to be seen. The selection follows the filling because an index means nothing to
// a combo box that has no items yet.
void ShowList(QComboBox* list, QLineEdit* panel, const console::view::DropList& entries, const QString& hint) {
  list->clear();
  for (const std::string& entry : entries.entries) list->addItem(Trimmed(entry));
  list->setCurrentIndex(entries.selected());
  list->setToolTip(hint);
  list->setVisible(entries.visible());
  panel->setVisible(!entries.visible());
}

}  // namespace

// The tab widget is the QObject parent and so deletes the pane along with itself. The core is held
// by reference and has to outlive both.
RightPane::RightPane(console::archive::ConsoleCore& core, QTabWidget* tabs, QWidget* archive_page,
                     QWidget* current_page, std::function<QIcon(int)> node_icon, std::function<QIcon(int)> view_icon)
    : QObject(tabs),
      core_(core),
      tabs_(tabs),
      node_icon_(std::move(node_icon)),
      view_icon_(std::move(view_icon)),
      view_(core.settings().values().setup.smart_code),
      current_(core.settings().values().setup.ini_path) {
  setObjectName(QStringLiteral("rightPaneCore"));
  // A default, so that ForAdmins works without set_save_dialog. A cancelled file dialog returns an
  // empty string, which ForAdmins takes as "do nothing".
  save_dialog_ = [this](const QString& caption, const QString& default_name) {
    return QFileDialog::getSaveFileName(Window(), caption, default_name);
  };
  BuildArchivePage(archive_page);
  BuildCurrentPage(current_page);
  // Connected after both pages are built, because ShowCurrentConfig reads folder_ and fills
  // current_tree_. Index 1 is the current-configuration tab; its content is loaded when the tab is
  // opened, not at each selection.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == 1) ShowCurrentConfig();
  });
}

QWidget* RightPane::Window() const { return tabs_->window(); }

// Liveness is checked at each call, while selected_ itself keeps the old handle. Code that passes
// a node to the view core should take it from here, not from the field.
RightPane::NodeHandle RightPane::Selected() const {
  return selected_ != kNoNode && core_.model().IsAlive(selected_) ? selected_ : kNoNode;
}

// The pane owns the action. The handler is kept as a member pointer and called through a lambda,
// which drops the checked flag of triggered().
QAction* RightPane::MakeAction(const char* name, const char* caption, void (RightPane::*handler)()) {
  auto* action = new QAction(Rus(caption), this);
  action->setObjectName(QLatin1String(name));
  connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  return action;
}

// Creates the widgets once; later calls only fill, show or hide them. The line edits are made
// first in Panel order and then moved into the key panel or the evaluation box, so panels_ can be
// indexed by Panel wherever a widget ends up.
void RightPane::BuildArchivePage(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);

  key_panel_ = new QWidget(page);
  key_panel_->setObjectName(QStringLiteral("keyPanel"));
  auto* grid = new QGridLayout(key_panel_);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(2);
  // The order must follow the Panel enumeration: entry i names panels_[i], and the captions look
  // their name up by Panel value. Too few entries would still compile and leave null pointers at
  // the end, which the caption code below would then offset.
  static constexpr const char* kNames[console::view::kPanelCount] = {"panelRecordDate",
                                                                     "panelComputerName",
                                                                     "panelUser",
                                                                     "panelMac",
                                                                     "panelIp",
                                                                     "panelOs",
                                                                     "panelBios",
                                                                     "panelMotherboard",
                                                                     "panelCpu",
                                                                     "panelCpuFrequency",
                                                                     "panelMemory",
                                                                     "panelTotalDisk",
                                                                     "panelInventoryNumber",
                                                                     "panelNetworkCard",
                                                                     "panelVideo",
                                                                     "panelMonitor",
                                                                     "panelHdd",
                                                                     "panelCdRom",
                                                                     "panelInfo"};
  for (int i = 0; i < console::view::kPanelCount; ++i) {
    auto* panel = new QLineEdit(page);
    panel->setObjectName(QLatin1String(kNames[i]));
    panel->setReadOnly(true);
    // The line edit's own menu is switched off because eventFilter opens panel_popup_ on the right
    // button instead.
    panel->setContextMenuPolicy(Qt::NoContextMenu);
    panel->installEventFilter(this);
    panel->setMinimumWidth(60);
    panels_[static_cast<size_t>(i)] = panel;
  }
  panels_[static_cast<size_t>(Panel::kInventoryNumber)]->setToolTip(Rus("Сохраненный инвентарный номер"));
  // Sizing by a minimum of 8 characters rather than by content keeps a long device name from
  // widening the pane. The list stays hidden until ShowList has something to offer.
  auto list = [&](const char* name) {
    auto* combo = new QComboBox(key_panel_);
    combo->setObjectName(QLatin1String(name));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    combo->hide();
    return combo;
  };
  cards_ = list("listNetworkCards");
  macs_ = list("listMacs");
  disks_ = list("listDisks");
  cdroms_ = list("listCdRoms");
  // Caption, panel, the list over it; a row with one entry spans the line.
  struct Cell {
    const char* caption;
    Panel panel;
    // Null when the panel has no drop list.
    QComboBox* list;
  };
  // Sixteen of the nineteen panels are placed here. CPU frequency, memory and total disk are
  // missing on purpose: they go into the evaluation box next to their gauges. A panel added to the
  // enumeration needs a place in one of the two tables.
  const std::vector<std::vector<Cell>> rows = {
      {{"Computer name", Panel::kComputerName, nullptr}, {"User", Panel::kUser, nullptr}},
      {{"MAC", Panel::kMac, macs_}, {"IP", Panel::kIp, nullptr}},
      {{"OS", Panel::kOs, nullptr}},
      {{"MotherBoard", Panel::kMotherboard, nullptr}, {"BIOS", Panel::kBios, nullptr}},
      {{"CPU", Panel::kCpu, nullptr}},
      {{"Network Card", Panel::kNetworkCard, cards_}},
      {{"Video", Panel::kVideo, nullptr}, {"Monitor", Panel::kMonitor, nullptr}},
      {{"HDD", Panel::kHdd, disks_}, {"CDRom", Panel::kCdRom, cdroms_}},
      {{"Info", Panel::kInfo, nullptr}},
      {{"Record date", Panel::kRecordDate, nullptr}, {"Inventory N", Panel::kInventoryNumber, nullptr}},
  };
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    const auto& cells = rows[static_cast<size_t>(row)];
    for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
      const Cell& cell = cells[static_cast<size_t>(c)];
      auto* caption = new QLabel(QLatin1String(cell.caption), key_panel_);
      // Skips the five letters of "panel", so "panelMac" gives "captionMac". Names in kNames must
      // keep that prefix.
      caption->setObjectName(QStringLiteral("caption") + QLatin1String(kNames[static_cast<int>(cell.panel)] + 5));
      // The grid has four columns: caption, panel, caption, panel. A lone cell has its caption in
      // column 0 and its panel over columns 1 to 3; in a pair, the second cell (c = 1) takes
      // columns 2 and 3.
      const int span = cells.size() == 1 ? 3 : 1;
      grid->addWidget(caption, row, c * 2);
      QLineEdit* panel = panels_[static_cast<size_t>(cell.panel)];
      panel->setParent(key_panel_);
      grid->addWidget(panel, row, c * 2 + 1, 1, span);
      // Same cell and span as the panel, so swapping the two in ShowList does not shift the row.
      if (cell.list != nullptr) grid->addWidget(cell.list, row, c * 2 + 1, 1, span);
    }
  }
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  layout->addWidget(key_panel_);

  evaluation_ = new QGroupBox(page);
  evaluation_->setObjectName(QStringLiteral("evaluationBox"));
  auto* eval = new QGridLayout(evaluation_);
  eval->setContentsMargins(6, 4, 6, 4);
  eval->setHorizontalSpacing(6);
  eval->setVerticalSpacing(2);
  // The row order is also the gauge index: ShowComputer pairs gauges_[i] with evaluation.parts[i],
  // so reordering these rows alone would put scores on the wrong bars.
  const struct {
    const char* caption;
    Panel panel;
    const char* gauge;
  } parts[] = {{"CPU, MHz", Panel::kCpuFrequency, "gaugeCpu"},
               {"RAM, Mb", Panel::kMemory, "gaugeMemory"},
               {"HDD, Mb", Panel::kTotalDisk, "gaugeDisk"}};
  for (int i = 0; i < 3; ++i) {
    auto* caption = new QLabel(QLatin1String(parts[i].caption), evaluation_);
    QLineEdit* panel = panels_[static_cast<size_t>(parts[i].panel)];
    panel->setParent(evaluation_);
    panel->setMaximumWidth(90);
    auto* gauge = new QProgressBar(evaluation_);
    gauge->setObjectName(QLatin1String(parts[i].gauge));
    gauge->setRange(10, 50);
    gauge->setMinimumWidth(60);
    gauges_[static_cast<size_t>(i)] = gauge;
    eval->addWidget(caption, i, 0);
    eval->addWidget(panel, i, 1);
    eval->addWidget(gauge, i, 2);
  }
  overall_ = new QProgressBar(evaluation_);
  overall_->setObjectName(QStringLiteral("gaugeOverall"));
  // Ten times the range of the part gauges. ShowGauge reads the limits from the bar itself, so one
  // method serves both scales.
  overall_->setRange(100, 500);
  // Room for six digits plus a margin, since the score is written on the bar. The bar spans the
  // three gauge rows and grows with their height.
  overall_->setMinimumWidth(overall_->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
  overall_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  eval->addWidget(overall_, 0, 3, 3, 1);
  eval->setColumnStretch(2, 1);
  layout->addWidget(evaluation_);

  attention_ = new QPlainTextEdit(page);
  attention_->setObjectName(QStringLiteral("attentionBox"));
  attention_->setReadOnly(true);
  QPalette warning = attention_->palette();
  warning.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xC0));
  warning.setColor(QPalette::Text, QColor(0xD0, 0x00, 0x00));
  attention_->setPalette(warning);
  // At most about four lines; a longer text scrolls instead of pushing the tree down.
  attention_->setMaximumHeight(attention_->fontMetrics().lineSpacing() * 4 + 12);
  attention_->hide();
  layout->addWidget(attention_);

  config_tree_ = new QTreeWidget(page);
  config_tree_->setObjectName(QStringLiteral("configTree"));
  config_tree_->setHeaderHidden(true);
  config_tree_->setUniformRowHeights(true);
  config_tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // The width follows the rows in view: measuring a thousand rows at every change of a
  // large tree would cost more than the change itself.
  config_tree_->header()->setResizeContentsPrecision(0);
  config_tree_->header()->setStretchLastSection(false);
  layout->addWidget(config_tree_, 1);

  panel_popup_ = new QMenu(page);
  panel_popup_->setObjectName(QStringLiteral("panelPopup"));
  QAction* copy = MakeAction("actCopy", "Копировать ...", &RightPane::CopyClick);
  panel_popup_->addAction(copy);
  // Registered so that ApplyMenuSetup governs this action together with the commands of the other
  // page.
  actions_[MenuItem::kCopy] = copy;
  // Nothing is selected yet; StructTreeViewChange shows these two boxes when the node's view asks
  // for them.
  key_panel_->hide();
  evaluation_->hide();
}

void RightPane::BuildCurrentPage(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  folder_ = new QLineEdit(FromCp1251(current_.folder()), page);
  folder_->setObjectName(QStringLiteral("folderEdit"));
  // textEdited fires for typing but not for setText, so code that sets the line itself has to
  // update current_ as well, as ShowComputer does.
  connect(folder_, &QLineEdit::textEdited, this, [this](const QString& text) { current_.set_folder(ToCp1251(text)); });
  layout->addWidget(folder_);

  config_popup_ = new QMenu(page);
  config_popup_->setObjectName(QStringLiteral("configPopup"));
  // Each row becomes one QAction used by both the context menu and the tool bar, so enabling or
  // hiding it through actions_ changes both places at once.
  const struct {
    MenuItem item;
    const char* action;
    const char* button;
    const char* caption;
    void (RightPane::*handler)();
  } commands[] = {
      {MenuItem::kConfigReread, "cfgReread", "btnReread", "Перечитать...", &RightPane::RereadClick},
      {MenuItem::kConfigUpdateArchive, "cfgUpdateArchive", "btnUpdateArchive", "Обновить архив !",
       &RightPane::UpdateArchiveClick},
      {MenuItem::kConfigInventory, "cfgInventory", "btnInventory", "Инвентаризировать", &RightPane::InventoryClick},
      {MenuItem::kConfigAmnesty, "cfgAmnesty", "btnAmnesty", "Амнистия ...", &RightPane::AmnestyClick},
      {MenuItem::kConfigDeleteFile, "cfgDeleteFile", "btnDeleteFile", "Удалить файл !", &RightPane::DeleteFileClick},
  };
  // A tool bar: on a narrow pane the last actions move into its extension menu instead
  // of widening the window.
  auto* buttons = new QToolBar(page);
  buttons->setObjectName(QStringLiteral("currentButtons"));
  buttons->setToolButtonStyle(Qt::ToolButtonTextOnly);
  buttons->setMovable(false);
  for (const auto& command : commands) {
    QAction* action = MakeAction(command.action, command.caption, command.handler);
    // A button's text would lose the caption's trailing dots.
    action->setIconText(Rus(command.caption));
    config_popup_->addAction(action);
    actions_[command.item] = action;
    buttons->addAction(action);
    // The tool bar creates the button inside addAction, so it can be looked up and named only
    // after that call.
    buttons->widgetForAction(action)->setObjectName(QLatin1String(command.button));
  }
  layout->addWidget(buttons);

  current_tree_ = new QTreeWidget(page);
  current_tree_->setObjectName(QStringLiteral("currentTree"));
  current_tree_->setHeaderHidden(true);
  current_tree_->setUniformRowHeights(true);
  current_tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // The width follows the rows in view: measuring a thousand rows at every change of a
  // large tree would cost more than the change itself.
  current_tree_->header()->setResizeContentsPrecision(0);
  current_tree_->header()->setStretchLastSection(false);
  current_tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  // For a scroll area the signal gives viewport coordinates, hence the mapping from the viewport
  // and not from the tree, whose frame would shift the menu.
  connect(current_tree_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { config_popup_->popup(current_tree_->viewport()->mapToGlobal(at)); });
  layout->addWidget(current_tree_, 1);
}

// Catches the right-button release on a panel, takes a copy of its text and opens the copy menu.
// The text is stored before popup(), which returns at once: CopyClick runs later, and by then the
// panel may show another computer. Returning true ends the event here; other events take the
// default path.
bool RightPane::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* panel = qobject_cast<QLineEdit*>(watched);
    if (panel != nullptr && mouse->button() == Qt::RightButton) {
      remembered_ = panel->text().trimmed();
      panel_popup_->popup(mouse->globalPosition().toPoint());
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void RightPane::CopyClick() { QApplication::clipboard()->setText(remembered_); }

// Goes through the registered actions and asks the setup about each, so a menu item without an
// entry in actions_ is not touched.
void RightPane::ApplyMenuSetup(const console::archive::MenuSetup& setup) {
  for (const auto& [item, action] : actions_) {
    action->setEnabled(setup.Enabled(item));
    action->setVisible(setup.Visible(item));
  }
}

// Returns the archive page to its empty state before a new node is shown. Visibility of the key
// panel and the evaluation box is left to the caller.
void RightPane::ClearArchive(bool gauges) {
  for (QLineEdit* panel : panels_) {
    panel->clear();
    panel->setToolTip(QString());
  }
  // The loop above wiped this fixed hint too. ShowComputer does not set it, so it has to be
  // restored here.
  panels_[static_cast<size_t>(Panel::kInventoryNumber)]->setToolTip(Rus("Сохраненный инвентарный номер"));
  for (QComboBox* list : {cards_, macs_, disks_, cdroms_}) {
    list->clear();
    list->hide();
  }
  // ShowList may have hidden these four in favour of their lists. With the lists now hidden, the
  // panels must return or their cells would stay blank.
  for (Panel panel : {Panel::kNetworkCard, Panel::kMac, Panel::kHdd, Panel::kCdRom})
    panels_[static_cast<size_t>(panel)]->show();
  // A computer's view sets the gauges itself; clearing them first would restyle them twice.
  if (gauges) {
    for (QProgressBar* gauge : gauges_) ShowGauge(gauge, {});
    ShowGauge(overall_, {});
  }
  attention_->clear();
  attention_->hide();
  config_tree_->clear();
}

// Stores the node first, because switching the tab below can run ShowCurrentConfig at once, and
// that reads selected_. For no node or a dead one the method stops there and the widgets keep
// their last content.
void RightPane::StructTreeViewChange(NodeHandle node) {
  selected_ = node;
  if (node == kNoNode || !core_.model().IsAlive(node)) return;
  // The tab index is cast to PaneTab and back, so the enumeration values have to match the order
  // of the tabs.
  const console::view::PaneTab shown = static_cast<console::view::PaneTab>(tabs_->currentIndex());
  const console::view::NodeView pane =
      console::view::ViewOfNode(core_.model(), node, core_.tables().device(), view_, core_.settings(), shown);
  tabs_->setCurrentIndex(static_cast<int>(pane.pane.tab));
  if (pane.pane.rebuild) {
    ClearArchive(!pane.computer);
    key_panel_->setVisible(pane.pane.key_panel);
    evaluation_->setVisible(pane.pane.evaluation);
  }
  if (pane.department) ShowSummary(pane.summary);
  if (pane.computer) ShowComputer(pane.computer_view);
  // Filling the box leaves the cursor at the start; moving it to the end brings the last lines
  // into view when there are more than fit.
  if (tabs_->currentIndex() == 0 && attention_->isVisible()) attention_->moveCursor(QTextCursor::End);
}

// A department's summary uses the node-kind pictures and is opened fully, whereas a computer's
// tree uses view_icon_ and follows the view's own expand flag.
void RightPane::ShowSummary(const console::view::ViewTree& summary) { FillTree(summary, node_icon_, true); }

// Turns the flat item list into a tree in one pass. `made` runs parallel to the items, so a parent
// index finds its widget directly, provided a parent comes before its children. With parents -1,
// 0, 0, 2 the first item is a root, the next two hang under it and the fourth under the third.
// Repainting is off during the rebuild.
void RightPane::FillTree(const console::view::ViewTree& tree, const std::function<QIcon(int)>& icon, bool expand) {
  config_tree_->setUpdatesEnabled(false);
  config_tree_->clear();
  std::vector<QTreeWidgetItem*> made;
  made.reserve(static_cast<size_t>(tree.size()));
  std::map<int, QIcon> icons;
  for (const console::view::ViewItem& item : tree.items()) {
    QTreeWidgetItem* widget_item = item.parent < 0 ? new QTreeWidgetItem(config_tree_)
                                                   : new QTreeWidgetItem(made[static_cast<size_t>(item.parent)]);
    widget_item->setText(0, FromCp1251(item.text));
    auto found = icons.find(item.icon);
    // Each picture number is drawn once per fill and then reused, so many rows with the same icon
    // cost one call. An empty icon function gives blank icons instead of throwing.
    if (found == icons.end()) found = icons.emplace(item.icon, icon ? icon(item.icon) : QIcon()).first;
    widget_item->setIcon(0, found->second);
    widget_item->setData(0, RightPane::kIconRole, item.icon);
    made.push_back(widget_item);
  }
  if (expand)
    config_tree_->expandAll();
  else
    config_tree_->collapseAll();
  if (config_tree_->topLevelItemCount() > 0) config_tree_->setCurrentItem(config_tree_->topLevelItem(0));
  config_tree_->setUpdatesEnabled(true);
}

namespace {

// A style sheet costs a restyle of the bar: set only when it changes.
void SetSheet(QWidget* widget, const QString& sheet) {
  if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

}  // namespace

// An empty gauge rests at the bar's minimum without text or colour. Otherwise the position is
// clamped to the bar's range while the text and hint show the score as it is: on a 10 to 50 bar,
// position 60 fills it to 50 and the number is unchanged. The "colour" property repeats the colour
// so it can be read without parsing the style sheet.
void RightPane::ShowGauge(QProgressBar* bar, const console::view::Gauge& gauge) {
  if (gauge.empty()) {
    bar->setValue(bar->minimum());
    bar->setTextVisible(false);
    bar->setToolTip(QString());
    bar->setProperty("colour", QString());
    SetSheet(bar, QStringLiteral("QProgressBar::chunk { background: transparent; }"));
    return;
  }
  bar->setValue(std::clamp(gauge.position, bar->minimum(), bar->maximum()));
  bar->setFormat(QString::number(gauge.score));
  bar->setTextVisible(true);
  bar->setToolTip(QString::number(gauge.score));
  const QString colour = ColourOf(gauge.colour);
  bar->setProperty("colour", colour);
  SetSheet(bar, QStringLiteral("QProgressBar { border: 1px solid #808080; border-radius: 2px; text-align: center; }"
                                " QProgressBar::chunk { background: %1; }")
                     .arg(colour));
}

// Fills the archive page from a finished view. view.panels is indexed in Panel order like panels_,
// so the loop needs no mapping between them.
void RightPane::ShowComputer(const console::view::ComputerView& view) {
  for (int i = 0; i < console::view::kPanelCount; ++i) {
    QLineEdit* panel = panels_[static_cast<size_t>(i)];
    panel->setText(Trimmed(view.panels[static_cast<size_t>(i)]));
    // setText leaves the cursor at the end, which would show the tail of a long value; position 0
    // shows its beginning.
    panel->setCursorPosition(0);
    // The text doubles as the hint, since a narrow panel may cut it off. The inventory number
    // keeps its fixed hint.
    if (i != static_cast<int>(Panel::kInventoryNumber)) panel->setToolTip(panel->text());
  }
  const QString mac_hint = FromCp1251(view.mac_hint).trimmed();
  // Must follow the loop, which has just given this panel its own text as the hint.
  panels_[static_cast<size_t>(Panel::kMac)]->setToolTip(mac_hint);
  ShowList(cards_, panels_[static_cast<size_t>(Panel::kNetworkCard)], view.cards, QString());
  ShowList(macs_, panels_[static_cast<size_t>(Panel::kMac)], view.macs, mac_hint);
  ShowList(disks_, panels_[static_cast<size_t>(Panel::kHdd)], view.disks, QString());
  ShowList(cdroms_, panels_[static_cast<size_t>(Panel::kCdRom)], view.cdroms, QString());
  for (size_t i = 0; i < gauges_.size(); ++i) ShowGauge(gauges_[i], view.evaluation.parts[i]);
  ShowGauge(overall_, view.evaluation.overall);
  QStringList lines;
  for (const std::string& line : view.attention) lines << FromCp1251(line);
  attention_->setPlainText(lines.join(QLatin1Char('\n')));
  attention_->setVisible(!lines.isEmpty());
  FillTree(view.tree, view_icon_, view.expand);
  // Kept for ShowCurrentConfig, which can then skip a second read of the device table for this
  // computer.
  archive_file_name_ = view.config_file_name;
  if (!view.load_folder.empty()) {
    // Both copies of the folder are set, because setText does not trigger the textEdited handler
    // that normally updates current_.
    current_.set_folder(view.load_folder);
    folder_->setText(FromCp1251(view.load_folder));
  }
}

// Loads the file for the selected node's computer. The same node is not loaded twice unless
// forced, which keeps a plain tab switch cheap; having no node is never treated as already shown,
// so that case always resets the tab.
void RightPane::ShowCurrentConfig(bool force) {
  const auto& model = core_.model();
  const NodeHandle node = Selected();
  if (!force && node == current_node_ && node != kNoNode) return;
  current_node_ = node;
  const NodeHandle computer = node == kNoNode ? kNoNode : console::view::ComputerNodeOf(model, node);
  if (computer == kNoNode) {
    // A fresh object drops the file shown before but keeps the folder the user chose.
    current_ = console::view::CurrentConfigTab(current_.folder());
    FillCurrentTree();
    return;
  }
  const std::string mac = model.ComputerMac(computer);
  std::string file_name = archive_file_name_;
  // The remembered name belongs to the computer shown on the archive page, so it is used only when
  // the selected node is that computer. For a node that merely resolves to a computer, or when the
  // name is empty, it is worked out again from the table rows.
  if (computer != selected_ || file_name.empty()) {
    std::vector<console::archive::TableRow> rows;
    // A MAC of fewer than two characters is not looked up; the view then gets an empty row list.
    if (mac.size() > 1) rows = core_.tables().device().Rows(mac);
    file_name = view_.ShowComputer(rows, core_.settings().values().c_performance).config_file_name;
  }
  // The folder is set before Show, so that the file is looked for where the line edit currently
  // points.
  current_.set_folder(ToCp1251(folder_->text()));
  current_.Show(mac, file_name);
  FillCurrentTree();
}

// Shows two levels, sections and their keys, and reads the expand setting anew at each fill.
// on_changed runs after every refill, including a plain load of the tab, so a handler must not
// call ShowCurrentConfig(true): that would come back here without end.
void RightPane::FillCurrentTree() {
  current_tree_->setUpdatesEnabled(false);
  current_tree_->clear();
  for (const shared::ini::ConfigNode& section : current_.tree()) {
    auto* item = new QTreeWidgetItem(current_tree_);
    item->setText(0, FromCp1251(section.text));
    for (const shared::ini::ConfigNode& key : section.children) {
      auto* child = new QTreeWidgetItem(item);
      child->setText(0, FromCp1251(key.text));
    }
  }
  if (core_.settings().values().setup.expand_right_tree)
    current_tree_->expandAll();
  else
    current_tree_->collapseAll();
  current_tree_->setUpdatesEnabled(true);
  if (on_changed) on_changed();
}

// Built anew for each action, so the write permission reflects the data protection at the moment
// of the click.
console::view::ActionContext RightPane::Context() {
  const bool writable = !core_.ProtectData();
  return console::view::ActionContext{core_.tables(), core_.questions(), core_.current_user(), writable};
}

// Shows the error first, then the message; an outcome may carry both. The archive page is rebuilt
// only if the action was done and the caller asked for it. The file tree is refilled in any case,
// since current_ may have changed even when the archive did not.
void RightPane::Finish(const console::view::ActionOutcome& outcome, bool rebuild) {
  if (!outcome.status.ok()) core_.questions().Show(MessageKind::kError, outcome.status.error().Text());
  if (!outcome.message.empty()) core_.questions().Show(MessageKind::kInformation, outcome.message);
  if (rebuild && outcome.done) {
    const int tab = tabs_->currentIndex();
    // Selected() is asked again because the action may have removed the node. The rebuild may
    // choose another tab, so the one the user was on is restored afterwards.
    StructTreeViewChange(Selected());
    tabs_->setCurrentIndex(tab);
  }
  FillCurrentTree();
}

// Takes the folder from the line edit first, so the reread uses what the user sees there.
void RightPane::RereadClick() {
  current_.set_folder(ToCp1251(folder_->text()));
  current_.Reread();
  FillCurrentTree();
}

void RightPane::UpdateArchiveClick() {
  console::view::ActionContext context = Context();
  current_.set_folder(ToCp1251(folder_->text()));
  // Of the four actions that end in Finish, this one alone asks for a rebuild, so the archive page
  // shows the computer's new data. update_ is the function installed by set_update.
  Finish(console::view::UpdateArchive(current_, core_.model(), Selected(), context, update_), true);
}

void RightPane::InventoryClick() {
  console::view::ActionContext context = Context();
  // No rebuild: the archive page stays as it is and the file tree is refilled.
  Finish(console::view::Inventarize(current_, core_.model(), Selected(), context), false);
}

void RightPane::AmnestyClick() {
  console::view::ActionContext context = Context();
  // Works on the loaded configuration alone, so it passes neither the model nor the selected node.
  Finish(console::view::Amnesty(current_, context), false);
}

void RightPane::DeleteFileClick() {
  console::view::ActionContext context = Context();
  Finish(console::view::DeleteCfgFile(current_, core_.model(), Selected(), context), false);
}

// The lines are collected before a path is asked for, so a failed read is reported without
// bothering the user with a file dialog.
void RightPane::ForAdmins(console::view::ExportKind kind) {
  shared::Result<std::vector<std::string>> lines = console::view::ForAdmins(core_.tables().device(), kind);
  if (!lines.ok()) {
    core_.questions().Show(MessageKind::kError, lines.error().Text());
    return;
  }
  const console::view::ExportFormat format = console::view::FormatOf(kind);
  // The default name is passed with its length, so it need not end in a null character. A missing
  // dialog function gives an empty path, the same as a cancel, and nothing is written.
  const QString path = save_dialog_
                           ? save_dialog_(FromCp1251(std::string(format.header)),
                                          QString::fromLatin1(format.default_name.data(),
                                                              static_cast<qsizetype>(format.default_name.size())))
                           : QString();
  if (path.isEmpty()) return;
  const shared::Status saved = console::view::SaveExport(ToCp1251(path), *lines);
  if (!saved.ok()) core_.questions().Show(MessageKind::kError, saved.error().Text());
}

}  // namespace console::ui
