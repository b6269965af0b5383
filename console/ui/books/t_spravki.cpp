/*
 * Shows the reference books in a dialog: a list of books, the values of the open one, and an entry
 * field through which a value is added or handed back. spravki_ holds the data; the slots call it
 * and then rebuild the lists from it, so list rows are indexes into its books and values. The
 * first show opens the books, and done closes them when the dialog ends. ChooseReference runs the
 * dialog modally and returns the entry text if it was accepted.
 */
#include "console/ui/books/t_spravki.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include "console/ui/common/node_icons.h"
#include "console/ui/common/ui_text.h"
#include "console/util/translator.h"
#include "shared/qt/qt_text.h"
#include "shared/text/codepage.h"

namespace console::ui {

namespace {

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(Ru(caption), parent);
  button->setObjectName(QLatin1String(name));
  // Enter in the entry field must not press a button that closes the window.
  button->setAutoDefault(false);
  return button;
}

// Names and values come from files other people edit: no control character is drawn.
QString Shown(const std::string& cp1251) {
  QString text = shared::qt::FromCp1251(cp1251);
  for (QChar& c : text) {
    if (c.unicode() < 0x20) c = QLatin1Char('?');
  }
  return text;
}

}  // namespace

// spravki_ has to receive the callback before it is moved into is_protected_. Members are
// initialised in the order the class declares them, not in the order written here.
TSpravki::TSpravki(const std::vector<archive::IniEntry>& books, std::function<bool()> is_protected,
                   archive::Questions& questions, QWidget* parent)
    : QDialog(parent), spravki_(books, is_protected), is_protected_(std::move(is_protected)), questions_(questions) {
  setObjectName(QStringLiteral("Spravki"));
  setWindowTitle(Ru("Справочники"));
  setWindowIcon(ProgramIcon());

  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName(QStringLiteral("Splitter1"));
  splitter_->setChildrenCollapsible(false);
  books_ = new QListWidget(splitter_);
  books_->setObjectName(QStringLiteral("ListBox1"));
  books_->setMinimumWidth(120);

  // The value list, the entry field and the buttons share one pane, so moving the
  // splitter keeps them together.
  auto* right = new QWidget(splitter_);
  right->setObjectName(QStringLiteral("Panel1"));
  values_ = new QListWidget(right);
  values_->setObjectName(QStringLiteral("ListBox2"));
  values_->setMinimumWidth(200);
  entry_ = new QLineEdit(right);
  entry_->setObjectName(QStringLiteral("Edit971"));
  add_ = Button(right, "AddButton", "Добавить в справочник");
  remove_ = Button(right, "RemoveButton", "Удалить из справочника");
  fill_ = Button(right, "FillButton", "Заполнить !");
  close_ = Button(right, "CloseButton", "Закрыть");

  auto* edit_buttons = new QHBoxLayout;
  edit_buttons->addWidget(add_);
  edit_buttons->addWidget(remove_);
  edit_buttons->addStretch(1);
  auto* right_layout = new QVBoxLayout(right);
  right_layout->setContentsMargins(0, 0, 0, 0);
  right_layout->addWidget(values_, 1);
  right_layout->addWidget(entry_);
  right_layout->addLayout(edit_buttons);
  // Added explicitly to fix the order, books at index 0 and the value pane at 1, which the stretch
  // factors rely on.
  splitter_->addWidget(books_);
  splitter_->addWidget(right);
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 2);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(fill_);
  bottom->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter_, 1);
  layout->addLayout(bottom);

  connect(books_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!filling_ && row >= 0) ListBox1Click(row);
  });
  connect(values_, &QListWidget::itemClicked, this, [this] { ListBox2Click(); });
  connect(values_, &QListWidget::itemDoubleClicked, this, [this] { ListBox2DblClick(); });
  connect(add_, &QPushButton::clicked, this, &TSpravki::AddClick);
  connect(remove_, &QPushButton::clicked, this, &TSpravki::RemoveClick);
  connect(fill_, &QPushButton::clicked, this, &TSpravki::FillClick);
  connect(close_, &QPushButton::clicked, this, &TSpravki::CloseClick);
  resize(560, 380);
}

std::string TSpravki::EntryText() const { return shared::qt::ToCp1251(entry_->text()); }

