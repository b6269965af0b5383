/*
 * Binds the structure tree, the right-hand tabs, the menus and the bookmark bar to one core object
 * and keeps them in step with it. A typical command asks whether the core can be used, lets the
 * core or a dialog do the work, then recomputes the menu state and pushes it to the actions. A
 * change of the current node goes through OnCurrentChanged, which checks for a reloaded archive,
 * saves, and only then refreshes the panes. Flags such as in_selection_change_,
 * tree_events_suspended_ and showing_comments_ hold back nested or unwanted reactions. After
 * closeEvent the core's tree must not be touched.
 */
#include "console/ui/main/t_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QMouseEvent>
#include <QDesktopServices>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "console/archive/additional_data.h"
#include "console/archive/menus.h"
#include "console/ui/books/t_spravki.h"
#include "console/ui/common/t_memo_form.h"
#include "console/ui/common/view_icons.h"
#include "console/ui/import/t_write_add_data.h"
#include "console/ui/tools/t_find_in_log.h"
#include "console/ui/tools/t_inventory_num.h"
#include "console/ui/update/t_update_inf.h"
#include "platform/api/system_clock.h"
#include "console/archive/run_state.h"
#include "console/util/translator.h"
#include "console/ui/main/wait_sleeper.h"
#include "shared/qt/qt_text.h"
#include "shared/text/codepage.h"

namespace console::ui {

using console::archive::MessageKind;
using console::archive::tree::kKindComputer;
using console::archive::tree::kNoNode;
using console::archive::tree::SearchScope;
using console::archive::tree::TreeEditor;
using shared::qt::FromCp1251;
using shared::qt::Rus;
using shared::text::Ru;

// The structure tree's view: Ctrl+click picks a node for a move, a double click in move
// mode moves the picked nodes there, a right click selects the node under the mouse.
class StructureTree : public QTreeView {
 public:
  // The callbacks below are empty until BuildCentral fills them, so the mouse handlers test each
  // one before the call.
  explicit StructureTree(QWidget* parent) : QTreeView(parent) {}
  // Called when the node under the mouse has already become the current one, so OnCurrentChanged
  // has run before it.
  std::function<void(const QModelIndex&)> on_ctrl_click;
  std::function<void(const QModelIndex&)> on_move_target;
  // Asked at a left double click on a row. While it is unset or answers no, the double click keeps
  // QTreeView's own meaning.
  std::function<bool()> in_move_mode;

  // The in-place edit open at the close goes in as if accepted.
  void CommitEdit() {
    if (state() != EditingState) return;
    if (QWidget* editor = indexWidget(currentIndex())) {
      // commitData writes the editor's text into the model through the delegate, so it has to come
      // before the editor is closed. NoHint keeps the view from opening an editor on a
      // neighbouring row.
      commitData(editor);
      closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    const QModelIndex at = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier) && at.isValid()) {
      setCurrentIndex(at);
      if (on_ctrl_click) on_ctrl_click(at);
      // Leaving out the base handler keeps Qt from toggling the selection or starting a drag with
      // the same press.
      return;
    }
    // The node has to be current before the context menu is asked for: PreparePopup takes its
    // captions and states from the selected node, not from the mouse position.
    if (event->button() == Qt::RightButton && at.isValid()) setCurrentIndex(at);
    QTreeView::mousePressEvent(event);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    const QModelIndex at = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && at.isValid() && in_move_mode && in_move_mode()) {
      if (on_move_target) on_move_target(at);
      // The base handler would expand or collapse the target as well.
      return;
    }
    QTreeView::mouseDoubleClickEvent(event);
  }
};

namespace {

constexpr char kSiteAddress[] = "ordla.example.org";
constexpr char kMailAddress[] = "ordla@example.org";

using console::archive::MenuItem;

// The window's items and the core's menu items they stand for.
const std::pair<const char*, MenuItem> kItemOfAction[] = {
    {"actUpdate", MenuItem::kUpdate},
    {"actPlace", MenuItem::kPlace},
    {"actBulkData", MenuItem::kBulkData},
    {"actSave", MenuItem::kSave},
    {"actCalculator", MenuItem::kCalculator},
    {"menuSettings", MenuItem::kSettings},
    {"actProgramSettings", MenuItem::kProgramSettings},
    {"actMevrixSettings", MenuItem::kMevrixSettings},
    {"actLanguage", MenuItem::kChangeLanguage},
    {"actExit", MenuItem::kExit},
    {"actRename", MenuItem::kRename},
    {"actFind", MenuItem::kFind},
    {"menuAddData", MenuItem::kAdditionalData},
    {"actAddComment", MenuItem::kAddComment},
    {"actDelComment", MenuItem::kDeleteComment},
    {"actAdd", MenuItem::kAdd},
    {"actMove", MenuItem::kMove},
    {"actDelete", MenuItem::kDelete},
    {"actChangeKind", MenuItem::kChangeKind},
    {"menuShift", MenuItem::kShift},
    {"actShiftUp", MenuItem::kShiftUp},
    {"actShiftDown", MenuItem::kShiftDown},
    {"actExpand", MenuItem::kExpand},
    {"actCollapse", MenuItem::kCollapse},
    {"actExpandAll", MenuItem::kExpandAll},
    {"actCollapseAll", MenuItem::kCollapseAll},
    {"menuCurrentConfig", MenuItem::kCurrentConfig},
    {"actReread", MenuItem::kReread},
    {"actUpdateArchive", MenuItem::kUpdateArchive},
    {"actInventory", MenuItem::kInventory},
    {"actAmnesty", MenuItem::kAmnesty},
    {"actDeleteFile", MenuItem::kDeleteFile},
    {"actReference", MenuItem::kReferenceBooks},
    {"actViewLog", MenuItem::kViewLog},
    {"actAddBookmark", MenuItem::kAddBookmark},
    {"actDelBookmark", MenuItem::kDelBookmark},
    {"actShowBookmarks", MenuItem::kToggleBookmarks},
    {"actPassport", MenuItem::kPassport},
    {"actCard", MenuItem::kAccountCard},
    {"actMoveRequest", MenuItem::kMoveRequest},
    {"actRevision", MenuItem::kRevision},
    {"menuSummaries", MenuItem::kSummaries},
    {"actSummaryFirm", MenuItem::kEnterpriseSummary},
    {"actSummaryOwners", MenuItem::kOwnersSummary},
    {"actSummaryPrograms", MenuItem::kSoftwareSummary},
    {"menuJournals", MenuItem::kJournals},
    {"menuInventory", MenuItem::kInventoryMenu},
    {"actSyncNumbers", MenuItem::kSyncNumbers},
    {"actCheckNumbers", MenuItem::kCheckNumbers},
    {"actWriteNumbers", MenuItem::kSetNumbers},
    {"actStatement", MenuItem::kInventoryStatement},
    {"menuAdmins", MenuItem::kForAdmins},
    {"actHosts", MenuItem::kHosts},
    {"actMacIp", MenuItem::kMacIp},
    {"actStaticIp", MenuItem::kStaticIp},
    {"actAbout", MenuItem::kAbout},
    {"actSite", MenuItem::kSite},
    {"actMail", MenuItem::kMail},
    {"popRename", MenuItem::kPopupRename},
    {"popFind", MenuItem::kPopupFind},
    {"popAddComment", MenuItem::kPopupAddComment},
    {"popDelComment", MenuItem::kPopupDeleteComment},
    {"popAddBookmark", MenuItem::kPopupAddBookmark},
    {"popDelBookmark", MenuItem::kPopupDelBookmark},
    {"popAdd", MenuItem::kPopupAdd},
    {"popMove", MenuItem::kPopupMove},
    {"popDelete", MenuItem::kPopupDelete},
    {"popChangeKind", MenuItem::kPopupChangeKind},
    {"popShiftUp", MenuItem::kPopupShiftUp},
    {"popShiftDown", MenuItem::kPopupShiftDown},
    {"popExpand", MenuItem::kPopupExpand},
    {"popCollapse", MenuItem::kPopupCollapse},
    {"popCurrentConfig", MenuItem::kPopupCurrentConfig},
    {"popViewLog", MenuItem::kPopupViewLog},
};

// Commands whose windows are not part of the console yet: their items stay disabled.
const std::vector<MenuItem> kWithoutWindow = {
    MenuItem::kSettings,
    MenuItem::kMoveRequest,    MenuItem::kRevision,    MenuItem::kJournals,
    MenuItem::kInventoryStatement, MenuItem::kAbout,
};

}  // namespace

