/*
 * Checks the node icons by their pixels: pixmaps from NodeIconPixmap are turned into images and
 * compared whole, sampled or counted. Kinds 1 to 13 are built in, and SetExtraIcons supplies
 * further kinds from 14 up. That list outlasts the call, so the test that sets it empties it again
 * before it ends.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "console/ui/common/node_icons.h"
#include "shared/text/codepage.h"
#include "tests/console_ui/common_test_support.h"
#include "tests/support/temp_dir.h"

namespace console_ui_test {
namespace {

using console::archive::AddIcon;
using console::ui::NodeIcon;
using console::ui::NodeIconPixmap;

// One fixed format lets images be compared with each other whatever format the pixmap had.
QImage Image(int kind, int size) { return NodeIconPixmap(kind, size).toImage().convertToFormat(QImage::Format_ARGB32); }

// Counts pixels that are more than half opaque, so faint edge pixels do not add to the drawing.
int OpaquePixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
  }
  return count;
}

TEST(NodeIcons, EveryBuiltInKindIsDrawnForEachSizeAndDiffers) {
  for (int kind = 1; kind <= 13; ++kind) {
    SCOPED_TRACE(kind);
    const QList<QSize> sizes = NodeIcon(kind).availableSizes();
    EXPECT_EQ(sizes, (QList<QSize>{QSize(16, 16), QSize(32, 32), QSize(64, 64)}));
    for (int size : {16, 32, 64}) {
      const QImage image = Image(kind, size);
      EXPECT_EQ(image.size(), QSize(size, size));
      // Clearly drawn, not a speck and not a filled square.
      EXPECT_GT(OpaquePixels(image), size * size / 5);
      EXPECT_LT(OpaquePixels(image), size * size);
    }
    // Comparing only with lower kinds covers each pair once.
    for (int other = 1; other < kind; ++other) EXPECT_NE(Image(kind, 16), Image(other, 16)) << other;
  }
  // A 200 % screen gets the 64-pixel drawing, not a scaled 32-pixel one.
  EXPECT_EQ(NodeIconPixmap(3, 32, 2.0).toImage().convertToFormat(QImage::Format_ARGB32), Image(3, 64));
  EXPECT_FALSE(console::ui::ProgramIcon().isNull());
}

TEST(NodeIcons, KindsWithoutAnImageShowKindTen) {
  test_support::TempDir dir;
  QImage red(20, 20, QImage::Format_ARGB32);
  red.fill(Qt::red);
  const std::string path = dir.File("red.bmp");
  ASSERT_TRUE(red.save(QString::fromStdString(path), "BMP"));
  // The icons take kinds 14, 15 and 16 by their place in the list. The missing file and the empty
  // path keep their numbers, so the highest kind becomes 13 + 3 = 16.
  const std::vector<AddIcon> icons = {
      {path, "Red", true}, {dir.File("missing.ico"), "Gone", false}, {"", "Empty", false}};
  EXPECT_EQ(console::ui::HighestKind(), 13);
  console::ui::SetExtraIcons(icons);
  console::ui::SetExtraIcons(icons);  // a re-read replaces, never adds
  EXPECT_EQ(console::ui::HighestKind(), 16);
  EXPECT_EQ(Image(14, 32).pixel(16, 16), QColor(Qt::red).rgb());
  EXPECT_FALSE(console::ui::IsStandIn(14));
  // Covers both numbers outside the range and the two listed kinds without a usable image.
  for (int kind : {0, -1, 15, 16, 17, 99}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(Image(kind, 16), Image(10, 16));
  }
  EXPECT_TRUE(console::ui::IsStandIn(15));
  EXPECT_TRUE(console::ui::IsStandIn(16));
  console::ui::SetExtraIcons({});
  EXPECT_EQ(console::ui::HighestKind(), 13);
}

// A sheet of every kind at every size, and the 16-pixel drawings magnified pixel for
// pixel, for people to judge the drawings.
TEST(NodeIcons, ContactSheet) {
  // The height adds up the rows and 8-pixel gaps, which puts the rows at y = 8, 32, 72 and 144.
  QImage image(13 * 72 + 8, 8 + 16 + 8 + 32 + 8 + 64 + 8 + 64 + 8, QImage::Format_ARGB32);
  image.fill(Qt::white);
  {
    // The painter lives in its own block so that it has finished with the image before the image
    // is saved.
    QPainter p(&image);
    for (int kind = 1; kind <= 13; ++kind) {
      const int x = 8 + (kind - 1) * 72;
      p.drawPixmap(x, 8, NodeIconPixmap(kind, 16));
      p.drawPixmap(x, 32, NodeIconPixmap(kind, 32));
      p.drawPixmap(x, 72, NodeIconPixmap(kind, 64));
      // Stretching 16 pixels to 64 shows each pixel as a 4 by 4 square, as the painter does not
      // smooth unless told to.
      p.drawImage(QRect(x, 144, 64, 64), Image(kind, 16));
    }
  }
  const QString folder = QString::fromUtf8(SCREENSHOT_DIR);
  QDir().mkpath(folder);
  EXPECT_TRUE(image.save(folder + QStringLiteral("/node_icons.png"), "PNG"));
}

}  // namespace
}  // namespace console_ui_test
