// Draws the node-kind icons, the program icon and the configuration view's pictures at
// every size the console shows them and writes them with the resource lists that the
// console links in. The art lives in a 16-unit square; one-unit outlines on half units
// stay on whole pixels at every scale.
//
// node_icon_gen OUTPUT_FOLDER

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QTextStream>
#include <cstdio>
#include <functional>
#include <vector>

#include "console/ui/common/icon_gen/icon_paint.h"

namespace {

using icon_gen::Fill;
using icon_gen::kInk;
using icon_gen::Outline;

// 1: a department, an office building.
void Department(QPainter& p) {
  Outline(p, QColor(236, 184, 96));
  p.drawRect(QRectF(2.5, 2.5, 11, 12));
  Outline(p, QColor(168, 84, 40));
  p.drawRect(QRectF(1.5, 1.5, 13, 2));
  Fill(p, QColor(80, 150, 225));
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      if (row == 2 && col == 1) continue;
      p.drawRect(QRectF(4 + col * 3, 5 + row * 3, 2, 2));
    }
  }
  Outline(p, QColor(120, 70, 30));
  p.drawRect(QRectF(6.5, 11.5, 3, 3));
}

// 2: an employee, head and shoulders.
void Employee(QPainter& p) {
  Outline(p, QColor(60, 110, 200));
  QPainterPath body;
  body.moveTo(1.5, 15.5);
  body.lineTo(1.5, 13);
  body.cubicTo(1.5, 10, 4, 9.5, 8, 9.5);
  body.cubicTo(12, 9.5, 14.5, 10, 14.5, 13);
  body.lineTo(14.5, 15.5);
  body.closeSubpath();
  p.drawPath(body);
  Outline(p, QColor(250, 205, 160));
  p.drawEllipse(QRectF(4.5, 1.5, 7, 7.5));
}

void Screen(QPainter& p, const QRectF& frame) {
  Outline(p, QColor(190, 190, 200));
  p.drawRect(frame);
  Fill(p, QColor(70, 140, 225));
  p.drawRect(frame.adjusted(1.5, 1.5, -1.5, -1.5));
  Fill(p, QColor(160, 205, 250));
  p.drawRect(QRectF(frame.left() + 1.5, frame.top() + 1.5, 2, 1));
}

// 3: a computer, a screen beside its system unit.
void Computer(QPainter& p) {
  Screen(p, QRectF(0.5, 2.5, 9, 8));
  Outline(p, QColor(150, 150, 160));
  p.drawRect(QRectF(3.5, 10.5, 3, 2));
  p.drawRect(QRectF(1.5, 12.5, 7, 2));
  Outline(p, QColor(205, 205, 212));
  p.drawRect(QRectF(10.5, 1.5, 5, 14));
  Fill(p, kInk);
  p.drawRect(QRectF(12, 3, 3, 1));
  p.drawRect(QRectF(12, 5, 3, 1));
  Fill(p, QColor(40, 200, 60));
  p.drawRect(QRectF(12, 12, 1, 1));
}

// 4: a network card and its address, a board with contacts and a port.
void NetworkCard(QPainter& p) {
  Outline(p, QColor(40, 150, 80));
  p.drawRect(QRectF(1.5, 3.5, 12, 8));
  Fill(p, QColor(230, 180, 40));
  for (int i = 0; i < 5; ++i) p.drawRect(QRectF(3 + i * 2, 12, 1, 2));
  Outline(p, QColor(50, 50, 60));
  p.drawRect(QRectF(4.5, 5.5, 4, 4));
  Outline(p, QColor(190, 190, 200));
  p.drawRect(QRectF(13.5, 2.5, 2, 11));
  Fill(p, QColor(230, 180, 40));
  p.drawRect(QRectF(10, 6, 2, 3));
}

// 5: a monitor alone, wide screen on a stand.
void Monitor(QPainter& p) {
  Screen(p, QRectF(0.5, 1.5, 15, 10));
  Outline(p, QColor(150, 150, 160));
  p.drawRect(QRectF(6.5, 11.5, 3, 2));
  p.drawRect(QRectF(3.5, 13.5, 9, 1));
}

// 6: a printer, paper going in at the back and a page coming out.
void Printer(QPainter& p) {
  Outline(p, Qt::white);
  p.drawRect(QRectF(4.5, 0.5, 7, 6));
  Outline(p, QColor(170, 170, 180));
  p.drawRect(QRectF(0.5, 5.5, 15, 6));
  Fill(p, QColor(40, 200, 60));
  p.drawRect(QRectF(12, 7, 2, 1));
  Outline(p, Qt::white);
  p.drawRect(QRectF(3.5, 10.5, 9, 5));
  Fill(p, QColor(120, 120, 130));
  p.drawRect(QRectF(5, 12, 6, 1));
  p.drawRect(QRectF(5, 14, 4, 1));
}

