/*
 * Builds the calculator window and feeds its engine from two sources: button clicks and key
 * strokes both end in Press, which hands the key to engine_ and then copies the engine's text to
 * the read-only display. The arithmetic state lives in engine_ alone; the widgets hold only what
 * was last shown. Since neither the display nor the buttons take focus, key strokes reach the
 * dialog's own keyPressEvent.
 */
#include "console/ui/common/calculator.h"

#include <QFont>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/ui/common/node_icons.h"
#include "console/ui/common/ui_text.h"

namespace console::ui {

namespace {

using Key = console::util::Calculator::Key;

struct Button {
  Key key;
  const char* label;  // UTF-8
  const char* name;
  int row;
  int column;
};

// Row and column are cells of the grid built in the constructor, so a pair used twice would stack
// two buttons. Equals is added separately because it spans four columns, which an entry can't
// express.
const Button kButtons[] = {
    {Key::kBackspace, "←", "KeyBackspace", 0, 0},
    {Key::kClearEntry, "CE", "KeyClearEntry", 0, 1},
    {Key::kClear, "C", "KeyClear", 0, 2},
    {Key::kPercent, "%", "KeyPercent", 0, 3},
    {Key::kDigit7, "7", "Key7", 1, 0},
    {Key::kDigit8, "8", "Key8", 1, 1},
    {Key::kDigit9, "9", "Key9", 1, 2},
    {Key::kDivide, "÷", "KeyDivide", 1, 3},
    {Key::kDigit4, "4", "Key4", 2, 0},
    {Key::kDigit5, "5", "Key5", 2, 1},
    {Key::kDigit6, "6", "Key6", 2, 2},
    {Key::kMultiply, "×", "KeyMultiply", 2, 3},
    {Key::kDigit1, "1", "Key1", 3, 0},
    {Key::kDigit2, "2", "Key2", 3, 1},
    {Key::kDigit3, "3", "Key3", 3, 2},
    {Key::kSubtract, "−", "KeySubtract", 3, 3},
    {Key::kNegate, "±", "KeyNegate", 4, 0},
    {Key::kDigit0, "0", "Key0", 4, 1},
    {Key::kDecimal, ",", "KeyDecimal", 4, 2},
    {Key::kAdd, "+", "KeyAdd", 4, 3},
};

}  // namespace

TCalculator::TCalculator(const QString& caption, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Calculator"));
  setWindowTitle(caption);
  setWindowIcon(ProgramIcon());

  display_ = new QLineEdit(this);
  display_->setObjectName(QStringLiteral("Display"));
  display_->setReadOnly(true);
  display_->setAlignment(Qt::AlignRight);
  display_->setFocusPolicy(Qt::NoFocus);
  QFont font = display_->font();
  font.setPointSizeF(font.pointSizeF() * 1.4);
  display_->setFont(font);

  auto* grid = new QGridLayout;
  grid->setSpacing(4);
  for (const Button& button : kButtons) {
    auto* widget = new QPushButton(Ru(button.label), this);
    widget->setObjectName(QLatin1String(button.name));
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setMinimumSize(44, 34);
    // The click handler captures its own copy of the key, not the loop variable.
    const Key key = button.key;
    connect(widget, &QPushButton::clicked, this, [this, key] { Press(key); });
    grid->addWidget(widget, button.row, button.column);
  }
  auto* equals = new QPushButton(QStringLiteral("="), this);
  equals->setObjectName(QStringLiteral("KeyEquals"));
  equals->setFocusPolicy(Qt::NoFocus);
  equals->setMinimumSize(44, 34);
  connect(equals, &QPushButton::clicked, this, [this] { Press(Key::kEquals); });
  grid->addWidget(equals, 5, 0, 1, 4);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(display_);
  layout->addLayout(grid);
  // Ties the window to the layout's size hint, so the user can't resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  Refresh();
}

void TCalculator::Press(Key key) {
  engine_.Press(key);
  Refresh();
}

QString TCalculator::Display() const { return display_->text(); }

void TCalculator::keyPressEvent(QKeyEvent* event) {
  std::optional<Key> key;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      key = Key::kEquals;
      break;
    case Qt::Key_Backspace:
      key = Key::kBackspace;
      break;
    case Qt::Key_Delete:
      key = Key::kClearEntry;
      break;
    case Qt::Key_Escape:
      key = Key::kClear;
      break;
    case Qt::Key_F9:
      key = Key::kNegate;
      break;
    default: {
      const QString text = event->text();
      // The ASCII test keeps the cast from changing the character: Cyrillic С is U+0421, and cut
      // to one byte it would turn into 0x21, an exclamation mark. Keys without text, such as
      // Shift, leave key empty too.
      if (text.size() == 1 && text.at(0).unicode() < 128) {
        key = console::util::Calculator::KeyOfChar(static_cast<char>(text.at(0).unicode()));
      }
    }
  }
  if (!key) {
    // Unmapped keys keep the dialog's default handling.
    QDialog::keyPressEvent(event);
    return;
  }
  // Escape clears rather than closing the window, Return computes rather than accepting.
  Press(*key);
  event->accept();
}

void TCalculator::Refresh() { display_->setText(FromSystem(engine_.Display())); }

}  // namespace console::ui
