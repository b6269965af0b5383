// The RTF reader and writer over templates as the producers save them, the reader's
// defence against hostile input, and the text saves of the report window.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "console/reports/rich_text.h"
#include "console/reports/rtf_reader.h"
#include "console/reports/rtf_writer.h"
#include "shared/text/codepage.h"
#include "tests/console_reports/rich_text_support.h"
#include "tests/support/temp_dir.h"

namespace console::reports {
namespace {

using shared::text::Ru;
using test_support::ReadBytes;

// Feeds RTF, from fixture files under TEST_DATA_DIR or built inline, through ReadRtf and checks
// the resulting RichText by its plain text, units, lines and formats. Read unwraps the result and
// FormatOf finds a format by the text it covers, so the tests name content instead of offsets.
// Many tests then send the model through WriteRtf and Read again and expect an equal model, which
// checks the writer as well. Expected text with Cyrillic is written in UTF-8 and passed through Ru
// to match the code page 1251 bytes of PlainText. The last two tests check the text saves,
// PlainTextFile and ImpFile.
std::string Fixture(const std::string& name) { return ReadBytes(std::string(TEST_DATA_DIR) + "/rtf/" + name); }

// A failed read is recorded as a non-fatal failure and yields an empty RichText, so the calling
// test runs on. The error is only asked for when ok() is false.
RichText Read(const std::string& rtf) {
  auto read = ReadRtf(rtf);
  EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error().Text());
  return read.ok() ? std::move(*read) : RichText{};
}

// The character format of the first character of `needle` in the text.
CharFormat FormatOf(const RichText& text, const std::string& needle_cp1251) {
  // The byte offset in PlainText is used directly as the index for FormatAt, which works because
  // each unit gives one byte of plain text. The first match wins, so a needle must not occur
  // earlier in the text with another format.
  const size_t at = text.PlainText().find(needle_cp1251);
  EXPECT_NE(at, std::string::npos) << needle_cp1251;
  // A missing needle has already failed the test above; falling back to 0 keeps npos from being
  // passed on as an index.
  return text.FormatAt(at == std::string::npos ? 0 : at);
}

struct FixtureCase {
  std::string file;
  std::string plain_utf8;  // PlainText with "\n" for every paragraph end and line break
};

// Each fixture is read, written and read again. The second model must equal the first, and writing
// it once more must give the same bytes. The written RTF need not match the fixture file itself,
// only keep its content.
TEST(RtfReader, FixturesGiveTheirTextAndComeBackUnchangedFromTheWriter) {
  const std::vector<FixtureCase> cases = {
      {"rich_edit_template.rtf",
       "Учетная карточка [GET|CurrDate]\n"
       "<DETAIL_START><D><2> Do not Delete this string ! ------------------------\n"
       "Модель: [OTHER|Main|aModel]\n"
       "Владелец:\t[GET|DevOvner]\nвторая строка\n"
       "<DETAIL_END>\n"
       "Итого\n"},
      // The euro sign has no place in code page 1251's letters but does: it is 0x88; the
      // Greek letters and the emoji have none and become the substitute.
      {"unicode_template.rtf", "Принтер №5 — € ?? ?\nИтого\n"},
      {"table_template.rtf", "Список:\nИмя\n[GET|DevName]\nвторой абзац\nМодель\n[OTHER|Main|aModel]\nКонец\n"},
      {"wmf_picture.rtf", "До \x01 после\n"},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.file);
    const RichText text = Read(Fixture(c.file));
    EXPECT_EQ(text.PlainText(), Ru(c.plain_utf8));
    // One byte per unit holds for special content too: a picture counts as \x01, and the emoji, a
    // surrogate pair in the RTF, as a single substitute character.
    EXPECT_EQ(text.Length(), text.PlainText().size());
    const std::string written = WriteRtf(text);
    const RichText again = Read(written);
    EXPECT_TRUE(again == text) << written;
    EXPECT_EQ(WriteRtf(again), written);
  }
}

