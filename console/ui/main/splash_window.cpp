/*
 * Builds the start-up picture from a look: palette, optional image, three centred text lines and a
 * progress label at the bottom. The constructor lays everything out once, and afterwards only the
 * progress text changes through Progress(). Texts come in as code page 1251.
 */
#include "console/ui/main/splash_window.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QVBoxLayout>

#include "console/archive/run_state.h"
#include "shared/qt/qt_text.h"

namespace console::ui {
namespace {

// Red sits in the low byte: 0x800000 gives red 0, green 0 and blue 0x80, the navy of the default
// panel.
QColor FromColourValue(unsigned value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

}  // namespace

SplashWindow::SplashWindow(const SplashLook& look, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("splashWindow"));
  setAttribute(Qt::WA_StyledBackground);
  const QColor panel = FromColourValue(look.panel_colour);
  const QColor ink = FromColourValue(look.font_colour);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, panel);
  colours.setColor(QPalette::WindowText, ink);
  setPalette(colours);
  setAutoFillBackground(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->setSpacing(8);
  const QString picture_path = shared::qt::FromCp1251(look.picture_file);
  QPixmap picture;
  if (!picture_path.isEmpty() && QFile::exists(picture_path)) picture.load(picture_path);
  // A file that exists but cannot be read as an image leaves the pixmap null and is skipped like a
  // missing one.
  if (!picture.isNull()) {
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("splashPicture"));
    image->setAlignment(Qt::AlignCenter);
    if (look.stretch) {
      image->setScaledContents(true);
      image->setMinimumSize(360, 200);
    }
    image->setPixmap(picture);
    layout->addWidget(image, 1);
  }
  for (size_t i = 0; i < look.lines.size(); ++i) {
    std::string text = look.lines[i];
    if (i == 2 && text.empty()) text = "v " + std::string(console::archive::kVersion);
    auto* line = new QLabel(shared::qt::FromCp1251(text + "  "), this);
    line->setObjectName(QStringLiteral("splashLine%1").arg(i + 1));
    line->setAlignment(Qt::AlignCenter);
    QFont font = line->font();
    font.setPointSizeF(font.pointSizeF() * (i == 0 ? 2.2 : 1.3));
    font.setBold(i == 0);
    line->setFont(font);
    layout->addWidget(line);
  }
  progress_ = new QLabel(this);
  progress_->setObjectName(QStringLiteral("splashProgress"));
  progress_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  progress_->setMinimumWidth(360);
  layout->addSpacing(12);
  layout->addWidget(progress_);
}

void SplashWindow::Progress(const QString& step) {
  progress_->setText(step);
  // The caller keeps the thread busy between steps, so the new text is painted here instead of
  // waiting for the event loop. Before the window is shown only the text is set.
  if (isVisible()) {
    repaint();
    QApplication::processEvents();
  }
}

}  // namespace console::ui
