// Range copy, insertion and replacement as the template engine uses them: positions
// count every paragraph end and line break as one character, copies keep their
// formatting, pictures and whole table rows, replaced text takes the formatting at the
// start of the range.

#include "console/reports/rich_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/reports/rtf_reader.h"
#include "console/reports/rtf_writer.h"
#include "shared/text/codepage.h"

namespace console::reports {
namespace {

using shared::text::Ru;

// A centred bold heading with a marker, a paragraph with a picture, a table row of two
// cells, a bulleted paragraph with a line break, and a last paragraph.
const char kTemplate[] =
    "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}{\\f1\\fcharset204 Courier New;}}"
    "{\\colortbl;\\red0\\green0\\blue255;}"
    "\\pard\\qc\\f0\\fs32\\b Head [GET|DevName] end\\b0\\par"
    "\\pard\\li360 one {\\pict\\picw1\\pich1\\pngblip 89504e470d0a1a0a} two\\par"
    "\\trowd\\trgaph108\\cellx1000\\cellx2000\\pard\\intbl\\f1 c1\\cell\\cf1 c2\\cell\\row"
    "\\pard{\\*\\pn\\pnlvlblt}\\f0\\i x\\line y\\par"
    "\\pard tail\\par}";
// 0         1         2              3
// 0123456789012345678901234 5678 90 123 4 5 67890
// Head [GET|DevName] end\n  one \1 two\n c1\n c2\n x\n y\n tail\n

RichText Template() {
  auto read = ReadRtf(kTemplate);
  EXPECT_TRUE(read.ok());
  // EXPECT_TRUE does not stop a failing read, and ASSERT_TRUE cannot be used in a function that
  // returns a value, so an empty document stands in.
  return read.ok() ? std::move(*read) : RichText{};
}

size_t Pictures(const RichText& text) {
  size_t n = 0;
  for (const Unit& u : text.Units()) n += u.kind == UnitKind::kPicture;
  return n;
}

// The last cell of a row ends in kRowEnd instead of kCellEnd, so counting these units counts whole
// rows.
size_t Rows(const RichText& text) {
  size_t n = 0;
  for (const Unit& u : text.Units()) n += u.kind == UnitKind::kRowEnd;
  return n;
}

TEST(RichText, PositionsCountEveryParagraphEndAndLineBreakOnce) {
  const RichText text = Template();
  EXPECT_EQ(text.PlainText(), "Head [GET|DevName] end\none \x01 two\nc1\nc2\nx\ny\ntail\n");
  EXPECT_EQ(text.Length(), 48u);
  EXPECT_EQ(text.Text(5, 18), "[GET|DevName]");
  EXPECT_EQ(text.Text(36, 39), "c2\n");
  // Six paragraph or cell ends and one line break: Lines() splits at the break too.
  EXPECT_EQ(text.Lines().size(), 7u);
}

struct CopyCase {
  std::string name;
  // Half-open: `from` is included, `to` is not.
  size_t from, to;
  std::string plain;
  size_t pictures;
  size_t rows;
};

TEST(RichText, CopyRangeKeepsFormattingPicturesAndWholeRows) {
  const RichText text = Template();
  // A row survives only when the range covers all of it, 33 to 39. Cut at either side, its cells
  // still give their text and line ends but no row end. A range past the end is clamped, so 46 to
  // 99 gives the last two positions.
  const std::vector<CopyCase> cases = {
      {"inside a paragraph", 5, 18, "[GET|DevName]", 0, 0},
      {"a whole paragraph", 23, 33, "one \x01 two\n", 1, 0},
      {"the picture alone", 27, 28, "\x01", 1, 0},
      {"across paragraphs", 19, 27, "end\none ", 0, 0},
      {"the whole table", 33, 39, "c1\nc2\n", 0, 1},
      {"from before the table into the row after it", 29, 41, "two\nc1\nc2\nx\n", 0, 1},
      {"a row cut at its start", 37, 39, "2\n", 0, 0},
      {"a row cut at its end", 33, 37, "c1\nc", 0, 0},
      {"everything", 0, 48, text.PlainText(), 1, 1},
      {"nothing", 10, 10, "", 0, 0},
      {"past the end", 46, 99, "l\n", 0, 0},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RichText part = text.CopyRange(c.from, c.to);
    EXPECT_EQ(part.PlainText(), c.plain);
    EXPECT_EQ(Pictures(part), c.pictures);
    EXPECT_EQ(Rows(part), c.rows);
    // An empty copy has no first character whose format could be compared.
    if (!part.Empty()) {
      EXPECT_TRUE(part.FormatAt(0) == text.FormatAt(c.from));
    }
    // The copy goes into another document and keeps what it had there too.
    RichText output = Template();
    output.Append(part);
    EXPECT_EQ(output.PlainText(), text.PlainText() + c.plain);
    EXPECT_EQ(Pictures(output), 1 + c.pictures);
    EXPECT_EQ(Rows(output), 1 + c.rows);
    // The template ends in a closed paragraph, so the appended part starts exactly at the old
    // length and can be cut out again unchanged.
    const RichText back = output.CopyRange(text.Length(), output.Length());
    EXPECT_TRUE(back == part);
    auto read = ReadRtf(WriteRtf(output));
    ASSERT_TRUE(read.ok());
    // Writing closes an open last paragraph.
    EXPECT_EQ(read->PlainText(), output.PlainText() + (IsParagraphEnd(output.Units().back().kind) ? "" : "\n"));
  }
}

TEST(RichText, CopiedFormattingIsTheSourcesFormatting) {
  const RichText text = Template();
  // The range includes the mark at 22. Alignment belongs to the mark, so a copy that stopped
  // before it would not show the heading's centring this way.
  const RichText head = text.CopyRange(0, 23);
  EXPECT_TRUE(head.FormatAt(0).bold);
  EXPECT_EQ(head.FormatAt(0).size_half_points, 32);
  EXPECT_EQ(head.Lines()[0].format.align, Align::kCenter);
  const RichText row = text.CopyRange(33, 39);
  EXPECT_EQ(row.FormatAt(0).font.name, "Courier New");
  // Position 3 is the "c" of the second cell, after "c1" and its cell end. The colour table's pure
  // blue reads as 0x0000FF, red in the high byte.
  EXPECT_EQ(row.FormatAt(3).color, 0x0000FF);
  EXPECT_TRUE(row.Lines()[0].format.in_table);
  const RichText list = text.CopyRange(39, 43);
  EXPECT_EQ(list.Lines()[0].format.list, ListKind::kBullet);
  EXPECT_EQ(list.Units()[1].kind, UnitKind::kLineBreak);
}

struct ReplaceCase {
  std::string name;
  size_t from, to;
  std::string text_utf8;
  std::string plain_utf8;
  size_t pictures;
  size_t rows;
};

TEST(RichText, ReplaceRangeTakesTheFormattingAtItsStart) {
  // Everything from position 23 on, which a replacement inside the heading must leave alone.
  const std::string rest = "one \x01 two\nc1\nc2\nx\ny\ntail\n";
  // CRLF, a bare LF and a bare CR each make one paragraph end, and a tab stays while other control
  // characters go. The value's \x01 must not turn into a picture, though PlainText shows pictures
  // as that character. Replacing 30 to 39 removes the row and joins "t-" to the "x" of the list
  // item.
  const std::vector<ReplaceCase> cases = {
      {"a marker by a value", 5, 18, "Иванов И.И.", "Head Иванов И.И. end\n" + rest, 1, 1},
      {"a marker by nothing", 5, 18, "", "Head  end\n" + rest, 1, 1},
      {"a value of two lines", 5, 18, "a\r\nb", "Head a\nb end\n" + rest, 1, 1},
      {"bare line ends", 5, 18, "a\nb\rc", "Head a\nb\nc end\n" + rest, 1, 1},
      {"control characters left out", 5, 18, "a\x01\tb\x1f", "Head a\tb end\n" + rest, 1, 1},
      {"a range with a picture", 27, 28, "[pic]", "Head [GET|DevName] end\none [pic] two\nc1\nc2\nx\ny\ntail\n", 0, 1},
      {"inside a cell", 33, 35, "значение\nещё",
       "Head [GET|DevName] end\none \x01 two\nзначение\nещё\nc2\nx\ny\ntail\n", 1, 1},
      {"a range through the table", 30, 39, "-", "Head [GET|DevName] end\none \x01 t-x\ny\ntail\n", 1, 0},
      {"an insertion at the end", 48, 48, "new", "Head [GET|DevName] end\n" + rest + "new", 1, 1},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    RichText text = Template();
    // Both formats are read before the replacement, because afterwards the same position holds the
    // new text.
    const CharFormat before = text.FormatAt(c.from);
    const ParaFormat para = text.ParaFormatAt(c.from);
    // When the range swallows a paragraph end, the new text runs on into a later paragraph and
    // takes that one's format: "t-x" ends at the list item's mark. The paragraph check below is
    // then left out.
    const bool joins_paragraphs = text.Text(c.from, c.to).find('\n') != std::string::npos;
    text.ReplaceRange(c.from, c.to, Ru(c.text_utf8));
    EXPECT_EQ(text.PlainText(), Ru(c.plain_utf8));
    EXPECT_EQ(Pictures(text), c.pictures);
    EXPECT_EQ(Rows(text), c.rows);
    const std::string value = Ru(c.text_utf8);
    for (size_t i = 0; i < value.size() && c.from + i < text.Length(); ++i) {
      if (value[i] == '\r' || value[i] == '\n') continue;
      EXPECT_TRUE(text.FormatAt(c.from + i) == before) << i;
    }
    // It is also left out when no text was put in, and for the insertion at 48, which lies after
    // the last paragraph end.
    if (!value.empty() && c.from < 48 && !joins_paragraphs) {
      EXPECT_TRUE(text.ParaFormatAt(c.from) == para);
    }
    auto read = ReadRtf(WriteRtf(text));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->PlainText(), text.PlainText() + (IsParagraphEnd(text.Units().back().kind) ? "" : "\n"));
  }
}

TEST(RichText, ValueLinesBecomeParagraphsOfTheMarkersParagraph) {
  RichText text = Template();
  // Gives "a" at 5, a new paragraph end at 6 and "b" at 7. The new mark copies the heading's
  // paragraph format, so both halves stay centred.
  text.ReplaceRange(5, 18, "a\r\nb");
  const std::vector<Line> lines = text.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "Head a");
  EXPECT_EQ(lines[1].text, "b end");
  EXPECT_EQ(lines[0].format.align, Align::kCenter);
  EXPECT_EQ(lines[1].format.align, Align::kCenter);
  EXPECT_TRUE(text.FormatAt(7).bold);  // "b"
}