// The order of the steps matters. The item model must exist before BuildCentral gives it to the
// tree, BuildToolbars reuses actions that BuildMenus made, and the closing ApplyMenuState needs
// the menu, popup and bookmark widgets all in place. `core` and `dialogs` are kept as references
// and must outlive the window.
TMain::TMain(console::archive::ConsoleCore& core, NodeDialogs& dialogs, std::function<QIcon(int kind)> icon,
             QWidget* parent)
    : QMainWindow(parent), core_(core), dialogs_(dialogs), icon_(std::move(icon)) {
  setObjectName(QStringLiteral("TMain"));
  setWindowTitle(Rus("Распределение оргтехники") + QStringLiteral("  ") +
                 QString::fromLatin1(console::archive::kVersion.data(),
                                     static_cast<qsizetype>(console::archive::kVersion.size())));
  items_ = new TreeItemModel(core_.model(), core_.editor(), icon_, this);
  BuildCentral();
  BuildMenus();
  BuildPopup();
  BuildToolbars();
  connect(items_, &TreeItemModel::treeReset, this, &TMain::OnTreeReset);
  // The selection model was made by setModel in BuildCentral. Another setModel on the tree would
  // replace it, and this connection would have to be made again.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { OnCurrentChanged(items_->NodeOf(current)); });
  refresh_timer_.setObjectName(QStringLiteral("refreshTimer"));
  // 15000 ms are 15 seconds. The timer runs from FormActivate to closeEvent; a tick that falls
  // into a command is dropped, and the next one comes 15 seconds later.
  refresh_timer_.setInterval(15000);
  connect(&refresh_timer_, &QTimer::timeout, this, [this] {
    // Never in the middle of a command: a question's box or a wait for another console
    // lets the timer through while the command still holds nodes of the tree.
    if (QApplication::activeModalWidget() != nullptr || WaitCursorSleeper::waiting() || in_selection_change_) return;
    CheckCurrentConfig();
  });
  resize(1000, 700);
  ShowProtection();
  ApplyMenuState(CurrentMenuState());
}

TMain::~TMain() = default;

// StructureTree is complete only in this file, so the conversion to its base class has to be done
// here.
QTreeView* TMain::tree() const { return tree_; }

// Makes an action owned by the window and enters it in actions_ under its object name. Names must
// be unique: a second action of the same name would take the first one's place in the map, and
// ApplyMenuState would no longer reach the first. With a null handler the caller connects the
// action itself, which is the way for commands that need an argument.
QAction* TMain::MakeAction(QMenu* menu, const char* name, const char* caption, QKeySequence shortcut,
                           void (TMain::*handler)()) {
  auto* action = new QAction(Rus(caption), this);
  action->setObjectName(QLatin1String(name));
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  // The key works wherever the focus is in the window, not just in the menu's own widget.
  action->setShortcutContext(Qt::WindowShortcut);
  if (handler != nullptr) connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  if (menu != nullptr) menu->addAction(action);
  actions_[name] = action;
  return action;
}

void TMain::BuildCentral() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("central"));
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);

  auto* top = new QWidget(central);
  top->setObjectName(QStringLiteral("topPanel"));
  auto* top_layout = new QGridLayout(top);
  top_layout->setContentsMargins(4, 2, 4, 2);
  path_label_ = new QLabel(top);
  path_label_->setObjectName(QStringLiteral("pathLabel"));
  path_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  path_label_->setMinimumWidth(100);
  // Ignored lets the label shrink below the length of its text, so a deep path cannot force the
  // window wider. The full path stays readable in the tool tip that ShowNodeInfo sets.
  path_label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  protection_label_ = new QLabel(top);
  protection_label_->setObjectName(QStringLiteral("protectionLabel"));
  protection_label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  protection_label_->setWordWrap(true);
  QPalette red = protection_label_->palette();
  red.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
  protection_label_->setPalette(red);
  QFont bold = protection_label_->font();
  bold.setBold(true);
  protection_label_->setFont(bold);
  auto_save_ = new QCheckBox(Rus("АвтоЗапись >>"), top);
  auto_save_->setObjectName(QStringLiteral("autoSaveBox"));
  // The signal also comes when ApplyMenuState clears the box for protected data, and so auto-save
  // goes off in the core too.
  connect(auto_save_, &QCheckBox::toggled, this, [this](bool on) {
    if (Usable()) core_.set_auto_save(on);
  });
  // The path on a line of its own: a long protection text must not cut it.
  top_layout->addWidget(path_label_, 0, 0, 1, 2);
  top_layout->addWidget(protection_label_, 1, 0);
  top_layout->addWidget(auto_save_, 1, 1, Qt::AlignRight);
  top_layout->setColumnStretch(0, 1);
  layout->addWidget(top);

  splitter_ = new QSplitter(Qt::Horizontal, central);
  splitter_->setObjectName(QStringLiteral("mainSplitter"));
  tree_ = new StructureTree(splitter_);
  tree_->setObjectName(QStringLiteral("structureTree"));
  tree_->setHeaderHidden(true);
  // The view measures one row and takes its height for the others, which saves time on a large
  // tree but requires rows of equal height.
  tree_->setUniformRowHeights(true);
  // Long texts scroll sideways instead of being cut.
  tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // The width follows the rows in view: measuring a thousand rows at every change of a
  // large tree would cost more than the change itself.
  tree_->header()->setResizeContentsPrecision(0);
  // A stretched last section would be fitted to the view instead of its contents, and the sideways
  // scrolling would be lost.
  tree_->header()->setStretchLastSection(false);
  tree_->setModel(items_);
  // Clicks and keys in the view open no editor. Renaming goes through RenameClick, which first
  // asks whether editing is enabled and then calls edit() itself.
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setDragEnabled(true);
  tree_->setAcceptDrops(true);
  tree_->setDropIndicatorShown(true);
  tree_->setDragDropMode(QAbstractItemView::DragDrop);
  tree_->setDefaultDropAction(Qt::MoveAction);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  tree_->on_ctrl_click = [this](const QModelIndex& at) { AddToMoveSelection(items_->NodeOf(at)); };
  tree_->on_move_target = [this](const QModelIndex& at) { MoveSelectionTo(items_->NodeOf(at)); };
  // Usable() comes first, so the editor is not asked once the core is closed.
  tree_->in_move_mode = [this] { return Usable() && core_.editor().InMoveMode(); };
  connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    PreparePopup();
    // The position comes in viewport coordinates, as for any scroll area, so the viewport does the
    // mapping to the screen.
    popup_->popup(tree_->viewport()->mapToGlobal(at));
  });

  auto* right = new QWidget(splitter_);
  right->setObjectName(QStringLiteral("rightPane"));
  auto* right_layout = new QVBoxLayout(right);
  right_layout->setContentsMargins(0, 0, 0, 0);
  tabs_ = new QTabWidget(right);
  tabs_->setObjectName(QStringLiteral("rightTabs"));
  // The pages must stand in the order of the Tab values: the panes below fetch them by
  // kArchiveTab, kCurrentTab and kAdditionalTab, and CurrentMenuState casts the tab index straight
  // to RightTab. The names array runs parallel to the captions.
  const char* const captions[] = {"  Данные архива    ", " Текущая конфигурация    ", " Дополнительно    "};
  const char* const names[] = {"archivePage", "currentPage", "additionalPage"};
  for (int i = 0; i < 3; ++i) {
    auto* page = new QWidget(tabs_);
    page->setObjectName(QLatin1String(names[i]));
    tabs_->addTab(page, Rus(captions[i]));
  }
  right_pane_ =
      new RightPane(core_, tabs_, tabs_->widget(kArchiveTab), tabs_->widget(kCurrentTab), icon_, ViewIconOf);
  // The menu state includes whether the pane shows a current configuration, so a change inside the
  // pane has to rebuild it.
  right_pane_->on_changed = [this] { ApplyMenuState(CurrentMenuState()); };
  additional_ = new TAdditionalTab(core_, tabs_->widget(kAdditionalTab), icon_, ViewIconOf, platform::SystemClock());
  // With the window as its parent the tab object is deleted by Qt together with the window.
  additional_->setParent(this);
  additional_->choose_reference = [this](const std::string& search) { return ChooseReference(this, core_, search); };
  // ShowAdditional loads only while its tab is open, so the switch to that tab has to load the
  // selected node. The connection is made after the pages are in: adding the first page already
  // changes the current index, at a time when the panes do not exist yet.
  connect(tabs_, &QTabWidget::currentChanged, this, [this] {
    ShowAdditional(SelectedNode());
    AllMenuSetup();
  });
  comments_ = new QPlainTextEdit(right);
  comments_->setObjectName(QStringLiteral("commentPane"));
  // Room for about six lines: with a line spacing of 16 pixels the limit is 6 * 16 + 12 = 108
  // pixels.
  comments_->setMaximumHeight(comments_->fontMetrics().lineSpacing() * 6 + 12);
  comments_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Hidden until ShowComments meets a node that has comments.
  comments_->hide();
  connect(comments_, &QPlainTextEdit::textChanged, this, &TMain::OnCommentsEdited);
  right_layout->addWidget(tabs_, 1);
  right_layout->addWidget(comments_);
  // Both panes are children of the splitter already; addWidget moves each to the end, which
  // settles the order as tree left, tabs right.
  splitter_->addWidget(tree_);
  splitter_->addWidget(right);
  splitter_->setChildrenCollapsible(false);
  layout->addWidget(splitter_, 1);
  setCentralWidget(central);
}

