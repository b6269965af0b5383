#pragma once

// Printing of the report document: on a printer, into a PDF file, in the print preview.
// Pages are A4-sized pieces of the document laid out at the device's resolution, with
// the page breaks of its paragraphs; nothing is added to the pages (no page numbers).

#include <QString>
#include <memory>

#include "console/reports/rich_text.h"
#include "shared/util/result.h"

class QPagedPaintDevice;
class QPrinter;
class QPrintPreviewDialog;
class QTextDocument;
class QWidget;

namespace console::ui::reports {

// The job title the report window prints under.
inline constexpr char kPrintJobTitle[] = "Ordla_2";

// Prints a copy of the document, so that a window showing it keeps its own layout.
// Returns the number of pages printed.
int PrintDocument(const QTextDocument& document, QPrinter& printer);
int PrintDocument(const QTextDocument& document, QPagedPaintDevice& device);

// A4 with margins; the file is replaced whole or not at all.
shared::Status PrintToPdf(const console::reports::RichText& text, const QString& path);

// The print dialog (printing to a file allowed), then the printing. False when cancelled.
// `title` names the document for the print queue; empty: the job title.
bool PrintWithDialog(const QTextDocument& document, QWidget* parent, const QString& title = {});

// The print preview of the document, not yet shown: the caller runs exec() (the window)
// or looks at it (the tests).
std::unique_ptr<QPrintPreviewDialog> MakePrintPreview(const QTextDocument& document, QWidget* parent);

// Sets up a printer as every print of a report is: A4, the margins, the job title.
void PreparePrinter(QPrinter& printer);

}  // namespace console::ui::reports
