/*
 * Builds a report in a dialog window, shows it as text or as a tree, and lets the user search,
 * print, format and save it. A request is stored first; showing the window then runs the build,
 * which picks a builder by the request's kind. `report_` holds the text as built and the editor a
 * display copy of it, and Document() settles which of them counts for saving and searching. Long
 * builds let events through as they go, so `building_` and `cancel_requested_` keep the handlers
 * that run meanwhile from disturbing them. Dialogs are reached through hooks, with defaults for
 * the ones left empty.
 */
#include "console/ui/reports/t_pasport.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "console/archive/console_core.h"
#include "console/reports/report_engine.h"
#include "console/reports/rtf_writer.h"
#include "console/ui/common/node_icons.h"
#include "console/ui/common/ui_text.h"
#include "console/ui/reports/rich_text_printing.h"
#include "console/view/configuration_view.h"
#include "platform/api/file_system.h"
#include "shared/qt/qt_text.h"
#include "shared/text/date_time.h"

namespace console::ui::reports {
namespace {

using archive::MessageKind;
using shared::qt::FromCp1251;
using shared::qt::Rus;
using shared::qt::ToCp1251;
namespace core_reports = console::reports;

// Fills only the hooks that are still empty, so the click handlers can call these without a check.
// The hooks not listed here (`other_report`, `on_progress`, `on_shown`, `suspend_tree_events`) may
// stay empty and are tested where they are called. The defaults capture `window` and `find`, so
// the filled hooks must not be used after the window is gone.
void FillDefaults(PasportHooks& hooks, TPasport* window, TTreeFind* find) {
  if (!hooks.save_dialog) {
    hooks.save_dialog = [](QWidget* owner, const QString& caption, const QString& proposed, const QString& filter,
                           QString* chosen) {
      // Qt writes the filter picked by the user into `chosen`; SaveClick reads the file type from
      // it.
      return QFileDialog::getSaveFileName(owner, caption, proposed, filter, chosen);
    };
  }
  if (!hooks.open_picture_dialog) {
    hooks.open_picture_dialog = [](QWidget* owner, const QString& caption, const QString& filter) {
      return QFileDialog::getOpenFileName(owner, caption, QString(), filter);
    };
  }
  if (!hooks.font_dialog) {
    hooks.font_dialog = [](QWidget* owner, const SelectionFont& current) -> std::optional<SelectionFont> {
      bool ok = false;
      const QFont font = QFontDialog::getFont(&ok, current.font, owner, Rus("Параметры выделенного текста"));
      if (!ok) return std::nullopt;
      // The font dialog returns no colour, so the one the selection had is carried over.
      return SelectionFont{font, current.color};
    };
  }
  if (!hooks.separator_dialog) hooks.separator_dialog = TSeparatorDialog::Ask;
  // The same dialog object serves each search of this window; the owner passed in is not used.
  if (!hooks.find_dialog) hooks.find_dialog = [find](QWidget*) { return find->Ask(); };
  if (!hooks.print_dialog) {
    hooks.print_dialog = [](const QTextDocument& document, QWidget* parent) {
      return PrintWithDialog(document, parent);
    };
  }
  if (!hooks.input_box) {
    hooks.input_box = [window](const std::string& title, const std::string& prompt,
                               const std::string& preset) -> std::optional<std::string> {
      bool ok = false;
      const QString entered = QInputDialog::getText(window, FromCp1251(title), FromCp1251(prompt), QLineEdit::Normal,
                                                    FromCp1251(preset), &ok);
      // Nothing is returned only on cancel; an empty entry that was confirmed comes back as an
      // empty string.
      if (!ok) return std::nullopt;
      return ToCp1251(entered);
    };
  }
}

QString SoftCaption() { return Tr(3544, "Свод по программам "); }

// The document control shows a no-break space as a substitute mark: the window shows
// it as the blank it stands for (the report itself keeps it).
core_reports::RichText ForDisplay(const core_reports::RichText& text) {
  // Each no-break space gives way to exactly one blank, so no offset moves: a unit at offset 12 of
  // the report is at offset 12 of the shown copy as well. The loop relies on this when it applies
  // indexes of the original to the copy, and so does FindClick when it places a hit found in
  // `report_` in the editor.
  core_reports::RichText shown = text;
  const std::vector<core_reports::Unit>& units = text.Units();
  for (size_t i = 0; i < units.size(); ++i) {
    if (units[i].kind == core_reports::UnitKind::kChar && units[i].code == 0xA0) shown.ReplaceRange(i, i + 1, " ");
  }
  return shown;
}

}  // namespace

TSeparatorDialog::TSeparatorDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SymbolDialog"));
  setWindowTitle(Rus("Символ"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(Rus("Выберите символ-разделитель для\nперечня  конфигурации компьютера :"), this);
  label->setObjectName(QStringLiteral("SymbolLabel"));
  layout->addWidget(label);
  items_ = new QListWidget(this);
  items_->setObjectName(QStringLiteral("SymbolList"));
  // The order matters: Separator() takes the row number as the index into `kImpSeparators`, so a
  // change here needs the same change in that table.
  for (const char* item : {"_ Пробел", ", Запятая", "; Точка с запятой", "\\ Слэш ", "Табуляция"}) {
    items_->addItem(Rus(item));
  }
  // With a row selected from the start, pressing OK at once gives the first separator.
  items_->setCurrentRow(0);
  // Room for the five items and no more.
  items_->setFixedHeight(items_->sizeHintForRow(0) * items_->count() + 2 * items_->frameWidth() + 4);
  layout->addWidget(items_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("SymbolButtons"));
  buttons->button(QDialogButtonBox::Cancel)->setText(Tr(13, "Отмена"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(items_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  layout->addWidget(buttons);
}

// Without a current row the list reports -1; that, like a row beyond the table, falls back to the
// first separator.
char TSeparatorDialog::Separator() const {
  const int row = items_->currentRow();
  return row >= 0 && row < static_cast<int>(sizeof(kImpSeparators)) ? kImpSeparators[row] : kImpSeparators[0];
}

// Nothing is returned on cancel, and SaveClick then gives up the save instead of taking a default
// separator.
std::optional<char> TSeparatorDialog::Ask(QWidget* parent) {
  TSeparatorDialog dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Separator();
}

// SaveClick splits this string at ";;" and casts the position of the chosen part to SaveType: the
// RTF entry is 0, the import text 1, the plain text 2. Entries must therefore stay in the order of
// that enum.
QString ReportSaveFilter() {
  return Rus("RTF - файл (Word) (*.rtf);;Текст для импорта в Excel (*.imp);;Только текст (*.txt)");
}

// Only puts the widgets together; no report is built until the window is shown. The text editor
// and the tree take the same place in the layout, and one of them is kept hidden.
TPasport::TPasport(QWidget* parent, archive::ConsoleCore& core, const shared::Clock& clock, PasportHooks hooks)
    : QDialog(parent), core_(core), clock_(clock), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("TPasport"));
  setWindowTitle(Rus("Отчетные формы"));
  setWindowIcon(ProgramIcon());
  find_ = new TTreeFind(this);
  find_->SetScopeEnabled(false);
  // Must follow the creation of `find_`, because the default search hook captures that pointer by
  // value.
  FillDefaults(hooks_, this, find_);

  auto* root = new QVBoxLayout(this);
  toolbar_ = new QToolBar(this);
  toolbar_->setObjectName(QStringLiteral("ToolBar1"));
  toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  format_bar_ = new QToolBar(this);
  format_bar_->setObjectName(QStringLiteral("FormatBar"));
  format_bar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Returns the action so that the formatting ones can be collected in `formatting_`, which
  // ShowButtons switches as a group.
  const auto add = [this](QToolBar* bar, const char* name, const char* text, auto handler) {
    QAction* action = bar->addAction(Rus(text));
    action->setObjectName(QLatin1String(name));
    // A tool button drops the trailing dots of its action's text; these keep them.
    action->setIconText(Rus(text));
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  add(toolbar_, "PrintButton", "Печать...", [this] { PrintClick(); });
  add(toolbar_, "SaveButton", "Сохранить...", [this] { SaveClick(); });
  add(toolbar_, "FindButton", "Найти...", [this] { FindClick(); });
  formatting_.push_back(add(format_bar_, "FontButton", "Параметры выделенного текста", [this] { FontClick(); }));
  // AlignAbsolute keeps left meaning left; without it Qt mirrors the alignment in right-to-left
  // paragraphs.
  formatting_.push_back(
      add(format_bar_, "AlignLeftButton", "Влево", [this] { edit_->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); }));
  formatting_.push_back(
      add(format_bar_, "AlignCenterButton", "По центру", [this] { edit_->setAlignment(Qt::AlignHCenter); }));
  formatting_.push_back(add(format_bar_, "AlignRightButton", "Вправо",
                            [this] { edit_->setAlignment(Qt::AlignRight | Qt::AlignAbsolute); }));
  formatting_.push_back(add(format_bar_, "ListButton", "Список", [this] { ListClick(true); }));
  formatting_.push_back(add(format_bar_, "NoListButton", "Отменить список", [this] { ListClick(false); }));
  formatting_.push_back(add(format_bar_, "LeftMarginButton", "Левая граница", [this] { LeftMarginClick(); }));
  formatting_.push_back(add(format_bar_, "PictureButton", "Загрузить рисунок", [this] { PictureClick(); }));
  toolbar_->addSeparator();
  // Goes through closeEvent, so leaving obeys the same rule as the window's own close button.
  exit_ = add(toolbar_, "ExitButton", "Выход", [this] { close(); });
  root->addWidget(toolbar_);
  root->addWidget(format_bar_);

  edit_ = new QTextEdit(this);
  edit_->setObjectName(QStringLiteral("RxRichEdit1"));
  edit_->setAcceptRichText(true);
  edit_->setContextMenuPolicy(Qt::CustomContextMenu);
  root->addWidget(edit_, 1);
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("TreeView1"));
  tree_->setHeaderHidden(true);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  tree_->hide();
  root->addWidget(tree_, 1);

  auto* bottom = new QHBoxLayout;
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("ProgressBar1"));
  progress_->hide();
  cancel_ = new QPushButton(Tr(13, "Отмена"), this);
  cancel_->setObjectName(QStringLiteral("CancelButton"));
  // Push buttons in a QDialog are auto-default; left so, the Enter key could press this one.
  cancel_->setAutoDefault(false);
  cancel_->hide();
  connect(cancel_, &QPushButton::clicked, this, [this] { CancelClick(); });
  bottom->addWidget(progress_, 1);
  bottom->addWidget(cancel_);
  root->addLayout(bottom);

  popup_ = new QMenu(this);
  popup_->setObjectName(QStringLiteral("PopupMenu1"));
  const auto pop = [this](const char* name, const char* text, QKeySequence key, auto handler) {
    QAction* action = popup_->addAction(Rus(text));
    action->setObjectName(QLatin1String(name));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, handler);
    // The keys work without the menu open.
    addAction(action);
    return action;
  };
  pop("popupPrint", "Печать", {}, [this] { PrintClick(); });
  pop("popupSave", "Сохранить ...", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveClick(); });
  pop("popupFind", "Найти ...", QKeySequence(Qt::Key_F7), [this] { FindClick(); });
  QAction* font = pop("popupFont", "Параметры выделенного текста", {}, [this] { FontClick(); });
  // The menu's font command follows the same rule as the format bar, so it joins the group.
  formatting_.push_back(font);
  // For scrolling widgets Qt gives the menu position in the coordinates of the viewport, so both
  // callers pass the viewport for the mapping to the screen.
  const auto show_popup = [this](QWidget* on, const QPoint& at) { popup_->popup(on->mapToGlobal(at)); };
  connect(edit_, &QWidget::customContextMenuRequested, this,
          [this, show_popup](const QPoint& at) { show_popup(edit_->viewport(), at); });
  connect(tree_, &QWidget::customContextMenuRequested, this,
          [this, show_popup](const QPoint& at) { show_popup(tree_->viewport(), at); });

  resize(900, 640);
  ShowButtons();
}

