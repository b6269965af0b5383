/*
 * Wraps a template editor window around a Qt-free model: the administrator types in the QTextEdit,
 * while marker insertion, search, margins, bullets, saving and loading work on the copy in setup_.
 * Such a command calls TakeDocument first to bring the window's text into the model, and after a
 * change calls ShowDocument to draw the model back and place the caret. Offsets in the model and
 * positions in the Qt document are converted at each crossing with TextPosition and
 * DocumentPosition. A redraw is not counted as an edit, so commands that change the model set the
 * modified flag themselves. Fonts and alignment are applied to the QTextEdit directly and reach
 * the model with the next TakeDocument.
 */
#include "console/ui/reports/t_reports_setup.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <QListWidgetItem>

#include "console/archive/console_core.h"
#include "console/archive/pick_lists.h"
#include "console/reports/rtf_writer.h"
#include "console/ui/common/node_icons.h"
#include "console/ui/reports/rich_text_printing.h"
#include "console/util/node_types.h"
#include "console/util/translator.h"
#include "shared/text/codepage.h"
#include "shared/qt/qt_text.h"

namespace console::ui::reports {
namespace {

using shared::qt::FromCp1251;
using shared::qt::Rus;
using shared::qt::ToCp1251;
namespace core_reports = console::reports;

QString TemplateFilter() { return Rus("Шаблоны отчетов *.RTF (*.rtf);;Все файлы *.* (*.*)"); }
QString PictureFilter() { return Rus("Рисунки (*.gif *.bmp *.ico *.emf *.wmf);;Все файлы *.* (*.*)"); }

// Builds one captioned row of inserter buttons. The name and the text of a button both come from
// its item, and a click hands that item to InsertGet of the window.
QToolBar* GetToolbar(QWidget* parent, const QString& name, const QString& title,
                     const std::vector<core_reports::GetButton>& buttons, TReportsSetup* window) {
  auto* bar = new QToolBar(title, parent);
  bar->setObjectName(name);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* caption = new QLabel(title + QStringLiteral(" :"), bar);
  // Both bars reserve the width of the same caption text, so the buttons of the two rows start at
  // the same place.
  caption->setMinimumWidth(caption->fontMetrics().horizontalAdvance(Rus("Текущая конфигурация :")) + 8);
  bar->addWidget(caption);
  for (const core_reports::GetButton& button : buttons) {
    QAction* action = bar->addAction(FromCp1251(button.item));
    action->setObjectName(QStringLiteral("Get") + FromCp1251(button.item));
    action->setToolTip(FromCp1251(button.hint));
    // The lambda outlives the loop, so it captures a copy of the item and not the loop's
    // reference.
    const std::string item = button.item;
    QObject::connect(action, &QAction::triggered, window, [window, item] { window->InsertGet(item); });
  }
  return bar;
}

}  // namespace

// The default boxes are installed first, then the widgets are built, and FormActivate comes last
// because it fills and enables them. The same extra kind names go to setup_ and, further down, to
// the icon list, which keeps the two in step row by row.
TReportsSetup::TReportsSetup(QWidget* parent, archive::ConsoleCore& core)
    : QDialog(parent), core_(core), setup_(core.model().extra_kind_names()) {
  setObjectName(QStringLiteral("TReportsSetup"));
  setWindowTitle(Rus("Настройка отчетов"));
  save_dialog_ = [](QWidget* owner, const QString& caption, const QString& folder, const QString& filter) {
    return QFileDialog::getSaveFileName(owner, caption, folder, filter);
  };
  open_dialog_ = [](QWidget* owner, const QString& caption, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(owner, caption, folder, filter);
  };
  // The Qt dialog is used for the font alone, so the colour of the selection is passed through
  // unchanged.
  font_dialog_ = [](QWidget* owner, const SelectionFont& current) -> std::optional<SelectionFont> {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, current.font, owner, Rus("Параметры выделенного текста"));
    if (!ok) return std::nullopt;
    return SelectionFont{font, current.color};
  };
  print_dialog_ = [](const QTextDocument& document, QWidget* owner, const QString& title) {
    return PrintWithDialog(document, owner, title);
  };
  find_ = new TTreeFind(this);
  find_->SetScopeEnabled(false);
  find_dialog_ = [this](QWidget*) { return find_->Ask(); };
  // This copies the function, so replacing the open dialog later leaves the picture dialog as it
  // was, and the other way round.
  picture_dialog_ = open_dialog_;
  // Cancelling gives nothing, while confirming an empty field gives an empty string; callers can
  // tell the two apart.
  input_box_ = [this](const std::string& title, const std::string& prompt,
                      const std::string& preset) -> std::optional<std::string> {
    bool ok = false;
    const QString entered = QInputDialog::getText(this, FromCp1251(title), FromCp1251(prompt), QLineEdit::Normal,
                                                  FromCp1251(preset), &ok);
    if (!ok) return std::nullopt;
    return ToCp1251(entered);
  };

