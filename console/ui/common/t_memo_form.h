#pragma once

// TMemoForm, "Подробности": a resizable read-only viewer of a long text, shown modally.

#include <QDialog>
#include <QString>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;

namespace console::ui {

class TMemoForm : public QDialog {
 public:
  explicit TMemoForm(QWidget* parent = nullptr);

  void SetText(const QString& text);
  // Lines of system text, one a line.
  void SetLines(const std::vector<std::string>& lines);
  QString Text() const;

  QPlainTextEdit* memo() const { return memo_; }

 private:
  QPlainTextEdit* memo_ = nullptr;
  QPushButton* close_ = nullptr;
};

}  // namespace console::ui