TEST(RichText, ADetailRepeatedPerNodeKeepsItsPicturesAndTables) {
  // The engine's use: the range between two marker lines copied to the end of the output
  // once per node, its marker replaced in each copy.
  const RichText text = Template();
  RichText output = text.CopyRange(0, 23);
  const RichText detail = text.CopyRange(23, 39);
  const std::vector<std::string> names = {"PC-01", Ru("Бухгалтерия\r\nкомната 5"), "PC-03"};
  for (const std::string& name : names) {
    // The names differ in length and one adds a paragraph, so the start is taken afresh for each
    // copy. "two" plays the marker here and is searched for only in the text just added.
    const size_t start = output.Length();
    output.Append(detail);
    const std::string added = output.Text(start, output.Length());
    const size_t at = added.find("two");
    output.ReplaceRange(start + at, start + at + 3, name);
  }
  EXPECT_EQ(output.PlainText(), Ru("Head [GET|DevName] end\n"
                                   "one \x01 PC-01\nc1\nc2\n"
                                   "one \x01 Бухгалтерия\nкомната 5\nc1\nc2\n"
                                   "one \x01 PC-03\nc1\nc2\n"));
  EXPECT_EQ(Pictures(output), 3u);
  EXPECT_EQ(Rows(output), 3u);
  auto read = ReadRtf(WriteRtf(output));
  ASSERT_TRUE(read.ok());
  // The output ends in a paragraph end, so the whole document can be compared. With an open last
  // paragraph the writer would add an end and the two would differ.
  EXPECT_TRUE(*read == output);
}