  auto* root = new QVBoxLayout(this);
  // A row each: side by side they do not fit and hide buttons behind the extension arrow.
  root->addWidget(GetToolbar(this, QStringLiteral("MainDataBar"), Rus("Основные данные"),
                             core_reports::MainDataButtons(), this));
  root->addWidget(GetToolbar(this, QStringLiteral("CurrentConfigBar"), Rus("Текущая конфигурация"),
                             core_reports::CurrentConfigButtons(), this));

  auto* middle = new QHBoxLayout;
  edit_ = new QTextEdit(this);
  edit_->setObjectName(QStringLiteral("RxRichEdit1"));
  edit_->setAcceptRichText(true);
  middle->addWidget(edit_, 1);
  // The signal also fires while ShowDocument refills the document. Without the check of showing_,
  // merely loading a template would mark it as modified.
  connect(edit_->document(), &QTextDocument::contentsChanged, this, [this] {
    if (!showing_) setup_.set_modified(true);
  });

  auto* panel = new QVBoxLayout;
  auto* scope_group = new QGroupBox(Rus("Применять отчет для :"), this);
  scope_group->setObjectName(QStringLiteral("ScopeGroup"));
  auto* scope_layout = new QVBoxLayout(scope_group);
  scope_ = new QButtonGroup(this);
  const char* const scopes[] = {"Всего предприятия", "Текущего отдела", "Текущего сотрудника",
                                "Данной единицы оргтехники"};
  // The index becomes the button's id, which is cast to ReportScope on a click and looked up from
  // the scope in ShowStates. The captions must therefore stay in the order of that enum.
  for (int i = 0; i < 4; ++i) {
    auto* radio = new QRadioButton(Rus(scopes[i]), scope_group);
    radio->setObjectName(QStringLiteral("Scope") + QChar(u'A' + i));
    scope_->addButton(radio, i);
    scope_layout->addWidget(radio);
  }
  // idClicked comes from a click and not from setChecked, so ShowStates can select a button
  // without marking the template as modified.
  connect(scope_, &QButtonGroup::idClicked, this, [this](int id) {
    setup_.set_scope(static_cast<core_reports::ReportScope>(id));
    setup_.set_modified(true);
  });
  panel->addWidget(scope_group);

