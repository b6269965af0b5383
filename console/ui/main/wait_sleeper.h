#pragma once

// The wait for another console's save as the window does it: the wait cursor, and the
// window kept painted while the time passes.

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include "console/archive/tree/tree_store.h"

namespace console::ui {

class WaitCursorSleeper : public console::archive::tree::Sleeper {
 public:
  void Sleep(int milliseconds) override {
    waiting_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QElapsedTimer passed;
    passed.start();
    while (passed.elapsed() < milliseconds) {
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      QThread::msleep(static_cast<unsigned long>(std::min<qint64>(20, milliseconds - passed.elapsed() + 1)));
    }
    QApplication::restoreOverrideCursor();
    waiting_ = false;
  }
  // True while a wait runs: the events it lets through must not start another look at
  // the tree files.
  static bool waiting() { return waiting_; }

 private:
  static inline bool waiting_ = false;
};

}  // namespace console::ui