TEST(RtfReader, KeepsTheFormattingOfRichEditTemplates) {
  const RichText text = Read(Fixture("rich_edit_template.rtf"));
  const std::vector<Line> lines = text.Lines();
  // Asserted, not just expected, because the lines are indexed up to 6 below. A \line break starts
  // a new Line as a paragraph end does, so the six paragraphs give seven lines.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0].format.align, Align::kCenter);
  EXPECT_EQ(lines[2].format.list, ListKind::kBullet);
  EXPECT_EQ(lines[2].format.left_indent, 200);
  // The first indent is relative to the left one: 200 - 200 = 0, so the first line starts at the
  // margin and the lines after it hang at 200.
  EXPECT_EQ(lines[2].format.first_indent, -200);
  EXPECT_EQ(lines[3].format.list, ListKind::kBullet);  // \pn carries on until the next \pard
  EXPECT_EQ(lines[4].format.list, ListKind::kBullet);  // the part after \line is the same paragraph
  EXPECT_EQ(lines[5].format.list, ListKind::kNone);
  EXPECT_EQ(lines[6].format.align, Align::kRight);

  const CharFormat title = FormatOf(text, Ru("Учетная"));
  EXPECT_EQ(title.font.name, Ru("Arial CYR"));
  EXPECT_EQ(title.size_half_points, 28);
  const CharFormat marker = FormatOf(text, "<DETAIL_START>");
  EXPECT_TRUE(marker.bold);
  EXPECT_EQ(marker.color, 0xFF0000);
  const CharFormat model = FormatOf(text, "[OTHER");
  EXPECT_TRUE(model.italic);
  EXPECT_FALSE(model.bold);
  EXPECT_EQ(model.font.name, "Times New Roman");
  EXPECT_EQ(model.font.pitch, 2);
  // The field and the words after the line break belong to one paragraph, so these two checks show
  // that underlining follows the run and not the paragraph.
  EXPECT_TRUE(FormatOf(text, "[GET|DevOvner]").underline);
  EXPECT_FALSE(FormatOf(text, Ru("вторая")).underline);
  EXPECT_EQ(FormatOf(text, Ru("Итого")).size_half_points, 20);
}

TEST(RtfReader, KeepsTablesAsRowsWithTheirDefinitions) {
  const RichText text = Read(Fixture("table_template.rtf"));
  std::vector<RowDef> rows;
  size_t cell_ends = 0;
  for (const Unit& u : text.Units()) {
    if (u.kind == UnitKind::kCellEnd) ++cell_ends;
    // Only the row end leads to the row's definition, so the rows are gathered from these units,
    // in document order.
    if (u.kind == UnitKind::kRowEnd) rows.push_back(text.RowOf(u));
  }
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(cell_ends, 2u);  // the first cell of each row; the last ends with the row
  ASSERT_EQ(rows[0].cells.size(), 2u);
  // The row's own control words are kept apart from those of its cells, as one string in the order
  // they came, so a reordering would fail here too.
  EXPECT_EQ(rows[0].props, "\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw10");
  EXPECT_EQ(rows[0].cells[0].props, "\\clbrdrt\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10");
  // These are the positions of the right edges, not widths: with edges at 2000 and 5000 the second
  // cell is 3000 wide.
  EXPECT_EQ(rows[0].cells[0].right, 2000);
  EXPECT_EQ(rows[0].cells[1].right, 5000);
  const std::vector<Line> lines = text.Lines();
  EXPECT_FALSE(lines.front().format.in_table);
  EXPECT_TRUE(lines[2].format.in_table);  // "[GET|DevName]", a paragraph inside a cell
  EXPECT_FALSE(lines.back().format.in_table);
  EXPECT_TRUE(FormatOf(text, "[OTHER").bold);
}

