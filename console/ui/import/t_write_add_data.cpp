/*
 * Walks the user through filling additional data from a tab-separated text file in three steps:
 * choose the file, match its columns to data fields, then run and read the counters. The dialog
 * holds little data of its own: import_ opens the file, keeps the index column, options and
 * mapping, and does the run, while the widgets pass edits to it and are refilled from it. Control
 * moves forward only, through NextClick, and UpdateNext decides on each page whether that step is
 * allowed. Grid rows and import_ mappings share their numbering, with one blank row kept after the
 * last mapping. Two flags steer the rest: filling_ mutes the grid's change handler while code
 * alters the grid, and ran_ turns the last "Далее" from starting the run into closing the dialog.
 */
#include "console/ui/import/t_write_add_data.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "console/ui/common/node_icons.h"
#include "console/ui/common/t_memo_form.h"
#include "console/ui/common/ui_text.h"
#include "platform/api/system_clock.h"
#include "shared/text/printable.h"
#include "shared/text/trim.h"

namespace console::ui {

namespace {

// Texts from the file are shown with their control characters spelled out.
QString Shown(const std::string& cp1251) { return FromSystem(shared::text::Printable(cp1251)); }

// Texts keep their CR LF line ends; a label breaks at LF alone.
QString Lines(const char* utf8) {
  QString text = Ru(utf8);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

// The wizard's picture: a sheet of tab-separated lines flowing into a table.
class ImportPicture : public QWidget {
 public:
  // The width stays at the size hint while the height follows the dialog, so paintEvent has to
  // scale to whatever height it gets.
  explicit ImportPicture(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Image1"));
    setMinimumWidth(120);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  }
  QSize sizeHint() const override { return {130, 300}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(0x1c, 0x4e, 0x80));
    sky.setColorAt(1, QColor(0x6f, 0xb3, 0xd9));
    p.fillRect(rect(), sky);

    const qreal w = width();
    // Everything is drawn in units, with the smaller ratio winning so that nothing is cut off. At
    // 130 x 300 the ratios are 21.7 and 21.4, so a unit is 21.4 pixels and the four-unit table
    // starts at x = 22. Downwards the drawing ends at 11.6 units (page to 5.1, table from 7.6 with
    // a height of 4), inside the 14 allowed for.
    const qreal unit = std::min<qreal>(w / 6.0, height() / 14.0);
    const qreal left = (w - unit * 4) / 2;
    // The text file: a page with a dog-ear and its lines of fields.
    const QRectF page(left + unit * 0.5, unit * 1.5, unit * 3, unit * 3.6);
    QPainterPath sheet;
    sheet.moveTo(page.topLeft());
    sheet.lineTo(page.right() - unit * 0.7, page.top());
    sheet.lineTo(page.right(), page.top() + unit * 0.7);
    sheet.lineTo(page.bottomRight());
    sheet.lineTo(page.bottomLeft());
    sheet.closeSubpath();
    p.setPen(QPen(QColor(0x20, 0x30, 0x40), 1));
    p.setBrush(QColor(0xfb, 0xfb, 0xf2));
    p.drawPath(sheet);
    p.setPen(QPen(QColor(0x50, 0x70, 0x90), unit * 0.16, Qt::SolidLine, Qt::RoundCap));
    for (int line = 0; line < 4; ++line) {
      // The four lines lie 1.1, 1.75, 2.4 and 3.05 units below the page top, within its height of
      // 3.6; the first starts below the dog-ear, which takes 0.7.
      const qreal y = page.top() + unit * (1.1 + 0.65 * line);
      p.drawLine(QPointF(page.left() + unit * 0.35, y), QPointF(page.left() + unit * 1.2, y));
      p.drawLine(QPointF(page.left() + unit * 1.6, y), QPointF(page.right() - unit * 0.35, y));
    }

    // The arrow down into the table.
    const qreal mid = left + unit * 2;
    QPainterPath arrow;
    arrow.moveTo(mid - unit * 0.4, page.bottom() + unit * 0.4);
    arrow.lineTo(mid + unit * 0.4, page.bottom() + unit * 0.4);
    arrow.lineTo(mid + unit * 0.4, page.bottom() + unit * 1.2);
    arrow.lineTo(mid + unit * 0.9, page.bottom() + unit * 1.2);
    arrow.lineTo(mid, page.bottom() + unit * 2.1);
    arrow.lineTo(mid - unit * 0.9, page.bottom() + unit * 1.2);
    arrow.lineTo(mid - unit * 0.4, page.bottom() + unit * 1.2);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xc8, 0x3c));
    p.drawPath(arrow);

