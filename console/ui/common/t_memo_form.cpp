/*
 * Builds a dialog from a read-only text area over a single close button, and fills it either from
 * one string or from a list of system lines. Setting a text replaces the one shown before. The
 * widgets belong to the dialog through their Qt parents, so nothing is deleted by hand.
 */
#include "console/ui/common/t_memo_form.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "console/ui/common/node_icons.h"
#include "console/ui/common/ui_text.h"

namespace console::ui {

TMemoForm::TMemoForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MemoForm"));
  setWindowTitle(Ru("Подробности"));
  setWindowIcon(ProgramIcon());
  setSizeGripEnabled(true);

  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName(QStringLiteral("Memo1"));
  memo_->setReadOnly(true);
  // Without wrapping a long line scrolls sideways, which keeps columns aligned.
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Protocols line their columns up with blanks.
  memo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  auto* panel_layout = new QHBoxLayout(panel);
  panel_layout->setContentsMargins(0, 0, 0, 0);
  close_ = new QPushButton(Ru("Закрыть"), panel);
  close_->setObjectName(QStringLiteral("BitBtn1"));
  close_->setDefault(true);
  panel_layout->addStretch(1);
  panel_layout->addWidget(close_);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  // The stretch of 1 gives the text the extra height when the dialog grows.
  layout->addWidget(memo_, 1);
  layout->addWidget(panel);
  resize(560, 380);
}

void TMemoForm::SetText(const QString& text) { memo_->setPlainText(text); }

// Line breaks go between the lines, not after the last: "a" and "b" give "a\nb", and an empty list
// clears the text.
void TMemoForm::SetLines(const std::vector<std::string>& lines) {
  QStringList list;
  list.reserve(static_cast<qsizetype>(lines.size()));
  for (const auto& line : lines) list.push_back(FromSystem(line));
  memo_->setPlainText(list.join(QLatin1Char('\n')));
}

QString TMemoForm::Text() const { return memo_->toPlainText(); }

}  // namespace console::ui
