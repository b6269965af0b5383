// Formatting a range as the editor's buttons do it: the characters of the range change
// and nothing around them, a paragraph's mark only with its whole paragraph, every
// paragraph the range touches (table cells included) takes the paragraph change, and
// the result is written and read back as it is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/reports/rich_text.h"
#include "console/reports/rtf_reader.h"
#include "console/reports/rtf_writer.h"

namespace console::reports {
namespace {

// "one " italic and "two" plain, a centred "three", a row of two cells, and "tail".
const char kDocument[] =
    "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}"
    "\\pard\\f0{\\i one }two\\par"
    "\\pard\\qc three\\par"
    "\\trowd\\trgaph108\\cellx1000\\cellx2000\\pard\\intbl c1\\cell c2\\cell\\row"
    "\\pard tail\\par}";
// 0123456 7 890123 4 5 6 7 8 9 01234
// one two\n three\n c1\n c2\n tail\n

RichText Document() {
  auto read = ReadRtf(kDocument);
  EXPECT_TRUE(read.ok());
  return read.ok() ? std::move(*read) : RichText{};
}

// One letter per unit: '.' plain, 'i' italic, 'b' bold, 'B' bold italic.
std::string Styles(const RichText& text) {
  std::string out;
  for (size_t i = 0; i < text.Length(); ++i) {
    const CharFormat f = text.CharFormatAt(i);
    out += f.bold ? (f.italic ? 'B' : 'b') : (f.italic ? 'i' : '.');
  }
  return out;
}

// One letter per paragraph: its alignment.
std::string Alignments(const RichText& text) {
  std::string out;
  for (const Unit& u : text.Units()) {
    if (!IsParagraphEnd(u.kind)) continue;
    const Align a = text.ParaOf(u).align;
    out += a == Align::kLeft ? 'L' : a == Align::kCenter ? 'C' : a == Align::kRight ? 'R' : 'J';
  }
  return out;
}

TEST(RangeFormat, TheDocumentIsAsDrawn) {
  const RichText text = Document();
  ASSERT_EQ(text.PlainText(), "one two\nthree\nc1\nc2\ntail\n");
  EXPECT_EQ(Styles(text), "iiii.....................");
  EXPECT_EQ(Alignments(text), "LCLLL");
}

TEST(RangeFormat, BoldChangesTheRangesCharactersAndAWholeParagraphsMark) {
  struct Case {
    const char* name;
    size_t from, to;
    const char* styles;
  };
  const std::vector<Case> cases = {
      {"inside a run", 5, 6, "iiii.b..................."},
      {"across runs, the italic kept", 2, 6, "iiBBbb..................."},
      {"over a paragraph end cut at its start", 4, 10, "iiiibbb.bb..............."},
      {"a whole paragraph with its mark", 8, 14, "iiii....bbbbbb..........."},
      {"a paragraph's end alone", 7, 8, "iiii....................."},
      {"the whole document", 0, 25, "BBBBbbbbbbbbbbbbbbbbbbbbb"},
      {"an empty range", 5, 5, "iiii....................."},
      {"a reversed range", 10, 5, "iiii....................."},
      {"inside a table, across a cell end", 15, 18, "iiii...........b.b......."},
      {"a whole cell with its end", 14, 17, "iiii..........bbb........"},
      {"past the end, clamped", 20, 1000, "iiii................bbbbb"},
      {"wholly past the end", 30, 40, "iiii....................."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RichText text = Document();
    text.ApplyCharFormat(c.from, c.to, [](CharFormat& f) { f.bold = true; });
    EXPECT_EQ(Styles(text), c.styles);
    EXPECT_EQ(text.PlainText(), "one two\nthree\nc1\nc2\ntail\n");
    auto again = ReadRtf(WriteRtf(text));
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(*again == text);
  }
}

TEST(RangeFormat, AlignmentChangesEveryParagraphTheRangeTouches) {
  struct Case {
    const char* name;
    size_t from, to;
    const char* alignments;
  };
  const std::vector<Case> cases = {
      {"inside a paragraph", 4, 5, "RCLLL"},
      {"the caret inside a paragraph", 5, 5, "RCLLL"},
      {"the caret on a paragraph's end", 7, 7, "RCLLL"},
      {"the caret at a paragraph's start", 8, 8, "LRLLL"},
      {"a paragraph's end and the next one's start", 7, 9, "RRLLL"},
      {"up to a paragraph's end, not past it", 0, 8, "RCLLL"},
      {"into a table", 13, 15, "LRRLL"},
      {"both cells", 15, 18, "LCRRL"},
      {"the last paragraph's end", 24, 25, "LCLLR"},
      {"the caret past the last paragraph", 25, 25, "LCLLL"},
      {"a reversed range: the paragraph at its start", 9, 2, "LRLLL"},
      {"past the end, clamped", 20, 1000, "LCLLR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RichText text = Document();
    text.ApplyParaFormat(c.from, c.to, [](ParaFormat& p) { p.align = Align::kRight; });
    EXPECT_EQ(Alignments(text), c.alignments);
    EXPECT_EQ(Styles(text), "iiii.....................");
  }
}

TEST(RangeFormat, AParagraphChangeKeepsTheTable) {
  RichText text = Document();
  // A change that would take the cells out of their table must not break the row.
  text.ApplyParaFormat(0, 25, [](ParaFormat& p) {
    p.left_indent = 720;
    p.first_indent = -360;
    p.list = ListKind::kBullet;
    p.page_break_before = true;
    p.in_table = false;
  });
  std::vector<UnitKind> ends;
  for (const Unit& u : text.Units()) {
    if (IsParagraphEnd(u.kind)) ends.push_back(u.kind);
  }
  EXPECT_EQ(ends, (std::vector<UnitKind>{UnitKind::kParagraphEnd, UnitKind::kParagraphEnd, UnitKind::kCellEnd,
                                         UnitKind::kRowEnd, UnitKind::kParagraphEnd}));
  for (size_t at : {0u, 8u, 14u, 17u, 20u}) {
    SCOPED_TRACE(at);
    const ParaFormat p = text.ParaFormatAt(at);
    EXPECT_EQ(p.left_indent, 720);
    EXPECT_EQ(p.first_indent, -360);
    EXPECT_EQ(p.list, ListKind::kBullet);
    EXPECT_TRUE(p.page_break_before);
    EXPECT_EQ(p.in_table, at == 14 || at == 17);
  }
  auto again = ReadRtf(WriteRtf(text));
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(*again == text);
}

TEST(RangeFormat, EveryCharacterFieldIsWrittenAndReadBack) {
  RichText text = Document();
  text.ApplyCharFormat(4, 14, [](CharFormat& f) {
    f.font.name = "Courier New";
    f.font.family = "fmodern";
    f.size_half_points = 36;
    f.underline = true;
    f.color = 0x0000FF;
  });
  text.ApplyParaFormat(8, 8, [](ParaFormat& p) {
    p.align = Align::kJustify;
    p.right_indent = 240;
    p.space_before = 120;
    p.space_after = 60;
    p.list = ListKind::kNumbered;
  });
  EXPECT_EQ(text.CharFormatAt(3).font.name, "Arial");
  EXPECT_EQ(text.CharFormatAt(4).font.name, "Courier New");
  EXPECT_EQ(text.CharFormatAt(7).size_half_points, 24);  // the mark of a paragraph cut at its start
  EXPECT_EQ(text.CharFormatAt(13).size_half_points, 36);
  EXPECT_EQ(text.CharFormatAt(14).color, kAutoColor);
  const std::string rtf = WriteRtf(text);
  auto again = ReadRtf(rtf);
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(*again == text);
  EXPECT_EQ(WriteRtf(*again), rtf);
}

TEST(RangeFormat, AChangeSplitsRunsOnlyAtTheRangesEdges) {
  // Bolding the middle word gives what was built in three runs, byte for byte; a change
  // that changes nothing leaves the written file as it was.
  CharFormat plain;
  CharFormat bold;
  bold.bold = true;
  RichText built;
  built.AppendText(U"one ", plain);
  built.AppendText(U"two", bold);
  built.AppendText(U" three", plain);
  built.AppendParagraphEnd(UnitKind::kParagraphEnd, ParaFormat{}, plain);

  RichText text;
  text.AppendText(U"one two three", plain);
  text.AppendParagraphEnd(UnitKind::kParagraphEnd, ParaFormat{}, plain);
  const std::string before = WriteRtf(text);
  text.ApplyCharFormat(0, text.Length(), [](CharFormat&) {});
  text.ApplyParaFormat(0, text.Length(), [](ParaFormat&) {});
  EXPECT_EQ(WriteRtf(text), before);

  text.ApplyCharFormat(4, 7, [](CharFormat& f) { f.bold = true; });
  EXPECT_TRUE(text == built);
  EXPECT_EQ(WriteRtf(text), WriteRtf(built));
}

TEST(RangeFormat, EveryRangeOfADocumentWithAPictureALineBreakAndARow) {
  // Every range, so that no edge of a paragraph, a cell or a row is left untried: what
  // lies outside the range keeps its format, the units inside take the change, and the
  // written file reads back to the same document.
  const char rtf[] =
      "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}"
      "\\pard\\f0 a{\\pict\\picw1\\pich1\\pngblip 89504e470d0a1a0a}b\\line c\\par"
      "\\trowd\\cellx1000\\cellx2000\\pard\\intbl d\\cell\\cell\\row\\pard\\par}";
  auto read = ReadRtf(rtf);
  ASSERT_TRUE(read.ok());
  const RichText original = std::move(*read);
  ASSERT_EQ(original.PlainText(), std::string("a\x01") + "b\nc\nd\n\n\n");
  const size_t length = original.Length();
  for (size_t from = 0; from <= length; ++from) {
    for (size_t to = from; to <= length; ++to) {
      SCOPED_TRACE(std::to_string(from) + ".." + std::to_string(to));
      RichText text = original;
      text.ApplyCharFormat(from, to, [](CharFormat& f) { f.italic = true; });
      text.ApplyParaFormat(from, to, [](ParaFormat& p) { p.right_indent = 100; });
      size_t paragraph_start = 0;
      for (size_t i = 0; i < length; ++i) {
        const UnitKind kind = text.Units()[i].kind;
        ASSERT_EQ(kind, original.Units()[i].kind);
        const bool mark = IsParagraphEnd(kind);
        const bool inside = i >= from && i < to && (!mark || paragraph_start >= from);
        EXPECT_EQ(text.CharFormatAt(i).italic, inside) << i;
        if (mark) {
          // The paragraph ending here is touched when it holds a position of the range,
          // or the caret of an empty one.
          const size_t last = to > from ? to - 1 : from;
          const bool touched = i >= from && paragraph_start <= last;
          EXPECT_EQ(text.ParaOf(text.Units()[i]).right_indent, touched ? 100 : 0) << i;
          EXPECT_EQ(text.ParaOf(text.Units()[i]).in_table, original.ParaOf(original.Units()[i]).in_table) << i;
          paragraph_start = i + 1;
        }
      }
      auto again = ReadRtf(WriteRtf(text));
      ASSERT_TRUE(again.ok());
      EXPECT_TRUE(*again == text);
    }
  }
}

TEST(RangeFormat, ReadAccessorsAtTheEdges) {
  const RichText empty;
  EXPECT_TRUE(empty.CharFormatAt(0) == CharFormat{});
  EXPECT_TRUE(empty.ParaFormatAt(0) == ParaFormat{});

  RichText text = Document();
  text.ApplyCharFormat(20, 25, [](CharFormat& f) { f.size_half_points = 40; });
  EXPECT_EQ(text.CharFormatAt(24).size_half_points, 40);    // the last mark
  EXPECT_EQ(text.CharFormatAt(1000).size_half_points, 40);  // past the end: the last unit's
  EXPECT_EQ(text.ParaFormatAt(1000).align, Align::kLeft);
}

}  // namespace
}  // namespace console::reports