    // The table: a header row and a grid of cells.
    const QRectF table(left, page.bottom() + unit * 2.5, unit * 4, unit * 4);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0x20, 0x30, 0x40), 1));
    p.drawRect(table);
    // The header takes one fifth of the height, the same fifth the row loop below uses, so its
    // lower edge meets the first grid line.
    p.fillRect(QRectF(table.left(), table.top(), table.width(), table.height() / 5), QColor(0x2f, 0x6d, 0xa8));
    p.setPen(QPen(QColor(0x90, 0xa8, 0xc0), 1));
    for (int row = 1; row < 5; ++row) {
      const qreal y = table.top() + table.height() * row / 5;
      p.drawLine(QPointF(table.left(), y), QPointF(table.right(), y));
    }
    for (int column = 1; column < 3; ++column) {
      const qreal x = table.left() + table.width() * column / 3;
      p.drawLine(QPointF(x, table.top()), QPointF(x, table.bottom()));
    }
    // The frame is drawn a second time because the header fill and the ends of the grid lines have
    // painted over the first one.
    p.setPen(QPen(QColor(0x20, 0x30, 0x40), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(table);
  }
};

// A combo of fixed choices; each item shows its text and keeps the system text the core gets.
class ChoiceDelegate : public QStyledItemDelegate {
 public:
  // The choices come as a function, called anew for each editor, so a list that changes after the
  // delegate is built, such as the columns of a newly opened file, is still current.
  ChoiceDelegate(QObject* parent, std::function<std::vector<std::string>()> choices)
      : QStyledItemDelegate(parent), choices_(std::move(choices)) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("ChoiceEditor"));
    // The visible text has its control characters spelled out and may differ from the real one, so
    // the real one travels beside it as item data.
    for (const std::string& choice : choices_()) combo->addItem(Shown(choice), FromSystem(choice));
    // A choice from the list is taken at once.
    connect(combo, &QComboBox::activated, this, [this, combo] {
      // The signals are not const but createEditor is, hence the cast. The commit has to come
      // before the close, because closing lets the view discard the editor along with its value.
      // The activated signal comes from a user's choice only, so setEditorData does not trigger
      // this.
      auto* self = const_cast<ChoiceDelegate*>(this);
      emit self->commitData(combo);
      emit self->closeEditor(combo);
    });
    return combo;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* combo = static_cast<QComboBox*>(editor);
    // The match is made on the system text, not on the shown one. When no choice matches, findData
    // gives -1 and the combo opens with nothing selected.
    combo->setCurrentIndex(combo->findData(index.data(TWriteAddData::kSystemTextRole)));
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    auto* combo = static_cast<QComboBox*>(editor);
    // Without a selection there is nothing to store, so an editor that is opened and left again
    // does not alter the cell.
    if (combo->currentIndex() < 0) return;
    // One change for both roles, so the row reaches the core once.
    model->setItemData(
        index, {{Qt::DisplayRole, combo->currentText()}, {TWriteAddData::kSystemTextRole, combo->currentData()}});
  }

 private:
  std::function<std::vector<std::string>()> choices_;
};

std::vector<std::string> FieldLabels() {
  std::vector<std::string> labels;
  for (const update::AdditionalField& field : update::AdditionalFields()) labels.push_back(field.label);
  return labels;
}

// Reads the system text role rather than the display text, which may hold spelled-out control
// characters the import would not recognise. A missing item counts as an empty cell.
std::string CellText(const QTableWidgetItem* item) {
  return item == nullptr ? std::string() : ToSystem(item->data(TWriteAddData::kSystemTextRole).toString());
}

QLabel* Label(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

// Sets the override cursor for its lifetime.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  // Override cursors form a stack in Qt, so a copy would pop one entry more than was pushed.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

MappingGrid::MappingGrid(QWidget* parent) : QTableWidget(parent) {}

// Ctrl+Del is handled here and marked as accepted; other keys keep the table's own behaviour.
// Without a current cell currentRow() is -1, which the handler has to cope with, as
// DeleteMappingRow does.
void MappingGrid::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier) && on_delete) {
    on_delete(currentRow());
    event->accept();
    return;
  }
  QTableWidget::keyPressEvent(event);
}