TEST(RtfReader, KeepsPicturesAsTheyCame) {
  const RichText text = Read(Fixture("wmf_picture.rtf"));
  const Unit* picture = nullptr;
  for (const Unit& u : text.Units()) {
    if (u.kind == UnitKind::kPicture) picture = &u;
  }
  // Stops the test here when no picture was read, since the pointer is dereferenced next.
  ASSERT_NE(picture, nullptr);
  const Picture& p = text.PictureOf(*picture);
  EXPECT_EQ(p.type, PictureType::kWmf);
  // The type is kept twice: as an enum value, and as the control word with its number, which the
  // enum value alone does not hold.
  EXPECT_EQ(p.type_word, "wmetafile8");
  EXPECT_EQ(p.size_words, "\\picw1764\\pich1764\\picwgoal1000\\pichgoal1000\\picscalex50\\picscaley50");
  // A placeable metafile starts with a header of 22 bytes, so shorter data could not hold one.
  ASSERT_GE(p.data.size(), 22u);
  EXPECT_EQ(p.data.substr(0, 4), std::string("\xD7\xCD\xC6\x9A"));  // the placeable metafile key
}

TEST(RtfReader, ReadsPngAsHexAndAsBinaryData) {
  const std::string png = TinyPng();
  std::string hex;
  // The byte must be unsigned: a negative char shifted right would index before the digit table.
  // For 0x89 the shift gives 8 and the mask 9, so the text grows by "89".
  for (unsigned char b : png) {
    static const char* digits = "0123456789ABCDEF";
    hex += digits[b >> 4];
    hex += digits[b & 15];
    // Breaks the hex into lines, which the reader has to skip inside picture data. The size counts
    // the breaks as well: the first comes after 39 bytes, at 78 digits, and the next after 38
    // more, since 80 + 76 = 156.
    if (hex.size() % 78 == 0) hex += "\r\n";
  }
  const std::string head = "{\\rtf1\\ansi\\ansicpg1251 a";
  const std::vector<std::string> documents = {
      head + "{\\pict\\picw1\\pich1\\picwgoal15\\pichgoal15\\pngblip " + hex + "}b\\par}",
      // Word's form: the picture for new readers, a metafile for old ones, which is left out.
      head + "{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn x}{\\sv y}}}\\picw1\\pich1\\picwgoal15\\pichgoal15\\pngblip" +
          "{\\*\\blipuid 0123}" + hex + "}}{\\nonshppict{\\pict\\wmetafile8 0102}}b\\par}",
      // \bin: the bytes come raw and may hold braces and backslashes.
      head + "{\\pict\\picw1\\pich1\\picwgoal15\\pichgoal15\\pngblip\\bin" + std::to_string(png.size()) + " " + png +
          "}b\\par}",
  };
  for (const std::string& rtf : documents) {
    SCOPED_TRACE(rtf.substr(0, 60));
    const RichText text = Read(rtf);
    // The literal is split after \x01 because b is a hex digit and would otherwise be taken into
    // the escape.
    EXPECT_EQ(text.PlainText(),
              "a\x01"
              "b\n");
    // The "a" that ends the common head is unit 0, which makes the picture unit 1 in all three
    // documents.
    ASSERT_EQ(text.Units()[1].kind, UnitKind::kPicture);
    const Picture& p = text.PictureOf(text.Units()[1]);
    EXPECT_EQ(p.type, PictureType::kPng);
    EXPECT_EQ(p.size_words, "\\picw1\\pich1\\picwgoal15\\pichgoal15");
    EXPECT_EQ(p.data, png);
    EXPECT_TRUE(Read(WriteRtf(text)) == text);
  }
}