  auto* types_label = new QLabel(Rus("Включать в отчет :"), this);
  panel->addWidget(types_label);
  types_ = new QListWidget(this);
  types_->setObjectName(QStringLiteral("StructItems"));
  const std::vector<util::NodeType> kinds = util::NodeTypeList(core_.model().extra_kind_names());
  for (size_t row = 0; row < setup_.type_captions().size(); ++row) {
    // Captions and kinds are matched by row number; a caption with no kind at its row gets the
    // icon of the fallback kind.
    const int kind = row < kinds.size() ? kinds[row].kind : util::kFallbackKind;
    types_->addItem(new QListWidgetItem(NodeIcon(kind), FromCp1251(setup_.type_captions()[row])));
  }
  // The row number is the index of the type in the model. The check mark is not touched here:
  // ShowStates redraws it from the model's new state.
  connect(types_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    setup_.ToggleType(static_cast<size_t>(types_->row(item)));
    setup_.set_modified(true);
    ShowStates();
  });
  // Enough rows to see most kinds without scrolling.
  types_->setMinimumHeight(types_->sizeHintForRow(0) * 8 + 2 * types_->frameWidth());
  panel->addWidget(types_, 1);

  auto* extra = new QGroupBox(Rus("Дополнительные данные :"), this);
  extra->setObjectName(QStringLiteral("ExtraGroup"));
  auto* extra_layout = new QVBoxLayout(extra);
  extra_layout->addWidget(new QLabel(Rus("Вид данных"), extra));
  base_box_ = new QComboBox(extra);
  base_box_->setObjectName(QStringLiteral("baseBox"));
  for (const std::string& caption : core_reports::MarkerBaseCaptions()) base_box_->addItem(FromCp1251(caption));
  extra_layout->addWidget(base_box_);
  extra_layout->addWidget(new QLabel(Rus("Группа"), extra));
  group_box_ = new QComboBox(extra);
  group_box_->setObjectName(QStringLiteral("GroupBox"));
  group_box_->setEditable(true);
  extra_layout->addWidget(group_box_);
  extra_layout->addWidget(new QLabel(Rus("Параметр"), extra));
  name_box_ = new QComboBox(extra);
  name_box_->setObjectName(QStringLiteral("NameBox"));
  name_box_->setEditable(true);
  extra_layout->addWidget(name_box_);
  auto* add = new QPushButton(Rus("<< Добавить"), extra);
  add->setObjectName(QStringLiteral("AddMarkerButton"));
  extra_layout->addWidget(add);
  // Connected only after the items are in: the first item added to an empty combo box changes its
  // current index, and baseBoxChange would then run before the later steps are done.
  connect(base_box_, &QComboBox::currentIndexChanged, this, [this] { baseBoxChange(); });
  connect(add, &QPushButton::clicked, this, [this] { AddMarkerClick(); });
  panel->addWidget(extra);
  middle->addLayout(panel);
  root->addLayout(middle, 1);

  // Two rows: in one the commands hide behind the toolbar's extension arrow.
  const auto make_bar = [this](const char* name) {
    auto* bar = new QToolBar(this);
    bar->setObjectName(QLatin1String(name));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return bar;
  };
  QToolBar* format_bar = make_bar("FormatBar");
  QToolBar* bottom = make_bar("BottomBar");
  const auto add_action = [this](QToolBar* bar, const char* name, const char* text, auto handler) {
    QAction* action = bar->addAction(Rus(text));
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  add_action(format_bar, "FontButton", "Параметры выделенного текста", [this] { FontClick(); });
  // The alignment buttons change the QTextEdit itself, so contentsChanged marks the template as
  // modified and no redraw is needed.
  add_action(format_bar, "AlignLeftButton", "Влево", [this] { edit_->setAlignment(Qt::AlignLeft); });
  add_action(format_bar, "AlignCenterButton", "По центру", [this] { edit_->setAlignment(Qt::AlignHCenter); });
  add_action(format_bar, "AlignRightButton", "Вправо", [this] { edit_->setAlignment(Qt::AlignRight); });
  add_action(format_bar, "BulletsOnButton", "Список", [this] { BulletsClick(true); });
  add_action(format_bar, "BulletsOffButton", "Отменить список", [this] { BulletsClick(false); });
  add_action(format_bar, "LeftMarginButton", "Левая граница текста", [this] { LeftMarginClick(); });
  add_action(format_bar, "PictureButton", "Загрузить рисунок", [this] { PictureClick(); });
  add_action(bottom, "PrintButton", "Печать...", [this] { PrintClick(); });
  add_action(bottom, "OpenButton", "Открыть шаблон...", [this] { OpenClick(); });
  add_action(bottom, "SaveButton", "Сохранить шаблон...", [this] { SaveClick(); });
  add_action(bottom, "FindButton", "Найти...", [this] { FindClick(); });
  add_action(bottom, "ExitButton", "Выход", [this] { close(); });
  root->addWidget(format_bar);
  root->addWidget(bottom);

  resize(1000, 720);
  FormActivate();
}

TReportsSetup::~TReportsSetup() = default;

// The document is redrawn from the model and the controls are refreshed whether or not the load
// worked; a failure is shown first and then reported by the result. FormActivate must follow the
// load, since it reads whether the model now holds a moving request template.
bool TReportsSetup::LoadReportsFromFile(const std::string& file_name) {
  const shared::Status loaded = setup_.LoadReportsFromFile(file_name, core_.questions());
  if (!loaded) core_.questions().Show(archive::MessageKind::kError, loaded.error().Text());
  ShowDocument(0);
  FormActivate();
  return loaded.ok();
}