// Builds all pages at once, then connects the signals, and only then shows the first page.
// Connecting last keeps the set-up of the widgets from reaching handlers that use widgets not yet
// created.
TWriteAddData::TWriteAddData(archive::ConsoleCore& core, const shared::Clock& clock, archive::Questions& questions,
                             QWidget* parent)
    : QDialog(parent), core_(core), questions_(questions), import_(core.tables().other(), core.model(), clock) {
  setObjectName(QStringLiteral("WriteAddData"));
  setWindowTitle(Ru("Заполнение дополнительных данных"));
  setWindowIcon(ProgramIcon());
  setSizeGripEnabled(true);

  // ShowPage uses the page constants directly as stack indexes, so the pages must be added in the
  // order of kFilePage, kMappingPage and the run page.
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("Notebook1"));

  // Step 1: the file.
  auto* file_page = new QWidget(pages_);
  file_page->setObjectName(QStringLiteral("Page1"));
  auto* explanation = Label(
      file_page, "Label1",
      Lines("Для заполнения  дополнительных данных  Вам нужно  на основе  или\r\nинвентаризационной ведомости или "
            "файла,получаемого в результате\r\nсинхронизации инвентарных номеров , подготовить с помощью Excell "
            "\r\nтекстовый файл  с   разделителями табуляцией ,  с дополнительными \r\nданными (например, стоимость "
            "оргтехники по данным бухгалтерии) . \r\n\r\nФормат файла :\r\nLЮ}VФЕFДMQAA ; Ваши данные1 ; Ваши "
            "данные2"));
  explanation->setTextInteractionFlags(Qt::TextSelectableByMouse);
  file_edit_ = new QLineEdit(file_page);
  file_edit_->setObjectName(QStringLiteral("FilenameEdit1"));
  browse_ = new QToolButton(file_page);
  browse_->setObjectName(QStringLiteral("FilenameButton"));
  browse_->setText(QStringLiteral("..."));
  auto* file_label = Label(file_page, "Label2", Ru("Готовый файл с дополнительными данными :"));
  file_label->setBuddy(file_edit_);
  auto* file_row = new QHBoxLayout;
  file_row->addWidget(file_edit_, 1);
  file_row->addWidget(browse_);
  auto* file_layout = new QVBoxLayout(file_page);
  file_layout->addWidget(explanation);
  file_layout->addSpacing(12);
  file_layout->addWidget(file_label);
  file_layout->addLayout(file_row);
  file_layout->addStretch(1);
  pages_->addWidget(file_page);

  // Step 2: the index column, the options, the mapping and the first lines of the file.
  auto* mapping_page = new QWidget(pages_);
  mapping_page->setObjectName(QStringLiteral("Page2"));
  auto* mapping_title = Label(mapping_page, "Label3", Ru("Установите соответствие полей :"));
  QFont bold = mapping_title->font();
  bold.setBold(true);
  mapping_title->setFont(bold);
  index_combo_ = new QComboBox(mapping_page);
  index_combo_->setObjectName(QStringLiteral("ComboBox1"));
  index_combo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  index_combo_->setMinimumContentsLength(16);
  auto* index_label = Label(mapping_page, "Label4", Ru("Поле индекса в файле *"));
  index_label->setBuddy(index_combo_);
  auto* note = Label(mapping_page, "Label5", Ru("*)  Поля индекса выглядят как LЮ}VФЕFДMQAA"));
  header_ = new QCheckBox(Ru("1 строка файла содержит заголовки полей"), mapping_page);
  header_->setObjectName(QStringLiteral("CheckBox1"));
  replace_ = new QCheckBox(Ru("Заменять существующие данные"), mapping_page);
  replace_->setObjectName(QStringLiteral("CheckBox2"));
  mapping_ = new MappingGrid(mapping_page);
  mapping_->setObjectName(QStringLiteral("DBGrid1"));
  mapping_->setColumnCount(2);
  mapping_->setHorizontalHeaderLabels({Tr(update::kImportFromColumnNumber, "Поле для чтения из файла"),
                                       Tr(update::kImportToColumnNumber, "Поле для заполнения в доп.данных")});
  mapping_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  mapping_->verticalHeader()->setDefaultSectionSize(mapping_->fontMetrics().height() + 10);
  mapping_->setSelectionMode(QAbstractItemView::SingleSelection);
  mapping_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  mapping_->setToolTip(Ru("Ctrl+Del для удаления строки"));
  // A view does not take ownership of its delegates, so the grid is also given as their parent.
  // The column names are read through the lambda each time an editor opens, because no file is
  // open yet at this point.
  mapping_->setItemDelegateForColumn(0, new ChoiceDelegate(mapping_, [this] { return import_.column_names(); }));
  mapping_->setItemDelegateForColumn(1, new ChoiceDelegate(mapping_, FieldLabels));
  mapping_->on_delete = [this](int row) { DeleteMappingRow(row); };
  preview_ = new QTableWidget(mapping_page);
  preview_->setObjectName(QStringLiteral("PreviewGrid"));
  preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  preview_->setSelectionMode(QAbstractItemView::NoSelection);
  // The preview only displays, so the Tab key passes it by.
  preview_->setFocusPolicy(Qt::NoFocus);
  preview_->horizontalHeader()->setDefaultSectionSize(110);
  preview_->verticalHeader()->setDefaultSectionSize(preview_->fontMetrics().height() + 6);
  preview_->horizontalHeader()->setStretchLastSection(true);
  // The few lines always fit; only a wide file scrolls, sideways.
  preview_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The height depends on the fixed number of preview lines and not on the rows loaded, so it can
  // be set before there is a file.
  FitPreviewHeight();
  auto* options = new QGridLayout;
  options->addWidget(index_label, 0, 0);
  options->addWidget(index_combo_, 0, 1, Qt::AlignLeft);
  options->addWidget(note, 1, 0, 1, 2);
  options->addWidget(header_, 2, 0, 1, 2);
  options->addWidget(replace_, 3, 0, 1, 2);
  options->setColumnStretch(1, 1);
  auto* mapping_layout = new QVBoxLayout(mapping_page);
  mapping_layout->addWidget(mapping_title);
  mapping_layout->addLayout(options);
  mapping_layout->addWidget(mapping_, 1);
  mapping_layout->addWidget(preview_);
  pages_->addWidget(mapping_page);

  // Step 3: the run and its counters.
  auto* run_page = new QWidget(pages_);
  run_page->setObjectName(QStringLiteral("Page3"));
  auto* ready = Label(run_page, "Label6",
                      Lines("Все готово для заполнения.\r\n Нажмите кнопку \"Далее\" для начала заполнения данных !"));
  auto* progress = new QGroupBox(Ru("Ход заполнения данных"), run_page);
  progress->setObjectName(QStringLiteral("GroupBox1"));
  auto* progress_layout = new QGridLayout(progress);
  // The order must match the values array in ShowCounters: caption 1, "Заменено полей", stands
  // beside c.replaced, which is also at index 1.
  const char* captions[4] = {"Просмотрено строк", "Заменено полей", "Добавлено полей", "Найдено ошибок"};
  for (int i = 0; i < 4; ++i) {
    progress_layout->addWidget(new QLabel(Ru(captions[i]), progress), i, 0);
    counters_[i] = new QLabel(QStringLiteral("0"), progress);
    counters_[i]->setObjectName(QStringLiteral("Counter%1").arg(i + 1));
    counters_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for eight digits is kept from the start, so the column does not widen when the zeros
    // turn into large numbers.
    counters_[i]->setMinimumWidth(counters_[i]->fontMetrics().horizontalAdvance(QStringLiteral("00000000")));
    progress_layout->addWidget(counters_[i], i, 1);
  }
  progress_layout->setColumnStretch(2, 1);
  auto* run_layout = new QVBoxLayout(run_page);
  run_layout->addWidget(ready);
  run_layout->addSpacing(12);
  run_layout->addWidget(progress);
  run_layout->addStretch(1);
  pages_->addWidget(run_page);

  details_button_ = new QPushButton(Ru("Детали"), this);
  details_button_->setObjectName(QStringLiteral("BitBtn3"));
  next_ = new QPushButton(Ru("Далее"), this);
  next_->setObjectName(QStringLiteral("BitBtn1"));
  next_->setDefault(true);
  exit_ = new QPushButton(Ru("Выход"), this);
  exit_->setObjectName(QStringLiteral("BitBtn2"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(details_button_);
  buttons->addStretch(1);
  buttons->addWidget(next_);
  buttons->addWidget(exit_);

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  auto* right = new QVBoxLayout;
  right->addWidget(pages_, 1);
  right->addWidget(line);
  right->addLayout(buttons);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(new ImportPicture(this));
  layout->addLayout(right, 1);

  connect(file_edit_, &QLineEdit::textChanged, this, [this](const QString& name) {
    // A long path does not fit the field: the whole one shows as its hint.
    file_edit_->setToolTip(name);
    UpdateNext();
  });
  connect(browse_, &QToolButton::clicked, this, &TWriteAddData::BrowseClick);
  // The choice goes to import_ first, since both the marking and the state of "Далее" are then
  // read back from there.
  connect(index_combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
    import_.SetIndexColumn(index);
    MarkIndexColumn();
    UpdateNext();
  });
  // The toggle also fires when FillMappingPage sets the box; it then merely writes back the value
  // just read from import_.
  connect(header_, &QCheckBox::toggled, this, [this](bool on) {
    import_.SetHasHeader(on);
    MarkIndexColumn();
  });
  connect(replace_, &QCheckBox::toggled, this, [this](bool on) { import_.SetReplace(on); });
  connect(mapping_, &QTableWidget::itemChanged, this, &TWriteAddData::MappingChanged);
  connect(next_, &QPushButton::clicked, this, &TWriteAddData::NextClick);
  // Leaving by this button ends in done(), as accept() does, so the import is closed on both ways
  // out.
  connect(exit_, &QPushButton::clicked, this, &QDialog::reject);
  connect(details_button_, &QPushButton::clicked, this, &TWriteAddData::DetailsClick);

  ShowPage(kFilePage);
  resize(sizeHint().expandedTo(QSize(720, 500)));
}

