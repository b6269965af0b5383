/*
 * Runs the dialog that collects the choices for adding a node: kind, name, place relative to the
 * selected node, repetition, inventory number and an optional grid of main values. SetSelectedNode
 * has to come before the dialog is shown, because each show runs FormActivate, which reads the
 * stored node. Changes to the choices that affect enabling lead to ApplyEnabling, which leaves the
 * decision to a function in console::util and applies its answer to the widgets. The dialog adds
 * nothing itself: the caller reads Result. Hooks supply the selected node's values and the
 * reference books, and can stand in for the message boxes.
 */
#include "console/ui/nodes/t_add_node_form.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "console/ui/common/node_icons.h"
#include "console/ui/nodes/type_list.h"
#include "console/ui/common/ui_text.h"
#include "shared/text/trim.h"

namespace console::ui {

namespace {

// The position here is also the grid row, the index in MainValues and the offset of the caption's
// text number: "Инвентарный" at position 3 is text 1013 and values[3]. Reordering this list alone
// would put values under the wrong captions.
constexpr const char* kMainValueNames[kMainValueCount] = {
    "Модель",    "ЗавНомер",  "Пломба",    "Инвентарный", "ВыпЗадачи", "ДПрихода", "Стоимость", "Поставщик",
    "Накладная", "ДГарантии", "Помещение", "РабМесто",    "Должность", "Телефон",  "МатОтв"};

// The picture beside "Подуровень": the new node (green) as a child of the selected one
// or as its sibling.
QPixmap Picture(bool child, qreal ratio) {
  // The pixmap is allocated in device pixels but painted in 40 by 36 logical units: at ratio 2 it
  // holds 80 by 72 pixels and the coordinates below stay the same.
  const QSize size(40, 36);
  QPixmap pixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(60, 60, 70);
  p.setPen(QPen(ink, 1, Qt::DotLine));
  // The half-unit coordinates centre a line of width 1 on a whole pixel at ratio 1, which keeps it
  // sharp under antialiasing.
  const QRectF selected(6.5, 3.5, 14, 10);
  const QRectF added = child ? QRectF(20.5, 22.5, 14, 10) : QRectF(6.5, 22.5, 14, 10);
  if (child) {
    // The line leaves the middle of the selected box's lower edge (6.5 + 14 / 2 = 13.5) and turns
    // right at the middle height of the new box (22.5 + 10 / 2 = 27.5).
    p.drawLine(QPointF(13.5, 13.5), QPointF(13.5, 27.5));
    p.drawLine(QPointF(13.5, 27.5), QPointF(20.5, 27.5));
  } else {
    // Siblings hang on a shared line to the left of both boxes, with a branch to the middle of
    // each.
    p.drawLine(QPointF(2.5, 8.5), QPointF(2.5, 27.5));
    p.drawLine(QPointF(2.5, 8.5), QPointF(6.5, 8.5));
    p.drawLine(QPointF(2.5, 27.5), QPointF(6.5, 27.5));
  }
  p.setPen(QPen(ink, 1));
  p.setBrush(QColor(120, 165, 230));
  p.drawRect(selected);
  p.setBrush(QColor(90, 200, 100));
  p.drawRect(added);
  return pixmap;
}

// The flag is the enabled state, so true leaves the widget usable.
void SetGreyed(QWidget* widget, bool enabled) { widget->setEnabled(enabled); }

}  // namespace

// ApplyEnabling reads widgets from all over the form, so no signal connected to it may fire until
// they have all been created. Initial values are therefore set before the matching connect or
// passed to the widget's constructor.
TAddNodeForm::TAddNodeForm(AddNodeHooks hooks, const std::vector<std::string>& extra_names, QWidget* parent)
    : QDialog(parent), hooks_(std::move(hooks)), types_(console::util::NodeTypeList(extra_names)) {
  setObjectName(QStringLiteral("AddNodeForm"));
  setWindowTitle(Ru("Добавить к..."));
  setWindowIcon(ProgramIcon());

  node_label_ = new QLabel(this);
  node_label_->setObjectName(QStringLiteral("Label1"));
  QFont bold = node_label_->font();
  bold.setBold(true);
  node_label_->setFont(bold);
  node_label_->setTextFormat(Qt::PlainText);

  // A row number of this list is used directly as an index into types_, so both must keep the same
  // order.
  list_ = MakeTypeList(this, types_, 150);
  connect(list_, &QListWidget::itemSelectionChanged, this, &TAddNodeForm::ListView1Click);

  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("Edit1"));
  name_->setMinimumWidth(260);
  name_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(name_, &QLineEdit::textChanged, this, &TAddNodeForm::ApplyEnabling);

