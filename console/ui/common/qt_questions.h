#pragma once

// The console's questions and messages as message boxes over a window.

#include <QPointer>
#include <QWidget>

#include "console/archive/questions.h"

namespace console::ui {

class QtQuestions : public console::archive::Questions {
 public:
  explicit QtQuestions(QWidget* parent = nullptr) : parent_(parent) {}
  // The window the boxes belong to; the start-up asks before the main window exists.
  void set_parent(QWidget* parent) { parent_ = parent; }

  console::archive::Answer Ask(
      const std::string& question, unsigned buttons,
      console::archive::MessageKind kind = console::archive::MessageKind::kInformation) override;
  void Show(console::archive::MessageKind kind, const std::string& message) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace console::ui
