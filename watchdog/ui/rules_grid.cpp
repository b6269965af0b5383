/*
 * Edits string rules in a two-column table and converts them from and to core::StringRule. The
 * mode cell holds both its text and, under kModeRole, the number worked out from that text. An
 * edit of the cell reaches ModeTextChanged through itemChanged, which stores the number and
 * recolours the row. SetRow and ModeTextChanged block the grid's signals while they write, so
 * SetRules has to call ModeTextChanged itself after SetRow. Rules reads the stored numbers back.
 */
#include "watchdog/ui/rules_grid.h"

#include <algorithm>

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include "shared/qt/qt_text.h"

namespace watchdog::ui {

using shared::qt::FromCp1251;
using shared::qt::Rus;
using shared::qt::ToCp1251;

namespace {

constexpr int kTextColumn = 0;
constexpr int kModeColumn = 1;
constexpr int kModeRole = Qt::UserRole + 1;

// The text column takes no more than the table's field holds.
class TextDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // If the base class returns something other than a line edit, the cast gives null and no limit
    // is set.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setMaxLength(core::kMaxRuleTextLength);
    return editor;
  }
};

// The mode column edits with the pick list; a typed beginning of a mode text is kept
// as typed, as the table keeps it.
class ModeDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* combo = new QComboBox(parent);
    combo->setObjectName("ModePickList");
    combo->setEditable(true);
    for (std::string_view text : core::kModeTextsUtf8) combo->addItem(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return combo;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // In an editable list setCurrentText sets the edit text even if no entry matches, so a partly
    // typed mode text comes back unchanged.
    static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
  }
};

}  // namespace

QColor ModeColour(int mode) {
  switch (mode) {
    case core::kIgnore: return QColor(189, 253, 234);
    case core::kMark: return QColor(253, 213, 204);
    case core::kExpand: return QColor(253, 215, 244);
    default: return {};
  }
}

RulesGrid::RulesGrid(QWidget* parent) : QTableWidget(0, 2, parent) {
  setObjectName("RulesGrid");
  setHorizontalHeaderLabels({Rus("Строки, содержащие текст :"), Rus("Действие")});
  horizontalHeader()->setSectionResizeMode(kTextColumn, QHeaderView::Stretch);
  horizontalHeader()->setSectionResizeMode(kModeColumn, QHeaderView::Interactive);
  setColumnWidth(kModeColumn, 160);
  verticalHeader()->setDefaultSectionSize(22);
  setItemDelegateForColumn(kTextColumn, new TextDelegate(this));
  setItemDelegateForColumn(kModeColumn, new ModeDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() == kModeColumn) ModeTextChanged(item->row());
  });
}

void RulesGrid::SetRow(int row, const std::string& text, const QString& mode_text) {
  QSignalBlocker block(this);
  setItem(row, kTextColumn, new QTableWidgetItem(FromCp1251(text.substr(0, core::kMaxRuleTextLength))));
  setItem(row, kModeColumn, new QTableWidgetItem(mode_text));
  // -1 means that no mode was chosen yet; an unset role would read as 0 in ModeOf.
  item(row, kModeColumn)->setData(kModeRole, -1);
}

void RulesGrid::SetRules(const std::vector<core::StringRule>& rules) {
  // Going through zero rows drops the old cells, so nothing of the previous rules stays.
  setRowCount(0);
  setRowCount(static_cast<int>(rules.size()));
  for (int row = 0; row < rowCount(); ++row) {
    const core::StringRule& rule = rules[static_cast<size_t>(row)];
    SetRow(row, rule.text, FromCp1251(core::ModeText(rule.mode)));
    // The number is worked out from the text just set, not copied from rule.mode, so loaded and
    // typed rows go the same way.
    ModeTextChanged(row);
  }
}

std::vector<core::StringRule> RulesGrid::Rules() const {
  std::vector<core::StringRule> rules;
  for (int row = 0; row < rowCount(); ++row) {
    const QTableWidgetItem* text = item(row, kTextColumn);
    core::StringRule rule;
    // The cut is made after the conversion, so the limit counts stored bytes; a row with no text
    // cell gives an empty text.
    rule.text = text != nullptr ? ToCp1251(text->text()).substr(0, core::kMaxRuleTextLength) : std::string();
    const int mode = ModeOf(row);
    rule.mode = mode < 0 ? core::kIgnore : mode;
    rules.push_back(std::move(rule));
  }
  return rules;
}

int RulesGrid::ModeOf(int row) const {
  const QTableWidgetItem* mode = item(row, kModeColumn);
  return mode == nullptr ? -1 : mode->data(kModeRole).toInt();
}

void RulesGrid::ModeTextChanged(int row) {
  QTableWidgetItem* mode = item(row, kModeColumn);
  if (mode == nullptr) return;
  // Storing the number and the background would otherwise fire itemChanged for this same cell and
  // lead back here.
  QSignalBlocker block(this);
  mode->setData(kModeRole, core::ModeFromText(ToCp1251(mode->text())));
  Colour(row);
}

void RulesGrid::Colour(int row) {
  const QColor colour = ModeColour(ModeOf(row));
  for (int column = 0; column < columnCount(); ++column) {
    // An invalid colour becomes an empty brush, which takes a former colour off the cells.
    if (QTableWidgetItem* cell = item(row, column))
      cell->setBackground(colour.isValid() ? QBrush(colour) : QBrush());
  }
}

void RulesGrid::InsertRule(int row) {
  // With 3 rows, 0 to 3 are taken as given and 3 appends; -1 or 7 becomes 3.
  if (row < 0 || row > rowCount()) row = rowCount();
  insertRow(row);
  SetRow(row, {}, {});
  setCurrentCell(row, kTextColumn);
}

void RulesGrid::DeleteRule(int row) {
  if (row < 0 || row >= rowCount()) return;
  removeRow(row);
}

void RulesGrid::PostEdit() {
  if (state() != QAbstractItemView::EditingState) return;
  // The open editor of the current cell; the grid has no other index widgets.
  QWidget* editor = indexWidget(currentIndex());
  if (editor == nullptr) return;
  // The text has to be committed before the editor closes, since closing alone drops it. For the
  // mode column the commit also updates the number and the colour through itemChanged.
  commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void RulesGrid::keyPressEvent(QKeyEvent* event) {
  // The keypad's Insert carries KeypadModifier, which is masked out so that both keys work.
  if (event->key() == Qt::Key_Insert && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    // With rows but no current cell currentRow is -1, which max turns into 0, the top row.
    InsertRule(rowCount() == 0 ? 0 : std::max(currentRow(), 0));
    return;
  }
  if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
    // With no current row this passes -1, which DeleteRule ignores.
    DeleteRule(currentRow());
    return;
  }
  QTableWidget::keyPressEvent(event);
}

}  // namespace watchdog::ui
