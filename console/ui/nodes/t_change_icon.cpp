/*
 * Lets the user swap a node's kind in a list of kinds with icons, confirmed by a double-click,
 * Return or the button. Ask runs FormActivate, which clears the last answer and selects the
 * current kind, then blocks in exec and returns chosen_. BitBtn1Click fills chosen_ from the kind
 * stored in the item's Qt::UserRole, so a row's place in the list does not matter to the caller.
 */
#include "console/ui/nodes/t_change_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/ui/common/node_icons.h"
#include "console/ui/nodes/type_list.h"
#include "console/ui/common/ui_text.h"

namespace console::ui {

TChangeIcon::TChangeIcon(std::vector<console::util::NodeType> types, QWidget* parent)
    : QDialog(parent), types_(std::move(types)) {
  setObjectName(QStringLiteral("ChangeIcon"));
  setWindowTitle(Ru("Сменить тип"));
  setWindowIcon(ProgramIcon());

  node_label_ = new QLabel(this);
  node_label_->setObjectName(QStringLiteral("Label1"));
  node_label_->setTextFormat(Qt::PlainText);
  QFont bold = node_label_->font();
  bold.setBold(true);
  node_label_->setFont(bold);

  list_ = MakeTypeList(this, types_, 220);
  connect(list_, &QListWidget::itemDoubleClicked, this, &TChangeIcon::BitBtn1Click);

  change_ = new QPushButton(Ru("Сменить"), this);
  change_->setObjectName(QStringLiteral("BitBtn1"));
  change_->setDefault(true);
  connect(change_, &QPushButton::clicked, this, &TChangeIcon::BitBtn1Click);
  cancel_ = new QPushButton(Tr(13, "Отмена"), this);
  cancel_->setObjectName(QStringLiteral("BitBtn2"));
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(change_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(node_label_);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
}

void TChangeIcon::FormActivate(const QString& node_text, int current_kind) {
  // Cancelling goes through reject, which leaves chosen_ alone; without this reset a cancelled
  // dialog would return the kind of its previous use.
  chosen_.reset();
  node_label_->setText(node_text);
  list_->clearSelection();
  const int position = console::util::NodeTypePosition(types_, current_kind);
  // A negative position stands for a kind that is not in the list; then no row is selected.
  if (position >= 0) {
    list_->setCurrentRow(position);
    list_->scrollToItem(list_->item(position));
  } else {
    list_->setCurrentItem(nullptr);
  }
}

std::optional<int> TChangeIcon::Ask(const QString& node_text, int current_kind) {
  FormActivate(node_text, current_kind);
  exec();
  return chosen_;
}

void TChangeIcon::BitBtn1Click() {
  const auto selected = list_->selectedItems();
  // Without a selection the dialog stays open and no kind is set.
  if (selected.isEmpty()) return;
  chosen_ = selected.front()->data(Qt::UserRole).toInt();
  accept();
}

}  // namespace console::ui
