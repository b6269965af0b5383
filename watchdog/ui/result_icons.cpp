/*
 * Draws the small pictures of the result tree with QPainter, so no image files are loaded.
 * IconPixmap and MarkPixmap turn a code into a picture and return a null pixmap for a code they do
 * not know; NodeIcon asks both and sets the results side by side. Each single icon starts from
 * Blank, so what the drawing does not cover stays transparent.
 */
#include "watchdog/ui/result_icons.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>

#include "watchdog/core/result_tree.h"

namespace watchdog::ui {

namespace {

QPixmap Blank() {
  // A new QPixmap holds undefined pixels, so it must be filled before anything is painted on it.
  QPixmap pixmap(kIconSide, kIconSide);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

void Letter(QPainter& p, const QRectF& box, const QString& text, const QColor& colour, int size = 9) {
  QFont font = p.font();
  // The size is in pixels rather than points, so the letter keeps its fit in a 16-pixel picture
  // whatever the screen's DPI.
  font.setPixelSize(size);
  font.setBold(true);
  p.setFont(font);
  p.setPen(colour);
  p.drawText(box, Qt::AlignCenter, text);
}

// A round badge with a letter: the change-line kinds differ by colour and letter.
QPixmap Badge(const QColor& fill, const QString& text) {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(fill.darker(160));
  p.setBrush(fill);
  p.drawEllipse(QRectF(1, 1, 14, 14));
  Letter(p, QRectF(0, 0, 16, 16), text, Qt::white);
  return pixmap;
}

QPixmap Folder() {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(150, 110, 0));
  p.setBrush(QColor(250, 205, 70));
  p.drawRect(QRectF(1.5, 3.5, 6, 3));
  // The body is drawn second and covers the lower edge of the tab, which reaches from 3.5 to 6.5
  // while the body starts at 5.5.
  p.drawRect(QRectF(1.5, 5.5, 13, 9));
  return pixmap;
}

QPixmap Computer() {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setPen(QColor(40, 40, 60));
  p.setBrush(QColor(90, 150, 230));
  // Without antialiasing, the one-pixel outline of drawRect adds a pixel to each dimension: this
  // 13 by 9 rectangle covers 14 by 10 pixels.
  p.drawRect(QRect(1, 1, 13, 9));
  p.setBrush(QColor(120, 120, 130));
  p.drawRect(QRect(6, 11, 3, 2));
  p.drawRect(QRect(3, 13, 9, 1));
  return pixmap;
}

QPixmap Warning() {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(150, 100, 0));
  p.setBrush(QColor(255, 210, 0));
  p.drawPolygon(QPolygonF({QPointF(8, 1), QPointF(15, 15), QPointF(1, 15)}));
  Letter(p, QRectF(0, 4, 16, 12), QStringLiteral("!"), Qt::black);
  return pixmap;
}

QPixmap Disk() {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(30, 30, 30));
  p.setBrush(QColor(110, 110, 120));
  p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
  p.setBrush(QColor(200, 200, 210));
  p.drawEllipse(QRectF(5, 4.5, 6, 6));
  p.setBrush(QColor(0, 200, 0));
  p.drawRect(QRectF(11.5, 11, 2, 1.5));
  return pixmap;
}

QPixmap Flag() {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(200, 0, 0));
  p.setBrush(Qt::NoBrush);
  // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: 180 degrees
  // from 90 is the left half of the ellipse, and 180 degrees from -90 the right half, so the two
  // arcs bracket the sign.
  p.drawArc(QRectF(0.5, 1, 4, 14), 90 * 16, 180 * 16);
  p.drawArc(QRectF(11.5, 1, 4, 14), -90 * 16, 180 * 16);
  Letter(p, QRectF(0, 0, 16, 16), QStringLiteral("!"), QColor(200, 0, 0), 12);
  return pixmap;
}

QPixmap Tick() {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(QColor(0, 120, 200), 2.5);
  p.setPen(pen);
  p.drawPolyline(QPolygonF({QPointF(2, 8), QPointF(6, 13), QPointF(14, 3)}));
  return pixmap;
}

}  // namespace

QPixmap IconPixmap(int icon) {
  switch (icon) {
    case core::kIconFolder: return Folder();
    case core::kIconComputer: return Computer();
    case core::kIconCounter: return Badge(QColor(0, 140, 70), QStringLiteral("#"));
    case core::kIconOther: return Badge(QColor(130, 130, 130), QStringLiteral("i"));
    case core::kIconRemote: return Badge(QColor(130, 60, 180), QStringLiteral("R"));
    case core::kIconModem: return Badge(QColor(0, 140, 150), QStringLiteral("M"));
    case core::kIconWarning: return Warning();
    case core::kIconShareAdded: return Badge(QColor(230, 120, 0), QStringLiteral("S"));
    case core::kIconSmart: return Disk();
    case core::kIconRemoved: return Badge(QColor(200, 30, 30), QString(QChar(0x2212)));
    case core::kIconAdded: return Badge(QColor(30, 160, 30), QStringLiteral("+"));
    // The tick serves as an icon as well as a mark, so the same code draws it in either place.
    case core::kMarkRuleMatched: return Tick();
    default: return {};
  }
}

QPixmap MarkPixmap(int mark) {
  if (mark == core::kMarkFlagged) return Flag();
  if (mark == core::kMarkRuleMatched) return Tick();
  return {};
}

QIcon NodeIcon(int icon, int mark) {
  const QPixmap mark_pixmap = MarkPixmap(mark);
  const QPixmap icon_pixmap = IconPixmap(icon);
  if (mark_pixmap.isNull() && icon_pixmap.isNull()) return {};
  // The mark's place is kept even when it is blank, so icons of one level line up: the picture is
  // 2 * 16 + 2 = 34 pixels wide and the icon starts at 18.
  QPixmap both(kNodeIconSize);
  both.fill(Qt::transparent);
  QPainter p(&both);
  if (!mark_pixmap.isNull()) p.drawPixmap(0, 0, mark_pixmap);
  if (!icon_pixmap.isNull()) p.drawPixmap(kIconSide + 2, 0, icon_pixmap);
  return QIcon(both);
}

}  // namespace watchdog::ui