// Commands enter actions_ through MakeAction, while a submenu's own item is entered by hand from
// menuAction(), so that ApplyMenuState can disable or hide the whole submenu. The names must match
// kItemOfAction: each is looked up with at(), which throws for a name that was not entered.
void TMain::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("mainMenu"));
  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("menuFile"));
  MakeAction(file, "actUpdate", "Обновить данные ....", {}, &TMain::UpdateClick);
  MakeAction(file, "actPlace", "Распределить неучтенные компьютеры", {}, &TMain::PlaceClick);
  MakeAction(file, "actBulkData", "Заполнение дополнительных данных ...", {}, &TMain::BulkDataClick);
  MakeAction(file, "actSave", "Сохранить ...", QKeySequence(Qt::CTRL | Qt::Key_S), &TMain::SaveAllClick);
  MakeAction(file, "actCalculator", "Калькулятор", {}, &TMain::CalculatorClick);
  QMenu* settings = file->addMenu(Rus("Настройки ..."));
  settings->setObjectName(QStringLiteral("menuSettings"));
  actions_["menuSettings"] = settings->menuAction();
  MakeAction(settings, "actProgramSettings", "Настройки программы", {});
  MakeAction(settings, "actMevrixSettings", "Настройки Mevrix", {});
  // Hidden just for the start; from then on ApplyMenuState sets the visibility from the core's
  // menu setup.
  MakeAction(file, "actLanguage", "Change Language", {})->setVisible(false);
  file->addSeparator();
  QAction* exit = MakeAction(file, "actExit", "Выход", {});
  // Leaving by the menu takes the same way through closeEvent as the window's close button, so
  // unwritten input is handled there too.
  connect(exit, &QAction::triggered, this, &QWidget::close);

  QMenu* navigation = bar->addMenu(Rus("&Навигация"));
  navigation->setObjectName(QStringLiteral("menuNavigation"));
  MakeAction(navigation, "actRename", "Переименовать", QKeySequence(Qt::Key_F2), &TMain::RenameClick);
  MakeAction(navigation, "actFind", "Найти", QKeySequence(Qt::Key_F7), &TMain::FindClick);
  QMenu* add_data = navigation->addMenu(Rus("Дополнительные данные"));
  add_data->setObjectName(QStringLiteral("menuAddData"));
  actions_["menuAddData"] = add_data->menuAction();
  MakeAction(add_data, "actAddComment", "Добавить комментарий", {}, &TMain::AddCommentClick);
  MakeAction(add_data, "actDelComment", "Удалить комментарий", {}, &TMain::DelCommentClick);
  MakeAction(navigation, "actAdd", "Добавить", QKeySequence(Qt::Key_Insert), &TMain::AddClick);
  MakeAction(navigation, "actMove", "Переместить", QKeySequence(Qt::CTRL | Qt::Key_M), &TMain::MoveClick);
  MakeAction(navigation, "actDelete", "Удалить", QKeySequence(Qt::CTRL | Qt::Key_Delete), &TMain::DeleteClick);
  MakeAction(navigation, "actChangeKind", "Изменить тип", QKeySequence(Qt::CTRL | Qt::Key_T), &TMain::ChangeKindClick);
  QMenu* shift = navigation->addMenu(Rus("&Сдвинуть ..."));
  shift->setObjectName(QStringLiteral("menuShift"));
  actions_["menuShift"] = shift->menuAction();
  MakeAction(shift, "actShiftUp", "Сдвинуть вверх", QKeySequence(Qt::CTRL | Qt::Key_A), &TMain::ShiftUpClick);
  MakeAction(shift, "actShiftDown", "Сдвинуть вниз", QKeySequence(Qt::CTRL | Qt::Key_Z), &TMain::ShiftDownClick);
  MakeAction(navigation, "actExpand", "Развернуть", QKeySequence(Qt::Key_F4), &TMain::ExpandClick);
  MakeAction(navigation, "actCollapse", "Свернуть", QKeySequence(Qt::Key_F5), &TMain::CollapseClick);
  MakeAction(navigation, "actExpandAll", "Развернуть все ...", QKeySequence(Qt::CTRL | Qt::Key_F4),
             &TMain::ExpandAllClick);
  MakeAction(navigation, "actCollapseAll", "Свернуть все...", QKeySequence(Qt::CTRL | Qt::Key_F5),
             &TMain::CollapseAllClick);
  navigation->addSeparator();
  current_config_menu_ = navigation->addMenu(Rus("&Текущая конфигурация"));
  current_config_menu_->setObjectName(QStringLiteral("menuCurrentConfig"));
  actions_["menuCurrentConfig"] = current_config_menu_->menuAction();
  // Opening the submenu brings its tab to the front, so the commands act on what the user sees. If
  // another tab was open, the switch also runs AllMenuSetup before the items appear.
  connect(current_config_menu_, &QMenu::aboutToShow, this, [this] { ShowTab(kCurrentTab); });
  MakeAction(current_config_menu_, "actReread", "Перечитать...", {}, &TMain::RereadClick);
  MakeAction(current_config_menu_, "actUpdateArchive", "Обновить архив !", {}, &TMain::UpdateArchiveClick);
  MakeAction(current_config_menu_, "actInventory", "Инвентаризировать", {}, &TMain::InventoryClick);
  MakeAction(current_config_menu_, "actAmnesty", "Амнистия ...", {}, &TMain::AmnestyClick);
  MakeAction(current_config_menu_, "actDeleteFile", "Удалить файл !", {}, &TMain::DeleteFileClick);
  MakeAction(navigation, "actReference", "Справочники", QKeySequence(Qt::Key_F1), &TMain::ReferenceClick);
  MakeAction(navigation, "actViewLog", "Просмотреть журнал ...", {}, &TMain::ViewLogClick);

  QMenu* bookmarks = bar->addMenu(Rus("&Закладки"));
  bookmarks->setObjectName(QStringLiteral("menuBookmarks"));
  MakeAction(bookmarks, "actAddBookmark", "Сделать закладку", QKeySequence(Qt::Key_F9), &TMain::AddBookmarkClick);
  MakeAction(bookmarks, "actDelBookmark", "Удалить закладку", QKeySequence(Qt::CTRL | Qt::Key_F9),
             &TMain::DelBookmarkClick);
  MakeAction(bookmarks, "actShowBookmarks", "Показать/Скрыть закладки", QKeySequence(Qt::Key_F10),
             &TMain::ShowBookmarksClick);

  QMenu* reports = bar->addMenu(Rus("&Отчеты"));
  reports->setObjectName(QStringLiteral("menuReports"));
  // The states are computed afresh as the menu opens, which also gives a reloaded archive the
  // chance to show up first.
  connect(reports, &QMenu::aboutToShow, this, &TMain::AllMenuSetup);
  connect(MakeAction(reports, "actPassport", "Паспорт компьютера", {}), &QAction::triggered, this,
          [this] { ReportClick(console::ui::reports::kReportPassport); });
  connect(MakeAction(reports, "actCard", "Учетная карточка", {}), &QAction::triggered, this,
          [this] { ReportClick(console::ui::reports::kReportCard); });
  MakeAction(reports, "actMoveRequest", "Требование на перемещение", {});
  MakeAction(reports, "actRevision", "Ревизия ", {});
  QMenu* summaries = reports->addMenu(Rus("Своды ..."));
  summaries->setObjectName(QStringLiteral("menuSummaries"));
  actions_["menuSummaries"] = summaries->menuAction();
  // Runs parallel to summary_captions below: entry i of both describes the same item.
  const std::pair<const char*, int> summary_kinds[] = {
      {"actSummaryFirm", console::ui::reports::kReportSvod}, {"actSummaryOwners", console::ui::reports::kReportSvod2},
      {"actSummaryPrograms", console::ui::reports::kReportSoft}};
  const char* const summary_captions[] = {"Свод по предприятию", "Свод по владельцам", "Свод по программам"};
  for (size_t i = 0; i < 3; ++i) {
    // The kind is captured by value, because the array is gone when BuildMenus returns and the
    // click comes later.
    connect(MakeAction(summaries, summary_kinds[i].first, summary_captions[i], {}), &QAction::triggered, this,
            [this, kind = summary_kinds[i].second] { ReportClick(kind); });
  }
  QMenu* journals = reports->addMenu(Rus("Журналы ..."));
  journals->setObjectName(QStringLiteral("menuJournals"));
  actions_["menuJournals"] = journals->menuAction();
  QMenu* inventory = reports->addMenu(Rus("Инвентаризация ..."));
  inventory->setObjectName(QStringLiteral("menuInventory"));
  actions_["menuInventory"] = inventory->menuAction();
  MakeAction(inventory, "actSyncNumbers", "Синхронизировать инв.номера", {}, &TMain::SyncNumbersClick);
  MakeAction(inventory, "actCheckNumbers", "Проверить инв.номера", {}, &TMain::CheckNumbersClick);
  MakeAction(inventory, "actWriteNumbers", "Проставить номера !", {}, &TMain::WriteNumbersClick);
  MakeAction(inventory, "actStatement", "Инвентаризационная ведомость", {});
  QMenu* admins = reports->addMenu(Rus("Администратору сети"));
  admins->setObjectName(QStringLiteral("menuAdmins"));
  actions_["menuAdmins"] = admins->menuAction();
  const struct {
    const char* name;
    const char* caption;
    console::view::ExportKind kind;
  } exports[] = {{"actHosts", "Hosts", console::view::ExportKind::kHosts},
                 {"actMacIp", "MAC and IP-addr", console::view::ExportKind::kMacIp},
                 {"actStaticIp", "Static IP", console::view::ExportKind::kStaticIp}};
  for (const auto& entry : exports) {
    QAction* action = MakeAction(admins, entry.name, entry.caption, {});
    // `entry` is a reference into a local array, so its kind is copied into the lambda.
    connect(action, &QAction::triggered, this, [this, kind = entry.kind] {
      if (Usable()) right_pane_->ForAdmins(kind);
    });
  }
  // The administrator's own reports, as [Reports] stood at the start: an item whose
  // entry is gone since says so when chosen.
  const std::vector<std::string> user_reports =
      console::archive::UserReportCaptions(core_.settings().values().reports);
  if (!user_reports.empty()) reports->addSeparator();
  for (size_t k = 0; k < user_reports.size(); ++k) {
    // Made without MakeAction, so these items are not in actions_ and ApplyMenuState leaves them
    // alone. They stay enabled, and UserReportClick does the checks when one is chosen.
    auto* action = new QAction(FromCp1251(user_reports[k]), this);
    action->setObjectName(QStringLiteral("actUserReport%1").arg(k));
    connect(action, &QAction::triggered, this, [this, caption = user_reports[k]] { UserReportClick(caption); });
    reports->addAction(action);
  }

  QMenu* help = bar->addMenu(QStringLiteral("&?"));
  help->setObjectName(QStringLiteral("menuHelp"));
  MakeAction(help, "actAbout", "О программе", {});
  QAction* site = MakeAction(help, "actSite", "Сайт программы : ", {});
  site->setText(Rus("Сайт программы : ") + QLatin1String(kSiteAddress));
  connect(site, &QAction::triggered, this,
          [] { QDesktopServices::openUrl(QUrl(QStringLiteral("https://") + QLatin1String(kSiteAddress))); });
  QAction* mail = MakeAction(help, "actMail", "Письмо автору : ", {});
  mail->setText(Rus("Письмо автору : ") + QLatin1String(kMailAddress));
  connect(mail, &QAction::triggered, this, [] {
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + QLatin1String(kMailAddress) +
                                   QStringLiteral("?subject=ORDLA.exe")));
  });
}