TPasport::~TPasport() = default;

// Asks for the tree's own hidden flag rather than isVisible(), which would also be false whenever
// the window itself is not on screen. Saving, printing, searching and formatting all branch on
// this.
bool TPasport::TreeShown() const { return !tree_->isHidden(); }

// The build runs inside this event, so the request has to be set before exec().
void TPasport::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Built once per showing: a window restored from the task bar keeps its report.
  if (!event->spontaneous()) FormActivate();
}

// Brings the window back to a blank state, locks the commands, builds, then unlocks them. The
// steps rely on their order: the content is cleared before the build fills it, and the buttons are
// settled after it, when it is known whether text or a tree is shown.
void TPasport::FormActivate() {
  // -1 stands for no hit yet, so even a continued search starts at the first line.
  last_hit_ = -1;
  cancel_requested_ = false;
  ClearContent();
  setWindowTitle(Rus("Отчетные формы"));
  tree_->hide();
  edit_->show();
  edit_->setReadOnly(false);
  QFont font = edit_->font();
  font.setPixelSize(16);
  edit_->document()->setDefaultFont(font);
  // While the report is built only its stop button works.
  for (QAction* action : toolbar_->actions()) action->setEnabled(false);
  // The shortcuts belong to these same actions, so Ctrl+S and F7 are off during the build too.
  for (QAction* action : popup_->actions()) action->setEnabled(false);
  format_bar_->hide();
  // Progress() processes events in the middle of the build, so clicks and close requests can
  // arrive before BuildReport returns; this flag is how their handlers know.
  building_ = true;
  BuildReport();
  building_ = false;
  for (QAction* action : toolbar_->actions()) action->setEnabled(true);
  // This also enables the font command, which a read-only report must not offer; ShowButtons below
  // switches it off again, so it has to come later.
  for (QAction* action : popup_->actions()) action->setEnabled(true);
  edit_->setReadOnly(!core_.settings().values().setup.rtf_edit);
  ShowButtons();
  QTextCursor start(edit_->document());
  edit_->setTextCursor(start);
  // Queued, so the hook runs from the event loop after the show event has ended and `building_` is
  // false. With the window as context, Qt drops the call if the window is destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (hooks_.on_shown) hooks_.on_shown(*this);
      },
      Qt::QueuedConnection);
}

