// The report document in a QTextDocument and back: what the window shows, what an edit
// in it gives the model, and the positions the template engine counts.

#include "console/ui/reports/rich_text_document.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/reports/rtf_writer.h"
#include "shared/qt/qt_text.h"
#include "shared/text/codepage.h"
#include "tests/console_ui_reports/report_documents.h"
#include "tests/support/run_command.h"

namespace console::ui::reports {
namespace {

using console::reports::Align;
using console::reports::CharFormat;
using console::reports::ListKind;
using console::reports::Picture;
using console::reports::PictureType;
using console::reports::RichText;
using console::reports::Unit;
using console::reports::UnitKind;
using console::reports::WriteRtf;
using shared::qt::Rus;
using shared::text::Ru;

// The pictures come back in document order, repeats included, so the checks below can compare the
// picture at one index before and after an edit.
std::vector<Picture> Pictures(const RichText& text) {
  std::vector<Picture> out;
  for (const Unit& u : text.Units()) {
    if (u.kind == UnitKind::kPicture) out.push_back(text.PictureOf(u));
  }
  return out;
}

size_t Rows(const RichText& text) {
  size_t n = 0;
  // The comparison adds 1 for a row end and 0 for any other unit, so a table counts by its rows
  // and not by its cells.
  for (const Unit& u : text.Units()) n += u.kind == UnitKind::kRowEnd;
  return n;
}

// A cursor on the first occurrence of `utf8` in the document, with it selected.
QTextCursor Find(QTextDocument& document, const char* utf8) {
  // The search starts at the top of the document and ignores case, so a search word must not occur
  // earlier in any spelling. It also matches only inside one block. If nothing matches, the
  // failure is recorded and the test goes on with a null cursor.
  QTextCursor found = document.find(Rus(utf8));
  EXPECT_FALSE(found.isNull()) << utf8;
  return found;
}

// Equality of the models and equality of the written RTF are checked separately, and the RTF of
// both is printed on failure. FromTextDocument also gets the model the document was made from: a
// metafile, for one, is only a drawn box in the window, so its data has to come from there.
TEST(RichTextDocument, EveryDocumentComesBackFromTheTextDocumentUnchanged) {
  for (const DocumentCase& c : DocumentCases()) {
    SCOPED_TRACE(c.name);
    const RichText text = ReadReport(c.rtf);
    const std::unique_ptr<QTextDocument> document = ToTextDocument(text);
    const RichText back = FromTextDocument(*document, text);
    EXPECT_TRUE(back == text) << "shown:\n" << WriteRtf(text) << "\nback:\n" << WriteRtf(back);
    EXPECT_EQ(WriteRtf(back), WriteRtf(text));
    // A second showing of what came back changes nothing either.
    const std::unique_ptr<QTextDocument> again = ToTextDocument(back);
    // Here the model that came back serves as the original, but the result is still compared with
    // the first one, so a loss in either round shows up.
    EXPECT_TRUE(FromTextDocument(*again, back) == text);
  }
}

// Each unit of the model must take exactly one position in the QTextDocument, apart from the shift
// the case names. The test goes from model to document and back for the same index, then looks at
// the character standing there.
TEST(RichTextDocument, EveryModelPositionIsTheSameCharacterInTheTextDocument) {
  for (const DocumentCase& c : DocumentCases()) {
    SCOPED_TRACE(c.name);
    const RichText text = ReadReport(c.rtf);
    const std::unique_ptr<QTextDocument> document = ToTextDocument(text);
    const std::vector<Unit>& units = text.Units();
    for (size_t i = 0; i < units.size(); ++i) {
      // The conversion walks the document; in a long one it is checked now and then.
      const bool convert = c.shift < 0 || units.size() < 2000 || i % 97 == 0;
      // In a long document only indexes 0, 97, 194 and so on go through DocumentPosition. For the
      // others the position is computed from the shift, and TextPosition and the character checks
      // below still test it.
      const int at = convert ? DocumentPosition(*document, i) : static_cast<int>(i) + c.shift;
      if (c.shift >= 0) {
        ASSERT_EQ(at, static_cast<int>(i) + c.shift);
      }
      EXPECT_EQ(TextPosition(*document, at), i);
      const char16_t shown = document->characterAt(at).unicode();
      SCOPED_TRACE("position " + std::to_string(i));
      switch (units[i].kind) {
        case UnitKind::kChar: {
          const char32_t code = units[i].code;
          // Control characters, U+2028, U+2029, U+00A0 and everything from U+D800 up must appear
          // as one U+FFFD. A real U+2029 would look like a paragraph end and a U+FFFC like a
          // picture, and a code above U+FFFF would take two positions and move all that follows.
          // The tab is the one control character shown as itself.
          const bool plain = code >= 0x20 && code < 0xD800 && code != 0x2028 && code != 0x2029 && code != 0xA0;
          if (plain || code == '\t') {
            EXPECT_EQ(shown, static_cast<char16_t>(code));
          } else {
            EXPECT_EQ(shown, QChar::ReplacementCharacter);
          }
          break;
        }
        case UnitKind::kLineBreak:
          EXPECT_EQ(shown, QChar::LineSeparator);
          break;
        case UnitKind::kPicture:
          EXPECT_EQ(shown, QChar::ObjectReplacementCharacter);
          break;
        default:  // a block separator, a frame mark, or the document's own end
          EXPECT_TRUE(shown == QChar::ParagraphSeparator || shown == 0xFDD0 || shown == 0xFDD1 ||
                      at == document->characterCount() - 1)
              << std::hex << static_cast<int>(shown);
      }
    }
    // Past the model's end only the block that QTextDocument keeps after a table.
    const int extra = !units.empty() && units.back().kind == UnitKind::kRowEnd ? 1 : 0;
    if (c.shift >= 0) {
      EXPECT_EQ(document->characterCount(), static_cast<int>(text.Length()) + c.shift + extra);
    }
  }
}

// A QTextDocument always has a last block, so a text with its final paragraph end and one without
// it look the same there. The way back must still tell them apart and must not add an end that the
// fragment never had.
TEST(RichTextDocument, AFragmentWithoutItsParagraphEndAndAnEmptyTextComeBackAsTheyWere) {
  const RichText whole = ReadReport(Fixture("rich_edit_template.rtf"));
  const size_t at = whole.PlainText().find("[GET|CurrDate]");
  ASSERT_NE(at, std::string::npos);
  // The offset found in PlainText serves as a model position, which works because each unit gives
  // one byte there. The range takes the 5 characters before the field and the 14 of the field
  // itself, and stops short of the paragraph end.
  const RichText fragment = whole.CopyRange(at - 5, at + 14);
  const std::unique_ptr<QTextDocument> document = ToTextDocument(fragment);
  EXPECT_EQ(document->toPlainText(), Rus("очка [GET|CurrDate]"));
  EXPECT_TRUE(FromTextDocument(*document, fragment) == fragment);

  const RichText empty;
  const std::unique_ptr<QTextDocument> nothing = ToTextDocument(empty);
  EXPECT_TRUE(nothing->isEmpty());
  // The one block of an empty document must not turn into a paragraph end. Compare the case below
  // where everything is deleted from a full report: there a single "\n" remains.
  EXPECT_EQ(FromTextDocument(*nothing, empty).Length(), 0u);
}

TEST(RichTextDocument, ShowsFormatsListsPageBreaksTablesAndPictures) {
  const RichText text = ReadReport(FullReport());
  const std::unique_ptr<QTextDocument> document = ToTextDocument(text);

  const QTextBlock title = document->firstBlock();
  EXPECT_EQ(title.text(), Rus("Паспорт компьютера"));
  // The alignment value can carry vertical flags too, so only its horizontal part is compared.
  EXPECT_EQ(title.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  const QTextCharFormat heading = Find(*document, "Паспорт").charFormat();
  EXPECT_EQ(heading.fontFamilies().toStringList(), QStringList{QStringLiteral("Arial")});
  // \fs counts half points, so \fs32 is 16 points.
  EXPECT_EQ(heading.fontPointSize(), 16);
  EXPECT_EQ(heading.fontWeight(), QFont::Bold);
  EXPECT_TRUE(heading.fontUnderline());
  // The colour table opens with an empty entry, number 0, for the automatic colour. That makes
  // \cf1 the red and \cf2 the dark blue.
  EXPECT_EQ(heading.foreground().color(), QColor(0, 0, 128));

  const QTextBlock owner = Find(*document, "Бухгалтерия").block();
  EXPECT_EQ(owner.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
  // Twips become pixels at 1440 to the inch and 96 pixels to the inch, which is 15 twips a pixel:
  // 720 gives 48, and below 360 gives 24, 120 gives 8 and 240 gives 16.
  EXPECT_DOUBLE_EQ(owner.blockFormat().leftMargin(), 48);  // \li720: half an inch
  EXPECT_DOUBLE_EQ(owner.blockFormat().rightMargin(), 24);
  EXPECT_DOUBLE_EQ(owner.blockFormat().topMargin(), 8);
  EXPECT_DOUBLE_EQ(owner.blockFormat().bottomMargin(), 16);
  EXPECT_TRUE(Find(*document, "Иванов").charFormat().fontItalic());
  EXPECT_EQ(Find(*document, "512").charFormat().foreground().color(), QColor(255, 0, 0));

  // One bulleted list of two paragraphs (the first broken by a line break), then a
  // numbered one; the hanging bullet is not drawn left of the margin.
  const QTextList* bullets = Find(*document, "Процессор").block().textList();
  ASSERT_NE(bullets, nullptr);
  EXPECT_EQ(bullets->format().style(), QTextListFormat::ListDisc);
  EXPECT_EQ(bullets->count(), 2);
  // The paragraph has \fi-360, but the window shows an indent of 0. An edit must therefore not
  // take this 0 for a change by the user, which the list case further down checks.
  EXPECT_EQ(Find(*document, "Процессор").block().blockFormat().textIndent(), 0);
  const QTextList* numbers = Find(*document, "Один").block().textList();
  ASSERT_NE(numbers, nullptr);
  EXPECT_EQ(numbers->format().style(), QTextListFormat::ListDecimal);
  // Only the first item carries the \pn group. The second belongs to the same list because no
  // \pard comes between them.
  EXPECT_EQ(numbers->count(), 2);

  EXPECT_EQ(Find(*document, "Вторая страница").block().blockFormat().pageBreakPolicy(),
            QTextFormat::PageBreak_AlwaysBefore);

  QTextTable* table = Find(*document, "HP LaserJet").currentTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rows(), 1);
  ASSERT_EQ(table->columns(), 2);
  const QList<QTextLength> widths = table->format().columnWidthConstraints();
  ASSERT_EQ(widths.size(), 2);
  // \cellx gives the right boundary of a cell and not its width: the cells end at 2500 and 7000,
  // so they are 2500 and 4500 twips wide, at 15 twips a pixel.
  EXPECT_DOUBLE_EQ(widths[0].rawValue(), 2500 / 15.0);
  EXPECT_DOUBLE_EQ(widths[1].rawValue(), 4500 / 15.0);
  // \brdrw10 is only two thirds of a pixel, yet the border has to be a whole pixel wide.
  EXPECT_EQ(table->cellAt(0, 1).format().toTableCellFormat().topBorder(), 1);

  // A picture stands in the text as U+FFFC, so the first such character is picture number 0.
  const QTextCursor picture = Find(*document, QString(QChar::ObjectReplacementCharacter).toUtf8().constData());
  const QTextImageFormat image = picture.charFormat().toImageFormat();
  EXPECT_EQ(image.name(), PictureName(0));
  EXPECT_EQ(image.width(), 40);  // \picwgoal600
  const QImage shown = document->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
  // The stored image keeps its own single pixel. The 40 pixels on the page come from the image
  // format alone.
  ASSERT_EQ(shown.size(), QSize(1, 1));
  EXPECT_EQ(QColor(shown.pixel(0, 0)), QColor(255, 0, 0));
}

TEST(RichTextDocument, TablesTakeEveryRowsCellsOnOneGrid) {
  const RichText text = ReadReport(RowsOfDifferentCells());
  const std::unique_ptr<QTextDocument> document = ToTextDocument(text);
  QTextTable* table = Find(*document, "r1c1").currentTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Find(*document, "r3").currentTable(), table);
  ASSERT_EQ(table->rows(), 3);
  // The inner boundaries 1000, 2000 and 3000 and the right edge at 6000 make four
  // columns; each cell spans up to its own boundary and a row's last cell to the edge.
  ASSERT_EQ(table->columns(), 4);
  // With columns ending at 1000, 2000, 3000 and 6000, the first row's cell up to 2000 spans two
  // columns and its last cell takes the other two. In the second row the cells span 1, 2 and 1,
  // the last one reaching 6000 although its own boundary is 5000. The single cell of the third row
  // spans all four.
  const struct { int row, column, span; } cells[] = {{0, 0, 2}, {0, 2, 2}, {1, 0, 1}, {1, 1, 2}, {1, 3, 1}, {2, 0, 4}};
  for (const auto& c : cells) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    EXPECT_EQ(table->cellAt(c.row, c.column).columnSpan(), c.span);
    // For a column covered by a span, cellAt returns the spanning cell, whose column() is the one
    // where it starts. Equality thus proves that a cell begins exactly here.
    EXPECT_EQ(table->cellAt(c.row, c.column).column(), c.column);
  }
  // Only the first cell of the first row asks for a border. The other checks make sure that it
  // does not spread to the cell beside it or to those below.
  EXPECT_EQ(table->cellAt(0, 0).format().toTableCellFormat().bottomBorder(), 1);
  EXPECT_EQ(table->cellAt(0, 2).format().toTableCellFormat().bottomBorder(), 0);
  EXPECT_EQ(table->cellAt(1, 0).format().toTableCellFormat().bottomBorder(), 0);
  EXPECT_EQ(table->cellAt(1, 1).format().toTableCellFormat().topBorder(), 0);
  EXPECT_EQ(table->cellAt(1, 3).format().toTableCellFormat().topBorder(), 0);
}

// The 150 rows have 150 different inner boundaries and one right edge, so a single grid would need
// 151 columns by 150 rows, or 22650 cells. That is over the 20000 checked below, so the rows must
// be split.
TEST(RichTextDocument, RowsTooIrregularForOneGridBecomeSeveralTables) {
  const RichText text = ReadReport(IrregularRows(150));
  const std::unique_ptr<QTextDocument> document = ToTextDocument(text);
  const QList<QTextFrame*> frames = document->rootFrame()->childFrames();
  ASSERT_GE(frames.size(), 2);
  int rows = 0;
  for (QTextFrame* frame : frames) {
    auto* table = qobject_cast<QTextTable*>(frame);
    ASSERT_NE(table, nullptr);
    EXPECT_LE(table->rows() * table->columns(), 20000);
    rows += table->rows();
  }
  // The split may neither drop a row nor repeat one.
  EXPECT_EQ(rows, 150);
  // Each block between two tables puts what follows one position on.
  const size_t end = text.PlainText().rfind("end");
  const int at = DocumentPosition(*document, end);
  // Two tables cannot touch in a QTextDocument, so each joint costs one block: n tables have n - 1
  // joints. This growing offset is why the case has the shift -1 in the position test.
  EXPECT_EQ(at, static_cast<int>(end) + static_cast<int>(frames.size()) - 1);
  EXPECT_EQ(document->toRawText().mid(at, 3), QStringLiteral("end"));
  EXPECT_EQ(TextPosition(*document, at), end);
}

TEST(RichTextDocument, MetafilesAreShownAsABoxOfTheirSize) {
  auto one_picture = [](const std::string& pict) {
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0 x" + pict + "y\\par}";
  };
  const struct {
    std::string name;
    std::string rtf;
    QSize shown;  // in pixels
    QSize box;    // the image drawn for it
  } cases[] = {
      // \picwgoal1000 at \picscalex50: 500 twips.
      {"WMF with its goal size scaled", Fixture("wmf_picture.rtf"), QSize(33, 33), QSize(33, 33)},
      // \picw and \pich of a metafile are hundredths of a millimetre: one inch by two.
      {"EMF without a goal size", one_picture("{\\pict\\emfblip\\picw2540\\pich5080 0102}"), QSize(96, 192),
       QSize(96, 192)},
      {"hostile goal size", one_picture("{\\pict\\wmetafile8\\picwgoal999999999\\pichgoal99999999 0102}"),
       QSize(4000, 4000), QSize(512, 512)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RichText text = ReadReport(c.rtf);
    const std::unique_ptr<QTextDocument> document = ToTextDocument(text);
    // The three bytes are U+FFFC in UTF-8, the character that stands for a picture.
    const QTextImageFormat image = Find(*document, "\xEF\xBF\xBC").charFormat().toImageFormat();
    // The tolerance of one pixel covers the rounding: 500 twips are 33.3 pixels.
    EXPECT_NEAR(image.width(), c.shown.width(), 1);
    EXPECT_NEAR(image.height(), c.shown.height(), 1);
    const QImage box = document->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
    // The drawn box has a smaller limit than the size on the page: the huge goal size is shown at
    // 4000 by 4000 pixels from an image of 512 by 512.
    EXPECT_NEAR(box.width(), c.box.width(), 1);
    EXPECT_NEAR(box.height(), c.box.height(), 1);
    // The limits apply to the display only. The size words of the model come back as they were
    // read, even where the window shows less.
    EXPECT_TRUE(FromTextDocument(*document, text) == text);
  }
}

// `edit` changes a document freshly made from the full report, and `check` gets the model read
// back from it beside the untouched original. A failed ASSERT inside `check` leaves only that
// lambda, so the remaining cases still run.
struct EditCase {
  std::string name;
  std::function<void(QTextDocument&)> edit;
  std::function<void(const RichText& back, const RichText& original)> check;
};

// Gives the format of the first character of the match. Unlike Find, this search respects case. A
// missing text is recorded as a failure and position 0 is used instead, since npos is no position
// to ask for.
CharFormat FormatOf(const RichText& text, const char* utf8) {
  const size_t at = text.PlainText().find(Ru(utf8));
  EXPECT_NE(at, std::string::npos) << utf8;
  return text.FormatAt(at == std::string::npos ? 0 : at);
}

console::reports::ParaFormat ParaOf(const RichText& text, const char* utf8) {
  const size_t at = text.PlainText().find(Ru(utf8));
  EXPECT_NE(at, std::string::npos) << utf8;
  return text.ParaFormatAt(at == std::string::npos ? 0 : at);
}

TEST(RichTextDocument, EditsInTheWindowReachTheModelAndKeepWhatTheyDoNotTouch) {
  const std::vector<EditCase> cases = {
      {"text typed into a table cell",
       [](QTextDocument& d) { Find(d, "HP LaserJet").insertText(Rus("Принтер Canon")); },
       [](const RichText& back, const RichText& original) {
         EXPECT_NE(back.PlainText().find(Ru("Принтер Canon\nвторой\n")), std::string::npos);
         ASSERT_EQ(Rows(back), 1u);
         EXPECT_TRUE(ParaOf(back, "Принтер Canon").in_table);
         EXPECT_TRUE(FormatOf(back, "Принтер Canon").bold);
         // "Принтер Canon" has 13 characters and "HP LaserJet" has 11, so the text grows by 2 and
         // no paragraph or cell end is lost.
         EXPECT_EQ(back.Length(), original.Length() + 2);
       }},
      {"the font dialog applied to a selection",
       [](QTextDocument& d) {
         // As the font dialog gives it: the font preset from the selection, changed.
         QFont font(QStringLiteral("DejaVu Sans"));
         font.setPointSizeF(14);
         font.setBold(true);
         font.setItalic(true);
         QTextCharFormat chosen;
         chosen.setFont(font);
         chosen.setForeground(QColor(0, 128, 0));
         Find(d, "Иванов").mergeCharFormat(chosen);
       },
       [](const RichText& back, const RichText&) {
         const CharFormat f = FormatOf(back, "Иванов");
         EXPECT_EQ(f.font.name, "DejaVu Sans");
         // A QFont knows nothing of the RTF family word, so a font new to the report is written as
         // fnil. The text that was not touched must keep its froman and the pitch from \fprq2.
         EXPECT_EQ(f.font.family, "fnil");
         EXPECT_EQ(f.size_half_points, 28);
         EXPECT_TRUE(f.bold);
         EXPECT_TRUE(f.italic);
         // The model holds colours as 0xRRGGBB.
         EXPECT_EQ(f.color, 0x008000);
         const CharFormat untouched = FormatOf(back, "П.С.");
         EXPECT_EQ(untouched.font.name, "Times New Roman");
         EXPECT_EQ(untouched.font.family, "froman");
         EXPECT_EQ(untouched.font.pitch, 2);
       }},
      {"alignment to the right",
       [](QTextDocument& d) {
         QTextBlockFormat right;
         right.setAlignment(Qt::AlignRight);
         // The merge sets only the alignment, so the left indent of 720 twips has to survive.
         Find(d, "Бухгалтерия").mergeBlockFormat(right);
       },
       [](const RichText& back, const RichText& original) {
         EXPECT_EQ(ParaOf(back, "Бухгалтерия").align, Align::kRight);
         EXPECT_EQ(ParaOf(back, "Бухгалтерия").left_indent, 720);
         EXPECT_EQ(ParaOf(back, "Паспорт").align, Align::kCenter);
         EXPECT_EQ(back.PlainText(), original.PlainText());
       }},
      {"a list ended and a list item's margin moved",
       [](QTextDocument& d) {
         const QTextBlock first = Find(d, "Процессор").block();
         first.textList()->remove(first);
         QTextBlockFormat margin;
         margin.setLeftMargin(60);
         Find(d, "Память").mergeBlockFormat(margin);
       },
       [](const RichText& back, const RichText& original) {
         EXPECT_EQ(ParaOf(back, "Процессор").list, ListKind::kNone);
         EXPECT_EQ(ParaOf(back, "Процессор").first_indent, 0);
         EXPECT_EQ(ParaOf(back, "Память").list, ListKind::kBullet);
         // The 60 pixels set in the window are 900 twips at 15 to the pixel.
         EXPECT_EQ(ParaOf(back, "Память").left_indent, 900);
         EXPECT_EQ(ParaOf(back, "Память").first_indent, -360);  // as read: the window showed it unchanged
         EXPECT_EQ(ParaOf(back, "Один").list, ListKind::kNumbered);
         EXPECT_EQ(back.PlainText(), original.PlainText());
       }},
      {"a picture put in from a file",
       [](QTextDocument& d) {
         QImage loaded(2, 3, QImage::Format_RGB32);
         loaded.fill(Qt::blue);
         d.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///tmp/logo.png")), loaded);
         QTextImageFormat image;
         image.setName(QStringLiteral("file:///tmp/logo.png"));
         QTextCursor at = Find(d, "Дата");
         // Moving the cursor to the start drops the selection that Find made. Without this the
         // picture would replace the word.
         at.setPosition(at.selectionStart());
         at.insertImage(image);
       },
       [](const RichText& back, const RichText& original) {
         const std::vector<Picture> pictures = Pictures(back);
         ASSERT_EQ(pictures.size(), 2u);
         EXPECT_EQ(pictures[0], Pictures(original)[0]);
         EXPECT_EQ(pictures[1].type, PictureType::kPng);
         EXPECT_EQ(pictures[1].type_word, "pngblip");
         QImage decoded;
         ASSERT_TRUE(decoded.loadFromData(reinterpret_cast<const uchar*>(pictures[1].data.data()),
                                          static_cast<int>(pictures[1].data.size()), "PNG"));
         EXPECT_EQ(decoded.size(), QSize(2, 3));
         EXPECT_EQ(QColor(decoded.pixel(1, 2)), QColor(Qt::blue));
         // The file gives no size in twips, so it follows from the pixels at 15 twips each: 2 give
         // 30 and 3 give 45.
         EXPECT_EQ(pictures[1].size_words, "\\picw2\\pich3\\picwgoal30\\pichgoal45");
       }},
      {"text with the picture in it deleted",
       [](QTextDocument& d) {
         QTextCursor from = Find(d, "Рисунок");
         const QTextCursor to = Find(d, "конец");
         // The anchor stays at the start of the first word, so the selection runs over the picture
         // to the end of the last word.
         from.setPosition(to.selectionEnd(), QTextCursor::KeepAnchor);
         from.removeSelectedText();
       },
       [](const RichText& back, const RichText& original) {
         EXPECT_TRUE(Pictures(back).empty());
         // The 16 are "Рисунок: " with 9, the picture with 1 and " конец" with 6. The paragraph
         // end stays.
         EXPECT_EQ(back.Length(), original.Length() - 16);
         EXPECT_EQ(Rows(back), 1u);
       }},
      {"a table pasted in",
       [](QTextDocument& d) {
         QTextCursor at = Find(d, "Вторая страница");
         at.setPosition(at.selectionStart());
         at.insertHtml(QStringLiteral("<table><tr><td>x1</td><td>y1</td></tr><tr><td>x2</td><td>y2</td></tr></table>"));
       },
       [](const RichText& back, const RichText&) {
         // Two pasted rows and the one the report already had.
         ASSERT_EQ(Rows(back), 3u);
         // Two rows of two cells give four line ends: the end of a row's last cell is also the end
         // of the row.
         EXPECT_NE(back.PlainText().find("x1\ny1\nx2\ny2\n"), std::string::npos);
         for (const Unit& u : back.Units()) {
           if (u.kind == UnitKind::kRowEnd) {
             EXPECT_EQ(back.RowOf(u).cells.size(), 2u);
           }
         }
       }},
      {"everything selected and deleted",
       [](QTextDocument& d) {
         QTextCursor all(&d);
         all.select(QTextCursor::Document);
         all.removeSelectedText();
       },
       [](const RichText& back, const RichText&) {
         // The block that a QTextDocument always keeps comes back as one empty paragraph.
         EXPECT_EQ(back.PlainText(), "\n");
         EXPECT_TRUE(Pictures(back).empty());
         EXPECT_EQ(Rows(back), 0u);
       }},
      {"an empty paragraph added by Enter",
       [](QTextDocument& d) {
         QTextCursor at = Find(d, "Паспорт компьютера");
         at.setPosition(at.selectionEnd());
         at.insertBlock();
       },
       [](const RichText& back, const RichText&) {
         const std::vector<console::reports::Line> lines = back.Lines();
         ASSERT_GE(lines.size(), 2u);
         EXPECT_EQ(lines[1].text, "");
         // insertBlock copies the format of the paragraph it splits, so the new line is centred
         // like the title.
         EXPECT_EQ(lines[1].format.align, Align::kCenter);
       }},
  };
  const RichText original = ReadReport(FullReport());
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new document, so no edit sees the result of another.
    const std::unique_ptr<QTextDocument> document = ToTextDocument(original);
    c.edit(*document);
    const RichText back = FromTextDocument(*document, original);
    c.check(back, original);
    // What the edit gave is a document the RTF writer and reader agree on.
    EXPECT_TRUE(ReadReport(WriteRtf(back)) == back) << WriteRtf(back);
  }
}