void TMain::BuildPopup() {
  popup_ = new QMenu(this);
  popup_->setObjectName(QStringLiteral("treePopup"));
  // The popup repeats the main menu's commands; its items carry no keys of their own
  // (one key on two items would fire neither), except Ctrl+F which only it has.
  MakeAction(popup_, "popRename", "Переименовать", {}, &TMain::RenameClick);
  QAction* find = MakeAction(popup_, "popFind", "Найти ...", QKeySequence(Qt::CTRL | Qt::Key_F), &TMain::FindClick);
  // A shortcut fires through a widget that carries the action. The popup is normally closed, so
  // the window gets the action as well, and Ctrl+F works without opening the menu.
  addAction(find);
  MakeAction(popup_, "popAddComment", "Добавить комментарий", {}, &TMain::AddCommentClick);
  MakeAction(popup_, "popDelComment", "Удалить комментарий", {}, &TMain::DelCommentClick);
  popup_->addSeparator();
  MakeAction(popup_, "popAddBookmark", "Сделать закладку", {}, &TMain::AddBookmarkClick);
  MakeAction(popup_, "popDelBookmark", "Удалить закладку", {}, &TMain::DelBookmarkClick);
  popup_->addSeparator();
  MakeAction(popup_, "popAdd", "Добавить ...", {}, &TMain::AddClick);
  MakeAction(popup_, "popMove", "Переместить...    Ctrl+Left Mouse", {}, &TMain::MoveClick);
  MakeAction(popup_, "popDelete", "Удалить...", {}, &TMain::DeleteClick);
  MakeAction(popup_, "popChangeKind", "Изменить тип", {}, &TMain::ChangeKindClick);
  MakeAction(popup_, "popShiftUp", "Сдвинуть вверх", {}, &TMain::ShiftUpClick);
  MakeAction(popup_, "popShiftDown", "Сдвинуть вниз", {}, &TMain::ShiftDownClick);
  MakeAction(popup_, "popExpand", "Развернуть...", {}, &TMain::ExpandClick);
  MakeAction(popup_, "popCollapse", "Свернуть...", {}, &TMain::CollapseClick);
  popup_->addSeparator();
  QAction* current = MakeAction(popup_, "popCurrentConfig", "Текущая конфигурация ...", {});
  // Switches the tab only; the commands for the current configuration are in the main menu's
  // submenu.
  connect(current, &QAction::triggered, this, [this] { ShowTab(kCurrentTab); });
  MakeAction(popup_, "popViewLog", "Просмотреть журнал ...", {}, &TMain::ViewLogClick);
}

// The main buttons reuse the menu's actions, so a button shares its handler and its enabled state
// with the menu item. Must run after BuildMenus, since actions_.at throws for an unknown name.
void TMain::BuildToolbars() {
  main_bar_ = addToolBar(Rus("Главная"));
  main_bar_->setObjectName(QStringLiteral("mainToolBar"));
  main_bar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  const struct {
    const char* action;
    const char* button;
    QStyle::StandardPixmap icon;
    const char* tip;
  } buttons[] = {
      {"actSave", "btnSave", QStyle::SP_DialogSaveButton, "Сохранить"},
      {"actAdd", "btnAdd", QStyle::SP_FileDialogNewFolder, "Добавить"},
      {"actDelete", "btnDelete", QStyle::SP_TrashIcon, "Удалить"},
      {"actFind", "btnFind", QStyle::SP_FileDialogContentsView, "Найти"},
  };
  for (const auto& b : buttons) {
    QAction* action = actions_.at(b.action);
    action->setIcon(style()->standardIcon(b.icon));
    // A tool button shows the icon text while the menu item keeps its caption, so the two can
    // differ.
    action->setIconText(Rus(b.tip));
    main_bar_->addAction(action);
    // The bar made this button itself when the action was added; it is fetched back only to be
    // named.
    main_bar_->widgetForAction(action)->setObjectName(QLatin1String(b.button));
  }

  // The bookmarks sit on a line of their own below the main buttons.
  addToolBarBreak();
  bookmarks_bar_ = addToolBar(Rus("Закладки"));
  bookmarks_bar_->setObjectName(QStringLiteral("bookmarksToolBar"));
  // Slots count from 1 as in the bookmarks core, the two arrays from 0: slot 5 lies at index 4.
  // ShowBookmarks walks kSlots of them, so this loop and the arrays must cover that number.
  for (int slot = 1; slot <= 5; ++slot) {
    auto* button = new QToolButton(bookmarks_bar_);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setObjectName(QStringLiteral("btnBookmark%1").arg(slot));
    button->setText(QString::number(slot));
    button->setEnabled(false);
    connect(button, &QToolButton::clicked, this, [this, slot] { BookmarkButtonClick(slot); });
    // A widget on a tool bar is shown and hidden through its action.
    bookmark_actions_[static_cast<size_t>(slot - 1)] = bookmarks_bar_->addWidget(button);
    bookmark_buttons_[static_cast<size_t>(slot - 1)] = button;
  }
  // Shown while the first slot holds a bookmark.
  bookmarks_bar_->hide();
}