TWriteAddData::~TWriteAddData() = default;

int TWriteAddData::page() const { return pages_->currentIndex(); }

// Each page change has to go through here: the state of both buttons depends on the page and on
// ran_, and switching the stack directly would leave "Далее" judged by the previous page's rule.
void TWriteAddData::ShowPage(int page) {
  pages_->setCurrentIndex(page);
  details_button_->setEnabled(ran_);
  UpdateNext();
}

// Each page has its own condition: an acceptable file name, a chosen index column, or the right to
// change data. It must be called again whenever one of these may have changed.
void TWriteAddData::UpdateNext() {
  switch (page()) {
    case kFilePage:
      next_->setEnabled(update::AdditionalDataImport::FileNameAccepted(ToSystem(file_edit_->text())));
      break;
    case kMappingPage:
      next_->setEnabled(import_.IndexChosen());
      break;
    default:
      // A user who may not change the data cannot start the run; after it "Далее" only closes.
      next_->setEnabled(ran_ || !core_.ProtectData());
      break;
  }
}

void TWriteAddData::BrowseClick() {
  const QString name =
      QFileDialog::getOpenFileName(this, QString(), file_edit_->text(), Ru("Текстовые файлы (*.txt);;Все файлы (*.*)"));
  // A cancelled dialog returns an empty name, and the path already typed stays. A new path set
  // here fires textChanged, which updates the hint and "Далее".
  if (!name.isEmpty()) file_edit_->setText(name);
}

