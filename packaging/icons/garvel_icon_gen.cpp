// Draws garvel's program icon for the desktop's menu: a folder of configuration files
// under a magnifying glass, at the sizes of the hicolor theme.

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cstdio>

namespace {

QImage Draw(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);
  const QPen outline(QColor(90, 60, 10), 2.0);

  // The folder: its tab, its back and the sheets standing in it.
  QPainterPath back;
  back.moveTo(4, 14);
  back.lineTo(22, 14);
  back.lineTo(27, 19);
  back.lineTo(54, 19);
  back.lineTo(54, 52);
  back.lineTo(4, 52);
  back.closeSubpath();
  p.setPen(outline);
  p.setBrush(QColor(214, 160, 40));
  p.drawPath(back);
  p.setPen(QPen(QColor(120, 120, 120), 1.5));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(10, 16, 36, 24));
  p.setPen(outline);
  p.setBrush(QColor(250, 200, 70));
  p.drawRect(QRectF(4, 26, 50, 26));

  // The glass over the folder's corner: ring, lens and handle.
  p.setPen(QPen(QColor(40, 40, 60), 7.0, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(50, 50), QPointF(60, 60));
  p.setPen(QPen(QColor(40, 40, 60), 4.0));
  p.setBrush(QColor(150, 200, 255, 210));
  p.drawEllipse(QPointF(40, 40), 13, 13);
  // The mark the watchdog puts on a changed computer.
  p.setPen(QPen(QColor(200, 20, 20), 4.0, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(40, 32), QPointF(40, 41));
  p.drawPoint(QPointF(40, 48));
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: garvel_icon_gen FOLDER\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  for (const int size : {16, 32, 48, 64, 128}) {
    const QString file = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/garvel_%1.png").arg(size);
    if (!Draw(size).save(file)) {
      std::fprintf(stderr, "garvel_icon_gen: cannot write %s\n", file.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