// Gathers what the core's menu rules need from the core, the tabs and the selection. It changes
// nothing, so it can be called at any time; when the core cannot be used it returns the default
// state without looking further.
console::archive::MenuState TMain::CurrentMenuState() const {
  console::archive::MenuState state;
  if (!Usable()) return state;
  state.protected_data = !core_.protection().editing_enabled;
  // Fills in the part that depends on the selected node; kNoNode stands for no selection.
  console::archive::DescribeSelection(core_.model(), SelectedNode(), state);
  state.tab = static_cast<console::archive::RightTab>(tabs_->currentIndex());
  // The translator may be absent, which counts as 0 languages.
  state.languages = console::util::TuxTranslator::Instance() == nullptr
                        ? 0
                        : static_cast<int>(console::util::TuxTranslator::Instance()->LanguageCount());
  state.bookmark_slot1_used = core_.bookmarks().Node(1) != kNoNode;
  state.tp_create = core_.settings().values().setup.tp_create;
  state.site_links_visible = site_links_visible_;
  state.current_config_shows = right_pane_->current_config_shows();
  // Lists the items without a window of their own, so the core's rules can take them into account
  // like any other condition.
  state.without_window = kWithoutWindow;
  return state;
}

// Pushes one menu state to everything that depends on it: the actions, the right pane, the
// auto-save box, editing in the tree and the comment pane, and the bookmark bar. The decisions are
// made in the core's AllMenuSetup, and this method only carries them out. Commands that may change
// the selection, protection or bookmarks end with it.
void TMain::ApplyMenuState(const console::archive::MenuState& state) {
  const console::archive::MenuSetup setup = console::archive::AllMenuSetup(state);
  for (const auto& [name, item] : kItemOfAction) {
    QAction* action = actions_.at(name);
    action->setEnabled(setup.Enabled(item));
    action->setVisible(setup.Visible(item));
  }
  actions_.at("menuJournals")->setText(FromCp1251(setup.journals_caption));
  right_pane_->ApplyMenuSetup(setup);
  const bool editing = !state.protected_data;
  auto_save_->setEnabled(editing);
  // Goes through the toggled handler, which switches auto-save off in the core too. Disabling the
  // box alone would leave it running on protected data.
  if (!editing) auto_save_->setChecked(false);
  // The model itself refuses edits while the data is protected, in addition to the disabled menu
  // items.
  items_->set_editable(editing);
  comments_->setReadOnly(!editing);
  ShowBookmarks();
}

// Applies the state known now, then looks for a change of the archive. CheckCurrentConfig applies
// the state once more by itself if the archive was reloaded.
void TMain::AllMenuSetup() {
  if (!Usable()) return;
  ApplyMenuState(CurrentMenuState());
  CheckCurrentConfig();
}

void TMain::PreparePopup() {
  if (!Usable()) return;
  // With a node named PC-1 selected, both bookmark items end in "PC-1" in quotes; without a node
  // they keep their plain captions. This shows which node the command will take.
  const NodeHandle node = SelectedNode();
  const QString quoted =
      node == kNoNode ? QString() : QStringLiteral(" \"") + FromCp1251(core_.model().Text(node)) + QStringLiteral("\"");
  actions_.at("popAddBookmark")->setText(Rus("Сделать закладку") + quoted);
  actions_.at("popDelBookmark")->setText(Rus("Удалить закладку") + quoted);
  ApplyMenuState(CurrentMenuState());
}

void TMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Show events come again whenever the window was hidden. The flag is set before the call,
  // because FormActivate changes the window state and opens message boxes, and a further show
  // event in that time must not start it twice.
  if (!activated_) {
    activated_ = true;
    FormActivate();
  }
}

// The start work that needs a visible window: the core's first activation may return messages, and
// their boxes need a parent on the screen. The protection text and the menus are refreshed after
// it, since the activation can change both.
void TMain::FormActivate() {
  setWindowState(windowState() | Qt::WindowMaximized);
  AllMenuSetup();
  const console::archive::CoreOutcome outcome = core_.FirstActivation();
  ShowMessages(outcome.messages);
  ShowProtection();
  // Takes the first node only if nothing is selected yet, so a selection made during the
  // activation is kept.
  if (SelectedNode() == kNoNode) SelectNode(core_.model().First());
  ApplyMenuState(CurrentMenuState());
  // Started last, so no tick falls into the start itself.
  refresh_timer_.start();
}

void TMain::closeEvent(QCloseEvent* event) {
  // A second close event skips the work: the core has been closed already and must not be asked
  // again.
  if (!closed_) {
    // Unfinished input goes in while the core still takes it: first the name being edited in the
    // tree, then the values on the additional-data tab. After Close() both would be lost.
    tree_->CommitEdit();
    if (Usable()) additional_->AddWriteClick(true);
    refresh_timer_.stop();
    // The closing clears the tree: nothing of the window may look at it from here on.
    closed_ = true;
    const console::archive::CoreOutcome outcome = core_.Close();
    ShowMessages(outcome.messages);
  }
  // Accepted whatever Close() reports: its messages inform the user but do not keep the window
  // open.
  event->accept();
}

void TMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The split and the bookmark buttons are both computed from the width, so both follow a resize.
  SplitWidth();
  ShowBookmarks();
}

// Gives the tree 40 percent of the width without the handle and the tabs the rest. With a splitter
// of 1004 pixels and a handle of 4, the total is 1000 and the parts are 400 and 600. It runs at
// every resize, so a split dragged by hand lasts until the next one.
void TMain::SplitWidth() {
  const int total = splitter_->width() - splitter_->handleWidth();
  // Before the first layout the splitter may have no width to share.
  if (total <= 0) return;
  const int left = total * 40 / 100;
  // The right part is the remainder, so rounding in the division loses no pixel.
  splitter_->setSizes({left, total - left});
}

void TMain::ShowMessages(const std::vector<std::string>& messages) {
  for (const std::string& message : messages) core_.questions().Show(MessageKind::kInformation, message);
}

// One label serves three texts, the first that applies wins: the move mode, the result of a save,
// the core's protection text. saved_label_ is filled only while SaveAllClick runs, so a later call
// goes back to the protection text by itself.
void TMain::ShowProtection() {
  if (!Usable()) return;
  QString text;
  bool visible = false;
  if (core_.editor().InMoveMode()) {
    text = FromCp1251(TreeEditor::MoveModeLabel());
    visible = true;
  } else if (!saved_label_.empty()) {
    text = FromCp1251(saved_label_);
    visible = true;
  } else {
    text = FromCp1251(core_.protection().label);
    // Both conditions must hold: the core wants the label shown, and there is a text to show.
    visible = core_.protection().label_visible && !text.isEmpty();
  }
  protection_label_->setText(text);
  protection_label_->setVisible(visible);
}

// The current node, or kNoNode when nothing is selected or the core cannot be used. Commands that
// test the result for kNoNode are thereby covered for the closed core as well.
TMain::NodeHandle TMain::SelectedNode() const {
  if (!Usable()) return kNoNode;
  const NodeHandle node = items_->NodeOf(tree_->currentIndex());
  // The view may still point at a node that a reload or a deletion has removed, so the handle is
  // checked before anyone uses it.
  return core_.model().IsAlive(node) ? node : kNoNode;
}

