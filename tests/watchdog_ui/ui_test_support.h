/*
 * Lets a test drive a TForm1 with nobody at the screen. FormFixture builds the form over an ini
 * path and default settings in its own temporary folder and hands it a FakeDialogs, which answers
 * from values the test sets beforehand and records what it was asked. A test queues its answers,
 * acts on the form through Find, then reads the records. A QApplication must exist before the form
 * is made, since Qt widgets need one.
 */
#pragma once

// What the watchdog's window tests share: dialogs that tests answer, a window over a
// garvel.ini in a temporary folder, and screenshots for people to look at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QString>
#include <QWidget>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "shared/qt/qt_text.h"
#include "tests/support/temp_dir.h"
#include "watchdog/core/watchdog_settings.h"
#include "watchdog/ui/dialogs.h"
#include "watchdog/ui/t_form1.h"

namespace watchdog_ui_test {

// Both file dialogs take from one queue in call order, while AskYesNo leaves the queue alone and
// returns the same flag until the test changes it.
class FakeDialogs final : public watchdog::ui::Dialogs {
 public:
  QString OpenFileName(QWidget*, const QString& title, const QString& filter, const QString&) override {
    asked.push_back(title + "|" + filter);
    return NextAnswer();
  }
  QString SaveFileName(QWidget*, const QString& title, const QString& filter, const QString& suffix) override {
    asked.push_back(title + "|" + filter + "|" + suffix);
    return NextAnswer();
  }
  void ShowMessage(QWidget*, const QString& text) override { messages.push_back(text); }
  bool AskYesNo(QWidget*, const QString& text) override {
    asked.push_back(text);
    return yes;
  }
  void OpenAddress(const QString& url) override { opened.push_back(url); }

  std::deque<QString> answers;  // file names the dialogs return in turn; then cancel
  bool yes = true;
  std::vector<QString> asked;
  std::vector<QString> messages;
  std::vector<QString> opened;

 private:
  QString NextAnswer() {
    if (answers.empty()) return {};
    QString next = answers.front();
    answers.pop_front();
    return next;
  }
};

inline watchdog::core::Settings TestDefaults(const test_support::TempDir& dir) {
  return watchdog::core::DefaultSettings(dir.File("prog") + "/", dir.File("data") + "/");
}

struct FormFixture {
  test_support::TempDir dir;
  // Declared before the form so that it is destroyed after it: the form is given a bare pointer to
  // this object.
  FakeDialogs dialogs;
  std::string ini = dir.File("garvel.ini");
  std::unique_ptr<watchdog::ui::TForm1> form;

  FormFixture() {
    watchdog::ui::FormSetup setup;
    setup.ini_path = ini;
    setup.defaults = TestDefaults(dir);
    setup.start_folder = "/home/admin/";
    setup.dialogs = &dialogs;
    form = std::make_unique<watchdog::ui::TForm1>(std::move(setup));
  }
  template <typename W>
  W* Find(const char* name) const {
    // EXPECT_NE does not end the test, so a wrong name is reported here and the caller still gets
    // null.
    W* widget = form->findChild<W*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  void Show() {
    form->show();
    QApplication::processEvents();
  }
};

// Saves a picture of a window into the screenshot folder of the build.
inline void SaveScreenshot(QWidget& window, const char* name) {
  // Lets pending layout and paint events run before the window is grabbed.
  QApplication::processEvents();
  const QString folder = QString::fromUtf8(SCREENSHOT_DIR);
  QDir().mkpath(folder);
  EXPECT_TRUE(window.grab().save(folder + "/" + name, "PNG")) << name;
}

using shared::qt::FromCp1251;
using shared::qt::Rus;
using shared::qt::ToCp1251;

}  // namespace watchdog_ui_test
