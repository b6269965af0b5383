#pragma once

// The questions and messages of the watchdog's windows go through this seam, so that
// tests answer them; the program uses the Qt dialogs.

#include <QString>
#include <memory>

class QWidget;

namespace watchdog::ui {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The chosen file, empty when the user cancels. `filter` is in the classic form
  // "name|pattern|name|pattern".
  virtual QString OpenFileName(QWidget* parent, const QString& title, const QString& filter,
                               const QString& start) = 0;
  virtual QString SaveFileName(QWidget* parent, const QString& title, const QString& filter,
                               const QString& default_suffix) = 0;
  virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
  virtual bool AskYesNo(QWidget* parent, const QString& text) = 0;
  // Opens a web address in the user's default browser.
  virtual void OpenAddress(const QString& url) = 0;
};

std::unique_ptr<Dialogs> NewQtDialogs();

// "name|pattern|name|pattern" as a Qt file dialog filter. "*.*" means every file,
// with or without a dot, as it does on Windows.
QString QtFilter(const QString& classic_filter);

}  // namespace watchdog::ui