// Fits the side panel to the kind of template. A moving request starts with the kTp markers and
// has its scope and type choices disabled; the others start with kDevice and have them enabled.
void TReportsSetup::FormActivate() {
  const bool moving = setup_.moving_request_template();
  const int base = static_cast<int>(moving ? core_reports::MarkerBase::kTp : core_reports::MarkerBase::kDevice);
  // setCurrentIndex signals only when the index changes, and the signal runs baseBoxChange.
  // Calling it directly in the other case fills the lists exactly once either way.
  if (base_box_->currentIndex() != base) {
    base_box_->setCurrentIndex(base);
  } else {
    baseBoxChange();
  }
  for (QAbstractButton* button : scope_->buttons()) button->setEnabled(!moving);
  types_->setEnabled(!moving);
  ShowStates();
}

// Refills the group and name lists for the chosen marker base. The device table is read on the
// first use of kDevice, and its sections and keys are then kept for the window's life. An index of
// -1, meaning no choice, is treated as the first base.
void TReportsSetup::baseBoxChange() {
  const auto base = static_cast<core_reports::MarkerBase>(std::max(0, base_box_->currentIndex()));
  if (base == core_reports::MarkerBase::kDevice && !pick_lists_ready_) {
    // Set before the table is read, so a failed read shows its error once and is not repeated at
    // each change of the base; the lists then stay empty.
    pick_lists_ready_ = true;
    shared::Result<archive::PickLists> lists = archive::CollectInfo(core_.tables().device());
    if (!lists) {
      core_.questions().Show(archive::MessageKind::kError, lists.error().Text());
    } else {
      // Without the "any" entries: a marker names one section and one key.
      device_groups_.assign(lists->groups.begin() + 1, lists->groups.end());
      // Both lists must hold at least that first entry, as begin() + 1 is not valid for an empty
      // vector.
      device_names_.assign(lists->names.begin() + 1, lists->names.end());
    }
  }
  group_box_->clear();
  for (const std::string& group : core_reports::MarkerGroups(base, device_groups_)) {
    group_box_->addItem(FromCp1251(group));
  }
  // Kept beside the combo box because the box shows captions only; AddMarkerClick needs the
  // entries to get from a caption to the name to insert.
  names_ = core_reports::MarkerNames(base, device_names_);
  name_box_->clear();
  for (const core_reports::PickEntry& entry : names_) name_box_->addItem(FromCp1251(entry.caption));
}

// Reads the texts of the editable boxes and not their indexes, so a typed group or name is used as
// well as a picked one.
void TReportsSetup::AddMarkerClick() {
  const auto base = static_cast<core_reports::MarkerBase>(std::max(0, base_box_->currentIndex()));
  const std::string name = core_reports::NameToInsert(names_, ToCp1251(name_box_->currentText()));
  InsertText(core_reports::MarkerText(base, ToCp1251(group_box_->currentText()), name));
}

// An item "ABC" is inserted as [GET|ABC].
void TReportsSetup::InsertGet(const std::string& item) { InsertText("[GET|" + item + "]"); }

// Shared by both kinds of marker. The text is taken over before the insertion so that the caret
// offset fits the model, and the caret returned by InsertAtCaret is where the redraw puts the
// cursor. The modified flag is set by hand because ShowDocument keeps the change signal from doing
// it.
void TReportsSetup::InsertText(const std::string& text) {
  TakeDocument();
  const size_t caret = core_reports::InsertAtCaret(setup_.RxRichEdit1(), Caret(), text);
  ShowDocument(caret);
  setup_.set_modified(true);
  edit_->setFocus();
}

// Both ends of the selection and the caret are read before ShowDocument, which rebuilds the
// document and leaves a plain caret in place of the selection.
void TReportsSetup::LeftMarginClick() {
  TakeDocument();
  const QTextCursor cursor = edit_->textCursor();
  const QTextDocument& document = *edit_->document();
  const size_t from = TextPosition(document, cursor.selectionStart());
  const size_t to = TextPosition(document, cursor.selectionEnd());
  const size_t caret = Caret();
  // LeftMargin is not asked whether it did anything. The RTF before and after is compared instead,
  // so a call that leaves the text and its format alone does not mark the template as modified.
  const std::string before = core_reports::WriteRtf(setup_.RxRichEdit1());
  core_reports::LeftMargin(setup_.RxRichEdit1(), from, to, input_box_, core_.questions());
  const bool changed = core_reports::WriteRtf(setup_.RxRichEdit1()) != before;
  ShowDocument(caret);
  if (changed) setup_.set_modified(true);
}