// 7: a flatbed scanner with its lid open and the light bar.
void Scanner(QPainter& p) {
  Outline(p, QColor(150, 150, 165));
  p.drawPolygon(QPolygonF({QPointF(1.5, 9.5), QPointF(4.5, 1.5), QPointF(15.5, 1.5), QPointF(13.5, 9.5)}));
  Outline(p, QColor(200, 200, 210));
  p.drawRect(QRectF(0.5, 9.5, 15, 5));
  Fill(p, QColor(110, 200, 255));
  p.drawRect(QRectF(2, 11, 12, 1));
  Fill(p, QColor(40, 200, 60));
  p.drawRect(QRectF(12, 13, 2, 1));
}

// 8: a modem, a low box with its lights and aerial.
void Modem(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.drawLine(QPointF(12.5, 8.5), QPointF(14.5, 1.5));
  Outline(p, QColor(235, 235, 240));
  p.drawRoundedRect(QRectF(0.5, 8.5, 15, 6), 1.5, 1.5);
  const QColor lights[] = {QColor(40, 200, 60), QColor(40, 200, 60), QColor(250, 170, 30), QColor(230, 50, 40)};
  for (int i = 0; i < 4; ++i) {
    Fill(p, lights[i]);
    p.drawRect(QRectF(2 + i * 3, 11, 2, 2));
  }
}

// 9: a hub, a box with a row of ports and cables leaving them.
void Hub(QPainter& p) {
  Fill(p, QColor(40, 120, 200));
  for (int i = 0; i < 3; ++i) p.drawRect(QRectF(3 + i * 4, 1, 1, 8));
  Outline(p, QColor(180, 185, 195));
  p.drawRect(QRectF(0.5, 8.5, 15, 6));
  Fill(p, kInk);
  for (int i = 0; i < 3; ++i) p.drawRect(QRectF(2 + i * 4, 10, 3, 2));
  Fill(p, QColor(40, 200, 60));
  for (int i = 0; i < 3; ++i) p.drawRect(QRectF(3 + i * 4, 13, 1, 1));
  Fill(p, QColor(250, 170, 30));
  p.drawRect(QRectF(14, 10, 1, 1));
}

// 10: other equipment (and any kind without an image), a parcel.
void Other(QPainter& p) {
  Outline(p, QColor(215, 165, 100));
  p.drawPolygon(QPolygonF({QPointF(1.5, 4.5), QPointF(8, 1.5), QPointF(14.5, 4.5), QPointF(8, 7.5)}));
  Outline(p, QColor(190, 135, 70));
  p.drawPolygon(QPolygonF({QPointF(1.5, 4.5), QPointF(8, 7.5), QPointF(8, 15.5), QPointF(1.5, 12.5)}));
  Outline(p, QColor(160, 110, 55));
  p.drawPolygon(QPolygonF({QPointF(8, 7.5), QPointF(14.5, 4.5), QPointF(14.5, 12.5), QPointF(8, 15.5)}));
  p.setPen(QPen(QColor(245, 225, 170), 1.5));
  p.drawLine(QPointF(4.5, 3), QPointF(11.2, 6));
}

// 11: a note, a sheet with lines and a turned corner.
void Note(QPainter& p) {
  Outline(p, QColor(255, 235, 120));
  p.drawPolygon(
      QPolygonF({QPointF(2.5, 0.5), QPointF(10.5, 0.5), QPointF(13.5, 3.5), QPointF(13.5, 15.5), QPointF(2.5, 15.5)}));
  Outline(p, QColor(230, 200, 80));
  p.drawPolygon(QPolygonF({QPointF(10.5, 0.5), QPointF(13.5, 3.5), QPointF(10.5, 3.5)}));
  Fill(p, QColor(120, 110, 70));
  for (int i = 0; i < 3; ++i) p.drawRect(QRectF(4, 6 + i * 3, i == 2 ? 5 : 8, 1));
}

