/*
 * Checks the template side of the reports: loading and saving a template, reading its detail-start
 * line into a scope and a set of included types, and the editor's helpers for markers, search,
 * margins and closing. The line in the text and the states in TReportsSetup describe the same
 * choice: loading sets the states from the line, and saving writes the line anew from the states.
 * Several tests go on to expand the template, to show that what was loaded, saved or inserted also
 * works in the engine. FakeQuestions answers the yes-or-no questions with a fixed value and
 * records what was asked and shown.
 */
#include "console/reports/template_setup.h"

#include <gtest/gtest.h>

#include "console/reports/rtf_writer.h"
#include "platform/api/file_system.h"
#include "tests/console_report_engine/report_fixture.h"
#include "tests/support/fake_questions.h"

namespace console::reports {
namespace {

std::string Utf(const std::string& cp1251) { return shared::text::Cp1251ToUtf8(cp1251); }

// Wraps the body in the smallest header the tests need: code page 1251 and one font.
std::string Rtf(const std::string& body) {
  return "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}" + body + "}";
}

ExpandOptions Selected(NodeHandle node) {
  ExpandOptions options;
  options.selected = node;
  return options;
}

// Turns the states into the list of included positions, so a failure prints the numbers as they
// stand on the detail-start line.
std::vector<size_t> Included(const TReportsSetup& setup) {
  std::vector<size_t> out;
  for (size_t i = 0; i < setup.states().size(); ++i) {
    if (setup.states()[i] == kTypeIncluded) out.push_back(i);
  }
  return out;
}

TEST(LoadReportsFromFile, DetailStartLineGivesScopeAndTypes) {
  test_support::TempDir dir;
  const std::string file = dir.File("rep.rtf");
  // The marker line carries a format group and a trailing remark, as a saved template does.
  // Neither may disturb the reading of its tokens.
  ASSERT_TRUE(
      platform::ReplaceFile(file, Rtf("Head\\par {\\cf0 <DETAIL_START><B><2><5>} Do not Delete\\par Row\\par")).ok());
  test_support::FakeQuestions questions(true);
  TReportsSetup setup;
  ASSERT_TRUE(setup.LoadReportsFromFile(file, questions).ok());
  // The file exists, so there is nothing to ask, although the fake would have said yes.
  EXPECT_TRUE(questions.asked.empty());
  EXPECT_EQ(setup.file_name(), file);
  EXPECT_EQ(setup.scope(), ReportScope::kDepartment);
  EXPECT_EQ(Included(setup), (std::vector<size_t>{2, 5}));
  EXPECT_EQ(Utf(setup.type_captions()[2]), "Компьютер");
  EXPECT_EQ(Utf(setup.type_captions()[5]), "Принтер");
  // Taking the scope and types over from the file is not a change by the user; otherwise closing
  // would ask to save an untouched template.
  EXPECT_FALSE(setup.modified());
  EXPECT_EQ(setup.RxRichEdit1().PlainText().substr(0, 5), "Head\n");
}

// The tokens replace the default types instead of adding to them: a bare <DETAIL_START> leaves
// none included, while its scope stays at the default kUnit. Token 13 is past the end here because
// no extra kind was given.
TEST(LoadReportsFromFile, TokensOfTheDetailStartLine) {
  struct Case {
    const char* line;
    ReportScope scope;
    std::vector<size_t> included;
  };
  const std::vector<Case> cases = {
      {"<DETAIL_START><A><0><12>", ReportScope::kEnterprise, {0, 12}},
      {"<detail_start><c><3>", ReportScope::kEmployee, {3}},
      // Letters past D, empty tokens, negative, too large and half numbers are ignored.
      {"<DETAIL_START><X><><-1><13><2a><4><B", ReportScope::kUnit, {4}},
      {"<DETAIL_START>", ReportScope::kUnit, {}},
      {"  <DETAIL_START> <A> <7>", ReportScope::kEnterprise, {7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TReportsSetup setup;
    setup.SetTemplate(Lines({"x", c.line}));
    EXPECT_EQ(setup.scope(), c.scope);
    EXPECT_EQ(Included(setup), c.included);
  }
  // No detail-start line: the defaults stay.
  TReportsSetup setup;
  setup.SetTemplate(Lines({"x"}));
  EXPECT_EQ(setup.scope(), ReportScope::kUnit);
  // Without a line the default types are all but 0, 1, 3 and 12: departments, employees and two
  // further positions have to be asked for.
  EXPECT_EQ(Included(setup), (std::vector<size_t>{2, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// CheckIcon takes the kind of a tree node, while the line holds positions in the type list. For
// the lower kinds the position is one less, as kind 3 at position 2 and kind 6 at position 5 show
// further down.
TEST(CheckIcon, KindsStandAtTheirTypeListPositions) {
  // The one extra kind adds position 13 to the list, which makes the token <13> valid here.
  TReportsSetup setup({Ru("Сервер")});
  // Positions 9 to 13: "Ксерокс", "UPS", "Прочее", "Примеч." and the extra kind.
  setup.SetTemplate(Lines({"<DETAIL_START><A><9><10><11><12><13>"}));
  struct Case {
    int kind;
    bool included;
  };
  // Kind 14 is the extra one and 15 already lies beyond it. Kinds 9 and 3 exist but their
  // positions are not on the line, and 0 and -1 have to be refused without reaching into the list.
  const std::vector<Case> cases = {{12, true}, {13, true}, {10, true},  {11, true}, {14, true},
                                   {9, false}, {3, false}, {15, false}, {0, false}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(setup.CheckIcon(c.kind), c.included);
  }
  // A new template replaces the earlier choice completely, so kind 12 is no longer included.
  setup.SetTemplate(Lines({"<DETAIL_START><A><2><5>"}));
  EXPECT_TRUE(setup.CheckIcon(3));
  EXPECT_TRUE(setup.CheckIcon(6));
  EXPECT_FALSE(setup.CheckIcon(4));
  EXPECT_FALSE(setup.CheckIcon(12));
}

TEST(FindMarker, FirstNonEmptyLineHoldingTheMarker) {
  TReportsSetup setup;
  setup.SetTemplate(Lines({"", "abc", "x <detail_end> y", "<DETAIL_END>"}));
  // The span covers the whole line, not only the marker, and case is ignored. The empty line takes
  // offset 0 and "abc" with its end 1 to 4, so the third line starts at 5; "x <detail_end> y" has
  // 16 characters.
  const LineSpan span = setup.FindMarker("<DETAIL_END>");
  EXPECT_EQ(span.start, 5u);
  EXPECT_EQ(span.length, 16u);
  EXPECT_FALSE(setup.FindMarker("<DETAIL_START>").found());
  // A marker that is not there gives start 0, which is also a valid offset, so callers have to ask
  // found() first.
  EXPECT_EQ(setup.FindMarker("<DETAIL_START>").start, 0u);
}

// The template has neither marker line, so saving puts the detail-start line at the top and a
// detail-end line at the bottom. The editor's own text changes with it, not just the file.
TEST(SaveReports, WritesTheDetailStartLineOnALineOfItsOwn) {
  ReportArchive a;
  const std::string file = a.dir.File("saved.rtf");
  test_support::FakeQuestions questions(false);
  a.setup.SetTemplate(Lines({"Title [GET|CurrDate]", "[GET|DevName]"}));
  a.setup.set_scope(ReportScope::kEnterprise);
  ASSERT_TRUE(a.setup.SaveReports(file, questions).ok());
  ASSERT_TRUE(platform::FileExists(file));

  const std::string line =
      "<DETAIL_START><A><2><4><5><6><7><8><9><10><11> Do not Delete this string ! " + std::string(31, '-');
  EXPECT_EQ(a.setup.RxRichEdit1().PlainText(), line + "\nTitle [GET|CurrDate]\n[GET|DevName]\n<DETAIL_END>\n");
  EXPECT_EQ(a.setup.file_name(), file);
  EXPECT_FALSE(a.setup.modified());
  EXPECT_EQ(a.setup.scope(), ReportScope::kEnterprise);

  // The template's first line now reaches every detail row.
  const ExpandResult result = MakeUserReports(a.setup, a.Sources(), ExpandOptions{});
  // Scope A with the default types takes the three computers and the printer, four rows of two
  // lines. With the start line on top the template has no header left, which is why the title
  // repeats.
  EXPECT_EQ(Utf(result.output.PlainText()),
            "Title 21.12.2026\nКомпьютер №1234\nTitle 21.12.2026\nHP LaserJet\nTitle 21.12.2026\nPC2\nTitle "
            "21.12.2026\nPC3\n");

  // Saved again with other states, the line is replaced, not added.
  a.setup.set_scope(ReportScope::kEmployee);
  // Position 2 was included and goes out, position 1 was not and comes in. The second save has to
  // write this state, not the one on the old line.
  a.setup.ToggleType(2);
  a.setup.ToggleType(1);
  ASSERT_TRUE(a.setup.SaveReports(file, questions).ok());
  EXPECT_EQ(a.setup.scope(), ReportScope::kEmployee);
  EXPECT_EQ(Included(a.setup), (std::vector<size_t>{1, 4, 5, 6, 7, 8, 9, 10, 11}));
  const std::string text = a.setup.RxRichEdit1().PlainText();
  // All after the first line is as before: a second save adds neither another start line nor
  // another end line.
  EXPECT_EQ(text.substr(text.find('\n')), "\nTitle [GET|CurrDate]\n[GET|DevName]\n<DETAIL_END>\n");
  EXPECT_EQ(text.substr(0, 30), "<DETAIL_START><C><1><4><5><6><");
}

TEST(DetailStartLine, ScopeLetterIncludedPositionsAndPaddedWarning) {
  // Thirteen positions, 0 to 12, is the list without extra kinds. Only the included ones are
  // written, in rising order.
  std::vector<int> states(13, kTypeExcluded);
  states[2] = states[4] = states[5] = kTypeIncluded;
  EXPECT_EQ(DetailStartLine(ReportScope::kUnit, states),
            "<DETAIL_START><D><2><4><5> Do not Delete this string ! -------------------------------");
}

TEST(LoadReportsFromFile, MissingFileOffersTheSample) {
  ReportArchive a;
  test_support::FakeQuestions yes(true);
  ASSERT_TRUE(a.setup.LoadReportsFromFile(a.dir.File("none.rtf"), yes).ok());
  ASSERT_EQ(yes.asked.size(), 1u);
  // The question and the template then name new_sh.rtf, not the file that was asked for, so a
  // later save does not go to the missing name.
  EXPECT_EQ(Utf(yes.asked[0]), "Файл не найден new_sh.rtf\r\nСоздать пример шаблона отчета ?");
  EXPECT_EQ(a.setup.file_name(), "new_sh.rtf");
  EXPECT_EQ(Utf(a.setup.Caption()), "Настройка отчета [new_sh.rtf]");
  // A file name from outside is shown with its control characters visible.
  const std::string odd = a.dir.File("odd\nname.rtf");
  ASSERT_TRUE(platform::ReplaceFile(odd, "{\\rtf1 x\\par}").ok());
  TReportsSetup other;
  ASSERT_TRUE(other.LoadReportsFromFile(odd, yes).ok());
  EXPECT_EQ(other.Caption().find('\n'), std::string::npos);
  // The newline appears as the four characters \x0A, so the caption stays on one line.
  EXPECT_NE(other.Caption().find("odd\\x0Aname.rtf"), std::string::npos);
  EXPECT_EQ(a.setup.scope(), ReportScope::kUnit);
  EXPECT_EQ(Included(a.setup), (std::vector<size_t>{2}));
  const RichText& sample = a.setup.RxRichEdit1();
  const LineSpan start = a.setup.FindMarker(kDetailStartMarker);
  // The sample's line is compared with its dashes. It names scope D and type 2, the same values
  // the setup is expected to hold above.
  EXPECT_EQ(sample.Text(start.start, start.start + start.length),
            "<DETAIL_START><D><2> Do not Delete this string ! " + std::string(51, '-'));
  EXPECT_EQ(sample.FormatAt(start.start).color, 0xFF0000);
  EXPECT_EQ(sample.ParaFormatAt(0).align, Align::kCenter);
  // Header centred and footer to the right; the last unit is the paragraph end of the footer.
  EXPECT_EQ(sample.ParaFormatAt(sample.Length() - 1).align, Align::kRight);

  // The sample expands into its three sections.
  const ExpandResult result = MakeUserReports(a.setup, a.Sources(), Selected(a.pc1));
  // pc1 is a computer and selected, so scope D with type 2 gives the detail exactly once.
  EXPECT_EQ(result.output.PlainText(),
            "Place here text of HEADER\n\n\nPlace here text of DETAIL\n\n\nPlace here text of FOOTER\n");

  test_support::FakeQuestions no(false);
  // Saying no is not an error: the call succeeds, but the sample loaded before is cleared, and the
  // empty template gives an empty report.
  ASSERT_TRUE(a.setup.LoadReportsFromFile(a.dir.File("none.rtf"), no).ok());
  EXPECT_TRUE(a.setup.RxRichEdit1().Empty());
  EXPECT_TRUE(MakeUserReports(a.setup, a.Sources(), Selected(a.pc1)).output.Empty());
}

TEST(LoadReportsFromFile, UnreadableFileIsAnErrorAndLeavesTheEditorEmpty) {
  test_support::TempDir dir;
  const std::string file = dir.File("deep.rtf");
  // Two thousand nested groups make the reader refuse the file. It does exist, so this is the
  // error path and not the offer of a sample.
  ASSERT_TRUE(
      platform::ReplaceFile(file, "{\\rtf1" + std::string(2000, '{') + "x" + std::string(2000, '}') + "}").ok());
  test_support::FakeQuestions questions(true);
  TReportsSetup setup;
  // Gives the editor some text first, so that finding it empty afterwards proves it was cleared.
  setup.SetTemplate(Lines({"old"}));
  EXPECT_FALSE(setup.LoadReportsFromFile(file, questions).ok());
  EXPECT_TRUE(setup.RxRichEdit1().Empty());
  EXPECT_TRUE(questions.asked.empty());
}

TEST(LeftMargin, SetsTheIndentOfTheTouchedParagraphs) {
  RichText text = Lines({"one", "two", "three"});
  test_support::FakeQuestions questions(true);
  std::string preset;
  // Builds the input function that LeftMargin calls: it notes the preset value it was offered and
  // returns the given entry. The entry is captured by value because the inner function outlives
  // this call; preset is shared by reference so the test can read it.
  auto answer = [&](std::optional<std::string> entered) {
    return [&preset, entered](const std::string&, const std::string&, const std::string& given) {
      preset = given;
      return entered;
    };
  };
  // "two" stands at offsets 4 to 6, so this range touches its paragraph alone. The blanks around
  // the number are accepted.
  LeftMargin(text, 5, 6, answer(" 30 "), questions);  // inside "two"
  EXPECT_EQ(preset, "0");
  EXPECT_EQ(text.ParaFormatAt(0).left_indent, 0);
  // One unit entered is 20 units of indent, as from points to twips: 30 gives 600. The preset is
  // converted back the same way, which is why the next call offers 30.
  EXPECT_EQ(text.ParaFormatAt(4).left_indent, 600);
  EXPECT_EQ(text.ParaFormatAt(8).left_indent, 0);
  EXPECT_EQ(text.PlainText(), "one\ntwo\nthree\n");

  LeftMargin(text, 4, 9, answer("10"), questions);  // "two" and "three"
  // The range covers two paragraphs with the indents 600 and 0, and the offered value is that of
  // the first.
  EXPECT_EQ(preset, "30");
  EXPECT_EQ(text.ParaFormatAt(4).left_indent, 200);
  EXPECT_EQ(text.ParaFormatAt(9).left_indent, 200);

  // Neither a word nor a number whose indent would overflow or not read back is taken.
  for (const char* entered : {"ten", "200000000", "-50001"}) {
    SCOPED_TRACE(entered);
    // The 200000000 would become 4000000000, more than a 32-bit int holds, and -50001 would become
    // -1000020, just past the limit that 50000 reaches below. In each case the message is shown
    // and the indent stays as it was.
    questions.shown.clear();
    LeftMargin(text, 0, 0, answer(entered), questions);
    EXPECT_EQ(questions.shown, (std::vector<std::string>{Ru("Неверное значение")}));
    EXPECT_EQ(text.ParaFormatAt(0).left_indent, 0);
  }
  LeftMargin(text, 0, 0, answer("50000"), questions);
  EXPECT_EQ(text.ParaFormatAt(0).left_indent, 1000000);
  questions.shown.clear();
  // No value means the input was cancelled: the indent stays and, unlike after a wrong entry, no
  // message appears.
  LeftMargin(text, 0, 0, answer(std::nullopt), questions);
  EXPECT_EQ(text.ParaFormatAt(0).left_indent, 1000000);
  EXPECT_TRUE(questions.shown.empty());
}

}  // namespace
}  // namespace console::reports

namespace console::reports {
namespace {

TEST(EditorMarkers, InsertedMarkersExpandToTheirValues) {
  ReportArchive a;
  a.Main(a.pc1, 0, "Dell");  // aModel
  RichText text = Lines({"<DETAIL_START><D><2>", ""});
  // The first line has 20 characters and its paragraph end takes one more offset, so the caret
  // stands at 21.
  size_t caret = FindMarkerLine(text, kDetailStartMarker).length + 1;  // the empty second line
  const std::vector<PickEntry> other = MarkerNames(MarkerBase::kOther);
  const std::vector<PickEntry> tp = MarkerNames(MarkerBase::kTp);
  const std::vector<PickEntry> device = MarkerNames(MarkerBase::kDevice, {"System", "Soft0"});
  EXPECT_EQ(Utf(other.front().caption), "? текст для поиска");
  EXPECT_EQ(Utf(device.front().value), "? текст для поиска");
  // InsertAtCaret returns the position behind the inserted text. Each result has to be passed to
  // the next call, or the pieces would land in reverse order.
  caret = InsertAtCaret(
      text, caret,
      MarkerText(MarkerBase::kOther, MarkerGroups(MarkerBase::kOther)[0], NameToInsert(other, Ru("Модель"))));
  caret = InsertAtCaret(text, caret, " ");
  caret = InsertAtCaret(text, caret, "[GET|" + MainDataButtons()[0].item + "]");
  caret = InsertAtCaret(text, caret, " ");
  caret = InsertAtCaret(text, caret, "[GET|" + CurrentConfigButtons()[1].item + "]");
  // A typed name goes in as typed, the search entry with the words replaced.
  caret = InsertAtCaret(text, caret, MarkerText(MarkerBase::kDevice, "Info", NameToInsert(device, "System")));
  caret = InsertAtCaret(text, caret, " ");
  caret = InsertAtCaret(text, caret, MarkerText(MarkerBase::kDevice, "Windows_Soft", "? reader"));
  caret = InsertAtCaret(text, caret, " ");
  // The caption "Счетчик строк" is turned into the name Get_Counter, which the marker needs; the
  // caption itself would not be understood.
  InsertAtCaret(text, caret,
                MarkerText(MarkerBase::kTp, MarkerGroups(MarkerBase::kTp)[2], NameToInsert(tp, Ru("Счетчик строк"))));
  EXPECT_EQ(text.PlainText(),
            "<DETAIL_START><D><2>\n[OTHER|Main|aModel] [GET|DevName] [GET|CurrHDD][DEVICE|Info|System] "
            "[DEVICE|Windows_Soft|? reader] [TP|Detail|Get_Counter]\n");
  // CurrHDD has a value only because DEVICE markers stand in the same detail, here even behind it.
  // The counter belongs to moving requests and shows itself without one.
  EXPECT_EQ(Utf(a.Expand(text, a.pc1).output.PlainText()),
            "Dell Компьютер №1234 ST340016A; WDC WD400Windows 2000 Adobe Reader 6 <[TP|DETAIL|GET_COUNTER]>\n");
}

TEST(EditorFind, LinesAreSearchedInOrderFromTheGivenLine) {
  const RichText text = Lines({"alpha", "Beta", "beta gamma", "", "gamma"});
  struct Case {
    const char* wanted;
    size_t first_line;
    std::optional<size_t> line;
    size_t offset;
  };
  const std::vector<Case> cases = {
      {"beta", 0, 2, 11},
      {"Beta", 0, 1, 6},
      {"gamma", 3, 4, 23},
      {"gamma", 2, 2, 11},
      {"alpha", 1, std::nullopt, 0},
      {"delta", 0, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    const std::optional<FoundLine> found = FindInTemplate(text, c.wanted, c.first_line);
    // Stops here if one side has a line and the other has not, so that neither optional is read
    // while empty below.
    ASSERT_EQ(found.has_value(), c.line.has_value());
    if (!found) continue;
    EXPECT_EQ(found->line, *c.line);
    EXPECT_EQ(found->offset, c.offset);
  }
}

TEST(EditorClose, ModifiedTemplateIsSavedOnlyWhenTheAnswerIsYes) {
  for (bool answer : {true, false}) {
    SCOPED_TRACE(answer);
    test_support::TempDir dir;
    const std::string file = dir.File("t.rtf");
    ASSERT_TRUE(platform::ReplaceFile(file, Rtf("Head\\par <DETAIL_START><D><2>\\par Row\\par")).ok());
    test_support::FakeQuestions questions(answer);
    TReportsSetup setup;
    ASSERT_TRUE(setup.LoadReportsFromFile(file, questions).ok());
    // This flag alone does not make the template modified, so the close that follows has to pass
    // without a question.
    setup.set_moving_request_template(true);
    EXPECT_TRUE(setup.FormClose(questions).ok());
    EXPECT_TRUE(questions.asked.empty());  // unmodified: nothing to ask

    // FormClose has emptied the editor, so the template must be loaded again before it can be
    // changed.
    ASSERT_TRUE(setup.LoadReportsFromFile(file, questions).ok());
    setup.set_scope(ReportScope::kEnterprise);
    EXPECT_TRUE(setup.FormClose(questions).ok());
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_EQ(questions.asked[0], Ru("Сохранить изменения в ") + "\r\n" + file);
    // The editor is emptied and the flag reset after either answer; the answer decides only about
    // the file.
    EXPECT_TRUE(setup.RxRichEdit1().Empty());
    EXPECT_FALSE(setup.moving_request_template());
    ASSERT_TRUE(setup.LoadReportsFromFile(file, questions).ok());
    // Loading once more shows what is on disk: the file started with <D>, so kUnit means that
    // nothing was written.
    EXPECT_EQ(setup.scope(), answer ? ReportScope::kEnterprise : ReportScope::kUnit);
  }
}

}  // namespace
}  // namespace console::reports