// The callbacks capture the window, so the result must not outlive it. The date is fixed at the
// time of the call, while the cancel flag is read anew each time the builder asks.
console::reports::BuiltinSources TPasport::Sources() {
  core_reports::BuiltinSources sources;
  sources.model = &core_.model();
  sources.device_rows = [this](const std::string& mac) { return core_.tables().device().Rows(mac); };
  sources.other_rows = [this](const std::string& uno) { return core_.tables().other().Rows(uno); };
  sources.today = shared::text::ShortDate(clock_.Now(), shared::text::DateTimeFormats{});
  sources.progress = [this](size_t done, size_t total) { Progress(done, total); };
  sources.cancelled = [this] { return cancel_requested_; };
  return sources;
}

// Turns a step count into a whole percentage: 50 of 200 gives 25, a count beyond the total is held
// at 100, and an empty total counts as finished, which also avoids dividing by zero. Since events
// are processed here, other handlers of the window may run between two steps of a builder.
void TPasport::Progress(size_t done, size_t total) {
  // The bar is drawn anew only when its percentage changes.
  const int percent = total == 0 ? 100 : static_cast<int>(std::min(done, total) * 100 / total);
  if (percent != progress_->value()) progress_->setValue(percent);
  // Called on each step, even when the percentage stays the same.
  if (hooks_.on_progress) hooks_.on_progress(done, total);
  // The stop button and the window's painting get their turn.
  QApplication::processEvents();
}