// Makes the node current and scrolls to it; a node without an index leaves the selection as it is
// and gives false. When the current node really changes, OnCurrentChanged runs inside
// setCurrentIndex, so the panes are up to date when this returns, unless one of its guard flags is
// set.
bool TMain::SelectNode(NodeHandle node) {
  const QModelIndex at = items_->IndexOf(node);
  if (!at.isValid()) return false;
  tree_->setCurrentIndex(at);
  tree_->scrollTo(at);
  return true;
}

// Walks down from the root one name at a time, with kNoNode standing for the root level. For
// "\Office\PC-1" the leading backslash is skipped, "Office" is looked up at the top and "PC-1"
// among its children. Names must match exactly, and of equal siblings the first wins. An empty
// path, or one of backslashes only, gives kNoNode, as does a name that is not found.
TMain::NodeHandle TMain::NodeByPath(const std::string& path) const {
  const auto& model = core_.model();
  NodeHandle parent = kNoNode;
  size_t at = 0;
  while (at < path.size() && path[at] == '\\') ++at;
  if (at >= path.size()) return kNoNode;
  // `at` ends up one past the size after the last name, which stops the loop. With a trailing
  // backslash it equals the size, and one more, empty name is looked up.
  while (at <= path.size()) {
    size_t end = path.find('\\', at);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at, end - at);
    NodeHandle found = kNoNode;
    for (NodeHandle child : model.Children(parent)) {
      if (model.Text(child) == part) {
        found = child;
        break;
      }
    }
    if (found == kNoNode) return kNoNode;
    parent = found;
    at = end + 1;
  }
  return parent;
}

void TMain::ShowTab(Tab tab) { tabs_->setCurrentIndex(static_cast<int>(tab)); }

// Runs when the current node changes, whether by the user or by SelectNode. The steps must keep
// their order: the archive is checked and saved first, since a reload can remove the very node to
// be shown, and only then do the panes read it.
void TMain::OnCurrentChanged(NodeHandle node) {
  if (!Usable() || in_selection_change_ || tree_events_suspended_) return;
  // CheckCurrentConfig may select another node after a reload, which calls this method again. The
  // flag ends that inner call at once, keeps the refresh timer out and stops OnTreeReset from
  // showing a node too early.
  in_selection_change_ = true;
  CheckCurrentConfig();
  // With auto-save on, leaving a node saves the archive, but only if the model holds changes;
  // otherwise each step through the tree would cost a save.
  if (core_.auto_save() && core_.model().changed()) {
    (void)core_.log().Log(Ru("АвтоЗапись >>") + " On");
    SaveAllClick();
  }
  in_selection_change_ = false;
  // If a reload has removed the node, its handle is dead, and the node now selected is shown
  // instead.
  const NodeHandle shown = core_.model().IsAlive(node) ? node : SelectedNode();
  ShowNodeInfo(shown);
  // What the additional-data tab holds for the node left is written (or dropped)
  // before anything shows another node.
  if (additional_->node() != shown) additional_->AddWriteClick(true);
  right_pane_->StructTreeViewChange(shown);
  ShowAdditional(shown);
  ApplyMenuState(CurrentMenuState());
}

// Loads the tab only while it is open, so walking through the tree does not read data nobody sees.
// The handler of the tab change calls this again when the tab is opened.
void TMain::ShowAdditional(NodeHandle node) {
  if (!Usable() || tabs_->currentIndex() != kAdditionalTab) return;
  // Back on the tab of the same node: its unwritten edits stay as they are.
  if (additional_->node() == node && additional_->HasPending()) return;
  additional_->LoadAdditionalData(node);
}

void TMain::ReferenceClick() {
  // The books serve the fields of the additional-data tab, so the command does nothing on the
  // other tabs.
  if (Usable() && tabs_->currentIndex() == kAdditionalTab) additional_->ReferenceBooksClick();
}

void TMain::RereadClick() {
  if (Usable()) right_pane_->RereadClick();
}
void TMain::UpdateArchiveClick() {
  if (Usable()) right_pane_->UpdateArchiveClick();
}
void TMain::InventoryClick() {
  if (Usable()) right_pane_->InventoryClick();
}
void TMain::AmnestyClick() {
  if (Usable()) right_pane_->AmnestyClick();
}
void TMain::DeleteFileClick() {
  if (Usable()) right_pane_->DeleteFileClick();
}

void TMain::ShowNodeInfo(NodeHandle node) {
  path_label_->setText(node == kNoNode ? QString() : FromCp1251(core_.model().GetPath(node)));
  // The label can be narrower than the path, so the tool tip repeats it in full.
  path_label_->setToolTip(path_label_->text());
  ShowComments(node);
}

void TMain::ShowComments(NodeHandle node) {
  const auto* record = node == kNoNode ? nullptr : core_.model().Record(node);
  // Set before the text changes: OnCommentsEdited writes to this node and not to the selected one.
  comments_node_ = node;
  // Setting or clearing the text fires textChanged just like typing. The flag tells
  // OnCommentsEdited to ignore it, so that showing a node does not count as editing it.
  showing_comments_ = true;
  // A comment that exists but is empty shows an empty pane to type in; a node without one hides
  // the pane.
  if (record != nullptr && record->Comments) {
    QStringList lines;
    for (const std::string& line : *record->Comments) lines << FromCp1251(line);
    // Text that is already there is not set again, since setPlainText would put the cursor at the
    // start and drop the undo history.
    if (comments_->toPlainText() != lines.join(QLatin1Char('\n')))
      comments_->setPlainText(lines.join(QLatin1Char('\n')));
    comments_->show();
  } else {
    comments_->clear();
    comments_->hide();
  }
  showing_comments_ = false;
}

// Runs at each change of the text and hands the whole comment to the editor, line by line in code
// page 1251. A cleared pane gives one empty line, not an empty list, because split() keeps empty
// parts.
void TMain::OnCommentsEdited() {
  if (showing_comments_ || !Usable() || comments_->isReadOnly()) return;
  // The pane may outlast its node, for example during a deletion, so the handle is checked before
  // the write.
  if (!core_.model().IsAlive(comments_node_)) return;
  std::vector<std::string> lines;
  for (const QString& line : comments_->toPlainText().split(QLatin1Char('\n')))
    lines.push_back(shared::qt::ToCp1251(line));
  // Held over the call, so a change of the pane's text that the edit itself sets off is not taken
  // for typing.
  showing_comments_ = true;
  core_.editor().EditComments(comments_node_, std::move(lines));
  showing_comments_ = false;
}

// Asks the core whether the archive was read anew. After a reload the old node handles may be
// dead, so the first node is selected, and callers must check a handle they took earlier before
// they use it again.
void TMain::CheckCurrentConfig() {
  if (!Usable()) return;
  const bool reloaded = core_.CheckCurrentConfig();
  if (reloaded) SelectNode(core_.model().First());
  // Refreshed without a reload too, since the check can change the protection alone.
  ShowProtection();
  if (reloaded) ApplyMenuState(CurrentMenuState());
}

void TMain::OnTreeReset() {
  // The marked handles belong to the tree before the reset. They are dropped first, because
  // UpdateMoveLook repaints whatever is still in the list.
  marked_.clear();
  UpdateMoveLook();
  // During a selection change OnCurrentChanged shows the right node itself once the check and the
  // save are done.
  if (Usable() && !in_selection_change_) ShowNodeInfo(SelectedNode());
}

void TMain::SaveAllClick() {
  if (!Usable()) return;
  // The tab's unwritten values go in first, so that the save includes them.
  additional_->AddWriteClick(true);
  const console::archive::ConsoleCore::SaveAllResult result = core_.SaveAll();
  // The label lives for the one ShowProtection call below. Clearing it repaints nothing, so the
  // text stays on the screen until the next ShowProtection. After a failed save it is empty, and
  // the protection text appears.
  saved_label_ = result.saved ? result.label : std::string();
  ShowProtection();
  saved_label_.clear();
}

