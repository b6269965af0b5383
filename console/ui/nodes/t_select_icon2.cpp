/*
 * Shows the icons of kinds 1 to HighestKind() as a grid and gives back the kind picked. A click or
 * an activated item goes to Choose, which makes the item current, sets chosen_ and closes the
 * window; Ask then reads the kind from the item's Qt::UserRole through SelectedIndex.
 */
#include "console/ui/nodes/t_select_icon2.h"

#include <QListWidget>
#include <QVBoxLayout>

#include "console/ui/common/node_icons.h"
#include "console/ui/common/ui_text.h"

namespace console::ui {

TSelectIcon2::TSelectIcon2(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SelectIcon2"));
  setWindowTitle(Ru("Выберите иконку"));
  setWindowIcon(ProgramIcon());

  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("ListView1"));
  list_->setViewMode(QListView::IconMode);
  list_->setIconSize(QSize(kLargeIcon, kLargeIcon));
  list_->setGridSize(QSize(kLargeIcon + 16, kLargeIcon + 16));
  list_->setMovement(QListView::Static);
  list_->setResizeMode(QListView::Adjust);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Items without captions: the selection frames the whole icon, not an empty caption.
  list_->setStyleSheet(
      QStringLiteral("QListView::item { border-radius: 3px; padding: 4px; }"
                     "QListView::item:selected { background: palette(highlight); }"));
  for (int kind = 1; kind <= HighestKind(); ++kind) {
    auto* item = new QListWidgetItem(NodeIcon(kind), QString(), list_);
    item->setData(Qt::UserRole, kind);
    item->setSizeHint(QSize(kLargeIcon + 12, kLargeIcon + 12));
  }
  // The first icon starts out current, so SelectedIndex gives a kind even before a choice; chosen_
  // is what tells Ask a real choice from a closed window.
  if (list_->count() > 0) list_->setCurrentRow(0);
  connect(list_, &QListWidget::itemClicked, this, &TSelectIcon2::Choose);
  connect(list_, &QListWidget::itemActivated, this, &TSelectIcon2::Choose);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  const int columns = 7;
  // Rounded up to whole rows: 15 icons in 7 columns give (15 + 6) / 7 = 3 rows.
  const int rows = (list_->count() + columns - 1) / columns;
  resize(columns * (kLargeIcon + 16) + 40, std::max(1, rows) * (kLargeIcon + 16) + 40);
}

void TSelectIcon2::Choose(QListWidgetItem* item) {
  if (item == nullptr) return;
  list_->setCurrentItem(item);
  chosen_ = true;
  accept();
}

int TSelectIcon2::SelectedIndex() const {
  const QListWidgetItem* item = list_->currentItem();
  return item == nullptr ? -1 : item->data(Qt::UserRole).toInt();
}

int TSelectIcon2::Ask() {
  // Cleared on each run, as the flag of an earlier choice would turn a cancel into an answer.
  chosen_ = false;
  exec();
  return chosen_ ? SelectedIndex() : -1;
}

}  // namespace console::ui
