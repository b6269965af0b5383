/*
 * Collects a search request: the text, the scope, case sensitivity and whether to start over or go
 * on. Each show runs FormActivate, which clears the result and picks the default button; the two
 * search buttons end in Close, which hands the text to the history, sets result_ and closes the
 * dialog. Request reads the widgets as they stand, so after a cancel it still carries text and
 * scope, but with result 0, which Confirmed rejects. The history lives as long as the dialog
 * object.
 */
#include "console/ui/nodes/t_tree_find.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "console/ui/common/node_icons.h"
#include "console/ui/common/ui_text.h"
#include "console/util/node_types.h"

namespace console::ui {

TTreeFind::TTreeFind(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TreeFind"));
  setWindowTitle(Ru("Найти :"));
  setWindowIcon(ProgramIcon());

  text_ = new QComboBox(this);
  text_->setObjectName(QStringLiteral("ComboBox1"));
  text_->setEditable(true);
  // The history is kept by the dialog's own rule, not by the combo's.
  text_->setInsertPolicy(QComboBox::NoInsert);
  text_->setMinimumWidth(300);
  text_->setDuplicatesEnabled(true);
  // Texts differing in case are different searches.
  if (text_->completer() != nullptr) text_->completer()->setCaseSensitivity(Qt::CaseSensitive);
  // An edited text is a new search, so Return goes back to starting over. The lambda reads
  // from_start_ when it runs, which is why the button may be created after this line.
  connect(text_, &QComboBox::editTextChanged, this, [this] { MakeDefault(from_start_); });

  from_start_ = new QPushButton(Ru("C начала"), this);
  from_start_->setObjectName(QStringLiteral("BitBtn1"));
  next_ = new QPushButton(Ru("Дальше..."), this);
  next_->setObjectName(QStringLiteral("BitBtn2"));
  cancel_ = new QPushButton(Tr(13, "Отмена"), this);
  cancel_->setObjectName(QStringLiteral("BitBtn3"));
  // With autoDefault on, a button would become the default as it gets the focus, and MakeDefault
  // would no longer decide what Return presses.
  for (QPushButton* button : {from_start_, next_, cancel_}) button->setAutoDefault(false);
  connect(from_start_, &QPushButton::clicked, this, &TTreeFind::BitBtn1Click);
  connect(next_, &QPushButton::clicked, this, &TTreeFind::BitBtn2Click);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  scope_ = new QGroupBox(Ru("Искать в... "), this);
  scope_->setObjectName(QStringLiteral("RadioGroup1"));
  structure_ = new QRadioButton(Ru("структуре предприятия"), scope_);
  structure_->setObjectName(QStringLiteral("ScopeStructure"));
  structure_->setChecked(true);
  configurations_ = new QRadioButton(Ru("конфигурациях компьютеров"), scope_);
  configurations_->setObjectName(QStringLiteral("ScopeConfigurations"));
  additional_ = new QRadioButton(Ru("дополнительных данных"), scope_);
  additional_->setObjectName(QStringLiteral("ScopeAdditional"));
  auto* scope_layout = new QVBoxLayout(scope_);
  scope_layout->addWidget(structure_);
  scope_layout->addWidget(configurations_);
  scope_layout->addWidget(additional_);

  case_ = new QCheckBox(Ru("Учитывать регистр букв"), this);
  case_->setObjectName(QStringLiteral("CheckBox1"));

  auto* left = new QVBoxLayout;
  left->addWidget(text_);
  left->addWidget(scope_);
  left->addWidget(case_);
  left->addStretch(1);
  auto* right = new QVBoxLayout;
  right->addWidget(from_start_);
  right->addWidget(next_);
  right->addWidget(cancel_);
  right->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(right);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  MakeDefault(from_start_);
}

void TTreeFind::showEvent(QShowEvent* event) {
  FormActivate();
  QDialog::showEvent(event);
}

void TTreeFind::FormActivate() {
  // Cancel closes through reject, without Close, so the 0 set here is what Request then reports.
  result_ = 0;
  // The text left from the last use decides which button Return presses.
  MakeDefault(console::util::FindContinuesByDefault(ToSystem(text_->currentText())) ? next_ : from_start_);
  text_->setFocus();
  if (text_->lineEdit() != nullptr) text_->lineEdit()->selectAll();
}

void TTreeFind::MakeDefault(QPushButton* button) {
  from_start_->setDefault(button == from_start_);
  next_->setDefault(button == next_);
}

QPushButton* TTreeFind::DefaultButton() const {
  if (from_start_->isDefault()) return from_start_;
  if (next_->isDefault()) return next_;
  return nullptr;
}

void TTreeFind::SetScopeEnabled(bool enabled) { scope_->setEnabled(enabled); }

void TTreeFind::BitBtn1Click() { Close(kFindFromStart); }

void TTreeFind::BitBtn2Click() { Close(kFindContinue); }

void TTreeFind::Close(int result) {
  const QString text = text_->currentText();
  const std::size_t before = history_.size();
  console::util::AddToFindHistory(history_, ToSystem(text));
  // A changed size is the sign that AddToFindHistory took the text as a new entry; the combo box
  // gets an item just then, so that its list follows history_.
  if (history_.size() != before) {
    // Changing the items would change the edit text; it stays what was searched.
    text_->addItem(text);
    text_->setCurrentText(text);
  }
  result_ = result;
  done(result);
}

FindRequest TTreeFind::Ask() {
  exec();
  return Request();
}

FindRequest TTreeFind::Request() const {
  FindRequest request;
  request.result = result_;
  request.text = ToSystem(text_->currentText());
  // Read even when SetScopeEnabled has greyed the group, since disabling leaves the checked button
  // as it is.
  request.scope = configurations_->isChecked() ? FindScope::kConfigurations
                  : additional_->isChecked()   ? FindScope::kAdditional
                                               : FindScope::kStructure;
  request.case_sensitive = case_->isChecked();
  return request;
}

}  // namespace console::ui
