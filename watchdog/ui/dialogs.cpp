/*
 * Puts up the watchdog's dialogs through Qt's own dialog and desktop classes. QtDialogs keeps no
 * state, so each call stands alone, and NewQtDialogs hands one to the caller, who owns it. Both
 * file dialogs pass their filter through QtFilter first.
 */
#include "watchdog/ui/dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <QUrl>

namespace watchdog::ui {

QString QtFilter(const QString& classic_filter) {
  const QStringList parts = classic_filter.split(QLatin1Char('|'));
  QStringList filters;
  // Parts are taken in pairs, so a last name without a pattern is dropped, and text with no bar at
  // all gives an empty filter.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString pattern = parts[i + 1];
    pattern.replace(QLatin1String("*.*"), QLatin1String("*"));
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << parts[i] + QLatin1String(" (") + pattern + QLatin1Char(')');
  }
  return filters.join(QLatin1String(";;"));
}

namespace {

class QtDialogs : public Dialogs {
 public:
  QString OpenFileName(QWidget* parent, const QString& title, const QString& filter,
                       const QString& start) override {
    return QFileDialog::getOpenFileName(parent, title, start, QtFilter(filter));
  }
  QString SaveFileName(QWidget* parent, const QString& title, const QString& filter,
                       const QString& default_suffix) override {
    // A dialog object is used because the static getSaveFileName has no parameter for a default
    // suffix.
    QFileDialog dialog(parent, title, QString(), QtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(default_suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
  }
  void ShowMessage(QWidget* parent, const QString& text) override {
    QMessageBox::information(parent, QApplication::applicationName(), text);
  }
  bool AskYesNo(QWidget* parent, const QString& text) override {
    return QMessageBox::question(parent, QApplication::applicationName(), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  }
  void OpenAddress(const QString& url) override { QDesktopServices::openUrl(QUrl(url)); }
};

}  // namespace

std::unique_ptr<Dialogs> NewQtDialogs() { return std::make_unique<QtDialogs>(); }

}  // namespace watchdog::ui