  // One action serves both the F1 key and the name field's context menu. It has to be added to the
  // dialog for the shortcut to work, and with the window context F1 also arrives while the grid
  // has the focus, which BooksClick checks.
  auto* books = new QAction(Ru("Справочники"), this);
  books->setObjectName(QStringLiteral("BooksItem"));
  books->setShortcut(QKeySequence(Qt::Key_F1));
  books->setShortcutContext(Qt::WindowShortcut);
  addAction(books);
  connect(books, &QAction::triggered, this, &TAddNodeForm::BooksClick);
  connect(name_, &QLineEdit::customContextMenuRequested, this, [this, books](const QPoint& at) {
    // The caller owns the standard menu, hence the delete after exec. The added action belongs to
    // the dialog and survives it.
    QMenu* menu = name_->createStandardContextMenu();
    menu->addSeparator();
    menu->addAction(books);
    menu->exec(name_->mapToGlobal(at));
    delete menu;
  });

  sublevel_ = new QCheckBox(Ru("Подуровень"), this);
  sublevel_->setObjectName(QStringLiteral("CheckBox1"));
  // Ticked before the connect, because CheckBox1Click draws into picture_, which does not exist
  // yet.
  sublevel_->setChecked(true);
  connect(sublevel_, &QCheckBox::toggled, this, &TAddNodeForm::CheckBox1Click);
  picture_ = new QLabel(this);
  picture_->setObjectName(QStringLiteral("Image1"));
  picture_->setCursor(Qt::PointingHandCursor);
  // A label has no click signal, so eventFilter watches for the mouse release.
  picture_->installEventFilter(this);

  repeat_ = new QCheckBox(Ru("Повторить"), this);
  repeat_->setObjectName(QStringLiteral("CheckBox2"));
  repeat_count_ = new QSpinBox(this);
  repeat_count_->setObjectName(QStringLiteral("RxSpinEdit1"));
  repeat_count_->setRange(1, 99);
  times_ = new QLabel(Ru("раз."), this);
  times_->setObjectName(QStringLiteral("Label3"));

  inventory_ = new QCheckBox(Ru("Добавить инвентарный"), this);
  inventory_->setObjectName(QStringLiteral("CheckBox3"));
  number_ = new QLineEdit(FromSystem(console::util::InventoryPrompt()), this);
  number_->setObjectName(QStringLiteral("Edit2"));
  auto_increment_ = new QCheckBox(Ru("+ автоприращение с"), this);
  auto_increment_->setObjectName(QStringLiteral("CheckBox4"));
  start_ = new QSpinBox(this);
  start_->setObjectName(QStringLiteral("RxSpinEdit2"));
  start_->setRange(0, 999999);
  start_->setValue(1);
  connect(inventory_, &QCheckBox::toggled, this, &TAddNodeForm::ApplyEnabling);
  connect(auto_increment_, &QCheckBox::toggled, this, &TAddNodeForm::ApplyEnabling);

  additional_ = new QCheckBox(Ru("Дополнительно ..."), this);
  additional_->setObjectName(QStringLiteral("CheckBox5"));
  connect(additional_, &QCheckBox::toggled, this, &TAddNodeForm::CheckBox5Click);