void TWriteAddData::NextClick() {
  // Applies the button's condition to direct calls of this method too, not just to mouse clicks.
  if (!next_->isEnabled()) return;
  switch (page()) {
    case kFilePage:
      if (OpenFile()) ShowPage(kMappingPage);
      break;
    case kMappingPage:
      ShowPage(kRunPage);
      break;
    default:
      // The run page takes two presses: the first runs the import and sets ran_, the second closes
      // the dialog as accepted.
      if (ran_) {
        accept();
      } else {
        RunImport();
      }
      break;
  }
}

// On failure the message is shown and false keeps the user on the file page to pick another name.
// On success the mapping page is filled before NextClick brings it to the front.
bool TWriteAddData::OpenFile() {
  const shared::Status opened = import_.OpenFile(ToSystem(file_edit_->text()));
  if (!opened) {
    questions_.Show(archive::MessageKind::kWarning, shared::text::Printable(opened.error().message));
    return false;
  }
  FillMappingPage();
  return true;
}

void TWriteAddData::FillMappingPage() {
  {
    // A combo picks its first item by itself; the index column is the user's choice.
    const QSignalBlocker quiet(index_combo_);
    index_combo_->clear();
    for (const std::string& name : import_.column_names()) index_combo_->addItem(Shown(name));
    // The selection follows import_ instead of the combo's automatic pick. With signals blocked
    // this does not reach SetIndexColumn, so filling the list cannot set a column the user never
    // chose.
    index_combo_->setCurrentIndex(import_.index_column());
  }
  filling_ = true;
  header_->setChecked(import_.has_header());
  replace_->setChecked(import_.replace());
  // Rows belonging to a previous file are dropped, and the single blank row is added only after
  // filling_ is cleared, because AddBlankMappingRow sets and clears that flag itself.
  mapping_->setRowCount(0);
  filling_ = false;
  AddBlankMappingRow();
  ShowPreview();
}