// Works on the Qt document without going through the model. textCursor returns a copy, so the
// cursor is handed back to the editor after the font is applied.
void TReportsSetup::FontClick() {
  QTextCursor cursor = edit_->textCursor();
  const std::optional<SelectionFont> chosen = font_dialog_(this, FontOfSelection(cursor));
  if (!chosen) return;
  ApplyFontToSelection(cursor, *chosen);
  edit_->setTextCursor(cursor);
}

// Cancelling leaves before anything is touched. Otherwise the latest edits are taken over before
// saving, and the redraw afterwards keeps the caret and refreshes the window title from the
// model's caption.
void TReportsSetup::SaveClick() {
  const QString folder = FromCp1251(core_.program_folder());
  QString chosen = save_dialog_(this, Rus("Сохранить шаблон"), folder, TemplateFilter());
  if (chosen.isEmpty()) return;
  TakeDocument();
  const size_t caret = Caret();
  const shared::Status saved = setup_.SaveReports(ToCp1251(chosen), core_.questions());
  if (!saved) core_.questions().Show(archive::MessageKind::kError, saved.error().Text());
  ShowDocument(caret);
}

// The current text is taken over first so that FormClose deals with what the window shows, and
// only then is the new file loaded.
void TReportsSetup::OpenClick() {
  const QString chosen =
      open_dialog_(this, Rus("Открыть шаблон"), FromCp1251(core_.program_folder()), TemplateFilter());
  if (chosen.isEmpty()) return;
  TakeDocument();
  // Read before FormClose and set again after it, so that the new template is loaded with the same
  // setting whatever FormClose does to it.
  const bool moving = setup_.moving_request_template();
  const shared::Status closed = setup_.FormClose(core_.questions());
  if (!closed) core_.questions().Show(archive::MessageKind::kError, closed.error().Text());
  setup_.set_moving_request_template(moving);
  LoadReportsFromFile(ToCp1251(chosen));
}

// Prints the QTextEdit's document as it stands, so the model need not be brought up to date; the
// window title serves as the document title.
void TReportsSetup::PrintClick() { print_dialog_(*edit_->document(), this, windowTitle()); }

// Searches the model line by line and puts the caret on the hit. The window is not redrawn, as the
// model has just been copied from it and the offsets agree.
void TReportsSetup::FindClick() {
  const FindRequest request = find_dialog_(this);
  if (!request.Confirmed() || request.text.empty()) return;
  TakeDocument();
  const size_t first = request.result == kFindFromStart ? 0 : find_next_line_;
  const std::optional<core_reports::FoundLine> hit =
      core_reports::FindInTemplate(setup_.RxRichEdit1(), request.text, first);
  if (!hit) {
    core_.questions().Show(archive::MessageKind::kInformation, util::Translate(1067, shared::text::Ru("Контекст не найден")));
    return;
  }
  find_next_line_ = hit->line + 1;
  QTextCursor cursor(edit_->document());
  cursor.setPosition(DocumentPosition(*edit_->document(), hit->offset));
  edit_->setTextCursor(cursor);
  edit_->setFocus();
}

// Changes the list kind of the selected paragraphs in the model, and compares the RTF so that
// bullets which were already there do not count as an edit.
void TReportsSetup::BulletsClick(bool on) {
  TakeDocument();
  const auto [from, to] = Selection();
  const std::string before = core_reports::WriteRtf(setup_.RxRichEdit1());
  setup_.RxRichEdit1().ApplyParaFormat(from, to, [on](core_reports::ParaFormat& para) {
    para.list = on ? core_reports::ListKind::kBullet : core_reports::ListKind::kNone;
  });
  const bool changed = core_reports::WriteRtf(setup_.RxRichEdit1()) != before;
  ShowDocument(from);
  // ShowDocument has left the caret at the start; moving it with KeepAnchor restores the
  // selection. For offsets 10 to 25 the anchor stays at 10 and the cursor goes to 25. The offsets
  // still hold, as only paragraph formats have changed.
  QTextCursor cursor = edit_->textCursor();
  cursor.setPosition(DocumentPosition(*edit_->document(), to), QTextCursor::KeepAnchor);
  edit_->setTextCursor(cursor);
  if (changed) setup_.set_modified(true);
}