void TSpravki::SetEntryText(const std::string& text) { entry_->setText(shared::qt::FromCp1251(text)); }

void TSpravki::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog can be shown more than once; the flag keeps a later show from activating the books
  // again.
  if (!activated_) {
    activated_ = true;
    FormActivate();
  }
}

// Without an is_protected_ callback the books count as writable. The entry text is left alone,
// since ChooseReference sets it before the dialog is shown.
void TSpravki::FormActivate() {
  fill_->setEnabled(false);
  const bool writable = !(is_protected_ && is_protected_());
  add_->setEnabled(writable);
  remove_->setEnabled(writable);
  ShowFailure(spravki_.Activate());
  ShowBooks();
  ShowValues();
  entry_->setFocus();
}

void TSpravki::ListBox1Click(int book) {
  fill_->setEnabled(false);
  ShowFailure(spravki_.Choose(book));
  // A failed save keeps the open book: the list shows which one that is.
  ShowBooks();
  ShowValues();
}

void TSpravki::ListBox2Click() { fill_->setEnabled(values_->currentRow() >= 0); }

void TSpravki::ListBox2DblClick() { FillClick(); }

void TSpravki::AddClick() {
  const std::string entry = EntryText();
  if (!spravki_.Add(entry)) {
    questions_.Show(archive::MessageKind::kWarning,
                    util::Translate(4250, shared::text::Ru("Не заполнено поле для добавления")));
    entry_->setFocus();
    return;
  }
  ShowValues();
  const auto& values = spravki_.Values();
  // The new value is looked up by its stored text, not the drawn one. Its index is also its row,
  // because ShowValues adds one item per value in order.
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i] == entry) {
      values_->setCurrentRow(static_cast<int>(i));
      break;
    }
  }
}

void TSpravki::RemoveClick() {
  const int row = values_->currentRow();
  if (row < 0) return;
  // The removed text goes into the entry field, from where it can be added again.
  SetEntryText(spravki_.Remove(row));
  ShowValues();
  fill_->setEnabled(false);
}

// The value has to be read before done closes the book. It travels back in the entry field, which
// ChooseReference reads after exec; an empty value ends the dialog as rejected.
void TSpravki::FillClick() {
  const std::string value = spravki_.GetSelectedString(values_->currentRow());
  SetEntryText(value);
  done(value.empty() ? QDialog::Rejected : QDialog::Accepted);
}

void TSpravki::CloseClick() { done(QDialog::Rejected); }

// QDialog leads accept, reject, Esc and the window's close button here, so the books are closed on
// those ways out too.
void TSpravki::done(int result) {
  // The window closes even when the save failed: the message names the file, and the
  // book's changes stay pending in the core for a later save.
  ShowFailure(spravki_.Close());
  QDialog::done(result);
}

void TSpravki::ShowBooks() {
  // clear and setCurrentRow can emit currentRowChanged at once. The flag stops that signal from
  // reaching ListBox1Click, which would call ShowBooks again in the middle of the rebuild.
  filling_ = true;
  books_->clear();
  for (const archive::TSpravki::Book& book : spravki_.Books()) {
    auto* item = new QListWidgetItem(Shown(book.name), books_);
    item->setToolTip(Shown(book.file));
  }
  books_->setCurrentRow(spravki_.current());
  filling_ = false;
}

void TSpravki::ShowValues() {
  values_->clear();
  for (const std::string& value : spravki_.Values()) values_->addItem(Shown(value));
}

void TSpravki::ShowFailure(const shared::Status& status) {
  if (!status) questions_.Show(archive::MessageKind::kError, status.error().Text());
}

// The dialog lives on the stack, so its entry field can still be read after exec returns.
// search_text is just a starting value: closing without filling gives nothing, even if text was
// typed.
std::optional<std::string> ChooseReference(QWidget* parent, archive::ConsoleCore& core,
                                           const std::string& search_text) {
  TSpravki window(core.settings().values().spravki, [&core] { return core.ProtectData(); }, core.questions(),
                  parent);
  window.SetEntryText(search_text);
  if (window.exec() != QDialog::Accepted) return std::nullopt;
  return window.EntryText();
}

}  // namespace console::ui
