// The pictures of the configuration view's items. Devices the structure tree also shows
// (network card, monitor, printer, scanner, modem) keep the node drawing, so one device
// looks the same in both panes.

#include <QPainterPath>
#include <QPolygonF>

#include "console/ui/common/icon_gen/icon_paint.h"

namespace icon_gen {

namespace {

const QColor kGreen(40, 200, 60);
const QColor kAmber(250, 170, 30);
const QColor kFolder(250, 205, 85);
const QColor kFolderBack(225, 170, 50);
const QColor kBlue(60, 110, 200);
const QColor kSky(70, 140, 225);
const QColor kMetal(205, 205, 212);
const QColor kGold(230, 180, 40);

// Sets only the pen, since a line has no interior. The square cap adds half the width at both
// ends: a one-unit line from 3.5 to 12.5 covers 3 to 13.
void InkLine(QPainter& p, QPointF from, QPointF to, qreal width = 1) {
  p.setPen(QPen(kInk, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.drawLine(from, to);
}

// 0: a plain value, a round bullet.
void Plain(QPainter& p) {
  // Pen and brush stay in force until the next Outline or Fill, so the order of these calls
  // decides how each following shape looks.
  Outline(p, kSky);
  p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
  Fill(p, QColor(170, 210, 250));
  p.drawRect(QRectF(6, 6, 2, 2));
}

// 2: software, a boxed product with its disc.
void Software(QPainter& p) {
  // Top and side are slanted three units back from the front face; the front is drawn last so that
  // its outline lies over the shared edges.
  Outline(p, QColor(120, 80, 180));
  p.drawPolygon(QPolygonF({QPointF(1.5, 3.5), QPointF(4.5, 0.5), QPointF(14.5, 0.5), QPointF(11.5, 3.5)}));
  Outline(p, QColor(90, 55, 150));
  p.drawPolygon(QPolygonF({QPointF(11.5, 3.5), QPointF(14.5, 0.5), QPointF(14.5, 12.5), QPointF(11.5, 15.5)}));
  Outline(p, QColor(150, 110, 215));
  p.drawRect(QRectF(1.5, 3.5, 10, 12));
  Outline(p, QColor(225, 230, 240));
  p.drawEllipse(QRectF(3.5, 6.5, 6, 6));
  Fill(p, QColor(150, 110, 215));
  p.drawRect(QRectF(6, 9, 1, 1));
}

// 3: a section, a closed folder.
void Folder(QPainter& p, const QRectF& body) {
  // The tab rises two units above the body, so body.top() must leave that room: Section's 4.5 puts
  // it at 2.5. The body comes second and covers the tab's lower edge.
  Outline(p, kFolderBack);
  p.drawPolygon(QPolygonF({QPointF(body.left(), body.top()), QPointF(body.left(), body.top() - 2),
                           QPointF(body.left() + 5, body.top() - 2), QPointF(body.left() + 6, body.top())}));
  Outline(p, kFolder);
  p.drawRect(body);
  Fill(p, QColor(255, 235, 160));
  // With a body on half units the highlight lands on whole ones: for Section it starts at x 2, y 6
  // and ends at x 15, where the right outline begins.
  p.drawRect(QRectF(body.left() + 1.5, body.top() + 1.5, body.width() - 2, 1));
}

void Section(QPainter& p) { Folder(p, QRectF(0.5, 4.5, 15, 10)); }

// 4: a name, an identity card with a face and lines of text.
void Name(QPainter& p) {
  Outline(p, QColor(245, 245, 250));
  p.drawRect(QRectF(0.5, 2.5, 15, 11));
  Fill(p, kBlue);
  // The outline covers 0 to 1 and 15 to 16 across, so a band from 1 to 15 fills the card exactly
  // up to its border.
  p.drawRect(QRectF(1, 3, 14, 2));
  Fill(p, QColor(250, 205, 160));
  p.drawRect(QRectF(3, 6, 3, 3));
  Fill(p, kBlue);
  p.drawRect(QRectF(2, 9, 5, 3));
  Fill(p, QColor(110, 110, 125));
  p.drawRect(QRectF(8, 7, 6, 1));
  p.drawRect(QRectF(8, 10, 4, 1));
}

// 5: a removable drive, a floppy disk.
void Removable(QPainter& p) {
  Outline(p, QColor(50, 80, 160));
  p.drawPolygon(
      QPolygonF({QPointF(0.5, 0.5), QPointF(13.5, 0.5), QPointF(15.5, 2.5), QPointF(15.5, 15.5), QPointF(0.5, 15.5)}));
  Outline(p, QColor(200, 200, 210));
  p.drawRect(QRectF(3.5, 0.5, 8, 5));
  Fill(p, QColor(50, 80, 160));
  p.drawRect(QRectF(8, 1, 2, 4));
  Outline(p, Qt::white);
  p.drawRect(QRectF(2.5, 8.5, 11, 7));
  Fill(p, QColor(120, 120, 135));
  p.drawRect(QRectF(4, 10, 8, 1));
  p.drawRect(QRectF(4, 12, 6, 1));
}

// 6: a disk, a hard drive opened on its platter and arm.
void Disk(QPainter& p) {
  Outline(p, QColor(170, 175, 185));
  p.drawRoundedRect(QRectF(1.5, 0.5, 13, 15), 1, 1);
  Outline(p, QColor(225, 228, 235));
  p.drawEllipse(QRectF(2.5, 1.5, 11, 11));
  Fill(p, kInk);
  p.drawRect(QRectF(7, 6, 2, 2));
  // The arm goes over the platter and spindle, so it must follow them. It is slanted and can't sit
  // on whole pixels, hence no half-unit care about its width.
  InkLine(p, QPointF(12.5, 13.5), QPointF(9.5, 8.5), 1.5);
  Fill(p, kGreen);
  p.drawRect(QRectF(3, 13, 2, 1));
}

// 7: a CD-ROM, a disc with its shine.
void CdRom(QPainter& p) {
  Outline(p, QColor(220, 222, 230));
  p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
  p.setPen(QPen(QColor(120, 180, 250), 1.5));
  p.setBrush(Qt::NoBrush);
  // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock. This arc runs
  // from 100 to 170 degrees, at the upper left; the next, from 280 to 350, lies opposite it.
  p.drawArc(QRectF(3, 3, 10, 10), 100 * 16, 70 * 16);
  p.setPen(QPen(QColor(250, 150, 200), 1.5));
  p.drawArc(QRectF(3, 3, 10, 10), 280 * 16, 70 * 16);
  // The grey ring and the white hole are drawn after the shine, from the larger to the smaller,
  // because each covers the middle of the one before.
  Outline(p, QColor(170, 175, 185));
  p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
  Outline(p, Qt::white);
  p.drawEllipse(QRectF(6.5, 6.5, 3, 3));
}

// A drive seen from the front: a slot and its light.
void DriveFront(QPainter& p, qreal top) {
  // `top` must be a whole number to keep the outline on half units. The drive takes seven units of
  // height: a top of 2 covers 2 to 9.
  Outline(p, kMetal);
  p.drawRect(QRectF(0.5, top + 0.5, 15, 6));
  Fill(p, QColor(130, 130, 140));
  p.drawRect(QRectF(2, top + 3, 8, 1));
  Fill(p, kGreen);
  p.drawRect(QRectF(12, top + 3, 2, 1));
}

// A network cable under a picture: a drop to a bar.
void Cable(QPainter& p, qreal x, qreal from, qreal bar) {
  // Takes whole units, with `from` above `bar`. The drop ends where the two-unit bar starts, so
  // `bar` can be at most 14 in a 16-unit square.
  Fill(p, kInk);
  p.drawRect(QRectF(x, from, 1, bar - from));
  Fill(p, QColor(40, 120, 200));
  p.drawRect(QRectF(1, bar, 14, 2));
}

// 8: a network drive, a drive on a network cable.
void NetworkDrive(QPainter& p) {
  DriveFront(p, 2);
  // The drop starts at 9, the lower edge of a drive whose top is 2; moving the drive means moving
  // this value with it.
  Cable(p, 7, 9, 13);
}

// 9: a keyboard, rows of keys.
void Keyboard(QPainter& p) {
  Outline(p, QColor(215, 215, 225));
  p.drawRect(QRectF(0.5, 3.5, 15, 10));
  Fill(p, QColor(90, 90, 105));
  for (int row = 0; row < 3; ++row) {
    // Keys and gaps are one unit each, so columns start at 2, 4, up to 12 and rows at 5, 7 and 9,
    // leaving row 11 for the space bar.
    for (int col = 0; col < 6; ++col) p.drawRect(QRectF(2 + col * 2, 5 + row * 2, 1, 1));
  }
  p.drawRect(QRectF(4, 11, 8, 1));
}

// 10: a mouse, its body, buttons and cord.
void Mouse(QPainter& p) {
  // The cord climbs in whole-unit steps and comes first, so that the body hides its lower end.
  Fill(p, kInk);
  p.drawRect(QRectF(8, 2, 1, 3));
  p.drawRect(QRectF(9, 1, 3, 1));
  p.drawRect(QRectF(12, 0, 1, 1));
  Outline(p, QColor(235, 235, 240));
  p.drawRoundedRect(QRectF(3.5, 4.5, 9, 11), 4, 4);
  InkLine(p, QPointF(3.5, 8.5), QPointF(12.5, 8.5));
  InkLine(p, QPointF(8, 4.5), QPointF(8, 8.5));
  Fill(p, QColor(160, 160, 175));
  p.drawRect(QRectF(4.5, 6, 3, 2));
}

// 14, 37, 39: spare pictures, neutral grey shapes.
void SpareSquare(QPainter& p) {
  Outline(p, QColor(190, 190, 198));
  p.drawRect(QRectF(3.5, 3.5, 9, 9));
}

void SpareTriangle(QPainter& p) {
  Outline(p, QColor(190, 190, 198));
  p.drawPolygon(QPolygonF({QPointF(8, 2.5), QPointF(14.5, 13.5), QPointF(1.5, 13.5)}));
}

void SpareDiamond(QPainter& p) {
  Outline(p, QColor(190, 190, 198));
  p.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(14.5, 8), QPointF(8, 14.5), QPointF(1.5, 8)}));
}

void SmallScreen(QPainter& p, qreal x, qreal y) {
  // Takes whole coordinates and fills an eight-unit square, the stand included: the frame covers
  // seven units of height and the stand the eighth. Two of them therefore fit corner to corner at
  // (0, 0) and (8, 8).
  Outline(p, QColor(190, 190, 200));
  p.drawRect(QRectF(x + 0.5, y + 0.5, 7, 6));
  Fill(p, kSky);
  p.drawRect(QRectF(x + 2, y + 2, 4, 3));
  Fill(p, QColor(150, 150, 160));
  p.drawRect(QRectF(x + 2, y + 7, 4, 1));
}

// A dotted link between two pictures.
void Dots(QPainter& p, QPointF from, QPointF step, int count) {
  Fill(p, QColor(230, 120, 20));
  // Dot i sits at from + step * i, so a start of (9, 3) with a step of (2, 0) and a count of 3
  // gives x 9, 11 and 13. A count of zero draws nothing.
  for (int i = 0; i < count; ++i) p.drawRect(QRectF(from + step * i, QSizeF(1, 1)));
}

// 16: remote access, two computers joined at a distance.
void Remote(QPainter& p) {
  SmallScreen(p, 0, 0);
  SmallScreen(p, 8, 8);
  // Two right-angled links run around the free corners. The first goes right along y 3 and turns
  // down at x 13; the second goes down along x 3 and turns right at y 14.
  Dots(p, QPointF(9, 3), QPointF(2, 0), 3);
  Dots(p, QPointF(13, 5), QPointF(0, 2), 1);
  Dots(p, QPointF(3, 10), QPointF(0, 2), 3);
  Dots(p, QPointF(5, 14), QPointF(2, 0), 1);
}

// 23: one remote entry, a computer with a telephone handset.
void RemoteEntry(QPainter& p) {
  Outline(p, QColor(190, 190, 200));
  p.drawRect(QRectF(4.5, 0.5, 11, 9));
  Fill(p, kSky);
  p.drawRect(QRectF(6, 2, 8, 6));
  const QColor red(230, 50, 40);
  // The handset's bow is one arc stroked twice: four units of ink, then two units of red on the
  // same path, which leaves an ink border one unit wide on either side.
  p.setPen(QPen(kInk, 4, Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(2.5, 10.5, 7, 6), 0, 180 * 16);
  p.setPen(QPen(red, 2, Qt::SolidLine, Qt::FlatCap));
  p.drawArc(QRectF(2.5, 10.5, 7, 6), 0, 180 * 16);
  Outline(p, red);
  // The two ends of the handset cover the flat ends of the arc at x 2.5 and 9.5, so they must be
  // drawn after it.
  p.drawRect(QRectF(0.5, 12.5, 4, 3));
  p.drawRect(QRectF(7.5, 12.5, 4, 3));
}

// 17: changes, a sheet under a pencil.
void Changes(QPainter& p) {
  Outline(p, Qt::white);
  p.drawPolygon(
      QPolygonF({QPointF(0.5, 0.5), QPointF(8.5, 0.5), QPointF(11.5, 3.5), QPointF(11.5, 15.5), QPointF(0.5, 15.5)}));
  Fill(p, QColor(120, 120, 135));
  p.drawRect(QRectF(2, 4, 6, 1));
  p.drawRect(QRectF(2, 7, 7, 1));
  p.drawRect(QRectF(2, 10, 4, 1));
  p.setPen(QPen(kInk, 0.75));
  p.setBrush(kAmber);
  p.drawPolygon(
      QPolygonF({QPointF(13.5, 3.5), QPointF(15.5, 5.5), QPointF(8.5, 12.5), QPointF(6.5, 12.5), QPointF(6.5, 10.5)}));
  Fill(p, QColor(230, 50, 40));
  // The red end reuses the pencil's top two corners, and its other two lie on the pencil's long
  // edges. Without a pen it paints over the inner half of the outline there.
  p.drawPolygon(QPolygonF({QPointF(13.5, 3.5), QPointF(15.5, 5.5), QPointF(14.5, 6.5), QPointF(12.5, 4.5)}));
}

// 18: USB, a plug with its two contact windows.
void Usb(QPainter& p) {
  Outline(p, kMetal);
  p.drawRect(QRectF(4.5, 0.5, 7, 6));
  Fill(p, kInk);
  p.drawRect(QRectF(6, 2, 1, 1));
  p.drawRect(QRectF(9, 2, 1, 1));
  Outline(p, QColor(60, 60, 70));
  p.drawRect(QRectF(3.5, 6.5, 9, 7));
  Fill(p, QColor(40, 120, 200));
  p.drawRect(QRectF(7, 8, 2, 4));
  Outline(p, QColor(60, 60, 70));
  p.drawRect(QRectF(6.5, 13.5, 3, 2));
}

// A narrow chip with its legs above and below.
void Chip(QPainter& p, const QRectF& body) {
  Fill(p, QColor(170, 170, 180));
  // Legs stand two units apart and stop short of the right corner: a body from 0.5 to 10.5 gets
  // them at x 2, 4, 6 and 8.
  for (qreal x = body.left() + 1.5; x < body.right() - 1; x += 2) {
    // Legs end where the body's outline begins. They reach 2.5 units beyond the body above and
    // below, so its top must be at least 2.5 and its bottom at most 13.5 to stay inside the
    // square.
    p.drawRect(QRectF(x, body.top() - 2.5, 1, 2));
    p.drawRect(QRectF(x, body.bottom() + 0.5, 1, 2));
  }
  Outline(p, QColor(60, 60, 72));
  p.drawRect(body);
}

// 19: a device, a chip with legs on every side.
void Device(QPainter& p) {
  Fill(p, QColor(170, 170, 180));
  // Gives four legs on each side, at 4, 6, 8 and 10. Their inner ends lie under the body's
  // outline, which is why the body is drawn afterwards.
  for (int at = 4; at <= 11; at += 2) {
    p.drawRect(QRectF(at, 0, 1, 3));
    p.drawRect(QRectF(at, 13, 1, 3));
    p.drawRect(QRectF(0, at, 3, 1));
    p.drawRect(QRectF(13, at, 3, 1));
  }
  Outline(p, QColor(60, 60, 72));
  p.drawRect(QRectF(2.5, 2.5, 11, 11));
  Fill(p, QColor(120, 120, 135));
  p.drawRect(QRectF(4, 4, 2, 2));
}

// 20: SCSI, a wide connector with two rows of pins.
void Scsi(QPainter& p) {
  Outline(p, kMetal);
  p.drawRect(QRectF(0.5, 4.5, 15, 7));
  Outline(p, QColor(80, 80, 95));
  p.drawPolygon(QPolygonF({QPointF(2.5, 5.5), QPointF(13.5, 5.5), QPointF(12.5, 10.5), QPointF(3.5, 10.5)}));
  Fill(p, kGold);
  for (int i = 0; i < 5; ++i) p.drawRect(QRectF(4 + i * 2, 7, 1, 1));
  // The lower row has one pin fewer and is shifted by one unit, so its pins at 5, 7, 9 and 11
  // stand between the upper ones at 4 to 12.
  for (int i = 0; i < 4; ++i) p.drawRect(QRectF(5 + i * 2, 9, 1, 1));
  Fill(p, QColor(120, 120, 135));
  p.drawRect(QRectF(6, 12, 4, 3));
}

// 21: start-up, a green start button.
void StartUp(QPainter& p) {
  Outline(p, QColor(40, 170, 60));
  p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
  Fill(p, Qt::white);
  p.drawPolygon(QPolygonF({QPointF(6, 4), QPointF(12, 8), QPointF(6, 12)}));
}

// 22: memory, a module with its chips and contacts.
void Memory(QPainter& p) {
  Outline(p, QColor(40, 120, 70));
  p.drawRect(QRectF(0.5, 3.5, 15, 8));
  Fill(p, QColor(35, 35, 45));
  for (int x : {2, 5, 9, 12}) p.drawRect(QRectF(x, 5, 2, 4));
  Fill(p, kGold);
  for (int i = 0; i < 7; ++i) {
    // Skipping the fourth contact leaves the notch: contacts start at 1, 3, 5, 9, 11 and 13, with
    // nothing between 6 and 9.
    if (i == 3) continue;
    p.drawRect(QRectF(1 + i * 2, 12, 1, 2));
  }
}

// 24, 28, 29: a graphics card with its fan and bracket; the makers' cards carry a coloured mark.
void GraphicsCard(QPainter& p) {
  // Base layer for the three card pictures. It leaves x 9 to 13 free between fan and bracket, and
  // the callers paint their marks there afterwards.
  Outline(p, QColor(70, 75, 85));
  p.drawRect(QRectF(0.5, 3.5, 13, 8));
  Outline(p, QColor(150, 155, 165));
  p.drawEllipse(QRectF(2.5, 4.5, 6, 6));
  Fill(p, kInk);
  p.drawRect(QRectF(5, 7, 1, 1));
  Fill(p, kGold);
  for (int i = 0; i < 5; ++i) p.drawRect(QRectF(2 + i * 2, 12, 1, 2));
  Outline(p, kMetal);
  p.drawRect(QRectF(13.5, 1.5, 2, 13));
}

void Display(QPainter& p) {
  GraphicsCard(p);
  Fill(p, kSky);
  p.drawRect(QRectF(10, 5, 2, 5));
}

void BrandedCard(QPainter& p, const QColor& mark) {
  GraphicsCard(p);
  // The mark's outline covers 9 to 13, exactly the gap between the fan and the bracket.
  Outline(p, mark);
  p.drawRect(QRectF(9.5, 4.5, 3, 3));
}

void Nvidia(QPainter& p) { BrandedCard(p, QColor(100, 190, 20)); }
void Ati(QPainter& p) { BrandedCard(p, QColor(225, 40, 40)); }

// 25: PCMCIA, a credit-card sized adapter with its socket edge.
void Pcmcia(QPainter& p) {
  Outline(p, QColor(195, 198, 208));
  p.drawRect(QRectF(2.5, 0.5, 11, 15));
  Fill(p, kInk);
  for (int i = 0; i < 5; ++i) p.drawRect(QRectF(4 + i * 2, 1, 1, 1));
  Outline(p, QColor(70, 140, 225));
  p.drawRect(QRectF(4.5, 4.5, 7, 7));
  Fill(p, Qt::white);
  p.drawRect(QRectF(6, 7, 4, 1));
  p.drawRect(QRectF(6, 9, 3, 1));
}

// 26: infrared, a diode sending waves.
void Infrared(QPainter& p) {
  Outline(p, QColor(170, 30, 40));
  QPainterPath diode;
  diode.moveTo(0.5, 15.5);
  diode.lineTo(0.5, 11);
  // The path's arc takes plain degrees, unlike drawArc. From 180 it sweeps by -180 over the top,
  // from (0.5, 11) to (5.5, 11), so it joins both straight sides without an extra line.
  diode.arcTo(QRectF(0.5, 8.5, 5, 5), 180, -180);
  diode.lineTo(5.5, 15.5);
  diode.closeSubpath();
  p.drawPath(diode);
  p.setBrush(Qt::NoBrush);
  const QColor waves[] = {QColor(230, 50, 40), QColor(235, 110, 60), QColor(240, 160, 110)};
  for (int i = 0; i < 3; ++i) {
    p.setPen(QPen(waves[i], 1.5, Qt::SolidLine, Qt::FlatCap));
    // The waves share the centre (3, 11), the middle of the diode's dome, with radii 4, 7.5 and
    // 11. The arcs from 5 to 85 degrees open to the upper right.
    const qreal r = 4 + i * 3.5;
    p.drawArc(QRectF(3 - r, 11 - r, 2 * r, 2 * r), 5 * 16, 80 * 16);
  }
}

// 27: media, a pair of notes.
void Media(QPainter& p) {
  Fill(p, kInk);
  p.drawPolygon(QPolygonF({QPointF(5, 2), QPointF(15, 0), QPointF(15, 3), QPointF(5, 5)}));
  p.drawRect(QRectF(5, 3, 1.5, 10));
  p.drawRect(QRectF(13.5, 1, 1.5, 10));
  // The heads come last to cover the lower ends of the stems. The right note sits two units
  // higher, matching the rise of the beam.
  Outline(p, QColor(120, 80, 180));
  p.drawEllipse(QRectF(1.5, 11.5, 5, 4));
  p.drawEllipse(QRectF(10.5, 9.5, 5, 4));
}

// 30: a journal, a ring-bound log book.
void Journal(QPainter& p) {
  Outline(p, QColor(60, 100, 170));
  p.drawRect(QRectF(2.5, 0.5, 12, 15));
  Outline(p, Qt::white);
  p.drawRect(QRectF(5.5, 2.5, 7, 11));
  Fill(p, QColor(120, 120, 135));
  // The last line is shorter, 3 units instead of 5, like the end of a paragraph.
  for (int i = 0; i < 4; ++i) p.drawRect(QRectF(7, 4 + i * 2, i == 3 ? 3 : 5, 1));
  Fill(p, QColor(190, 190, 200));
  // The rings reach from 1 to 4 and straddle the cover's left edge at 2.5, so they have to go on
  // top of it.
  for (int y : {2, 5, 9, 12}) p.drawRect(QRectF(1, y, 3, 1));
}

// 31: a program, an application window.
void Program(QPainter& p) {
  // The node icon generator has its own Program drawing; both sit in unnamed namespaces, so the
  // equal names don't clash at link time.
  Outline(p, Qt::white);
  p.drawRect(QRectF(0.5, 1.5, 15, 13));
  Fill(p, kBlue);
  p.drawRect(QRectF(1, 2, 14, 3));
  Fill(p, Qt::white);
  p.drawRect(QRectF(12, 3, 2, 1));
  Fill(p, QColor(236, 150, 40));
  p.drawRect(QRectF(3, 7, 4, 4));
  Fill(p, QColor(120, 120, 135));
  p.drawRect(QRectF(9, 7, 5, 1));
  p.drawRect(QRectF(9, 10, 4, 1));
}

// 32: updates, circling arrows.
void Updates(QPainter& p) {
  Outline(p, QColor(60, 140, 220));
  p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
  p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  // The two arcs cover 20 to 160 and 200 to 340 degrees, leaving gaps at the left and right for
  // the arrowheads.
  p.drawArc(QRectF(4, 4, 8, 8), 20 * 16, 140 * 16);
  p.drawArc(QRectF(4, 4, 8, 8), 200 * 16, 140 * 16);
  Fill(p, Qt::white);
  // The right head points down and the left one up, so the pair reads as turning clockwise.
  // Swapping only one would break the circle.
  p.drawPolygon(QPolygonF({QPointF(10, 7), QPointF(14, 7), QPointF(12, 10)}));
  p.drawPolygon(QPolygonF({QPointF(2, 9), QPointF(6, 9), QPointF(4, 6)}));
}

// 33: sharing, two folders on a network cable; 34: one shared folder.
void Sharing(QPainter& p) {
  // The rear folder goes first so that the front one overlaps it. The front body ends at 11.5 and
  // its outline at 12, where the cable starts.
  Folder(p, QRectF(4.5, 2.5, 11, 7));
  Folder(p, QRectF(0.5, 5.5, 11, 6));
  Cable(p, 5, 12, 14);
}

void Share(QPainter& p) {
  Folder(p, QRectF(0.5, 3.5, 15, 8));
  Cable(p, 7, 12, 14);
}

// 35: repair, a spanner.
void Repair(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(QColor(170, 175, 190));
  QPainterPath spanner;
  spanner.addEllipse(QRectF(8.5, 0.5, 7, 7));
  QPainterPath handle;
  handle.moveTo(9.2, 5.3);
  handle.lineTo(10.7, 6.8);
  handle.lineTo(3.2, 14.3);
  handle.cubicTo(2.5, 15, 1, 13.5, 1.7, 12.8);
  handle.closeSubpath();
  QPainterPath jaw;
  jaw.addRect(QRectF(11.5, 0, 2, 5));
  QTransform turn;
  // Turns the jaw by 45 degrees about (12, 4), the centre of the head. The transform's last call
  // acts on the points first: move the centre to the origin, rotate, move back.
  turn.translate(12, 4);
  turn.rotate(45);
  turn.translate(-12, -4);
  // Head and handle are merged before drawing so that one outline runs around both with no seam.
  // The jaw is cut out of the merged shape and opens to the upper right, away from the handle.
  p.drawPath(spanner.united(handle).subtracted(turn.map(jaw)));
}

// 36: an upgrade, a chip with an arrow up.
void Upgrade(QPainter& p) {
  // The chip's outline ends at x 11, just where the outline of the arrow's shaft begins.
  Chip(p, QRectF(0.5, 8.5, 10, 5));
  p.setPen(QPen(QColor(20, 120, 40), 1));
  p.setBrush(kGreen);
  p.drawPolygon(QPolygonF({QPointF(12.5, 0.5), QPointF(15.5, 4.5), QPointF(13.5, 4.5), QPointF(13.5, 12.5),
                           QPointF(11.5, 12.5), QPointF(11.5, 4.5), QPointF(9.5, 4.5)}));
}

// 38: history, a clock face.
void History(QPainter& p) {
  Outline(p, Qt::white);
  p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
  Fill(p, QColor(120, 120, 135));
  p.drawRect(QRectF(7, 1, 2, 1));
  p.drawRect(QRectF(7, 14, 2, 1));
  p.drawRect(QRectF(1, 7, 1, 2));
  p.drawRect(QRectF(14, 7, 1, 2));
  Fill(p, kInk);
  // The hands show three o'clock; the red hub goes on last, over the square where they cross.
  p.drawRect(QRectF(7, 3, 2, 6));
  p.drawRect(QRectF(7, 7, 5, 2));
  Fill(p, QColor(230, 50, 40));
  p.drawRect(QRectF(7, 7, 2, 2));
}

// 40: mail accounts, an envelope with its owner.
void Accounts(QPainter& p) {
  Outline(p, Qt::white);
  p.drawRect(QRectF(0.5, 2.5, 13, 9));
  p.setPen(QPen(kInk, 1));
  p.setBrush(Qt::NoBrush);
  // An open polyline, so the flap gets only its two slanted strokes; the envelope's own top edge
  // closes it.
  p.drawPolyline(QPolygonF({QPointF(0.5, 2.5), QPointF(7, 8), QPointF(13.5, 2.5)}));
  Outline(p, kBlue);
  p.drawRoundedRect(QRectF(9.5, 11.5, 6, 4), 1, 1);
  Outline(p, QColor(250, 205, 160));
  p.drawRect(QRectF(10.5, 7.5, 4, 4));
}

// 41: a human interface device, a joystick.
void Hid(QPainter& p) {
  Fill(p, kInk);
  // The stick runs from 5 to 11, half a unit into both ball and base, which are drawn later and
  // hide its ends.
  p.drawRect(QRectF(7, 5, 2, 6));
  Outline(p, QColor(230, 50, 40));
  p.drawEllipse(QRectF(5.5, 0.5, 5, 5));
  Outline(p, QColor(70, 75, 85));
  p.drawRoundedRect(QRectF(1.5, 10.5, 13, 5), 1.5, 1.5);
  Fill(p, kAmber);
  p.drawRect(QRectF(3, 12, 2, 2));
}

}  // namespace

std::vector<Draw> ViewIconArt(const NodeArt& node) {
  // The position in this list is the picture's number: the generator puts the index into the file
  // name, so Nvidia at 24 becomes view24_16.png. Inserting or removing an entry would renumber all
  // that follow, which is why the spare shapes hold 14, 37 and 39. Entries 1, 11, 12, 13 and 15
  // come from `node`, whose functions must be set, since calling an empty std::function throws.
  return {Plain,        node.network_card,
          Software,     Section,
          Name,         Removable,
          Disk,         CdRom,
          NetworkDrive, Keyboard,
          Mouse,        node.modem,
          node.monitor, node.scanner,
          SpareSquare,  node.printer,
          Remote,       Changes,
          Usb,          Device,
          Scsi,         StartUp,
          Memory,       RemoteEntry,
          Nvidia,       Pcmcia,
          Infrared,     Media,
          Ati,          Display,
          Journal,      Program,
          Updates,      Sharing,
          Share,        Repair,
          Upgrade,      SpareTriangle,
          History,      SpareDiamond,
          Accounts,     Hid};
}

}  // namespace icon_gen
