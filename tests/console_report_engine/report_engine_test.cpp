/*
 * Expands small templates against the ReportArchive fixture and compares the plain text, formats,
 * pictures and table rows that come out. A template is cut at its detail-start and detail-end
 * lines: the header and footer are written once, and the part between them once per chosen node.
 * The scope letter and type numbers on the detail-start line choose the nodes, unless a moving
 * request brings its own list. Table-driven tests build a fresh archive for each case, so values
 * set for one case cannot reach the next. Names in the tree are kept in code page 1251, so results
 * with Russian text are turned into UTF-8 before they are compared.
 */
#include "console/reports/report_engine.h"

#include <gtest/gtest.h>

#include "console/reports/rtf_writer.h"
#include "tests/console_report_engine/report_fixture.h"
#include "tests/console_reports/rich_text_support.h"

namespace console::reports {
namespace {

std::string Utf(const std::string& cp1251) { return shared::text::Cp1251ToUtf8(cp1251); }

// Lines given in UTF-8, as the administrator types them.
std::vector<std::string> RuLines(std::vector<std::string> lines) {
  // The loop variable must be a reference, since the converted text is written back into the
  // vector that is returned.
  for (std::string& line : lines) line = Ru(line);
  return lines;
}

// DevName in the header gives an empty text, which leaves the blank before the line end in the
// expected string. Scope A makes the selected pc2 irrelevant: all three computers are listed in
// tree order.
TEST(MakeUserReports, HeaderOnlyDateThenDetailPerComputerWithoutFooter) {
  ReportArchive a;
  const std::string out =
      a.ExpandText(RuLines({"Отчет на [GET|CurrDate] [GET|DevName]", "<DETAIL_START><A><2> Do not Delete",
                            "[GET|DevName]: [DEVICE|Info|System]"}),
                   a.pc2);
  // The header has no node; every kind-3 node of the enterprise gets the detail, the
  // one without an address node with empty configuration values.
  EXPECT_EQ(Utf(out), "Отчет на 21.12.2026 \nКомпьютер №1234: Windows 2000\nPC2: Windows XP\nPC3: \n");
}

// Group, name and search text are matched without regard to case. For the drives, the leading HDD
// or CDROM and the blanks around the rest are dropped, so "HDD  ST340016A " becomes "ST340016A",
// and several drives are joined with "; ".
TEST(MakeUserReports, DeviceMarkers) {
  // The node is a pointer to a member, because the table is built before the archive whose handles
  // it names exists.
  struct Case {
    const char* detail;
    NodeHandle ReportArchive::*node;
    const char* expected;
  };
  // The two Motherboard cases differ in their data: pc1 has a MotherBoard row, while pc2 has only
  // a BIOS row, and its text is given instead.
  const std::vector<Case> cases = {
      // Two programs match the search: both, joined.
      {"[DEVICE|Windows_Soft|? office]", &ReportArchive::pc1, "Microsoft Office 2000; OpenOffice.org 1.1"},
      // A search text of two characters matches nothing.
      {"[DEVICE|Windows_Soft|? of ]", &ReportArchive::pc1, ""},
      {"[device|windows_soft|soft1]", &ReportArchive::pc1, "Adobe Reader 6"},
      {"[DEVICE|Info|System]", &ReportArchive::pc2, "Windows XP"},
      {"[DEVICE|Info|Nothing]", &ReportArchive::pc1, ""},
      // Configuration values come from the records a DEVICE marker makes the engine visit.
      {"[GET|CurrHDD]", &ReportArchive::pc1, ""},
      {"[GET|CurrHDD]/[DEVICE|Info|System]", &ReportArchive::pc1, "ST340016A; WDC WD400/Windows 2000"},
      {"[GET|CurrCDRom][GET|CurrNet][DEVICE|x|y]", &ReportArchive::pc1, "ASUS CD-S520"},
      {"[GET|Motherboard][DEVICE|x|y]", &ReportArchive::pc1, "ASUS P4B"},
      {"[GET|Motherboard][DEVICE|x|y]", &ReportArchive::pc2, "Phoenix 4.0"},
      // A node of kind 3 without an address node is no computer.
      {"[DEVICE|Info|System]-", &ReportArchive::pc3, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    ReportArchive a;
    // Scope D yields the selected node alone, so the detail appears once. The final newline is the
    // paragraph end of the detail line itself.
    EXPECT_EQ(a.ExpandText({"<DETAIL_START><D><2>", c.detail}, a.*c.node), std::string(c.expected) + "\n");
  }
}

// DevNumber is the number after the sign in "Компьютер №1234". The 2 in "PC2" does not count, so
// that case gives an empty text. DevPath lists the nodes above from the top down, joined with ";",
// without the node itself.
TEST(MakeUserReports, GetItemsOfTheNode) {
  struct Case {
    const char* detail;
    NodeHandle ReportArchive::*node;
    const char* expected;  // UTF-8
  };
  const std::vector<Case> cases = {
      {"[GET|DevName]", &ReportArchive::pc1, "Компьютер №1234"},
      {"[GET|DevNumber]", &ReportArchive::pc1, "1234"},
      {"<[GET|DevNumber]>", &ReportArchive::pc2, "<>"},
      {"[GET|DevTyp]", &ReportArchive::pc1, "Компьютер"},
      {"[GET|DevTyp]", &ReportArchive::printer, "Принтер"},
      {"[GET|DevOvner]", &ReportArchive::printer, "Иванов И.И."},
      {"[GET|DevOvner]", &ReportArchive::pc3, "Склад"},
      {"[GET|DevPath]", &ReportArchive::printer, "Бухгалтерия;Иванов И.И."},
      {"[get|x|devname]", &ReportArchive::printer, "HP LaserJet"},
      {"[GET|Nothing]|[other bracket]", &ReportArchive::printer, "|[other bracket]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    ReportArchive a;
    // Type 5 is listed beside type 2 so that the printer passes the filter too; with <2> alone its
    // cases would give no row.
    EXPECT_EQ(Utf(a.ExpandText({"<DETAIL_START><D><2><5>", c.detail}, a.*c.node)), std::string(c.expected) + "\n");
  }
}

// The header line comes out empty because no node belongs to it. In the detail, "? opti" finds
// "Dell Optiplex" by a part of its text, "?o" is too short to search with, and a group other than
// Main gives nothing.
TEST(MakeUserReports, OtherMarkersReadTheMainDataWithWhatItInherits) {
  ReportArchive a;
  a.Main(a.pc1, 0, "Dell Optiplex");   // aModel
  a.Main(a.pc1, 3, "INV-77");          // aInumber
  a.Main(a.ivanov, 14, Ru("Иванов"));  // aFIO, inherited by his equipment
  const std::string out =
      a.ExpandText({"[OTHER|Main|aModel]", "<DETAIL_START><D><2>",
                    "[OTHER|Main|aModel]/[other|main|ainumber]/[OTHER|Main|? opti]/[OTHER|Main|?o]/[OTHER|Main|aFIO]/"
                    "[OTHER|Other|aModel]"},
                   a.pc1);
  EXPECT_EQ(Utf(out), "\nDell Optiplex/INV-77/Dell Optiplex//Иванов/\n");
}

// A numbers the whole tree, B the department of the selected node, C its employee, and D the node
// itself. The type numbers then filter that set, so a department selected with <D><2> gives no row
// at all.
TEST(MakeUserReports, NodesOfEachScope) {
  struct Case {
    const char* line;
    NodeHandle ReportArchive::*selected;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"<DETAIL_START><A><2>", &ReportArchive::printer, "Компьютер №1234,PC2,PC3,"},
      {"<DETAIL_START><B><2><5>", &ReportArchive::printer, "Компьютер №1234,HP LaserJet,PC2,"},
      {"<DETAIL_START><B><2>", &ReportArchive::pc3, "PC3,"},
      {"<DETAIL_START><C><2><5>", &ReportArchive::printer, "Компьютер №1234,HP LaserJet,"},
      // No employee above: from the first node up to the next sibling of its own.
      {"<DETAIL_START><C><2>", &ReportArchive::pc3, "Компьютер №1234,PC2,"},
      // Only the computer, not its network-address child, though its kind is included.
      {"<DETAIL_START><D><2><3>", &ReportArchive::pc1, "Компьютер №1234,"},
      {"<DETAIL_START><D><2>", &ReportArchive::dept, ""},
      {"<DETAIL_START><A><0><1>", &ReportArchive::pc1, "Бухгалтерия,Иванов И.И.,Петров П.П.,Склад,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ReportArchive a;
    RichText text = Lines({c.line});
    // The detail has no paragraph end of its own, so the rows run together on one line and the
    // comma marks where each one ends.
    text.AppendText(U"[GET|DevName],", CharFormat{});
    const ExpandResult result = a.Expand(text, a.*c.selected);
    EXPECT_EQ(Utf(result.output.PlainText()), c.expected);
  }
}

// Without a moving request there is nothing to fill the TP markers from. They are written back in
// capitals between angle brackets, in the header as well as in the detail.
TEST(MakeUserReports, TpMarkersOfANormalReportShowThemselves) {
  ReportArchive a;
  EXPECT_EQ(a.ExpandText({"[TP|Detail|Get_Name]", "<DETAIL_START><D><2>", "[TP|From|Get_Name] [tp|to|aFIO]"}, a.pc1),
            "<[TP|DETAIL|GET_NAME]>\n<[TP|FROM|GET_NAME]> <[TP|TO|AFIO]>\n");
}

TEST(MakeUserReports, MarkersOfMoreThanFiftyCharactersStayText) {
  ReportArchive a;
  // "[DEVICE|Windows_Soft|?" has 22 characters and "office]" has 7, so 21 blanks make exactly 50
  // and 22 make 51.
  const std::string fifty = "[DEVICE|Windows_Soft|?" + std::string(21, ' ') + "office]";
  const std::string fifty_one = "[DEVICE|Windows_Soft|?" + std::string(22, ' ') + "office]";
  ASSERT_EQ(fifty.size(), 50u);
  // pc2 has no programs, so the marker of 50 characters is replaced by an empty text and leaves a
  // bare line end. The two longer ones are copied as they stand.
  EXPECT_EQ(
      a.ExpandText({"<DETAIL_START><D><2>", fifty, fifty_one, "[GET|DevName" + std::string(60, ' ') + "]"}, a.pc2),
      "\n" + fifty_one + "\n[GET|DevName" + std::string(60, ' ') + "]\n");
  // The same marker on pc1 finds both office programs, which shows that it was expanded above and
  // that the blanks before the search text are not part of the search.
  EXPECT_EQ(a.ExpandText({"<DETAIL_START><D><2>", fifty}, a.pc1), "Microsoft Office 2000; OpenOffice.org 1.1\n");
}

// A candidate runs from a "[" to the next "]" and is judged as a whole, so whatever stands between
// the two decides whether it is a marker. Text that is no marker has to come out unchanged, down
// to the last bracket.
TEST(MakeUserReports, BracketsThatAreNoMarkers) {
  struct Case {
    std::string detail;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"[", "["},
      {"]", "]"},
      {"[[[[GET|DevName]", "[[[[GET|DevName]"},
      {"[GET|DevName][GET|DevName]", "PC2PC2"},
      {"[GET|DevName]]", "PC2]"},
      // A bracket opened before a marker takes the marker into its own candidate.
      {"[x [GET|DevName]", "[x [GET|DevName]"},
      {"[x] [GET|DevName]", "[x] PC2"},
      {"[GET|DevName", "[GET|DevName"},
      {"a[GET|" + std::string(100, '[') + "]", "a[GET|" + std::string(100, '[') + "]"},
      // Within 50 characters of the first "[" the "]" closes a candidate that is no marker...
      {std::string(30, '[') + "[GET|DevName]", std::string(30, '[') + "[GET|DevName]"},
      // ...beyond them the scan moves on by 50 characters at a time and finds the marker.
      {std::string(200, '[') + "[GET|DevName]", std::string(200, '[') + "PC2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    ReportArchive a;
    EXPECT_EQ(a.ExpandText({"<DETAIL_START><D><2>", c.detail}, a.pc2), c.expected + "\n");
  }
}

// The node's name and its model both look like markers. If the engine scanned its own output
// again, the first would turn into the type and the second into "Z1".
TEST(MakeUserReports, ValuesHoldingMarkersAreNotExpandedAgain) {
  ReportArchive a;
  a.model.SetText(a.pc2, "[GET|DevTyp] [GET|DevName]");
  a.Main(a.pc2, 0, "[OTHER|Main|aZavNum]");
  // Main loads the stored data before it sets a field, so this second call keeps the model written
  // just above.
  a.Main(a.pc2, 1, "Z1");
  EXPECT_EQ(a.ExpandText({"<DETAIL_START><D><2>", "[GET|DevName]|[OTHER|Main|aModel]|[OTHER|Main|aZavNum]"}, a.pc2),
            "[GET|DevTyp] [GET|DevName]|[OTHER|Main|aZavNum]|Z1\n");
}

// Also covers sections that are empty. A detail-start line with <D> but no type number includes no
// type, so "head" is all that remains, whereas a template without such a line uses the default
// types, which include computers.
TEST(MakeUserReports, TemplatesWithoutMarkerLines) {
  struct Case {
    std::vector<std::string> lines;
    const char* expected;
  };
  const std::vector<Case> cases = {
      // No detail-start line: no header, the detail from the start (default scope D).
      {{"[GET|DevName]", "<DETAIL_END>", "footer [GET|CurrDate]"}, "PC2\nfooter 21.12.2026\n"},
      {{"[GET|DevName]"}, "PC2\n"},
      // A detail-end line at the very start marks no footer.
      {{"<DETAIL_END>", "[GET|DevName]"}, "<DETAIL_END>\nPC2\n"},
      {{"head", "<DETAIL_START><D>", "[GET|DevName]", "<DETAIL_END>"}, "head\n"},
      {{"head", "<detail_start><D><2>", "<detail_end>", "foot"}, "head\nfoot\n"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ReportArchive a;
    EXPECT_EQ(a.ExpandText(c.lines, a.pc2), c.expected);
  }
}

// The marker is split over two runs: "[GET|" is bold, red and 16 points, "DevName]" is italic. The
// engine has to find it across the border and give the whole value the format of the opening
// bracket.
TEST(MakeUserReports, ValueTakesTheFormatAtTheMarkersStart) {
  ReportArchive a;
  const RichText text = FromRtf(
      "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
      "{\\colortbl;\\red255\\green0\\blue0;}"
      "\\pard <DETAIL_START><D><2>\\par"
      "\\pard\\qc Name: {\\b\\cf1\\f1\\fs32 [GET|}{\\i DevName]} end\\par}");
  const RichText out = a.Expand(text, a.pc2).output;
  ASSERT_EQ(out.PlainText(), "Name: PC2 end\n");
  // "Name: " takes the offsets 0 to 5, so the value "PC2" stands at 6 to 8, and 10 is the first
  // letter of "end".
  const CharFormat value = out.FormatAt(6);
  EXPECT_TRUE(value.bold);
  EXPECT_FALSE(value.italic);
  EXPECT_EQ(value.color, 0xFF0000);
  EXPECT_EQ(value.size_half_points, 32);
  EXPECT_EQ(value.font.name, "Times New Roman");
  // The last character of the value has the same format as the first; the italic of the second run
  // has left no trace.
  EXPECT_EQ(out.FormatAt(8), value);
  EXPECT_FALSE(out.FormatAt(0).bold);
  EXPECT_FALSE(out.FormatAt(10).bold);
  EXPECT_EQ(out.ParaFormatAt(0).align, Align::kCenter);
}

TEST(MakeUserReports, PicturesOfTheDetailAreRepeatedPerNode) {
  ReportArchive a;
  std::string hex;
  // RTF holds picture data as hexadecimal text, two digits per byte. The unsigned type matters: a
  // negative char would give an index outside the digits.
  for (unsigned char c : TinyPng()) {
    static const char* digits = "0123456789abcdef";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  const RichText text = FromRtf(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}Head\\par <DETAIL_START><A><2>\\par "
      "{\\pict\\pngblip\\picw1\\pich1 " +
      hex + "} [GET|DevName]\\par <DETAIL_END>\\par End\\par}");
  const ExpandResult result = a.Expand(text, a.pc1);
  EXPECT_EQ(result.detail_rows, 3u);
  // A picture counts as one unit and shows as one character in the plain text, so the copies can
  // be counted and placed by comparing strings.
  const std::string pic(1, kPictureChar);
  EXPECT_EQ(Utf(result.output.PlainText()),
            "Head\n" + pic + " Компьютер №1234\n" + pic + " PC2\n" + pic + " PC3\nEnd\n");
  // Saved and read again, every copy keeps the picture's data.
  shared::Result<RichText> again = ReadRtf(WriteRtf(result.output));
  ASSERT_TRUE(again.ok());
  size_t pictures = 0;
  // The writer and reader must keep the data of each copy, not only of the first, so the bytes are
  // compared picture by picture.
  for (const Unit& unit : again->Units()) {
    if (unit.kind != UnitKind::kPicture) continue;
    ++pictures;
    EXPECT_EQ(again->PictureOf(unit).data, TinyPng());
  }
  EXPECT_EQ(pictures, 3u);
}

// The detail is a whole table row between two ordinary paragraphs. Each node has to get a complete
// row with its own cell borders, and the row above the detail must stay as it is.
TEST(MakeUserReports, TableRowOfTheDetailBecomesOneRowPerNode) {
  ReportArchive a;
  const std::string row = "\\trowd\\trgaph108\\cellx2500\\cellx6000 ";
  const RichText text = FromRtf(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
      "\\pard " +
      row +
      "\\pard\\intbl Name\\cell System\\cell\\row"
      "\\pard <DETAIL_START><A><2>\\par " +
      row +
      "\\pard\\intbl {\\b [GET|DevName]}\\cell [DEVICE|Info|System]\\par [GET|DevPath]\\cell\\row"
      "\\pard <DETAIL_END>\\par\\pard End\\par}");
  const ExpandResult result = a.Expand(text, a.pc1);
  // A cell end shows as a newline, like a paragraph end. PC3 has no system, so its second cell
  // starts with an empty line before the path.
  EXPECT_EQ(Utf(result.output.PlainText()),
            "Name\nSystem\nКомпьютер №1234\nWindows 2000\nБухгалтерия;Иванов И.И.\n"
            "PC2\nWindows XP\nБухгалтерия;Петров П.П.\nPC3\n\nСклад\nEnd\n");
  size_t rows = 0;
  for (const Unit& unit : result.output.Units()) {
    if (unit.kind != UnitKind::kRowEnd) continue;
    ++rows;
    EXPECT_EQ(result.output.RowOf(unit).cells.size(), 2u);
    // The right edge of the second cell is the \cellx6000 of the template, carried over into each
    // copy.
    EXPECT_EQ(result.output.RowOf(unit).cells[1].right, 6000);
  }
  // One row of headings and three from the detail.
  EXPECT_EQ(rows, 4u);
  shared::Result<RichText> again = ReadRtf(WriteRtf(result.output));
  ASSERT_TRUE(again.ok());
  // Compares the whole document after writing and reading, so formats and table rows have to
  // survive as well as the text.
  EXPECT_TRUE(*again == result.output);
}

// With a request the rows come from its list, not from the scope and types: the printer gets a row
// although the line names only type 2 and pc1 is selected.
TEST(MakeUserReports, MovingRequestFillsTpMarkersPerMovedNode) {
  ReportArchive a;
  a.Main(a.printer, 3, "777");  // aInumber
  MovingRequest moving;
  // An entry starts with the node's UNO, and a name may follow it. The second entry matches no
  // node and is passed over without using up a number, so PC2 is counted as 2.
  moving.moved = {a.Uno(a.printer) + " HP LaserJet", "000000000000 gone", a.Uno(a.pc2)};
  moving.from = a.ivanov;
  moving.to = a.petrov;
  ExpandOptions options;
  // The options hold only a pointer, so the request must live until Expand has returned.
  options.moving = &moving;
  const RichText text =
      Lines(RuLines({"Из [TP|From|Get_Name] в [TP|To|Get_Path] [TP|Detail|Get_Name]", "<DETAIL_START><D><2>",
                     "[TP|Detail|Get_Counter]. [TP|Detail|Get_Name] [TP|Detail|aInumber] "
                     "[TP|From|Get_Ovner] [TP|To|aInumber]",
                     "<DETAIL_END>", "[TP|Detail|Get_Name] [TP|From|Get_Name]"}));
  const ExpandResult result = a.Expand(text, a.pc1, options);
  EXPECT_EQ(result.detail_rows, 2u);
  // From and To are known in all three sections, but Detail only inside a row, so its markers in
  // the header and footer show themselves. PC2 and Петров have no inventory number, which leaves
  // the double blank and the blank at the line end.
  EXPECT_EQ(Utf(result.output.PlainText()),
            "Из Иванов И.И. в \\\\Бухгалтерия\\Петров П.П. <[TP|DETAIL|GET_NAME]>\n"
            "1. HP LaserJet 777 Иванов И.И. \n"
            "2. PC2  Иванов И.И. \n"
            "<[TP|DETAIL|GET_NAME]> Иванов И.И.\n");
}

TEST(MakeUserReports, ProgressIsToldAndCancelStopsBeforeTheFooter) {
  ReportArchive a;
  std::vector<std::pair<size_t, size_t>> told;
  ExpandOptions options;
  options.progress = [&](size_t done, size_t total) { told.emplace_back(done, total); };
  // The answer depends on what progress has recorded: it turns true once the second row has been
  // told, so the third row is not made.
  options.cancelled = [&] { return told.size() == 2; };
  const ExpandResult result =
      a.Expand(Lines({"head", "<DETAIL_START><A><2>", "[GET|DevName]", "<DETAIL_END>", "foot"}), a.pc1, options);
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(result.detail_rows, 2u);
  // Progress is told with the rows finished so far and the total, so the first call says 1 of 3
  // and not 0 of 3.
  EXPECT_EQ(told, (std::vector<std::pair<size_t, size_t>>{{1, 3}, {2, 3}}));
  // The finished rows stay in the output when the run is cancelled; only the third row and the
  // footer are missing.
  EXPECT_EQ(Utf(result.output.PlainText()), "head\nКомпьютер №1234\nPC2\n");
}

}  // namespace
}  // namespace console::reports