// Called in pairs around a long build. The bar restarts from 0 on a range of 100, because
// Progress() passes percentages and compares them with the bar's value; the hook gets true at the
// start and false at the end.
void TPasport::SetWalking(bool walking) {
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setVisible(walking);
  cancel_->setVisible(walking);
  if (hooks_.suspend_tree_events) hooks_.suspend_tree_events(walking);
}

// Chooses the builder by the request's kind. The branches that finish a report return, and a kind
// that none of them takes ends as the report on the node at the bottom. Cancelling has no branch
// of its own: whatever the builder returns after a stop is shown.
void TPasport::BuildReport() {
  const int kind = request_.kind;
  auto& model = core_.model();
  // The request may name a node that has been removed from the model since; it is then treated as
  // if none were given.
  const archive::tree::NodeHandle node = model.IsAlive(request_.node) ? request_.node : archive::tree::kNoNode;
  const auto walk = [this](auto&& build) {
    SetWalking(true);
    build();
    SetWalking(false);
  };
  if (kind == kReportSvod) {
    walk([&] { ShowText(core_reports::MakeSvod(Sources()).text); });
    return;
  }
  if (kind == kReportSvod2) {
    walk([&] { ShowText(core_reports::MakeSvod2(Sources()).text); });
    return;
  }
  if (kind == kReportCard) {
    ShowText(core_reports::MakeUk(Sources(), node));
    return;
  }
  if (kind == kReportSoft) {
    setWindowTitle(SoftCaption() + Tr(3545, "- идет сбор данных"));
    // The widgets are swapped before the walk, so from here on TreeShown() is true and the text
    // commands are off.
    edit_->hide();
    tree_->show();
    core_reports::SoftReport soft;
    walk([&] { soft = core_reports::MakeSoft(Sources()); });
    setWindowTitle(SoftCaption() + Tr(3546, "- сортировка данных"));
    setWindowTitle(SoftCaption() + Tr(3547, "- формирование данных о владельце"));
    ShowSoft(soft.tree);
    setWindowTitle(SoftCaption());
    return;
  }
  // The user's own reports take a block of 100 kinds starting at the base. Without a setup there
  // is nothing to build and the window stays blank.
  if (kind >= kReportUserBase && kind < kReportUserBase + 100) {
    if (request_.setup == nullptr) return;
    core_reports::ExpandOptions options;
    // With no live node the report starts from the first node of the model.
    options.selected = node != archive::tree::kNoNode ? node : model.First();
    options.progress = [this](size_t done, size_t total) { Progress(done, total); };
    options.cancelled = [this] { return cancel_requested_; };
    walk([&] {
      const std::string today = shared::text::ShortDate(clock_.Now(), shared::text::DateTimeFormats{});
      ShowText(core_reports::MakeUserReports(*request_.setup, core_reports::SourcesOf(core_, today), options).output);
    });
    return;
  }
  // These kinds are built by the hook. If it is not set or returns nothing, control goes on to the
  // report on the node below.
  const bool other = kind == kReportRevision || kind == kReportMovingRequest ||
                     (kind >= kReportJournalBase && kind < kReportJournalBase + 100);
  if (other && hooks_.other_report) {
    if (std::optional<core_reports::RichText> text = hooks_.other_report(kind, node)) {
      ShowText(*text);
      return;
    }
  }
  // Without a node the window keeps the blank state FormActivate gave it.
  if (node == archive::tree::kNoNode) return;
  console::view::ConfigurationView configuration(core_.settings().values().setup.smart_code);
  const console::view::NodeView shown =
      console::view::ViewOfNode(model, node, core_.tables().device(), configuration, core_.settings());
  ShowText(core_reports::MakePasport(Sources(), node, shown.computer_view));
}

