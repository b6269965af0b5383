#pragma once

#include <QLabel>
#include <QWidget>
#include <array>
#include <string>

#include "shared/text/codepage.h"

namespace console::ui {

// How the start-up picture looks; colours are integer colour values as ordla.set keeps
// them (0x00BBGGRR), texts system text.
struct SplashLook {
  std::string picture_file;  // empty or missing: no picture
  std::array<std::string, 3> lines{"Ordla", shared::text::Ru("Учет оргтехники предприятия"), ""};
  unsigned panel_colour = 0x800000;  // navy
  unsigned font_colour = 0xFFFFFF;   // white
  bool stretch = false;
};

// The borderless start-up picture with its progress line.
class SplashWindow : public QWidget {
  Q_OBJECT

 public:
  // An empty third line shows the version.
  explicit SplashWindow(const SplashLook& look, QWidget* parent = nullptr);
  // Shows the next step of the start and paints it at once.
  void Progress(const QString& step);
  QString progress() const { return progress_->text(); }

 private:
  QLabel* progress_;
};

}  // namespace console::ui
