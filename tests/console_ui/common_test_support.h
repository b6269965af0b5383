#pragma once

// What the console's window tests share: finding controls by name and screenshots of
// the windows for people to look at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QString>
#include <QWidget>

#include "shared/qt/qt_text.h"

namespace console_ui_test {

template <typename W>
W* Find(const QWidget& window, const char* name) {
  W* widget = window.findChild<W*>(QLatin1String(name));
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

// Saves a picture of a window into the screenshot folder of the build.
inline void SaveScreenshot(QWidget& window, const char* name) {
  QApplication::processEvents();
  const QString folder = QString::fromUtf8(SCREENSHOT_DIR);
  QDir().mkpath(folder);
  EXPECT_TRUE(window.grab().save(folder + QLatin1Char('/') + QLatin1String(name), "PNG")) << name;
}

using shared::qt::FromCp1251;
using shared::qt::Rus;
using shared::qt::ToCp1251;

}  // namespace console_ui_test