// Keeps the text as given in `report_` and puts the display copy into the editor, replacing its
// whole content. Edits made in the editor must be in `report_` before this call, or they are lost;
// ListClick and LeftMarginClick see to that with TakeDocument and then pass `report_` itself.
void TPasport::ShowText(const console::reports::RichText& text) {
  report_ = text;
  ToTextDocument(ForDisplay(report_), *edit_->document());
  // Until the administrator edits it, the report is what was built.
  edit_->document()->setModified(false);
}

// Creates the items in one pass, so a parent has to come before its children in `tree`: an item
// whose parent is 0 looks up `items[0]`, filled in the first round. A negative parent makes a
// top-level item.
void TPasport::ShowSoft(const console::view::ViewTree& tree) {
  soft_ = tree;
  tree_->setUpdatesEnabled(false);
  tree_->clear();
  std::vector<QTreeWidgetItem*> items(static_cast<size_t>(soft_.size()), nullptr);
  for (int i = 0; i < soft_.size(); ++i) {
    const console::view::ViewItem& item = soft_[i];
    QTreeWidgetItem* parent = item.parent >= 0 ? items[static_cast<size_t>(item.parent)] : nullptr;
    auto* shown = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    shown->setText(0, FromCp1251(item.text));
    shown->setIcon(0, NodeIcon(item.icon));
    // The index into `soft_` travels with the item; FindClick uses it to get from a row to the
    // data and back.
    shown->setData(0, Qt::UserRole, i);
    items[static_cast<size_t>(i)] = shown;
  }
  tree_->setUpdatesEnabled(true);
  if (tree_->topLevelItemCount() > 0) tree_->setCurrentItem(tree_->topLevelItem(0));
}