// The picture is read before the document is taken over, so a file that cannot be read ends in a
// message and leaves the model alone.
void TReportsSetup::PictureClick() {
  const QString chosen =
      picture_dialog_(this, Rus("Загрузить рисунок"), FromCp1251(core_.program_folder()), PictureFilter());
  if (chosen.isEmpty()) return;
  shared::Result<core_reports::Picture> picture = PictureOfFile(ToCp1251(chosen));
  if (!picture) {
    core_.questions().Show(archive::MessageKind::kError, picture.error().Text());
    return;
  }
  TakeDocument();
  const size_t caret = core_reports::InsertPictureAtCaret(setup_.RxRichEdit1(), Caret(), std::move(*picture));
  ShowDocument(caret);
  setup_.set_modified(true);
  edit_->setFocus();
}

// FormClose gets the window's latest text. An error is shown but does not keep the window open, as
// the event is accepted in every case.
void TReportsSetup::closeEvent(QCloseEvent* event) {
  TakeDocument();
  const shared::Status closed = setup_.FormClose(core_.questions());
  if (!closed) core_.questions().Show(archive::MessageKind::kError, closed.error().Text());
  ShowDocument(0);
  event->accept();
}

// The previous model is passed in along with the Qt document, and is replaced only when the new
// one is complete.
void TReportsSetup::TakeDocument() {
  setup_.RxRichEdit1() = FromTextDocument(*edit_->document(), setup_.RxRichEdit1());
}

// Rebuilds the Qt document from the model, so cursors and selections that are still needed must be
// read beforehand. The title and the side panel are refreshed along with it.
void TReportsSetup::ShowDocument(size_t caret) {
  showing_ = true;
  ToTextDocument(setup_.RxRichEdit1(), *edit_->document());
  QTextCursor cursor(edit_->document());
  // characterCount includes the final paragraph separator, so the last valid position is one less:
  // 3 for "abc" and 0 for an empty document. A caret beyond the end is put there.
  cursor.setPosition(std::min(DocumentPosition(*edit_->document(), caret), edit_->document()->characterCount() - 1));
  edit_->setTextCursor(cursor);
  showing_ = false;
  setWindowTitle(FromCp1251(setup_.Caption()));
  ShowStates();
}

// Copies the scope and the type states from the model to the controls. A row with no state in the
// model is shown unchecked.
void TReportsSetup::ShowStates() {
  if (QAbstractButton* button = scope_->button(static_cast<int>(setup_.scope()))) button->setChecked(true);
  const std::vector<int>& states = setup_.states();
  for (int row = 0; row < types_->count(); ++row) {
    const bool included = static_cast<size_t>(row) < states.size() && states[row] == core_reports::kTypeIncluded;
    // Leaving out ItemIsUserCheckable keeps a click on the box from changing the mark alone,
    // without the model; the double click stays the way to toggle a type.
    types_->item(row)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    types_->item(row)->setCheckState(included ? Qt::Checked : Qt::Unchecked);
  }
}

// selectionStart is never after selectionEnd, whichever way the text was selected; with no
// selection both are the caret.
std::pair<size_t, size_t> TReportsSetup::Selection() const {
  const QTextCursor cursor = edit_->textCursor();
  return {TextPosition(*edit_->document(), cursor.selectionStart()),
          TextPosition(*edit_->document(), cursor.selectionEnd())};
}

// This is the moving end of a selection: selecting backwards from 25 to 10 gives 10.
size_t TReportsSetup::Caret() const { return TextPosition(*edit_->document(), edit_->textCursor().position()); }

// Blocks until the window is closed. The result of the load is not needed, as its error has
// already been shown, and the editor opens even then.
void OpenReportsSetup(QWidget* parent, console::archive::ConsoleCore& core, const std::string& file) {
  TReportsSetup window(parent, core);
  window.LoadReportsFromFile(file);
  window.exec();
}

}  // namespace console::ui::reports