void TWriteAddData::ShowPreview() {
  // Clearing removes the cells and headings but keeps the table's dimensions, which is why the
  // failure branch also sets both counts to zero.
  preview_->clear();
  auto preview = import_.Preview(kPreviewLines);
  if (!preview) {
    preview_->setRowCount(0);
    preview_->setColumnCount(0);
    questions_.Show(archive::MessageKind::kWarning, shared::text::Printable(preview.error().Text()));
    return;
  }
  const std::vector<std::string>& names = import_.column_names();
  // Lines may hold more fields than the first one, so the widest decides. With 3 names and a line
  // of 5 fields the table gets 5 columns, the last two headed "4" and "5". Shorter lines leave
  // cells without an item.
  size_t columns = names.size();
  for (const auto& row : *preview) columns = std::max(columns, row.size());
  preview_->setColumnCount(static_cast<int>(columns));
  preview_->setRowCount(static_cast<int>(preview->size()));
  QStringList headers;
  for (size_t c = 0; c < columns; ++c) {
    // A column without a name in the first line shows its number.
    const std::string name = c < names.size() ? std::string(shared::text::Trim(names[c])) : std::string();
    headers.push_back(name.empty() ? QString::number(c + 1) : Shown(name));
  }
  preview_->setHorizontalHeaderLabels(headers);
  // The headings have just been replaced and may need a different height, so the fixed height is
  // worked out again.
  FitPreviewHeight();
  for (size_t r = 0; r < preview->size(); ++r) {
    const std::vector<std::string>& fields = (*preview)[r];
    for (size_t c = 0; c < fields.size(); ++c) {
      auto* item = new QTableWidgetItem(Shown(fields[c]));
      item->setToolTip(item->text());
      preview_->setItem(static_cast<int>(r), static_cast<int>(c), item);
    }
  }
  // The items are new and carry no colours yet, so the marking has to come after the filling.
  MarkIndexColumn();
}

// Adds up the heading, kPreviewLines rows, a horizontal scroll bar, both frame edges and two spare
// pixels. The scroll bar's space is reserved even when none shows, because it would otherwise
// cover the last line, and there is no vertical scrolling to reach it.
void TWriteAddData::FitPreviewHeight() {
  QHeaderView* header = preview_->horizontalHeader();
  // Before the first layout the heading's actual height may not be settled yet, so the larger of
  // the hint and the current height is taken.
  const int header_height = std::max(header->sizeHint().height(), header->height());
  preview_->setFixedHeight(header_height +
                           static_cast<int>(kPreviewLines) * preview_->verticalHeader()->defaultSectionSize() +
                           preview_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * preview_->frameWidth() + 2);
}

void TWriteAddData::MarkIndexColumn() {
  // The index column stands out in the preview, so a wrong choice shows at once; a
  // header line the import skips is greyed.
  const bool skipped_header = import_.has_header();
  const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
  for (int c = 0; c < preview_->columnCount(); ++c) {
    // All columns are visited, not just the new one, so that the former index column loses its
    // bold heading and background. A negative index matches no column and leaves the whole preview
    // unmarked.
    const bool index = c == import_.index_column();
    if (QTableWidgetItem* header = preview_->horizontalHeaderItem(c)) {
      QFont font = header->font();
      font.setBold(index);
      header->setFont(font);
    }
    for (int r = 0; r < preview_->rowCount(); ++r) {
      // Lines with fewer fields than the widest one have no item here.
      if (QTableWidgetItem* item = preview_->item(r, c)) {
        item->setBackground(index ? QBrush(QColor(0xff, 0xf2, 0xb3)) : QBrush());
        item->setForeground(r == 0 && skipped_header ? QBrush(grey) : QBrush());
      }
    }
  }
}