TEST(RtfReader, TellsBulletsFromNumbersThroughTheListTables) {
  // Word's and LibreOffice's lists: \ls names an override, the override a list, the
  // list's level its number format (23 a bullet, 0 decimal, 255 no label).
  const std::string tables =
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext \\'01\\u8226 ?;}{\\levelnumbers;}}"
      "{\\listlevel\\levelnfc0{\\leveltext \\'02\\'01.;}{\\levelnumbers\\'01;}}{\\listname ;}\\listid7}"
      "{\\list{\\listlevel\\levelnfc0}\\listid8}{\\list{\\listlevel\\levelnfc255}\\listid9}}"
      "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}{\\listoverride\\listid8\\ls2}"
      "{\\listoverride\\listid9\\ls3}}";
  // Each paragraph begins with \pard, which drops the list of the one before, so every result
  // comes from that paragraph's own \ls and \ilvl.
  const RichText text = Read("{\\rtf1\\ansi" + tables +
                             "\\pard\\ls1 a\\par\\pard\\ls1\\ilvl1 b\\par\\pard\\ls2 c\\par\\pard\\ls3 d\\par"
                             "\\pard\\ls4 e\\par\\pard f\\par}");
  EXPECT_EQ(text.PlainText(), "a\nb\nc\nd\ne\nf\n");
  const std::vector<Line> lines = text.Lines();
  ASSERT_EQ(lines.size(), 6u);
  // Traced through the tables: \ls1 leads to list 7, whose level 0 has format 23, a bullet, and
  // whose level 1 has 0, a number. \ls2 leads to list 8 with format 0, and \ls3 to list 9 with
  // 255, no label. \ls4 has no override and falls back to a bullet; the last paragraph names no
  // list.
  const std::vector<ListKind> expected = {ListKind::kBullet, ListKind::kNumbered, ListKind::kNumbered,
                                          ListKind::kNone,   ListKind::kBullet,   ListKind::kNone};
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].format.list, expected[i]) << lines[i].text;
  EXPECT_TRUE(Read(WriteRtf(text)) == text);
}

struct TextCase {
  std::string name;
  std::string rtf;
  std::string plain_utf8;
};

