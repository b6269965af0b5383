#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include "console/ui/common/view_icons.h"
#include "console/view/icons.h"

namespace console_ui_test {
namespace {

using console::ui::ViewIconOf;
using console::ui::ViewIconPixmap;
using console::view::kViewIconCount;

QImage Image(int icon, int size, qreal ratio = 1.0) {
  return ViewIconPixmap(icon, size, ratio).toImage().convertToFormat(QImage::Format_ARGB32);
}

struct Coverage {
  int opaque = 0;   // alpha above one half
  int partial = 0;  // neither clear nor solid: the blur of lines off the pixel grid
};

Coverage Measure(const QImage& image) {
  Coverage c;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int alpha = qAlpha(image.pixel(x, y));
      c.opaque += alpha > 128 ? 1 : 0;
      c.partial += alpha > 24 && alpha < 232 ? 1 : 0;
    }
  }
  return c;
}

TEST(ViewIcons, EveryIconIsDrawnForEachSizeAndDiffers) {
  std::vector<QImage> small;
  Coverage all;
  for (int icon = 0; icon < kViewIconCount; ++icon) {
    SCOPED_TRACE(icon);
    EXPECT_EQ(ViewIconOf(icon).availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32), QSize(64, 64)}));
    for (int size : {16, 32, 64}) {
      const QImage image = Image(icon, size);
      ASSERT_EQ(image.size(), QSize(size, size));
      // Clearly drawn, not a speck and not a filled square.
      const Coverage c = Measure(image);
      EXPECT_GT(c.opaque, size * size / 6) << size;
      EXPECT_LT(c.opaque, size * size) << size;
    }
    // At 16 pixels the outlines sit on whole pixels: only curves and slants leave soft
    // edges, so most of a picture is solid.
    const Coverage c = Measure(Image(icon, 16));
    EXPECT_LT(c.partial, c.opaque);
    all.opaque += c.opaque;
    all.partial += c.partial;
    // A 200 % screen gets the 64-pixel drawing, not a scaled 32-pixel one.
    EXPECT_EQ(Image(icon, 32, 2.0), Image(icon, 64));
    small.push_back(Image(icon, 16));
    for (int other = 0; other < icon; ++other) EXPECT_NE(small[icon], small[other]) << other;
  }
  // Drawn half a pixel off the grid, the set is a third soft; on it, about a tenth.
  EXPECT_LT(all.partial * 6, all.opaque) << "partial " << all.partial << " of " << all.opaque;
}

TEST(ViewIcons, NumbersOutOfRangeShowIconZero) {
  const QImage plain = Image(console::view::kIconPlain, 16);
  for (int icon : {-1, kViewIconCount, 99}) {
    SCOPED_TRACE(icon);
    EXPECT_EQ(Image(icon, 16), plain);
  }
  EXPECT_NE(Image(console::view::kIconSpare14, 16), plain);
}

// A sheet of every picture at 16 and 32 pixels (at the screen's pixel ratio, so that a
// run with QT_SCALE_FACTOR=2 shows what a 200 % screen gets) with the 16-pixel drawing
// magnified pixel for pixel, numbered, for people to judge the drawings.
TEST(ViewIcons, ContactSheet) {
  constexpr int kPerRow = 14;
  constexpr int kCell = 72;
  constexpr int kBand = 8 + 12 + 4 + 16 + 8 + 32 + 8 + 64 + 8;
  const int rows = (kViewIconCount + kPerRow - 1) / kPerRow;
  const qreal ratio = qApp->devicePixelRatio();
  QImage image(QSize(kPerRow * kCell + 8, rows * kBand) * ratio, QImage::Format_ARGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    for (int icon = 0; icon < kViewIconCount; ++icon) {
      const int x = 8 + (icon % kPerRow) * kCell;
      const int y = (icon / kPerRow) * kBand + 8;
      p.setPen(Qt::black);
      p.drawText(QRect(x, y, 64, 12), Qt::AlignLeft | Qt::AlignVCenter, QString::number(icon));
      p.drawPixmap(x, y + 16, ViewIconPixmap(icon, 16, ratio));
      p.drawPixmap(x, y + 40, ViewIconPixmap(icon, 32, ratio));
      p.drawImage(QRect(x, y + 80, 64, 64), Image(icon, 16));
    }
  }
  const QString folder = QString::fromUtf8(SCREENSHOT_DIR);
  QDir().mkpath(folder);
  EXPECT_TRUE(image.save(folder + QStringLiteral("/view_icons.png"), "PNG"));
}

}  // namespace
}  // namespace console_ui_test