TEST(RichTextDocument, TheFontDialogStartsFromTheSelectionAndChangesOnlyIt) {
  const RichText original = ReadReport(FullReport());
  const std::unique_ptr<QTextDocument> document = ToTextDocument(original);
  // The selection stops before "С.", which leaves text of the same run just behind it to show that
  // the font does not leak out.
  QTextCursor selection = Find(*document, "Иванов П.");
  SelectionFont font = FontOfSelection(selection);
  EXPECT_EQ(font.font.families().value(0), QStringLiteral("Times New Roman"));
  EXPECT_EQ(font.font.pointSizeF(), 12);
  EXPECT_TRUE(font.font.italic());
  // Text in the automatic colour gives an invalid QColor, not black. Applying an invalid colour at
  // the end of this test leads back to kAutoColor.
  EXPECT_FALSE(font.color.isValid());
  const SelectionFont red = FontOfSelection(Find(*document, "512"));
  EXPECT_EQ(red.color, QColor(255, 0, 0));

  font.font.setFamilies({QStringLiteral("DejaVu Sans")});
  font.font.setPointSizeF(18);
  font.font.setUnderline(true);
  font.color = QColor(0, 0, 255);
  ApplyFontToSelection(selection, font);
  const RichText back = FromTextDocument(*document, original);
  for (const char* changed : {"Иванов", "П."}) {
    SCOPED_TRACE(changed);
    const CharFormat f = FormatOf(back, changed);
    EXPECT_EQ(f.font.name, "DejaVu Sans");
    EXPECT_EQ(f.size_half_points, 36);
    // Nothing below sets italic. It comes from the font read off the selection, so the dialog must
    // start from that font.
    EXPECT_TRUE(f.italic);
    EXPECT_TRUE(f.underline);
    EXPECT_EQ(f.color, 0x0000FF);
  }
  const CharFormat after = FormatOf(back, "С.");
  EXPECT_EQ(after.font.name, "Times New Roman");
  EXPECT_FALSE(after.underline);
  EXPECT_EQ(FormatOf(back, "Бухгалтерия").size_half_points, 24);
  EXPECT_EQ(back.PlainText(), original.PlainText());

  // Back to the window's text colour.
  font.color = QColor();
  // The cursor still selects the same text, since only formats have changed.
  ApplyFontToSelection(selection, font);
  EXPECT_EQ(FormatOf(FromTextDocument(*document, original), "Иванов").color, console::reports::kAutoColor);
}