// Appends a row whose cells hold no system text, so CellText reads them as empty. It clears
// filling_ at the end, so a caller that still needs the flag must set it again afterwards.
void TWriteAddData::AddBlankMappingRow() {
  filling_ = true;
  const int at = mapping_->rowCount();
  mapping_->insertRow(at);
  for (int c = 0; c < 2; ++c) mapping_->setItem(at, c, new QTableWidgetItem);
  filling_ = false;
}

void TWriteAddData::MappingChanged(QTableWidgetItem* item) {
  if (filling_ || item == nullptr) return;
  const int row = item->row();
  const std::string from = CellText(mapping_->item(row, 0));
  const std::string to = CellText(mapping_->item(row, 1));
  // Row numbers below the mapping count are existing mappings, the one after them is the blank
  // row. With 2 mappings the grid has rows 0 to 2: an edit in row 1 replaces a mapping, an edit in
  // row 2 adds the third and brings a blank row 3. One filled side is enough to add; the other
  // side then arrives as a replacement.
  if (static_cast<size_t>(row) < import_.mapping().size()) {
    import_.SetMapping(static_cast<size_t>(row), from, to);
    return;
  }
  if (from.empty() && to.empty()) return;
  // The blank row became a mapping: another blank one follows it.
  import_.AddMapping(from, to);
  AddBlankMappingRow();
}

void TWriteAddData::DeleteMappingRow(int row) {
  // The blank row cannot be deleted: with 2 mappings it is row 2, and 2 >= 2 returns here. The
  // same line turns away -1, the row when no cell is current.
  if (row < 0 || static_cast<size_t>(row) >= import_.mapping().size()) return;
  // The mapping and the grid row go together; removing just one would shift the numbering, and
  // later edits would land in the wrong mapping.
  import_.DeleteMapping(static_cast<size_t>(row));
  filling_ = true;
  mapping_->removeRow(row);
  filling_ = false;
}

void TWriteAddData::RunImport() {
  // The right to change data is checked again right before writing, as it may differ from when the
  // button was last updated.
  if (core_.ProtectData()) return;
  next_->setEnabled(false);
  shared::Status run;
  {
    // The inner block ends the wait cursor before a message can appear, so the user does not
    // answer it under an hourglass.
    const WaitCursor wait;
    run = import_.Run();
  }
  // Set after a failed run as well: the import is not started a second time from this dialog,
  // while its counters and protocol can still be looked at. It has to precede UpdateNext, which
  // reads it.
  ran_ = true;
  ShowCounters();
  details_button_->setEnabled(true);
  UpdateNext();
  if (!run) questions_.Show(archive::MessageKind::kError, shared::text::Printable(run.error().Text()));
}

void TWriteAddData::ShowCounters() {
  const update::ImportCounters& c = import_.counters();
  const int values[4] = {c.lines_read, c.replaced, c.added, c.errors};
  for (int i = 0; i < 4; ++i) counters_[i]->setText(QString::number(values[i]));
}

void TWriteAddData::DetailsClick() {
  if (!ran_) return;
  // The form is created on first use, belongs to the dialog and is reused afterwards; its lines
  // and size are set anew on every click.
  if (details_ == nullptr) details_ = new TMemoForm(this);
  std::vector<std::string> lines;
  for (const std::string& line : import_.protocol()) lines.push_back(shared::text::Printable(line));
  details_->SetLines(lines);
  details_->resize(details_->sizeHint().expandedTo(QSize(560, 380)));
  // Unlike exec(), open() returns at once, so the form must outlive this method and cannot be a
  // local object.
  details_->open();
}

// Accepting, rejecting and closing the window all pass through here, which makes it the one place
// to release the import. It also runs when the user leaves on the first page, before a file was
// opened. Closing comes first, so it is over by the time the base class reports the dialog as
// finished.
void TWriteAddData::done(int result) {
  import_.Close();
  QDialog::done(result);
}

// Blocks until the wizard is closed. The result of exec() is dropped, so the caller does not learn
// whether an import ran.
void OpenWriteAddData(QWidget* parent, archive::ConsoleCore& core) {
  TWriteAddData wizard(core, platform::SystemClock(), core.questions(), parent);
  wizard.exec();
}

}  // namespace console::ui