  add_ = new QPushButton(Ru("Добавить"), this);
  add_->setObjectName(QStringLiteral("BitBtn1"));
  add_->setDefault(true);
  connect(add_, &QPushButton::clicked, this, &TAddNodeForm::BitBtn1Click);
  cancel_ = new QPushButton(Ru("Отменить"), this);
  cancel_->setObjectName(QStringLiteral("BitBtn2"));
  // Without this the button would take over the default role when focused, and Enter would cancel
  // instead of add.
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  grid_panel_ = new QWidget(this);
  grid_panel_->setObjectName(QStringLiteral("Panel2"));
  grid_ = new QTableWidget(kMainValueCount, 2, grid_panel_);
  grid_->setObjectName(QStringLiteral("StringGrid1"));
  grid_->setHorizontalHeaderLabels({Tr(2000, "Параметр"), Tr(2001, "Значение")});
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setStretchLastSection(true);
  for (int row = 0; row < kMainValueCount; ++row) {
    auto* title = new QTableWidgetItem(Tr(1010 + row, kMainValueNames[row]));
    // Enabled only: a caption can be neither edited nor selected.
    title->setFlags(Qt::ItemIsEnabled);
    title->setBackground(palette().button());
    grid_->setItem(row, 0, title);
    // Every value cell gets an item now, because CopyButtonClick and Result use item(row, 1)
    // without a null check.
    grid_->setItem(row, 1, new QTableWidgetItem);
  }
  grid_->resizeColumnToContents(0);
  grid_->setColumnWidth(0, grid_->columnWidth(0) + 12);
  grid_->resizeRowsToContents();
  // The height is fixed to fit the header, both frame edges and all rows, so the vertical scroll
  // bar can be turned off without hiding a row. A 26 pixel header, a 1 pixel frame and fifteen
  // rows of 24 pixels give 26 + 2 + 360 = 388.
  int grid_height = grid_->horizontalHeader()->sizeHint().height() + 2 * grid_->frameWidth();
  for (int row = 0; row < kMainValueCount; ++row) grid_height += grid_->rowHeight(row);
  grid_->setMinimumHeight(grid_height);
  grid_->setMaximumHeight(grid_height);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->installEventFilter(this);
  copy_ = new QPushButton(grid_panel_);
  copy_->setObjectName(QStringLiteral("BitBtn3"));
  copy_->setAutoDefault(false);
  connect(copy_, &QPushButton::clicked, this, &TAddNodeForm::CopyButtonClick);
  auto* grid_layout = new QVBoxLayout(grid_panel_);
  grid_layout->setContentsMargins(0, 0, 0, 0);
  grid_layout->addWidget(copy_, 0, Qt::AlignLeft);
  grid_layout->addWidget(grid_);

  // The controls of the right-hand column.
  auto* sublevel_row = new QHBoxLayout;
  sublevel_row->addWidget(sublevel_);
  sublevel_row->addStretch(1);
  sublevel_row->addWidget(picture_);
  auto* repeat_row = new QHBoxLayout;
  repeat_row->addWidget(repeat_);
  repeat_row->addWidget(repeat_count_);
  repeat_row->addWidget(times_);
  repeat_row->addStretch(1);
  auto* increment_row = new QHBoxLayout;
  increment_row->addSpacing(20);
  increment_row->addWidget(auto_increment_);
  increment_row->addWidget(start_);
  increment_row->addStretch(1);
  auto* number_row = new QHBoxLayout;
  number_row->addSpacing(20);
  number_row->addWidget(number_, 1);

  auto* right = new QVBoxLayout;
  right->addWidget(name_);
  right->addSpacing(6);
  right->addLayout(sublevel_row);
  right->addLayout(repeat_row);
  right->addSpacing(6);
  right->addWidget(inventory_);
  right->addLayout(number_row);
  right->addLayout(increment_row);
  right->addSpacing(6);
  right->addWidget(additional_);
  right->addStretch(1);

