#include "console/ui/reports/rich_text_printing.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <cmath>

#include "console/ui/reports/rich_text_document.h"
#include "platform/api/file_system.h"
#include "shared/qt/qt_text.h"

namespace console::ui::reports {
namespace {

// Left margin wider for binding, as the office's paper forms have it.
const QMarginsF kMarginsMm(20, 15, 15, 15);

// The layout measures pictures, tables, tab stops and the space above and below
// paragraphs in the screen's pixels and scales them to the device, but takes the left
// and right margins and the first-line indent in the device's own pixels; the copy gets
// those scaled as well.
void ScaleParagraphMargins(QTextDocument& copy, const QPaintDevice& device) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal screen_dpi = screen != nullptr ? std::round(screen->logicalDotsPerInchY()) : 96.0;
  const qreal x = device.logicalDpiX() / screen_dpi;
  for (QTextBlock block = copy.begin(); block.isValid(); block = block.next()) {
    QTextBlockFormat format = block.blockFormat();
    format.setLeftMargin(format.leftMargin() * x);
    format.setRightMargin(format.rightMargin() * x);
    format.setTextIndent(format.textIndent() * x);
    QTextCursor(block).setBlockFormat(format);
  }
}

}  // namespace

int PrintDocument(const QTextDocument& document, QPagedPaintDevice& device) {
  std::unique_ptr<QTextDocument> copy(document.clone());
  QTextFrameFormat root = copy->rootFrame()->frameFormat();
  root.setMargin(0);
  copy->rootFrame()->setFrameFormat(root);
  copy->documentLayout()->setPaintDevice(&device);
  ScaleParagraphMargins(*copy, device);
  // The device measures in its own pixels from the top left of the area within the margins.
  const QSizeF page(device.width(), device.height());
  copy->setPageSize(page);
  QPainter painter(&device);
  if (!painter.isActive()) return 0;
  const int pages = copy->pageCount();
  for (int i = 0; i < pages; ++i) {
    if (i > 0) device.newPage();
    painter.save();
    const QRectF shown(0, i * page.height(), page.width(), page.height());
    painter.translate(0, -shown.top());
    painter.setClipRect(shown);
    QAbstractTextDocumentLayout::PaintContext context;
    // A paragraph moved to the next page starts exactly at this page's bottom edge,
    // which the layout counts as inside: without the pixel off, its text would go
    // into this page as well (out of sight, but found by a search in the file).
    context.clip = shown.adjusted(0, 0, 0, -1);
    copy->documentLayout()->draw(&painter, context);
    painter.restore();
  }
  return pages;
}

int PrintDocument(const QTextDocument& document, QPrinter& printer) {
  return PrintDocument(document, static_cast<QPagedPaintDevice&>(printer));
}

void PreparePrinter(QPrinter& printer) {
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageMargins(kMarginsMm, QPageLayout::Millimeter);
  printer.setDocName(QLatin1String(kPrintJobTitle));
}

shared::Status PrintToPdf(const console::reports::RichText& text, const QString& path) {
  const std::unique_ptr<QTextDocument> document = ToTextDocument(text);
  // The pages go to memory first, so that the file is replaced in one safe step.
  QByteArray pdf;
  {
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(kMarginsMm, QPageLayout::Millimeter);
    writer.setTitle(QLatin1String(kPrintJobTitle));
    if (PrintDocument(*document, writer) == 0) {
      return shared::Error{shared::qt::ToCp1251(shared::qt::Rus("Не удалось напечатать документ")),
                           shared::qt::ToCp1251(path)};
    }
  }
  return platform::ReplaceFile(shared::qt::ToCp1251(path), std::string_view(pdf.constData(), pdf.size()));
}

bool PrintWithDialog(const QTextDocument& document, QWidget* parent, const QString& title) {
  QPrinter printer(QPrinter::HighResolution);
  PreparePrinter(printer);
  if (!title.isEmpty()) printer.setDocName(title);
  QPrintDialog dialog(&printer, parent);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  if (dialog.exec() != QDialog::Accepted) return false;
  PrintDocument(document, printer);
  return true;
}

std::unique_ptr<QPrintPreviewDialog> MakePrintPreview(const QTextDocument& document, QWidget* parent) {
  auto dialog = std::make_unique<QPrintPreviewDialog>(parent);
  dialog->setObjectName(QStringLiteral("PrintPreview"));
  dialog->setWindowTitle(shared::qt::Rus("Предварительный просмотр"));
  PreparePrinter(*dialog->printer());
  QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested, dialog.get(),
                   [&document](QPrinter* printer) { PrintDocument(document, *printer); });
  return dialog;
}

}  // namespace console::ui::reports
