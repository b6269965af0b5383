#pragma once

// The console's desk calculator, a tool window over console::util::Calculator: the
// buttons and the keyboard both press its keys.

#include <QDialog>
#include <QString>

#include "console/util/calculator.h"

class QLineEdit;
class QKeyEvent;

namespace console::ui {

class TCalculator : public QDialog {
 public:
  // `caption`: the menu item's caption ("Калькулятор").
  explicit TCalculator(const QString& caption, QWidget* parent = nullptr);

  void Press(console::util::Calculator::Key key);
  QString Display() const;
  const console::util::Calculator& engine() const { return engine_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Refresh();

  console::util::Calculator engine_;
  QLineEdit* display_ = nullptr;
};

}  // namespace console::ui