// 12: a copier, a standing machine with its lid, glass, panel and output tray.
void Copier(QPainter& p) {
  Outline(p, QColor(120, 120, 135));
  p.drawRect(QRectF(2.5, 0.5, 11, 2));
  Outline(p, QColor(215, 215, 225));
  p.drawRect(QRectF(2.5, 2.5, 11, 13));
  Fill(p, QColor(70, 140, 225));
  p.drawRect(QRectF(9, 4, 3, 2));
  Fill(p, QColor(40, 200, 60));
  p.drawRect(QRectF(4, 4, 1, 1));
  Fill(p, kInk);
  p.drawRect(QRectF(4, 9, 8, 1));
  p.drawRect(QRectF(4, 12, 8, 1));
  Outline(p, Qt::white);
  p.drawRect(QRectF(0.5, 6.5, 2, 4));
}

// 13: an uninterruptible power supply, a battery case with a flash.
void Ups(QPainter& p) {
  Outline(p, QColor(70, 70, 80));
  p.drawRoundedRect(QRectF(2.5, 0.5, 11, 15), 1.5, 1.5);
  p.setPen(QPen(QColor(150, 90, 0), 0.5));
  p.setBrush(QColor(255, 210, 0));
  p.drawPolygon(QPolygonF(
      {QPointF(9.5, 2), QPointF(4.5, 9), QPointF(7.7, 9), QPointF(6.5, 14), QPointF(11.5, 7), QPointF(8.3, 7)}));
}

// The program: a clipboard holding the enterprise tree.
void Program(QPainter& p) {
  Outline(p, QColor(170, 110, 50));
  p.drawRoundedRect(QRectF(1.5, 1.5, 13, 14), 1, 1);
  Outline(p, Qt::white);
  p.drawRect(QRectF(3.5, 3.5, 9, 10.5));
  Outline(p, QColor(160, 160, 170));
  p.drawRect(QRectF(5.5, 0.5, 5, 3));
  p.setPen(QPen(kInk, 0.75));
  p.drawLine(QPointF(6, 7), QPointF(6, 12));
  p.drawLine(QPointF(6, 9), QPointF(8, 9));
  p.drawLine(QPointF(6, 12), QPointF(8, 12));
  Fill(p, QColor(236, 150, 40));
  p.drawRect(QRectF(5, 5, 3, 2.5));
  Fill(p, QColor(60, 110, 200));
  p.drawRect(QRectF(8, 8, 3.5, 2));
  p.drawRect(QRectF(8, 11, 3.5, 2));
}

bool Write(const QString& file, int size, const icon_gen::Draw& draw) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    draw(p);
  }
  return image.save(file, "PNG");
}

bool WriteQrc(const QString& file_name, const QString& qrc) {
  QFile file(file_name);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(qrc.toUtf8()) == qrc.toUtf8().size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: node_icon_gen OUTPUT_FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const std::vector<icon_gen::Draw> kinds = {Department, Employee, Computer, NetworkCard, Monitor, Printer, Scanner,
                                             Modem,      Hub,      Other,    Note,        Copier,  Ups};
  QString qrc = QStringLiteral("<RCC>\n  <qresource prefix=\"/node_icons\">\n");
  bool ok = true;
  for (int size : {16, 32, 64}) {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      const QString name = QStringLiteral("kind%1_%2.png").arg(i + 1).arg(size);
      ok = Write(folder + QLatin1Char('/') + name, size, kinds[i]) && ok;
      qrc += QStringLiteral("    <file>%1</file>\n").arg(name);
    }
  }
  for (int size : {16, 32, 48, 64}) {
    const QString name = QStringLiteral("ordla_%1.png").arg(size);
    ok = Write(folder + QLatin1Char('/') + name, size, Program) && ok;
    qrc += QStringLiteral("    <file>%1</file>\n").arg(name);
  }
  qrc += QStringLiteral("  </qresource>\n</RCC>\n");
  ok = WriteQrc(folder + QStringLiteral("/node_icons.qrc"), qrc) && ok;

  const std::vector<icon_gen::Draw> view = icon_gen::ViewIconArt({NetworkCard, Monitor, Printer, Scanner, Modem});
  QString view_qrc = QStringLiteral("<RCC>\n  <qresource prefix=\"/view_icons\">\n");
  for (int size : {16, 32, 64}) {
    for (std::size_t i = 0; i < view.size(); ++i) {
      const QString name = QStringLiteral("view%1_%2.png").arg(i).arg(size);
      ok = Write(folder + QLatin1Char('/') + name, size, view[i]) && ok;
      view_qrc += QStringLiteral("    <file>%1</file>\n").arg(name);
    }
  }
  view_qrc += QStringLiteral("  </qresource>\n</RCC>\n");
  ok = WriteQrc(folder + QStringLiteral("/view_icons.qrc"), view_qrc) && ok;
  if (!ok) {
    std::fprintf(stderr, "node_icon_gen: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