TEST(RtfReader, DecodesTextAndSkipsWhatIsNotText) {
  // One font per way of choosing the code page. The same byte \'e0 is Cyrillic under charset 204
  // and a Latin letter under charset 0. Charset 255 means the OEM page, where \'a0 is the Cyrillic
  // а, and charset 1 leaves the choice to the document's code page.
  const std::string fonts =
      "{\\fonttbl{\\f0\\fcharset204 Arial;}{\\f1\\fcharset0 Arial;}{\\f2\\fcharset255 Terminal;}"
      "{\\f3\\fcharset1 Any;}{\\f4\\fcharset2 Symbol;}}";
  const std::vector<TextCase> cases = {
      {"by the font's charset", "{\\rtf1\\ansi\\ansicpg1251" + fonts + "\\f0\\'e0\\f1\\'e0\\f2\\'a0\\f3\\'e0\\par}",
       "аàаа\n"},
      {"by the document's code page", "{\\rtf1\\ansi\\ansicpg866 \\'8f\\'e0\\'a8\\'a2\\'a5\\'e2\\par}", "Привет\n"},
      {"8-bit bytes as they are", "{\\rtf1\\ansi\\ansicpg1251 " + Ru("Да") + "\\par}", "Да\n"},
      {"code page 1252 by default", "{\\rtf1\\ansi \\'e9\\'80\\par}", "?€\n"},
      {"\\u with its fallback skipped", "{\\rtf1\\ansi\\u1044?\\u1072?\\uc2\\u1041\\'3f\\'3f!\\uc0\\u1042!\\par}",
       "ДаБ!В!\n"},
      {"fallback ends with the group", "{\\rtf1\\ansi\\uc3{\\u1044 a}bc\\par}", "Дbc\n"},
      {"symbols", "{\\rtf1\\ansi a\\emdash b\\endash c\\~d\\ldblquote e\\rdblquote\\bullet\\_\\-\\{\\}\\\\\\par}",
       "a—b–c\xC2\xA0"
       "d“e”•-{}\\\n"},
      {"bullet text not doubled", "{\\rtf1\\ansi{\\pntext\\f4\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}x\\par}",
       "x\n"},
      {"list text not doubled", "{\\rtf1\\ansi{\\listtext\\'95\\tab}\\ls1 x\\par}", "x\n"},
      {"line, tab, page, section", "{\\rtf1\\ansi a\\line b\\tab c\\page d\\sect e\\par}", "a\nb\tc\nd\ne\n"},
      {"destinations skipped",
       "{\\rtf1\\ansi{\\info{\\title T}{\\author A}}{\\stylesheet{\\s1 Heading;}}{\\*\\generator G;}{\\header H\\par}"
       "{\\footer F\\par}{\\*\\unknownthing {nested} U}{\\footnote N}x\\par}",
       "x\n"},
      {"field result kept, instruction skipped",
       "{\\rtf1\\ansi{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}\\par}", "link\n"},
      {"binary data of a skipped group", "{\\rtf1\\ansi{\\*\\blob\\bin3 }}{}a\\par}", "a\n"},
      {"no final \\par", "{\\rtf1\\ansi \\qc last}", "last\n"},
      {"unclosed groups", "{\\rtf1\\ansi {\\b a\\par {b", "a\nb\n"},
      {"text after the document", "{\\rtf1\\ansi a\\par}b\\par", "a\n"},
      {"empty", "{\\rtf1}", ""},
      {"control characters are no text", "{\\rtf1\\ansi a\\'0a\\'0d\\u10?\\u13?\\'00\\'09b\\par}", "a\tb\n"},
      {"backslash-newline is \\par", "{\\rtf1\\ansi a\\\nb}", "a\nb\n"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RichText text = Read(c.rtf);
    EXPECT_EQ(text.PlainText(), Ru(c.plain_utf8));
    EXPECT_TRUE(Read(WriteRtf(text)) == text) << WriteRtf(text);
  }
}

TEST(RtfReader, KeepsCharactersOutsideTheCodePage) {
  const RichText text = Read(Fixture("unicode_template.rtf"));
  // The code points are gathered from the units because PlainText shows only substitutes for these
  // characters.
  std::u32string codes;
  for (const Unit& u : text.Units()) {
    if (u.kind == UnitKind::kChar) codes += u.code;
  }
  EXPECT_NE(codes.find(U"αβ"), std::u32string::npos);
  EXPECT_NE(codes.find(U"\U0001F600"), std::u32string::npos);  // from a surrogate pair
  const std::string written = WriteRtf(text);
  EXPECT_NE(written.find("\\u945?\\u946?"), std::string::npos);
  EXPECT_NE(written.find("\\u-10179?\\u-8704?"), std::string::npos);
  EXPECT_NE(written.find("\\'b9"), std::string::npos);  // № is in code page 1251
  // The \'b9 above only means № when the font is declared with the Cyrillic charset, so the two
  // checks belong together.
  EXPECT_NE(written.find("\\fcharset204"), std::string::npos);
}

TEST(RtfReader, RefusesWhatIsNotRtfOrNestsTooDeep) {
  // Besides input with no RTF signature, this refuses a byte order mark in front and blanks
  // between the brace and \rtf1. The last entry opens kMaxGroupDepth groups inside the outer one,
  // one level too many.
  const std::vector<std::string> bad = {
      "",
      "plain text",
      "{\\rtx1}",
      "\xEF\xBB\xBF{\\rtf1}",
      "{" + std::string(10, ' ') + "\\rtf1}",
      "{\\rtf1" + std::string(kMaxGroupDepth, '{') + "x" + std::string(kMaxGroupDepth, '}') + "}",
  };
  for (const std::string& input : bad) {
    SCOPED_TRACE(input.substr(0, 20));
    EXPECT_FALSE(ReadRtf(input).ok());
  }
  // White space before the first brace is accepted, unlike blanks after it.
  EXPECT_TRUE(ReadRtf("  \r\n{\\rtf1 a}").ok());
  // The outer brace and the repeated ones make kMaxGroupDepth - 1 open groups, which is within the
  // limit. They are left unclosed, which the reader tolerates.
  EXPECT_TRUE(ReadRtf("{\\rtf1" + std::string(kMaxGroupDepth - 2, '{') + "x}").ok());
}

TEST(RtfReader, BoundsWhatHostileInputCanMake) {
  const std::vector<std::string> inputs = {
      "{\\rtf1{\\pict\\pngblip\\bin99999999999 ab}}",       // \bin longer than the input
      "{\\rtf1{\\pict\\pngblip\\bin-5 ab}}",                // negative count
      "{\\rtf1\\u99999999\\u-99999 \\uc999999 \\u65 abc}",  // out-of-range code points and skips
      "{\\rtf1\\fs99999999999999999999 \\li-9999999999 x\\par}",
      "{\\rtf1\\" + std::string(5000, 'a') + "1 x}",  // an endless control word
      "{\\rtf1\\trowd\\cellx1\\cell\\cell\\cell\\row\\row\\cell\\intbl x}",
      "{\\rtf1\\'",
      "{\\rtf1\\",
      "{\\rtf1{\\*}}",
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input.substr(0, 40));
    auto read = ReadRtf(input);
    // Odd values inside a real RTF document are no reason to refuse it: the reader must still
    // return a text.
    ASSERT_TRUE(read.ok());
    size_t bytes = 0;
    for (const Unit& u : read->Units()) {
      if (u.kind == UnitKind::kPicture) bytes += read->PictureOf(u).data.size();
    }
    // Every unit and every picture byte has to be paid for by at least one byte of input, so a
    // huge \bin count cannot make the result larger than what was supplied.
    EXPECT_LE(bytes + read->Length(), input.size());
    // Whatever the reader made of the broken input must be something the writer can express and
    // the reader takes back unchanged.
    EXPECT_TRUE(Read(WriteRtf(*read)) == *read);
  }
}

