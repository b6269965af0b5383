// Printing of the report document: PDF pages that poppler reads back (text, page count,
// pictures of the pages), a printer's own PDF output, and the print preview.

#include "console/ui/reports/rich_text_printing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTextEdit>
#include <filesystem>
#include <string>
#include <vector>

#include "console/ui/reports/rich_text_document.h"
#include "shared/qt/qt_text.h"
#include "shared/text/codepage.h"
#include "tests/console_ui_reports/report_documents.h"
#include "tests/support/run_command.h"

namespace console::ui::reports {
namespace {

using console::reports::RichText;
using shared::text::Ru;
using test_support::RunCommand;
using test_support::RunResult;

// Prints report documents and judges the result from outside, by running poppler's command-line
// tools on the PDF and searching their output. The tests that write a PDF put it into a temporary
// folder, print through PrintToPdf or a QPrinter, and then hand the path to helpers that build a
// quoted shell command, expect status 0 and return what the tool said. The preview test asks Qt's
// own preview widget for its page count instead. The page pictures and a shot of the preview go to
// SCREENSHOT_DIR, outside the temporary folder, so they outlive the run.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The 6 skips "Pages:" itself and atoi skips the spaces after it. Without that line the result is
// -1, which no expected page count equals. With 2>&1 the tool's error text lands in the output and
// so in the failure message.
int PdfPages(const std::string& pdf) {
  const RunResult info = RunCommand("pdfinfo " + Quote(pdf) + " 2>&1");
  EXPECT_EQ(info.status, 0) << info.output;
  const size_t at = info.output.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.output.c_str() + at + 6);
}

// The text poppler finds on one page, UTF-8.
std::string PdfText(const std::string& pdf, int page) {
  // The same number for -f and -l limits the output to one page, and the lone "-" sends the text
  // to standard output instead of a file.
  const RunResult text =
      RunCommand("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + Quote(pdf) + " - 2>&1");
  EXPECT_EQ(text.status, 0) << text.output;
  return text.output;
}

TEST(RichTextPrinting, APdfOfTheReportHasItsCyrillicTextOnItsPages) {
  test_support::TempDir dir;
  const std::string pdf = (dir.path() / "pasport.pdf").string();
  const RichText text = ReadReport(FullReport());
  const shared::Status printed = PrintToPdf(text, QString::fromStdString(pdf));
  ASSERT_TRUE(printed.ok()) << printed.error().Text();
  // Fatal, because the checks below read page 2 and its picture.
  ASSERT_EQ(PdfPages(pdf), 2);  // the page break before "Вторая страница"
  const struct {
    int page;
    std::vector<const char*> lines;
  } pages[] = {
      {1,
       {"Паспорт компьютера", "Иванов П.С.", "Процессор Pentium", "вторая строка", "Память 512 Мб", "HP LaserJet",
        "Модель", "Рисунок:"}},
      {2, {"Вторая страница", "Дата составления : 21.12.2026"}},
  };
  for (const auto& p : pages) {
    const std::string shown = PdfText(pdf, p.page);
    for (const char* line : p.lines) EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
  }
  // Finding the heading on page 2 is not enough: its absence here shows that the break really
  // moved it.
  EXPECT_EQ(PdfText(pdf, 1).find("Вторая страница"), std::string::npos);

  // The pages as pictures, to be looked at.
  std::filesystem::create_directories(SCREENSHOT_DIR);
  const std::string prefix = std::string(SCREENSHOT_DIR) + "/report_pdf";
  // Pictures of an earlier run are removed first, or they could pass for the ones pdftoppm should
  // write now.
  for (int page = 1; page <= 2; ++page) std::filesystem::remove(prefix + "-" + std::to_string(page) + ".png");
  const RunResult png = RunCommand("pdftoppm -png -r 60 " + Quote(pdf) + " " + Quote(prefix) + " 2>&1");
  ASSERT_EQ(png.status, 0) << png.output;
  const QImage first(QString::fromStdString(prefix + "-1.png"));
  // 210 mm / 25.4 * 60 is 496 and 297 mm / 25.4 * 60 rounds up to 702. A picture that failed to
  // load has an empty size and fails here too.
  EXPECT_EQ(first.size(), QSize(496, 702));  // A4 at 60 dots an inch
  // Nothing is drawn into the margins: the outer 12 mm of the page stay white.
  const int margin = 12 * 60 / 25;
  // The margin is integer arithmetic: 720 / 25 gives 28 pixels, just under 12 mm at this
  // resolution. A dark pixel adds 1 to the counter of its zone.
  int dark_inside = 0, dark_outside = 0;
  for (int y = 0; y < first.height(); ++y) {
    for (int x = 0; x < first.width(); ++x) {
      const bool dark = qGray(first.pixel(x, y)) < 160;
      const bool outside = x < margin || y < margin || x >= first.width() - margin || y >= first.height() - margin;
      (outside ? dark_outside : dark_inside) += dark;
    }
  }
  EXPECT_EQ(dark_outside, 0);
  // Guards the margin check: a blank page would have clean margins as well.
  EXPECT_GT(dark_inside, 300);
  EXPECT_FALSE(QImage(QString::fromStdString(prefix + "-2.png")).isNull());
}

// The fields stay -1 when the word or an attribute is not found, far from the positions the tests
// expect.
struct WordBox {
  double x_min = -1, y_min = -1, x_max = -1;
};

// Where poppler finds a word on the first page, in points from the page's top left.
WordBox FindWord(const std::string& pdf, const std::string& word) {
  const RunResult boxes = RunCommand("pdftotext -bbox -f 1 -l 1 " + Quote(pdf) + " - 2>&1");
  EXPECT_EQ(boxes.status, 0) << boxes.output;
  // With both the ">" before and the "</word>" after it, only a whole word matches. The hit is the
  // end of the opening tag, so searching backwards for "<word" finds that tag's start and the
  // substring holds just its attributes.
  const size_t end = boxes.output.find(">" + word + "</word>");
  EXPECT_NE(end, std::string::npos) << word << "\n" << boxes.output;
  WordBox box;
  // EXPECT_NE does not leave the function, and the substring below needs a valid end.
  if (end == std::string::npos) return box;
  const size_t begin = boxes.output.rfind("<word", end);
  const std::string tag = boxes.output.substr(begin, end - begin);
  // Skips the name and the two characters =" after it; atof then stops at the closing quote.
  auto value = [&](const std::string& name) {
    const size_t at = tag.find(name + "=\"");
    return at == std::string::npos ? -1.0 : std::atof(tag.c_str() + at + name.size() + 2);
  };
  box.x_min = value("xMin");
  box.y_min = value("yMin");
  box.x_max = value("xMax");
  return box;
}

// RTF measures in twips, 1440 to the inch, and PDF in points, 72 to the inch, so \li1440 must move
// a word by 72 points. \pard resets the paragraph settings, which keeps one case from leaking into
// the next.
TEST(RichTextPrinting, IndentsAndSpacingKeepTheirSizeOnPaper) {
  test_support::TempDir dir;
  const std::string pdf = (dir.path() / "indents.pdf").string();
  const RichText text = ReadReport(
      "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0"
      "\\pard Aaa\\par\\pard\\li1440 Bbb\\par\\pard\\li720\\fi720 Ccc\\par"
      "\\pard\\sb1440 Ddd\\par\\pard\\qr Eee\\par"
      "\\pard\\li1440{\\*\\pn\\pnlvlblt}Ggg\\par}");
  ASSERT_TRUE(PrintToPdf(text, QString::fromStdString(pdf)).ok());
  // 20 mm is about 56.7 points; the right edge below comes to about 552.8.
  const double left = 20 / 25.4 * 72;            // the left margin, 20 mm
  const double right = 595.28 - 15 / 25.4 * 72;  // A4's width less the right margin, 15 mm
  const struct {
    const char* word;
    double x_min;  // -1: not checked
    double x_max;
  } cases[] = {
      {"Aaa", left, -1},      {"Bbb", left + 72, -1},  // \li1440: an inch
      {"Ccc", left + 72, -1},                          // half an inch of margin and half of first-line indent
      {"Ddd", left, -1},      {"Eee", -1, right},
      {"Ggg", left + 72, -1},  // a list item's text stands at its margin, the bullet before it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const WordBox box = FindWord(pdf, c.word);
    if (c.x_min >= 0) {
      EXPECT_NEAR(box.x_min, c.x_min, 2);
    }
    if (c.x_max >= 0) {
      EXPECT_NEAR(box.x_max, c.x_max, 2);
    }
  }
  // \sb1440: an inch above the line, besides the line itself.
  const double gap = FindWord(pdf, "Ddd").y_min - FindWord(pdf, "Ccc").y_min;
  EXPECT_GT(gap, 72 + 8);
  EXPECT_LT(gap, 72 + 24);
}

TEST(RichTextPrinting, APdfReplacesTheOldFileWholeOrLeavesItAlone) {
  test_support::TempDir dir;
  const std::string pdf = (dir.path() / "report.pdf").string();
  test_support::WriteBytes(pdf, "the old report");
  const RichText text = ReadReport(Fixture("table_template.rtf"));
  ASSERT_TRUE(PrintToPdf(text, QString::fromStdString(pdf)).ok());
  EXPECT_EQ(test_support::ReadBytes(pdf).substr(0, 5), "%PDF-");
  EXPECT_EQ(PdfPages(pdf), 1);
  EXPECT_NE(PdfText(pdf, 1).find("Список:"), std::string::npos);
  // The report is the only entry left, so no helper file remains beside it.
  EXPECT_EQ(test_support::FolderEntries(dir.path()), std::vector<std::string>{"report.pdf"});

  // The folder "missing" does not exist, so the write has to fail, and no file may appear at that
  // path.
  const std::string nowhere = (dir.path() / "missing" / "report.pdf").string();
  const shared::Status failed = PrintToPdf(text, QString::fromStdString(nowhere));
  EXPECT_FALSE(failed.ok());
  EXPECT_FALSE(std::filesystem::exists(nowhere));
}

// The document is printed while an editor shows it, so the page layout used for the printer must
// not stay behind in the document.
TEST(RichTextPrinting, APrinterPrintsTheShownDocumentWithoutChangingItsLayout) {
  test_support::TempDir dir;
  const std::string pdf = (dir.path() / "printer.pdf").string();
  const RichText text = ReadReport(FullReport());
  const std::unique_ptr<QTextDocument> document = ToTextDocument(text);
  QTextEdit edit;
  edit.setDocument(document.get());
  edit.resize(500, 400);
  edit.show();
  // Taken after show(), when the editor has laid the document out to its own width.
  const qreal shown_width = document->textWidth();

  QPrinter printer(QPrinter::HighResolution);
  PreparePrinter(printer);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  EXPECT_EQ(printer.docName(), QStringLiteral("Ordla_2"));
  EXPECT_EQ(PrintDocument(*document, printer), 2);
  EXPECT_EQ(PdfPages(pdf), 2);
  EXPECT_NE(PdfText(pdf, 1).find("Паспорт компьютера"), std::string::npos);

  EXPECT_EQ(document->textWidth(), shown_width);
  // An A4 page at 1200 dots an inch is about 14000 units high, so a height above 10000 would be
  // the printer's page size left in the document.
  EXPECT_FALSE(document->pageSize().isValid() && document->pageSize().height() > 10000);
  EXPECT_TRUE(FromTextDocument(*document, text) == text);
  // The unique_ptr owns the document, so the editor lets go of it before both are destroyed.
  edit.setDocument(nullptr);
}

TEST(RichTextPrinting, ThePrintPreviewShowsThePages) {
  const RichText text = ReadReport(FullReport());
  const std::unique_ptr<QTextDocument> document = ToTextDocument(text);
  const std::unique_ptr<QPrintPreviewDialog> preview = MakePrintPreview(*document, nullptr);
  EXPECT_EQ(preview->printer()->docName(), QStringLiteral("Ordla_2"));
  preview->resize(900, 700);
  preview->show();
  QApplication::processEvents();
  auto* pages = preview->findChild<QPrintPreviewWidget*>();
  ASSERT_NE(pages, nullptr);
  // Makes the widget request its pages again, so the count below comes from a finished pass.
  pages->updatePreview();
  QApplication::processEvents();
  EXPECT_EQ(pages->pageCount(), 2);
  std::filesystem::create_directories(SCREENSHOT_DIR);
  EXPECT_TRUE(preview->grab().save(QString::fromUtf8(SCREENSHOT_DIR) + QStringLiteral("/report_print_preview.png")));
  preview->close();
}

}  // namespace
}  // namespace console::ui::reports