// Formatting is offered only for text, and only when the settings allow editing. It depends on
// which widget is shown, so it has to be called again after a build.
void TPasport::ShowButtons() {
  const bool formatting = !TreeShown() && core_.settings().values().setup.rtf_edit;
  for (QAction* action : formatting_) {
    action->setVisible(formatting);
    action->setEnabled(formatting);
  }
  format_bar_->setVisible(formatting);
}

// Runs before a build and again on closing, so a window that is used again does not start with the
// previous report.
void TPasport::ClearContent() {
  tree_->clear();
  soft_.Clear();
  report_ = core_reports::RichText();
  edit_->clear();
  edit_->document()->clearUndoRedoStacks();
}

// Gives the built report unless the user has really changed the text. This matters for the
// no-break spaces: the editor holds blanks in their place, so reading an untouched document back
// from it would lose them. While the tree is shown `report_` is empty.
console::reports::RichText TPasport::Document() const {
  if (TreeShown() || !core_.settings().values().setup.rtf_edit || !edit_->document()->isModified()) return report_;
  return FromTextDocument(*edit_->document(), report_);
}

// Needed before a command that changes `report_` directly, so that what was typed since the last
// ShowText is part of it.
void TPasport::TakeDocument() { report_ = Document(); }

// Counted in offsets of the report's text, not in positions of the Qt document; DocumentPosition
// converts back.
size_t TPasport::Caret() const { return TextPosition(*edit_->document(), edit_->textCursor().position()); }

void TPasport::PrintClick() {
  if (building_) return;
  if (TreeShown()) {
    core_.questions().Show(MessageKind::kInformation, ToSystem(Tr(3539, "Извините, распечатать не могу...")));
    return;
  }
  // Prints what the editor shows, edits included, rather than the result of Document().
  hooks_.print_dialog(*edit_->document(), this);
}

// Asks for the name and type, then for consent to overwrite, and makes the content last. Backing
// out of any of these questions returns before the disk is touched.
void TPasport::SaveClick() {
  if (building_) return;
  const QString filter = ReportSaveFilter();
  const QStringList filters = filter.split(QStringLiteral(";;"));
  QString chosen_filter = filters.front();
  const QString chosen =
      hooks_.save_dialog(this, Rus("Сохранить..."), QStringLiteral("pasport"), filter, &chosen_filter);
  if (chosen.isEmpty()) return;
  // A filter text that is not in the list gives -1, which is raised to 0, the first type. The
  // third entry gives 2.
  const auto type = static_cast<core_reports::SaveType>(std::max<qsizetype>(0, filters.indexOf(chosen_filter)));
  // The target may differ from the choice in name and type, so the code below uses `target` and no
  // longer `chosen` or `type`.
  const core_reports::SaveTarget target = core_reports::ReportSaveTarget(ToCp1251(chosen), type, TreeShown());
  // The dialog asked about the name entered; a name that got its extension here may
  // stand for another file.
  if (target.file != ToCp1251(chosen) && platform::FileExists(target.file)) {
    const std::string question = ToSystem(Rus("Файл ")) + target.file + ToSystem(Rus(" уже существует. Заменить его?"));
    if (!core_.questions().Confirm(question, MessageKind::kWarning)) return;
  }
  std::string content;
  // Tested first: a tree is written as indented text whatever type was chosen.
  if (TreeShown()) {
    content = core_reports::IndentedText(soft_);
  } else if (target.type == core_reports::SaveType::kImp) {
    const std::optional<char> separator = hooks_.separator_dialog(this);
    if (!separator) return;
    content = core_reports::ImpFile(Document(), *separator);
  } else if (target.type == core_reports::SaveType::kText) {
    content = core_reports::PlainTextFile(Document());
  } else {
    content = core_reports::WriteRtf(Document());
  }
  // A failure is reported and the window stays as it is, so the user can save again under another
  // name.
  if (const shared::Status written = platform::ReplaceFile(target.file, content); !written) {
    core_.questions().Show(MessageKind::kError, written.error().Text());
  }
}