// Inputs whose cost would grow with the square of their size if the reader copied a
// row definition per row, a font name per run or searched the list table per paragraph:
// each would take hours or exhaust memory; read linearly they take a moment.
TEST(RtfReader, StaysLinearOnLongRepetitiveInput) {
  // A single \trowd with 2000 border groups on one cell serves all 50000 rows, as none of them
  // defines itself again.
  std::string rows = "{\\rtf1\\trowd";
  for (int i = 0; i < 2000; ++i) rows += "\\clbrdrt\\brdrs\\brdrw10";
  rows += "\\cellx100";
  for (int i = 0; i < 50000; ++i) rows += i % 2 == 0 ? "\\cell\\row" : "\\cell\\cell\\row";
  // The font name is a million characters long, and each "\b x" adds one x, the blank being only
  // the end of the control word.
  std::string fonts = "{\\rtf1{\\fonttbl{\\f0 " + std::string(1000000, 'A') + ";}}";
  for (int i = 0; i < 50000; ++i) fonts += "\\b x";
  // The override names the last of the 20000 lists, so a search from the front would pass over the
  // whole table for each paragraph.
  std::string lists = "{\\rtf1{\\*\\listtable";
  for (int i = 0; i < 20000; ++i) lists += "{\\list{\\listlevel\\levelnfc0}\\listid" + std::to_string(i) + "}";
  lists += "}{\\*\\listoverridetable{\\listoverride\\listid19999\\ls1}}\\ls1";
  for (int i = 0; i < 50000; ++i) lists += "x\\par ";
  struct Case {
    std::string name;
    std::string rtf;
    size_t length;
  };
  // The lengths are in units. A row's last \cell merges with its \row, so 25000 rows give one unit
  // and 25000 give two: 75000. The runs give 50000 characters and one paragraph end added at the
  // close. The list paragraphs give 50000 characters and as many paragraph ends, with nothing to
  // add.
  const std::vector<Case> cases = {
      {"many rows under a long definition", rows + "}", 75000},
      {"many runs in a font with a long name", fonts + "}", 50001},
      {"many list paragraphs after a long list table", lists + "}", 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = ReadRtf(c.rtf);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->Length(), c.length);
    // What the document keeps does not grow with the rows or the runs either: rows of one
    // definition share it, and a font name is cut where no real one reaches.
    std::set<const RowDef*> definitions;
    for (const Unit& u : read->Units()) {
      // Definitions are compared by address, so equal copies would count separately and show up as
      // growth.
      if (u.kind == UnitKind::kRowEnd) definitions.insert(&read->RowOf(u));
      EXPECT_LE(read->FormatOf(u).font.name.size(), 255u);
    }
    // Rows alternate between one and two cells while the definition names only one, so up to two
    // definitions are allowed, however many rows there are.
    EXPECT_LE(definitions.size(), 2u);
  }
}