TEST(RichText, InsertingIntoACellKeepsTheCopyInsideTheCell) {
  RichText text = Template();
  const RichText table = text.CopyRange(33, 39);
  // The cell's "c1" is split around the copy, giving "cc1", "c2" and "1". A row cannot nest in a
  // cell, so the copied cell and row ends become plain divisions inside it and the row count stays
  // at one.
  text.InsertFragment(34, table);  // after "c" of the first cell
  EXPECT_EQ(text.PlainText(), "Head [GET|DevName] end\none \x01 two\ncc1\nc2\n1\nc2\nx\ny\ntail\n");
  EXPECT_EQ(Rows(text), 1u);
  // Position 36 is the end after "cc1", the first one that came with the copy.
  EXPECT_TRUE(text.ParaFormatAt(36).in_table);
  auto read = ReadRtf(WriteRtf(text));
  ASSERT_TRUE(read.ok());
  EXPECT_TRUE(*read == text);
}

TEST(RichText, AnOpenFragmentJoinsTheTextAfterIt) {
  RichText text = Template();
  // The fragment brings one closed paragraph, "end", and an open piece, "one ". The open piece has
  // no mark of its own, so it takes the heading's centring, while its characters keep their own
  // plain format.
  text.InsertFragment(0, text.CopyRange(19, 27));  // "end\none "
  EXPECT_EQ(text.PlainText().substr(0, 30), "end\none Head [GET|DevName] end");
  EXPECT_TRUE(text.FormatAt(0).bold);
  EXPECT_FALSE(text.FormatAt(4).bold);
  EXPECT_EQ(text.Lines()[0].format.align, Align::kCenter);
  EXPECT_EQ(text.Lines()[1].format.align, Align::kCenter);  // the paragraph the tail joined
}

}  // namespace
}  // namespace console::reports