// Searches `soft_` or the text, depending on what is shown. A hit returns at once, so the message
// at the end is reached only when nothing was found.
void TPasport::FindClick() {
  if (building_) return;
  const FindRequest request = hooks_.find_dialog(this);
  if (!request.Confirmed() || request.text.empty()) return;
  const bool again = request.result == kFindContinue;
  if (TreeShown()) {
    const QTreeWidgetItem* current = tree_->currentItem();
    // Continuing starts after the current item, so a click on another row moves the starting
    // point. With -1 the search covers the tree from its beginning.
    const int after = again && current != nullptr ? current->data(0, Qt::UserRole).toInt() : -1;
    if (const std::optional<int> found = core_reports::FindInTree(soft_, request.text, after)) {
      QTreeWidgetItemIterator it(tree_);
      for (; *it != nullptr; ++it) {
        // The search gives an index into `soft_`; the item that carries it has to be looked up
        // among the widget's rows.
        if ((*it)->data(0, Qt::UserRole).toInt() == *found) {
          tree_->setCurrentItem(*it);
          tree_->scrollToItem(*it);
          return;
        }
      }
    }
  } else {
    const size_t first_line = again && last_hit_ >= 0 ? static_cast<size_t>(last_hit_) + 1 : 0;
    if (const std::optional<core_reports::FoundLine> found =
            core_reports::FindInTemplate(Document(), request.text, first_line)) {
      last_hit_ = static_cast<int>(found->line);
      QTextCursor cursor(edit_->document());
      // The hit is an offset in the report's text and must be converted to a position in the
      // editor's document.
      cursor.setPosition(DocumentPosition(*edit_->document(), found->offset));
      edit_->setTextCursor(cursor);
      edit_->ensureCursorVisible();
      return;
    }
  }
  core_.questions().Show(MessageKind::kInformation, ToSystem(Tr(1067, "Контекст не найден")));
}

void TPasport::FontClick() {
  if (TreeShown() || !core_.settings().values().setup.rtf_edit) return;
  QTextCursor cursor = edit_->textCursor();
  const std::optional<SelectionFont> chosen = hooks_.font_dialog(this, FontOfSelection(cursor));
  if (!chosen) return;
  ApplyFontToSelection(cursor, *chosen);
  // textCursor() returned a copy, so the editor has to be given the cursor back.
  edit_->setTextCursor(cursor);
}

// Changes the report's own paragraph format and draws the text anew, instead of using Qt's lists.
// The order is essential: typed edits are taken over first, then the selection and caret are read,
// because ShowText replaces the document they refer to.
void TPasport::ListClick(bool on) {
  if (TreeShown() || !core_.settings().values().setup.rtf_edit) return;
  TakeDocument();
  const QTextCursor cursor = edit_->textCursor();
  // Without a selection both ends equal the caret.
  const size_t from = TextPosition(*edit_->document(), cursor.selectionStart());
  const size_t to = TextPosition(*edit_->document(), cursor.selectionEnd());
  const size_t caret = Caret();
  report_.ApplyParaFormat(from, to, [on](core_reports::ParaFormat& format) {
    format.list = on ? core_reports::ListKind::kBullet : core_reports::ListKind::kNone;
  });
  ShowText(report_);
  QTextCursor at(edit_->document());
  // characterCount() includes the closing paragraph mark, so the last valid position is one less:
  // for "abc" it is 4, and the caret may stand at 3 at most.
  at.setPosition(std::min(DocumentPosition(*edit_->document(), caret), edit_->document()->characterCount() - 1));
  edit_->setTextCursor(at);
}