void TMain::AddClick() {
  // A refused command shows the label with the reason instead of opening the dialog.
  if (!Usable() || core_.ProtectData()) return ShowProtection();
  const NodeHandle selected = SelectedNode();
  // Without a selection the dialog gets an empty text and kNoNode, and the new node goes to the
  // top level.
  const std::optional<AddNodeAnswer> answer =
      dialogs_.AddNode(selected == kNoNode ? std::string() : core_.model().Text(selected), selected);
  if (!answer) return;
  const std::vector<NodeHandle> added = core_.editor().AddNodes(selected, answer->request);
  if (added.empty()) return;
  // "Дополнительно ...": the grid's values become the new node's main additional data.
  if (!answer->additional.empty()) {
    // Starts with empty strings: fewer values than fields leave the rest empty, and surplus ones
    // are dropped, so the answer's length need not match.
    std::array<std::string, console::archive::kMainFieldNames.size()> grid{};
    for (size_t i = 0; i < grid.size() && i < answer->additional.size(); ++i) grid[i] = answer->additional[i];
    // The values are stored under the node's uno, not its handle. If several nodes were added, the
    // last one gets them and is selected below.
    const std::string uno = core_.model().NodeUno(added.back(), platform::SystemClock());
    if (const shared::Status written = console::archive::WriteAddNodeValues(core_.tables().other(), uno, grid);
        !written) {
      // The node is in the tree by now and stays there; only its additional values are missing.
      core_.questions().Show(MessageKind::kError, written.error().Text());
    }
  }
  SelectNode(added.back());
}

void TMain::DeleteClick() {
  const NodeHandle node = SelectedNode();
  if (node == kNoNode) return;
  // Noted before the deletion, since removing a picked node can end the move mode. The cursor, the
  // tool tip and the temporary bookmarks then have to be reset by UpdateMoveLook.
  const bool was_moving = core_.editor().InMoveMode();
  const TreeEditor::DeleteResult result = core_.editor().DeleteNode(node);
  if (was_moving && !core_.editor().InMoveMode()) UpdateMoveLook();
  if (result.deleted && result.select != kNoNode) SelectNode(result.select);
  // Also needed when no other node gets selected, for example after the last one is gone: the path
  // and the comments would keep showing the deleted node.
  ShowNodeInfo(SelectedNode());
}

void TMain::RenameClick() {
  const QModelIndex at = tree_->currentIndex();
  if (!at.isValid() || !core_.protection().editing_enabled) return;
  tree_->edit(at);
}

// The menu and Ctrl+click share one path, so either way of picking gives the same marks and
// bookmarks.
void TMain::MoveClick() { AddToMoveSelection(SelectedNode()); }

void TMain::AddToMoveSelection(NodeHandle node) {
  if (!Usable() || node == kNoNode) return;
  // Marked only if the core took the node and it is still alive after the call.
  if (core_.editor().AddToSelection(node) && core_.model().IsAlive(node)) {
    // The window keeps its own list of the picked nodes, so UpdateMoveLook can still repaint them
    // when the move mode is over.
    marked_.push_back(node);
    core_.bookmarks().AddTemporary(node, core_.settings().values().setup.make_bookmarks);
  }
  UpdateMoveLook();
}

void TMain::MoveSelectionTo(NodeHandle target) {
  // A picked node is no valid target: the group cannot be moved under one of its own members.
  if (!Usable() || target == kNoNode || !core_.editor().InMoveMode() || core_.editor().IsSelected(target)) return;
  const TreeEditor::MoveResult result = core_.editor().MoveSelectionTo(target);
  // Comes before the save: it takes over the end of the move mode into the core's state, so the
  // save does not run with the move mode still noted.
  UpdateMoveLook();
  if (result.save_now) SaveAllClick();
}

// Brings marks, cursor, tool tip, protection and menus in line with the editor's move mode. It is
// called after anything that may start or end the mode and can be repeated without harm, because
// it works from the editor's state and not from what changed.
void TMain::UpdateMoveLook() {
  if (!Usable()) return;
  const bool moving = core_.editor().InMoveMode();
  // Repainted before the list is cleared, or nodes no longer picked would keep the look of picked
  // ones.
  for (NodeHandle node : marked_) items_->Repaint(node);
  if (!moving) {
    marked_.clear();
    // The temporary bookmarks of the picked nodes go with the move mode.
    core_.bookmarks().EndMove();
  }
  if (moving) {
    tree_->viewport()->setCursor(Qt::DragMoveCursor);
    // The tool tip names the node picked last, provided it is still alive.
    const auto& selection = core_.editor().selection();
    const bool named = !selection.empty() && core_.model().IsAlive(selection.back());
    tree_->setToolTip(named ? FromCp1251(core_.model().Text(selection.back())) : QString());
  } else {
    tree_->viewport()->unsetCursor();
    tree_->setToolTip(QString());
  }
  // The core's state holds a copy of the mode, which the protection depends on. ProtectData is
  // called only when the copy changes, to work the protection out again.
  if (core_.state().move_mode != moving) {
    core_.state().move_mode = moving;
    core_.ProtectData();
  }
  ShowProtection();
  ApplyMenuState(CurrentMenuState());
}

void TMain::ChangeKindClick() {
  const NodeHandle node = SelectedNode();
  if (node == kNoNode || core_.ProtectData()) return;
  // An answer without a value means the dialog was not confirmed, and the node keeps its kind.
  const std::optional<int> kind = dialogs_.ChangeKind(core_.model().Text(node), core_.model().Kind(node));
  if (kind) core_.editor().ChangeKind(node, *kind);
}

void TMain::FindClick() {
  if (!Usable()) return;
  const std::optional<FindAnswer> answer = dialogs_.Find();
  if (!answer || answer->text.empty()) return;
  NodeHandle found = kNoNode;
  // The structure is searched from the selected node. The other scopes search the tables through
  // table_search_, a member, so a search that does not start from the beginning can go on where
  // the last one stopped.
  if (answer->scope == SearchScope::kStructure) {
    found = core_.editor().FindInStructure(answer->text, answer->case_sensitive, answer->from_start, SelectedNode());
  } else {
    found = table_search_.Find(core_.tables(), core_.editor(), answer->scope, answer->text, answer->case_sensitive,
                               answer->from_start);
  }
  if (found == kNoNode) {
    core_.questions().Show(MessageKind::kInformation, TreeEditor::NotFoundMessage());
    return;
  }
  SelectNode(found);
  // The tab is opened after the node is selected, so that it comes up with the found node's data.
  // A hit in the structure leaves the open tab as it is.
  if (answer->scope == SearchScope::kConfigurations) ShowTab(kArchiveTab);
  if (answer->scope == SearchScope::kAdditionalData) ShowTab(kAdditionalTab);
}

void TMain::ShiftUpClick() {
  const NodeHandle node = SelectedNode();
  // The shift changes the node's row, so the node is selected again to keep the highlight and the
  // view on it.
  if (node != kNoNode && core_.editor().ShiftUp(node)) SelectNode(node);
}

void TMain::ShiftDownClick() {
  const NodeHandle node = SelectedNode();
  if (node != kNoNode && core_.editor().ShiftDown(node)) SelectNode(node);
}

void TMain::ExpandClick() {
  if (tree_->currentIndex().isValid()) tree_->expand(tree_->currentIndex());
}
void TMain::CollapseClick() {
  if (tree_->currentIndex().isValid()) tree_->collapse(tree_->currentIndex());
}
void TMain::ExpandAllClick() { tree_->expandAll(); }
void TMain::CollapseAllClick() { tree_->collapseAll(); }

void TMain::AddCommentClick() {
  const NodeHandle node = SelectedNode();
  if (node == kNoNode) return;
  core_.editor().AddComment(node);
  ShowTab(kArchiveTab);
  ShowComments(node);
  // The pane is visible only if the node now has a comment, so a refused AddComment does not move
  // the focus.
  if (comments_->isVisible()) comments_->setFocus();
  ApplyMenuState(CurrentMenuState());
}

void TMain::DelCommentClick() {
  const NodeHandle node = SelectedNode();
  if (node == kNoNode) return;
  core_.editor().DeleteComment(node);
  ShowComments(node);
  ApplyMenuState(CurrentMenuState());
}

// The window's caption is the menu item's text, turned into code page 1251 because NodeDialogs
// takes system text.
void TMain::CalculatorClick() { dialogs_.ShowCalculator(shared::qt::ToCp1251(actions_.at("actCalculator")->text())); }

// The bookmarks core fills these.
void TMain::UpdateClick() {
  if (!Usable() || core_.ProtectData()) return;
  TUpdateInfForm form(core_, platform::SystemClock(), core_.questions(), this);
  form.exec();
  // The form may have changed the tree or the node's record while it was open, so the path,
  // comments and menus are read again.
  ShowNodeInfo(SelectedNode());
  ApplyMenuState(CurrentMenuState());
}