TEST(RichTextDocument, AMetafileKeepsItsDataThroughAnEdit) {
  const RichText original = ReadReport(Fixture("wmf_picture.rtf"));
  const std::unique_ptr<QTextDocument> document = ToTextDocument(original);
  // A new cursor stands at position 0, so the 7 typed characters push the picture along. Its data
  // must still be found, and so cannot depend on the old position.
  QTextCursor(document.get()).insertText(Rus("Схема: "));
  const RichText back = FromTextDocument(*document, original);
  ASSERT_EQ(Pictures(back).size(), 1u);
  EXPECT_EQ(Pictures(back)[0], Pictures(original)[0]);
  EXPECT_EQ(Pictures(back)[0].type, PictureType::kWmf);
  EXPECT_EQ(back.PlainText(), Ru("Схема: ") + original.PlainText());
}

// The report in the text control the window shows it in, drawn at 100 % here and at
// 200 % by a run of this test under QT_SCALE_FACTOR=2.
TEST(RichTextDocumentView, ShowsTheReportInATextEdit) {
  const char* scale = std::getenv("QT_SCALE_FACTOR");
  const bool doubled = scale != nullptr && std::string(scale) == "2";
  const struct {
    const char* shot;
    std::string rtf;
  } cases[] = {
      {"report_document", FullReport()},
      {"report_tables", Fixture("table_template.rtf").substr(0, Fixture("table_template.rtf").rfind('}')) +
                            RowsOfDifferentCells().substr(RowsOfDifferentCells().find("\\pard before"))},
  };
  std::filesystem::create_directories(SCREENSHOT_DIR);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shot);
    const RichText text = ReadReport(c.rtf);
    const std::unique_ptr<QTextDocument> document = ToTextDocument(text);
    QTextEdit edit;
    edit.setObjectName(QStringLiteral("RichEdit1"));
    // The editor does not take ownership of the document. The pointer above keeps it alive and it
    // is detached again before the two are destroyed.
    edit.setDocument(document.get());
    edit.setReadOnly(true);
    edit.resize(640, 560);
    edit.show();
    const QImage shot = edit.grab().toImage();
    // The grab is in device pixels, so the widget of 640 gives 1280 at the double scale.
    EXPECT_EQ(shot.width(), doubled ? 1280 : 640);
    const QString name = QString::fromUtf8(SCREENSHOT_DIR) + QLatin1Char('/') + QLatin1String(c.shot) +
                         (doubled ? QStringLiteral("_200.png") : QStringLiteral(".png"));
    EXPECT_TRUE(shot.save(name, "PNG"));
    // The table's borders and the letters are drawn: dark pixels on the page.
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) dark += qGray(shot.pixel(x, y)) < 100;
    }
    // An empty page would have hardly any dark pixels, so the threshold tells a drawn report from
    // a blank one without comparing images exactly.
    EXPECT_GT(dark, 500);
    edit.setDocument(nullptr);
  }
}

TEST(RichTextDocumentView, ShowsTheReportAtTwoHundredPercent) {
  if (std::getenv("QT_SCALE_FACTOR") != nullptr) GTEST_SKIP() << "this is the run at another scale";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // Qt reads the scale factor when the application starts, so the other scale needs a new process
  // of this same binary. The filter limits it to the drawing test, and the offscreen platform
  // needs no display. Its error output is joined to the rest so that a failure shows it here.
  const test_support::RunResult run = test_support::RunCommand(
      "env QT_SCALE_FACTOR=2 QT_QPA_PLATFORM=offscreen LSAN_OPTIONS=suppressions=" + std::string(LSAN_SUPPRESSIONS) +
      " '" + self + "' --gtest_filter=RichTextDocumentView.ShowsTheReportInATextEdit 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  // A picture that is missing or cannot be read loads as a null image of width 0, so this also
  // checks that the file is there.
  EXPECT_EQ(QImage(QString::fromUtf8(SCREENSHOT_DIR) + QStringLiteral("/report_document_200.png")).width(), 1280);
}

}  // namespace
}  // namespace console::ui::reports