TEST(TextSaves, PlainTextIsCodePage1251WithCrLf) {
  const RichText text = Read(Fixture("table_template.rtf"));
  // Cell ends and row ends break the line just as paragraph ends do, so each cell's text stands on
  // its own line.
  EXPECT_EQ(PlainTextFile(text),
            Ru("Список:\r\nИмя\r\n[GET|DevName]\r\nвторой абзац\r\nМодель\r\n[OTHER|Main|aModel]\r\nКонец\r\n"));
  // The picture leaves nothing behind, not even its \x01, so the blanks on both sides of it meet.
  EXPECT_EQ(PlainTextFile(Read(Fixture("wmf_picture.rtf"))), Ru("До  после\r\n"));
}

// A centred line sets the title, a plain one sets the heading and writes a "0" record, and
// bulleted lines are collected until another kind of line or the end of the text writes them as
// one "1" record. The separator stands before every item, the first included, so "one", "two",
// "three" become ";one;two;three".
TEST(TextSaves, ImpGathersBulletedLinesUnderTitleAndHeading) {
  struct ImpCase {
    std::string name;
    std::string body;
    char separator;
    std::string expected_utf8;
  };
  // Marks a paragraph as bulleted, and those after it until the next \pard, so one mark covers all
  // three lines of the first case.
  const std::string bullet = "{\\*\\pn\\pnlvlblt}";
  // In the third case the heading comes before any title, so its record has an empty title field.
  // T1 and T2 write no record of their own, but T2 flushes the collected "a", still under T1 and
  // H. The last case has no heading and leaves that field empty.
  const std::vector<ImpCase> cases = {
      {"title, heading, three bulleted lines",
       "\\pard\\qc Title\\par\\pard Heading\\par\\pard" + bullet + "one\\par two\\par three\\par", ';',
       "0\tTitle\tHeading\r\n1\tTitle\tHeading\t;one;two;three\r\n"},
      {"empty lines skipped, list flushed by the next heading",
       "\\pard\\qc T\\par\\par\\pard H1\\par\\pard" + bullet + "a\\par\\par\\pard H2\\par\\pard" + bullet + "b\\par",
       '\t', "0\tT\tH1\r\n1\tT\tH1\t\ta\r\n0\tT\tH2\r\n1\tT\tH2\t\tb\r\n"},
      {"a new title keeps the heading", "\\pard H\\par\\pard\\qc T1\\par\\pard" + bullet + "a\\par\\pard\\qc T2\\par",
       ' ', "0\t\tH\r\n1\tT1\tH\t a\r\n"},
      {"Cyrillic text", "\\pard\\qc \\'d1\\'e2\\'ee\\'e4\\par\\pard" + bullet + "\\'ef\\'ea\\par", ',',
       "1\tСвод\t\t,пк\r\n"},
  };
  for (const ImpCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RichText text = Read("{\\rtf1\\ansi\\ansicpg1251 " + c.body + "}");
    EXPECT_EQ(ImpFile(text, c.separator), Ru(c.expected_utf8));
  }
}

}  // namespace
}  // namespace console::reports