void TMain::PlaceClick() {
  if (!Usable() || core_.ProtectData()) return;
  // A null result means there is no protocol to show. Otherwise the window is this method's to
  // release, which WA_DeleteOnClose does when it is closed.
  if (TMemoForm* protocol = PlaceNewComputers(this, core_, core_.questions())) {
    protocol->setAttribute(Qt::WA_DeleteOnClose);
    protocol->exec();
  }
  ShowNodeInfo(SelectedNode());
  ApplyMenuState(CurrentMenuState());
}

void TMain::ViewLogClick() {
  if (!Usable()) return;
  const NodeHandle node = SelectedNode();
  const auto& model = core_.model();
  const std::string text = node == kNoNode ? std::string() : model.Text(node);
  // Only a computer has a MAC to look for; for other nodes the viewer gets an empty one and just
  // the node's text.
  const std::string mac = node != kNoNode && model.IsComputer(node) ? model.ComputerMac(node) : std::string();
  OpenLogViewer(this, core_.program_folder(), platform::SystemClock(), text, mac);
}

void TMain::BulkDataClick() {
  if (!Usable() || core_.ProtectData()) return ShowProtection();
  // The import writes past the tab: what it holds unwritten goes first.
  additional_->AddWriteClick(true);
  OpenWriteAddData(this, core_);
  ShowNodeInfo(SelectedNode());
  // Loads the tab again so that it shows the imported values; without this it would keep those
  // from before the import.
  ShowAdditional(SelectedNode());
  ApplyMenuState(CurrentMenuState());
}

void TMain::SyncNumbersClick() {
  if (!Usable() || core_.ProtectData()) return ShowProtection();
  // The run works on the stored data, so the tab's unwritten values go in before it, and the tab
  // is loaded again after it.
  additional_->AddWriteClick(true);
  RunInvVedom(this, core_, platform::SystemClock(), InvVedomMode::kSinhro, export_dialog_);
  ShowNodeInfo(SelectedNode());
  ShowAdditional(SelectedNode());
  ApplyMenuState(CurrentMenuState());
}

void TMain::CheckNumbersClick() {
  // The same run in its test mode, which is open on protected data too.
  if (Usable()) RunInvVedom(this, core_, platform::SystemClock(), InvVedomMode::kTest);
}

void TMain::WriteNumbersClick() {
  if (!Usable() || core_.ProtectData()) return ShowProtection();
  // The run walks the tree: the window does not follow its selections meanwhile.
  OpenInventoryNum(this, core_, platform::SystemClock(), core_.settings().values().upd_patches,
                   [this](bool suspended) { tree_events_suspended_ = suspended; });
  // OnCurrentChanged returned at once during the run, so the path and comments are brought up to
  // the node that is selected now.
  ShowNodeInfo(SelectedNode());
  ApplyMenuState(CurrentMenuState());
}

void TMain::ReportClick(int kind) {
  if (!Usable()) return;
  // The reports read the additional data: what the tab holds unwritten goes first.
  additional_->AddWriteClick(true);
  // A copy, because the suspend hook is replaced below; report_hooks_ itself must stay as it was
  // set for the next report.
  reports::PasportHooks hooks = report_hooks_;
  // The summaries walk the tree: the window does not follow its selections meanwhile.
  hooks.suspend_tree_events = [this, told = report_hooks_.suspend_tree_events](bool walking) {
    tree_events_suspended_ = walking;
    if (told) told(walking);
  };
  reports::ReportRequest request;
  request.kind = kind;
  request.node = SelectedNode();
  // Null for the built-in items; UserReportClick points it at its template for the length of this
  // call.
  request.setup = current_report_setup_;
  // Made at the first report and then reused. The hooks are set again for each run, before the
  // report starts.
  if (!report_window_) report_window_ = std::make_unique<reports::TPasport>(this, core_, platform::SystemClock());
  report_window_->set_hooks(std::move(hooks));
  reports::RunReport(*report_window_, request);
  ShowNodeInfo(SelectedNode());
  ApplyMenuState(CurrentMenuState());
}

// Finds the entry by its caption, loads its template and runs the report with it. Each failure is
// told to the user and ends the command before a report is started.
void TMain::UserReportClick(const std::string& caption) {
  if (!Usable()) return;
  const console::archive::ReportCommand command =
      console::archive::UserReportCommand(caption, core_.settings().values().reports);
  // Without a kind there is nothing to run, and the message says why.
  if (!command.kind) {
    core_.questions().Show(MessageKind::kInformation, command.message);
    return;
  }
  // A template named without a folder lies beside the program.
  std::string file = command.template_file;
  // "act.xls" gets the program folder put in front, and so does "forms\act.xls". "C:\act.xls" has
  // a colon and "\\server\act.xls" starts with a backslash, so both are used as they are. The
  // folder is joined without a separator and must therefore end in one.
  if (!file.empty() && file.front() != '/' && file.front() != '\\' && file.find(':') == std::string::npos) {
    file = core_.program_folder() + file;
  }
  console::reports::TReportsSetup setup(core_.model().extra_kind_names());
  if (const shared::Status loaded = setup.LoadReportsFromFile(file, core_.questions()); !loaded) {
    core_.questions().Show(MessageKind::kError, loaded.error().Text());
    return;
  }
  // Points at a local object, so it is valid only during the ReportClick below and has to be reset
  // before this method returns. A pointer left behind would reach a dead template at the next
  // built-in report.
  current_report_setup_ = &setup;
  ReportClick(*command.kind);
  current_report_setup_ = nullptr;
  setup.Clear();
}

void TMain::AddBookmarkClick() {
  const NodeHandle node = SelectedNode();
  if (!Usable() || node == kNoNode) return;
  core_.bookmarks().AddBookmark(node);
  ApplyMenuState(CurrentMenuState());
}

void TMain::DelBookmarkClick() {
  const NodeHandle node = SelectedNode();
  if (!Usable() || node == kNoNode) return;
  core_.bookmarks().DelBookmark(node);
  ApplyMenuState(CurrentMenuState());
}

void TMain::ShowBookmarksClick() {
  if (!Usable()) return;
  core_.bookmarks().ToggleToolbar();
  ApplyMenuState(CurrentMenuState());
}

void TMain::BookmarkButtonClick(int slot) {
  if (!Usable()) return;
  const NodeHandle node = core_.bookmarks().GotoBookmark(slot);
  // An empty slot gives kNoNode, and the selection stays where it is.
  if (node != kNoNode) SelectNode(node);
}

// The width the buttons can share: a window of 1000 pixels with a handle of 10 and a frame of 2
// leaves 1000 - 10 - 4 = 986. A very narrow window gives 0, not a negative width.
int TMain::width_of_bar() const {
  // The handle at the bar's left end takes its share.
  return std::max(0, width() - style()->pixelMetric(QStyle::PM_ToolBarHandleExtent) -
                         2 * style()->pixelMetric(QStyle::PM_ToolBarFrameWidth));
}

// Redraws the bookmark bar from the core: captions, hints, icons and widths. With slot 3 as the
// highest in use, three buttons appear even if slot 2 is empty; with no bookmarks two remain,
// disabled and showing their numbers.
void TMain::ShowBookmarks() {
  if (!Usable()) return;
  const console::archive::Bookmarks& bookmarks = core_.bookmarks();
  // As many buttons as the highest used slot (at least two), sharing the width.
  const int shown = std::max(2, bookmarks.HighestUsedSlot());
  // The bar spans the window, also while it is still hidden.
  const std::optional<int> width =
      console::archive::Bookmarks::ButtonWidth(width_of_bar(), bookmarks.HighestUsedSlot(), false);
  for (int slot = 1; slot <= console::archive::Bookmarks::kSlots; ++slot) {
    QToolButton* button = bookmark_buttons_[static_cast<size_t>(slot - 1)];
    const console::archive::BookmarkButton look = bookmarks.Button(slot);
    button->setText(look.enabled ? FromCp1251(look.caption) : QString::number(slot));
    button->setToolTip(FromCp1251(look.hint));
    button->setIcon(look.enabled ? icon_(look.kind) : QIcon());
    button->setEnabled(look.enabled);
    bookmark_actions_[static_cast<size_t>(slot - 1)]->setVisible(slot <= shown);
    // 4 pixels of the share are left as a gap, and 40 is the least: a share of 200 gives 196, one
    // of 30 gives 40. When the core returns no width, the buttons keep theirs.
    if (width) button->setFixedWidth(std::max(40, *width - 4));
  }
  // The core decides whether the bar shows, which includes the user's choice made through
  // ToggleToolbar.
  bookmarks_bar_->setVisible(bookmarks.ToolbarVisible());
}

}  // namespace console::ui