  auto* middle = new QHBoxLayout;
  middle->addWidget(list_);
  middle->addLayout(right, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(add_);
  buttons->addWidget(cancel_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(node_label_);
  layout->addLayout(middle);
  layout->addWidget(grid_panel_);
  layout->addLayout(buttons);
  // The dialog grows with the grid and shrinks again without it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  grid_panel_->setVisible(false);
  // The first drawing and enabling wait until here, when every widget they touch exists.
  ShowPicture();
  ApplyEnabling();
}

// Only stores the node. The label and the copy button change at the next FormActivate.
void TAddNodeForm::SetSelectedNode(const QString& text, bool has_node) {
  node_text_ = text;
  has_node_ = has_node;
}

void TAddNodeForm::showEvent(QShowEvent* event) {
  FormActivate();
  QDialog::showEvent(event);
}

// Starts each showing with no kind chosen and an empty name. The check boxes, the counts, the
// inventory number and the grid's values are left alone, so they carry over from the previous
// showing of the same dialog.
void TAddNodeForm::FormActivate() {
  list_->clearSelection();
  // clearSelection leaves the current item in place, so it is reset separately.
  list_->setCurrentItem(nullptr);
  node_label_->setText(has_node_ ? node_text_ : Ru("<Корень>"));
  name_->clear();
  const QString copy_caption = has_node_ ? node_text_ : Ru("<Корень>");
  // The caption is cut at 320 pixels so that a long node text can't widen the dialog; the tooltip
  // has it in full.
  copy_->setText(QFontMetrics(copy_->font()).elidedText(copy_caption, Qt::ElideRight, 320));
  copy_->setToolTip(copy_caption);
  copy_->setEnabled(has_node_ && static_cast<bool>(hooks_.selected_values));
  grid_panel_->setVisible(additional_->isChecked());
  ShowPicture();
  ApplyEnabling();
}

// Goes by the selection rather than the current row, since a list can have a current row with
// nothing selected. The result is -1 when no kind is chosen.
int TAddNodeForm::ChosenPosition() const {
  const auto selected = list_->selectedItems();
  return selected.isEmpty() ? -1 : list_->row(selected.front());
}

void TAddNodeForm::ListView1Click() {
  const int position = ChosenPosition();
  if (position >= 0) {
    // The text is set before the focus: its textChanged signal runs ApplyEnabling at once, which
    // can enable the field, and Qt gives no focus to a disabled widget. Selecting everything lets
    // typing replace the prompt.
    name_->setText(FromSystem(types_[position].prompt));
    name_->setFocus();
    name_->selectAll();
  }
  // Still needed when the selection was cleared or the prompt equals the present text, as neither
  // case sends textChanged.
  ApplyEnabling();
}

void TAddNodeForm::ShowPicture() {
  picture_->setPixmap(Picture(sublevel_->isChecked(), devicePixelRatioF()));
  picture_->setToolTip(sublevel_->text());
}

void TAddNodeForm::CheckBox1Click() {
  ShowPicture();
  ApplyEnabling();
}

void TAddNodeForm::ApplyEnabling() {
  console::util::AddNodeChoices choices;
  choices.kind_chosen = ChosenPosition() >= 0;
  // The name goes through the same conversion as in Result, so the enabling is judged on the name
  // the caller will get.
  choices.name = console::util::NodeNameFromField(ToSystem(name_->text()), types_);
  choices.sublevel = sublevel_->isChecked();
  choices.inventory = inventory_->isChecked();
  choices.auto_increment = auto_increment_->isChecked();
  const auto enabling = console::util::AddNodeEnabled(choices);
  SetGreyed(name_, enabling.name_field);
  SetGreyed(add_, enabling.add_button);
  SetGreyed(repeat_, enabling.repeat);
  SetGreyed(repeat_count_, enabling.repeat);
  SetGreyed(times_, enabling.repeat);
  SetGreyed(number_, enabling.number_field);
  SetGreyed(auto_increment_, enabling.auto_increment);
  SetGreyed(start_, enabling.start);
}

void TAddNodeForm::CheckBox5Click() { grid_panel_->setVisible(additional_->isChecked()); }

void TAddNodeForm::CopyButtonClick() {
  if (!hooks_.selected_values) return;
  // The node's values overwrite the whole value column, including what was typed there.
  const MainValues values = hooks_.selected_values();
  for (int row = 0; row < kMainValueCount; ++row) grid_->item(row, 1)->setText(FromSystem(values[row]));
}

void TAddNodeForm::BooksClick() {
  // The chosen value goes to the grid when it is shown and has the focus, otherwise to the name
  // field.
  const bool in_grid = grid_panel_->isVisible() && grid_->hasFocus();
  // currentRow is -1 when no cell is current, and the first row is then used. The column is fixed
  // at 1, so a caption is never replaced.
  QTableWidgetItem* cell = in_grid ? grid_->item(std::max(grid_->currentRow(), 0), 1) : nullptr;
  // With the name field disabled there is nothing to fill.
  if (!in_grid && !name_->isEnabled()) return;
  // Both hooks are required: one says that books exist, the other opens the choice.
  if (!hooks_.books_defined || !hooks_.choose_from_books) {
    const std::string message = ToSystem(Tr(2003, "Задайте справочники в Настройках программы"));
    if (hooks_.tell)
      hooks_.tell(message);
    else
      QMessageBox::information(this, windowTitle(), FromSystem(message));
    return;
  }
  const std::string current = ToSystem(cell != nullptr ? cell->text() : name_->text());
  const std::optional<std::string> value = hooks_.choose_from_books(current);
  // No value means nothing was chosen, and the text stays as it was.
  if (!value) return;
  const std::string question = ToSystem(Tr(2002, "Заменить\r\nна ")) + *value + " ?";
  const bool yes = hooks_.ask ? hooks_.ask(question)
                              : QMessageBox::question(this, windowTitle(), FromSystem(question)) == QMessageBox::Yes;
  if (!yes) return;
  if (cell != nullptr)
    cell->setText(FromSystem(*value));
  else
    name_->setText(FromSystem(*value));
}

bool TAddNodeForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == picture_ && event->type() == QEvent::MouseButtonRelease) {
    // Toggling the check box, not the picture, sends its toggled signal, and CheckBox1Click then
    // redraws the picture and updates the enabling.
    sublevel_->toggle();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TAddNodeForm::BitBtn1Click() {
  // Keeps the dialog open if this slot is reached by another way than a click, which a disabled
  // button doesn't send.
  if (!add_->isEnabled()) return;
  accept();
}

AddNodeResult TAddNodeForm::Result() const {
  AddNodeResult result;
  auto& request = result.request;
  const int position = ChosenPosition();
  // With no kind chosen, request.kind keeps its initial value.
  if (position >= 0) request.kind = types_[position].kind;
  request.name = console::util::NodeNameFromField(ToSystem(name_->text()), types_);
  request.sublevel = sublevel_->isChecked();
  // The repeat box can stay ticked while "Подуровень" is ticked, so the check is made again here.
  // With repeat ticked and 5 entered, a sibling gives a count of 5 and a child gives 1.
  request.repeat = !request.sublevel && repeat_->isChecked();
  request.count = request.repeat ? repeat_count_->value() : 1;
  request.inventory = inventory_->isChecked();
  // Without an inventory number the three fields keep their initial values, whatever the widgets
  // still show.
  if (request.inventory) {
    request.number = console::util::InventoryNumberFromField(ToSystem(number_->text()));
    request.auto_increment = auto_increment_->isChecked();
    request.start = start_->value();
  }
  result.additional = additional_->isChecked();
  // The grid counts only while its box is ticked: values left in the hidden grid are not returned.
  // Those returned are trimmed, so a cell of blanks comes back empty.
  if (result.additional) {
    for (int row = 0; row < kMainValueCount; ++row) {
      result.values[row] = std::string(shared::text::Trim(ToSystem(grid_->item(row, 1)->text())));
    }
  }
  return result;
}

}  // namespace console::ui