// Follows the same steps as ListClick: take over the edits, note the offsets, change `report_`,
// redraw, restore the caret. The redraw takes place whatever LeftMargin did.
void TPasport::LeftMarginClick() {
  if (TreeShown() || !core_.settings().values().setup.rtf_edit) return;
  TakeDocument();
  const QTextCursor cursor = edit_->textCursor();
  const size_t from = TextPosition(*edit_->document(), cursor.selectionStart());
  const size_t to = TextPosition(*edit_->document(), cursor.selectionEnd());
  const size_t caret = Caret();
  core_reports::LeftMargin(report_, from, to, hooks_.input_box, core_.questions());
  ShowText(report_);
  QTextCursor at(edit_->document());
  at.setPosition(std::min(DocumentPosition(*edit_->document(), caret), edit_->document()->characterCount() - 1));
  edit_->setTextCursor(at);
}

void TPasport::PictureClick() {
  if (TreeShown() || !core_.settings().values().setup.rtf_edit) return;
  const QString file = hooks_.open_picture_dialog(this, Rus("Загрузить рисунок"),
                                                  Rus("Рисунки (*.png *.jpg *.jpeg *.bmp);;Все файлы (*)"));
  if (file.isEmpty()) return;
  const QImage image(file);
  // QImage reports no error of its own; a file that is missing or not readable as a picture gives
  // a null image.
  if (image.isNull()) {
    core_.questions().Show(MessageKind::kError, ToSystem(Rus("Не удалось прочитать рисунок ")) + ToCp1251(file));
    return;
  }
  // The counter gives each picture a name of its own, `pasted:1`, then `pasted:2`, so loading a
  // second one does not replace the first.
  const QString name = QStringLiteral("pasted:%1").arg(++pictures_loaded_);
  // The inserted image only refers to its data by name, so the data is registered under that name
  // beforehand.
  edit_->document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
  QTextCursor cursor = edit_->textCursor();
  // The insertion marks the document as modified, which makes Document() read the text from the
  // editor from now on.
  cursor.insertImage(name);
  edit_->setTextCursor(cursor);
}

void TPasport::closeEvent(QCloseEvent* event) {
  // A report being built stops first; the window closes once it is shown.
  if (building_) {
    cancel_requested_ = true;
    event->ignore();
    return;
  }
  // QDialog turns this into reject(), which ends in done() below, where the content is cleared.
  QDialog::closeEvent(event);
}

// The Escape key gets here through reject() without a close event, so the check for a running
// build is needed here as well.
void TPasport::done(int result) {
  if (building_) {
    cancel_requested_ = true;
    return;
  }
  ClearContent();
  QDialog::done(result);
}

// Replaces the whole set: a hook missing from the new one returns to its default or stays empty,
// and the former one is not kept.
void TPasport::set_hooks(PasportHooks hooks) {
  hooks_ = std::move(hooks);
  FillDefaults(hooks_, this, find_);
}

// Reuses a window the caller owns. exec() shows it, which builds the report for the new request,
// and returns when it is closed.
void RunReport(TPasport& window, const ReportRequest& request) {
  window.set_request(request);
  window.exec();
}

// For a single use: the window lives only for this call and is destroyed on return.
void RunReport(QWidget* parent, archive::ConsoleCore& core, const shared::Clock& clock, const ReportRequest& request,
               const PasportHooks& hooks) {
  TPasport window(parent, core, clock, hooks);
  window.set_request(request);
  window.exec();
}

}  // namespace console::ui::reports
