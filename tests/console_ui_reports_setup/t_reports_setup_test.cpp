// The template editor's window over real template files and a running console: the
// states the detail-start line gives, the markers inserted at the caret, the file saved
// and read back, the selection's font and left indent in the saved RTF, the closing question.

#include "console/ui/reports/t_reports_setup.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextEdit>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/archive/console_core.h"
#include "console/archive/tables.h"
#include "console/archive/run_state.h"
#include "console/reports/rtf_writer.h"
#include "platform/api/file_system.h"
#include "shared/qt/qt_text.h"
#include "tests/console_report_engine/report_fixture.h"
#include "tests/support/console_in_process.h"

namespace console::ui::reports {
namespace {

using console::reports::FromRtf;
using console::reports::Lines;
using console::reports::RichText;
using shared::qt::FromCp1251;
using shared::qt::Rus;
using shared::text::Ru;

// Runs the template editor's window on a console core started inside the test process, with
// archive tables, an ini file and templates in a temporary folder. The fixture creates the tables
// and ini, starts the core, and its Open helper writes a template and shows a window with it
// loaded. The tests reach widgets by object name, trigger them, and put callbacks in place of the
// modal dialogs, which would otherwise wait for a user. Results are read from the window or from
// the RTF on disk. Questions and messages collect in one scripted object for a whole test, so
// checks on them depend on what came before.
struct NoSleep : archive::tree::Sleeper {
  void Sleep(int) override {}
};

// Binary mode keeps the bytes as they are, so two results can be compared to tell whether a file
// was rewritten. A file that can't be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Holds the console that the windows work on. GoogleTest builds a new fixture for each test, so
// files, archive rows and recorded questions do not carry over from one test to the next.
class ReportsSetupWindow : public ::testing::Test {
 protected:
  static constexpr shared::text::DateTime kNow{2026, 12, 21, 9, 30, 0, 0};

  // The order matters: the tables and the ini file have to be in place before the core starts up
  // on that folder. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    program_ = dir_.File("program") + "/";
    std::filesystem::create_directories(program_ + "BASE");
    ASSERT_TRUE(archive::CreateEmptyTables(program_ + "BASE/", kNow).ok());
    // ExtraIni goes last, so a derived fixture can add whole sections. The virtual call reaches
    // the derived class because SetUp runs after construction is complete.
    ASSERT_TRUE(platform::ReplaceFile(program_ + "ordla.ini", "[Program]\r\nMainProgram=" + program_ + "ordla " +
                                                                  std::string(archive::kVersion) +
                                                                  "\r\n[Users]\r\nADMIN=0\r\n" + ExtraIni())
                    .ok());
    core_ = std::make_unique<archive::ConsoleCore>(program_, clock_, sleeper_, questions_,
                                                   test_support::ConsoleEnvironmentFor(program_, program_, "pc1"));
    ASSERT_TRUE(core_->StartUp().go_on);
    // Questions put during start-up are not the window's, so counting begins after them.
    asked_before_ = questions_.asked().size();
  }

  // A template file of the lines given; the window with it loaded.
  std::unique_ptr<TReportsSetup> Open(const std::vector<std::string>& lines, const std::string& name = "rep.rtf") {
    const std::string file = program_ + name;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function must return
    // a window.
    EXPECT_TRUE(platform::ReplaceFile(file, console::reports::WriteRtf(Lines(lines))).ok());
    auto window = std::make_unique<TReportsSetup>(nullptr, *core_);
    EXPECT_TRUE(window->LoadReportsFromFile(file));
    window->show();
    QApplication::processEvents();
    return window;
  }

  // More of ordla.ini, for a test that needs it.
  virtual std::string ExtraIni() const { return {}; }

  // Gives the texts recorded from asked_before_ on. A test that goes through several rounds moves
  // that mark forward itself.
  std::vector<std::string> AskedSinceStart() const {
    std::vector<std::string> texts;
    for (size_t i = asked_before_; i < questions_.asked().size(); ++i) texts.push_back(questions_.asked()[i].text);
    return texts;
  }

  // SCREENSHOT_DIR has to be a string literal, since it is joined with "/" at compile time.
  static void Screenshot(QWidget& window, const char* name) {
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    EXPECT_TRUE(window.grab().save(QStringLiteral(SCREENSHOT_DIR "/") + QLatin1String(name) + QStringLiteral(".png")));
  }

  // Selects the first occurrence, with the anchor at its start and the caret at its end. Offsets
  // in the plain text serve as document positions because a paragraph break counts as one
  // character in both, so a text with \n in it selects across lines. The ASSERT leaves only this
  // helper, not the test that called it.
  static void Select(QTextEdit& edit, const char* utf8) {
    const int at = edit.toPlainText().indexOf(Rus(utf8));
    ASSERT_GE(at, 0) << utf8;
    QTextCursor cursor(edit.document());
    cursor.setPosition(at);
    cursor.setPosition(at + Rus(utf8).size(), QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
  }

  // Members are destroyed in reverse order, so the core, declared after the clock, sleeper and
  // questions it was given, goes before them, and the temporary folder goes last.
  test_support::TempDir dir_;
  std::string program_;
  shared::FixedClock clock_{kNow};
  NoSleep sleeper_;
  // Questions are answered No unless a test sets another default, so by default nothing is saved
  // on closing.
  archive::ScriptedQuestions questions_{archive::Answer::kNo};
  std::unique_ptr<archive::ConsoleCore> core_;
  size_t asked_before_ = 0;
};

// The letter after <DETAIL_START> selects the scope button and the numbers select rows of the type
// list counted from 0: <2> and <5> check rows 2 and 5.
TEST_F(ReportsSetupWindow, DetailStartLineGivesScopeAndIncludedTypes) {
  auto window = Open({"Head", "<DETAIL_START><B><2><5>", "[GET|DevName]"});
  auto* department = window->findChild<QRadioButton*>(QStringLiteral("ScopeB"));
  ASSERT_NE(department, nullptr);
  EXPECT_TRUE(department->isChecked());
  EXPECT_EQ(department->text(), Rus("Текущего отдела"));
  auto* types = window->findChild<QListWidget*>(QStringLiteral("StructItems"));
  ASSERT_NE(types, nullptr);
  QStringList included;
  // Collects the checked rows from top to bottom, so the comparison below also fixes their order.
  for (int row = 0; row < types->count(); ++row) {
    if (types->item(row)->checkState() == Qt::Checked) included << types->item(row)->text();
  }
  EXPECT_EQ(included, (QStringList{Rus("Компьютер"), Rus("Принтер")}));
  // Filling the controls from the loaded line must not count as a change by the user.
  EXPECT_FALSE(window->setup().modified());
  Screenshot(*window, "t_reports_setup");

  // A double-click includes the entry and goes into the line the save writes.
  emit types->itemDoubleClicked(types->item(3));
  EXPECT_EQ(types->item(3)->checkState(), Qt::Checked);
  // The 26 characters are the 14 of <DETAIL_START> and four groups of three. Row 3 was added last
  // but stands between 2 and 5, so the line follows the list and not the order of clicking.
  EXPECT_EQ(window->setup().DetailStartLine().substr(0, 26), "<DETAIL_START><B><2><3><5>");
  EXPECT_TRUE(window->setup().modified());
}

// Covers both ways of inserting a marker: a GET action with its fixed marker, and the base, group
// and entry boxes followed by the add button.
TEST_F(ReportsSetupWindow, MarkersGoInAtTheCaretAndTheCaretAfterThem) {
  struct Case {
    const char* name;
    const char* action;  // a GET button, or none for the "<< Добавить" of the boxes
    // Row of baseBox: in these cases 0 leads to DEVICE markers, 1 to OTHER and 2 to TP.
    int base;
    const char* group;
    const char* entry;
    // The marker need not repeat the entry as shown: "Наименование оргтехники" goes in as
    // Get_Name, while the search entry is inserted word for word.
    const char* inserted;
  };
  const Case cases[] = {
      {"main data", "GetDevName", 0, "", "", "[GET|DevName]"},
      {"current configuration", "GetCurrHDD", 0, "", "", "[GET|CurrHDD]"},
      {"typed device name", nullptr, 0, "Info", "System", "[DEVICE|Info|System]"},
      {"moving request entry", nullptr, 2, "From", "Наименование оргтехники", "[TP|From|Get_Name]"},
      {"search entry", nullptr, 1, "Main", "? текст для поиска", "[OTHER|Main|? текст для поиска]"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // A new window for each case, so the caret position and the modified flag start afresh.
    auto window = Open({"Head", "<DETAIL_START><D><2>", "Tail"});
    QTextEdit* edit = window->RxRichEdit1();
    QTextCursor cursor(edit->document());
    cursor.setPosition(2);  // inside "Head"
    edit->setTextCursor(cursor);
    if (test.action != nullptr) {
      auto* action = window->findChild<QAction*>(QLatin1String(test.action));
      ASSERT_NE(action, nullptr);
      action->trigger();
    } else {
      // The base comes first because the offered groups change with it; for TP the list starts
      // with From.
      window->findChild<QComboBox*>(QStringLiteral("baseBox"))->setCurrentIndex(test.base);
      window->findChild<QComboBox*>(QStringLiteral("GroupBox"))->setCurrentText(Rus(test.group));
      window->findChild<QComboBox*>(QStringLiteral("NameBox"))->setCurrentText(Rus(test.entry));
      window->findChild<QPushButton*>(QStringLiteral("AddMarkerButton"))->click();
    }
    const QString inserted = Rus(test.inserted);
    // With the caret after "He", [GET|DevName] makes the line He[GET|DevName]ad.
    EXPECT_EQ(edit->toPlainText().split(QLatin1Char('\n')).first(), QStringLiteral("He") + inserted + QStringLiteral("ad"));
    // The marker is 13 characters long, so in the first case the caret ends at 15, ready for
    // typing on.
    EXPECT_EQ(edit->textCursor().position(), 2 + inserted.size());
    EXPECT_TRUE(window->setup().modified());
  }
}

// The template has no detail-start line at first. Choosing a scope and saving must produce one,
// placed before the old text.
TEST_F(ReportsSetupWindow, SavedTemplateReadsBackWithItsDetailStartLineOnItsOwnLine) {
  auto window = Open({"First line", "[GET|DevName]"});
  window->findChild<QRadioButton*>(QStringLiteral("ScopeC"))->click();
  const std::string saved = program_ + "saved.rtf";
  QString filter;
  // Stands in for the file dialog: it notes the filter it is offered and returns the path to save
  // to.
  window->set_save_file_dialog([&](QWidget*, const QString&, const QString&, const QString& offered) {
    filter = offered;
    return FromCp1251(saved);
  });
  window->findChild<QAction*>(QStringLiteral("SaveButton"))->trigger();
  EXPECT_EQ(filter, Rus("Шаблоны отчетов *.RTF (*.rtf);;Все файлы *.* (*.*)"));
  EXPECT_EQ(window->windowTitle(), FromCp1251(window->setup().Caption()));

  // The class of console::reports, not the window of the same name, so the saved file is read
  // without any widget.
  console::reports::TReportsSetup reader;
  ASSERT_TRUE(reader.LoadReportsFromFile(saved, questions_).ok());
  const std::string text = reader.RxRichEdit1().PlainText();
  // The text up to and including the first line break must be exactly the detail-start line, with
  // nothing else on that line.
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), reader.DetailStartLine() + "\n");
  EXPECT_EQ(text.substr(0, 17), "<DETAIL_START><C>");
  // The leading \n shows that the old first line begins a line of its own after the inserted one.
  EXPECT_NE(text.find("\nFirst line\n[GET|DevName]\n"), std::string::npos) << text;
  EXPECT_EQ(reader.scope(), console::reports::ReportScope::kEmployee);

  // A cancelled dialog writes nothing.
  const std::string before = ReadAll(saved);
  // An empty file name is how Qt's file dialogs report a cancel. The text appended next makes sure
  // that a save done all the same would change the bytes.
  window->set_save_file_dialog([](QWidget*, const QString&, const QString&, const QString&) { return QString(); });
  window->RxRichEdit1()->append(QStringLiteral("more"));
  window->findChild<QAction*>(QStringLiteral("SaveButton"))->trigger();
  EXPECT_EQ(ReadAll(saved), before);
}

// Formats are set through the window's buttons and checked only after saving and parsing the file,
// so the way from the editor to RTF is covered too.
TEST_F(ReportsSetupWindow, SelectionFormatsReachTheSavedRtf) {
  auto window = Open({"<DETAIL_START><D><2>", Ru("Владелец Иванов"), Ru("Отдел кадров")});
  const std::string saved = program_ + "formatted.rtf";
  window->set_save_file_dialog([&](QWidget*, const QString&, const QString&, const QString&) { return FromCp1251(saved); });
  Select(*window->RxRichEdit1(), "Иванов");
  // Changes nothing but the weight in a copy of the current font, as a user would who only ticks
  // bold.
  window->set_font_dialog([](QWidget*, const SelectionFont& current) -> std::optional<SelectionFont> {
    SelectionFont chosen = current;
    chosen.font.setBold(true);
    return chosen;
  });
  window->findChild<QAction*>(QStringLiteral("FontButton"))->trigger();
  Select(*window->RxRichEdit1(), "Отдел");
  std::vector<std::string> prompts;
  // The prompt is recorded for the check below, and the answer comes back as text, which the
  // window has to turn into a number.
  window->set_input_box([&](const std::string&, const std::string& prompt, const std::string&) {
    prompts.push_back(prompt);
    return std::optional<std::string>("20");
  });
  window->findChild<QAction*>(QStringLiteral("LeftMarginButton"))->trigger();
  EXPECT_EQ(prompts, std::vector<std::string>{Ru("Введите значение,кратное 10 :")});
  window->findChild<QAction*>(QStringLiteral("SaveButton"))->trigger();

  const RichText back = FromRtf(ReadAll(saved));
  const std::string plain = back.PlainText();
  // The text holds one byte for each Cyrillic letter, so offsets count letters: +5 is the last
  // letter of "Иванов", and -2 is the last letter of the word before it, in front of the space.
  const size_t ivanov = plain.find(Ru("Иванов"));
  ASSERT_NE(ivanov, std::string::npos) << plain;
  EXPECT_TRUE(back.FormatAt(ivanov).bold);
  EXPECT_TRUE(back.FormatAt(ivanov + 5).bold);
  EXPECT_FALSE(back.FormatAt(ivanov - 2).bold);
  const size_t department = plain.find(Ru("Отдел"));
  // The 20 typed in is stored as 400, twenty times as much, which is 20 points in twips. Only one
  // word was selected, but the indent belongs to its paragraph, and the paragraph above keeps 0.
  EXPECT_EQ(back.ParaFormatAt(department).left_indent, 400);
  EXPECT_EQ(back.ParaFormatAt(ivanov).left_indent, 0);
}

TEST_F(ReportsSetupWindow, LeftMarginThatIsNoNumberChangesNothing) {
  auto window = Open({"<DETAIL_START><D><2>", "Body"});
  window->set_input_box([](const std::string&, const std::string&, const std::string&) {
    return std::optional<std::string>("abc");
  });
  window->findChild<QAction*>(QStringLiteral("LeftMarginButton"))->trigger();
  // Fatal, since back() on an empty list is undefined. Messages are kept in shown(), apart from
  // the questions in asked().
  ASSERT_FALSE(questions_.shown().empty());
  EXPECT_EQ(questions_.shown().back().text, Ru("Неверное значение"));
  // The wrong input must be refused before the document is touched, or closing would ask about
  // saving.
  EXPECT_FALSE(window->setup().modified());
}

// Each round writes closing.rtf anew, may change it in the editor, closes the window and compares
// the file's bytes with those before.
TEST_F(ReportsSetupWindow, ClosingAsksToSaveOnlyAChangedTemplate) {
  struct Case {
    const char* name;
    bool change;
    archive::Answer answer;
    bool rewritten;
  };
  const Case cases[] = {
      {"unchanged: no question", false, archive::Answer::kYes, false},
      {"changed, yes: saved", true, archive::Answer::kYes, true},
      {"changed, no: left as it was", true, archive::Answer::kNo, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The recorded questions pile up over the three rounds, so the mark moves up to count only
    // this round's.
    asked_before_ = questions_.asked().size();
    questions_.set_default(test.answer);
    auto window = Open({"<DETAIL_START><D><2>", "Body"}, "closing.rtf");
    const std::string file = program_ + "closing.rtf";
    const std::string before = ReadAll(file);
    if (test.change) {
      // Edits through a cursor of its own and not the editor's caret, so the change has to be
      // noticed from the document itself.
      QTextCursor cursor(window->RxRichEdit1()->document());
      cursor.setPosition(window->RxRichEdit1()->toPlainText().indexOf(QStringLiteral("Body")));
      cursor.insertText(QStringLiteral("X"));
    }
    window->close();
    const std::vector<std::string> asked = AskedSinceStart();
    if (test.change) {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0], Ru("Сохранить изменения в ") + "\r\n" + file);
    } else {
      EXPECT_TRUE(asked.empty());
    }
    // Covers both directions at once: the bytes must differ after a Yes and be the same in the
    // other two cases.
    EXPECT_EQ(ReadAll(file) != before, test.rewritten);
    if (test.rewritten) {
      EXPECT_NE(FromRtf(ReadAll(file)).PlainText().find("XBody"), std::string::npos);
    }
    // The editor is emptied on closing whatever the answer was, and also when nothing was asked.
    EXPECT_TRUE(window->RxRichEdit1()->toPlainText().isEmpty());
  }
}

// The question must name the template being left and not the one about to be opened, and a No must
// drop the change without stopping the opening.
TEST_F(ReportsSetupWindow, OpeningAnotherTemplateOffersTheChangedOneForSavingFirst) {
  auto window = Open({"<DETAIL_START><D><2>", "Body"}, "first.rtf");
  const std::string first = program_ + "first.rtf";
  const std::string before = ReadAll(first);
  const std::string second = program_ + "second.rtf";
  ASSERT_TRUE(platform::ReplaceFile(second, console::reports::WriteRtf(Lines({"<DETAIL_START><A><1>", "Other"}))).ok());
  // Makes the first template a changed one; without this there would be no question to check.
  window->RxRichEdit1()->append(QStringLiteral("changed"));
  questions_.set_default(archive::Answer::kNo);
  window->set_open_file_dialog([&](QWidget*, const QString&, const QString&, const QString&) { return FromCp1251(second); });
  window->findChild<QAction*>(QStringLiteral("OpenButton"))->trigger();
  EXPECT_EQ(AskedSinceStart(), std::vector<std::string>{Ru("Сохранить изменения в ") + "\r\n" + first});
  EXPECT_EQ(ReadAll(first), before);
  EXPECT_TRUE(window->RxRichEdit1()->toPlainText().contains(QStringLiteral("Other")));
  // The first template had scope D, so ScopeA can only be checked if the second one's detail-start
  // line was applied.
  EXPECT_TRUE(window->findChild<QRadioButton*>(QStringLiteral("ScopeA"))->isChecked());
  EXPECT_EQ(window->windowTitle(), FromCp1251(window->setup().Caption()));
  EXPECT_NE(window->windowTitle().indexOf(QStringLiteral("second.rtf")), -1);
  // The change belonged to the first template and must not mark the newly loaded one.
  EXPECT_FALSE(window->setup().modified());
}

TEST_F(ReportsSetupWindow, MovingRequestTemplateStartsOnTpWithScopeAndTypesDisabled) {
  auto window = Open({"<DETAIL_START><D><2>", "Body"});
  // Open has already shown the window by now, so the flag comes too late for that, and
  // FormActivate is called directly to make the window act on it.
  window->setup().set_moving_request_template(true);
  window->FormActivate();
  EXPECT_EQ(window->findChild<QComboBox*>(QStringLiteral("baseBox"))->currentText(), Rus("Требование на перемещение(TP)"));
  EXPECT_EQ(window->findChild<QComboBox*>(QStringLiteral("GroupBox"))->itemText(0), QStringLiteral("From"));
  // The template's line still names a scope and a type, yet the controls for both are locked for
  // this kind of template.
  EXPECT_FALSE(window->findChild<QRadioButton*>(QStringLiteral("ScopeA"))->isEnabled());
  EXPECT_FALSE(window->findChild<QListWidget*>(QStringLiteral("StructItems"))->isEnabled());
  Screenshot(*window, "t_reports_setup_moving_request");
}


// An EMF of the header alone: its frame says 50 by 20 millimetres.
std::string EmfOfFrame(int width_hmm, int height_hmm) {
  // The size of the extended EMF header; whatever is not set below stays zero.
  std::string emf(108, '\0');
  const auto put = [&emf](size_t at, std::int32_t value) {
    // Writes the number least significant byte first, as EMF stores it: 5000 is 0x1388 and becomes
    // 88 13 00 00.
    for (int i = 0; i < 4; ++i) emf[at + i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
  };
  // Record type 1 marks the header, followed by the record's own length.
  put(0, 1);
  put(4, 108);
  // Right and bottom edge of the frame in hundredths of a millimetre. Left and top stay 0, so
  // these two are also its width and height.
  put(32, width_hmm);
  put(36, height_hmm);
  // The signature at offset 40 by which a file is known as an EMF.
  emf.replace(40, 4, " EMF");
  return emf;
}

// One window goes through find, bullets, pictures, printing and saving in turn. The steps build on
// each other: the message counts add up, and the saved file at the end shows the bullets and
// pictures together.
TEST_F(ReportsSetupWindow, BottomToolbarFindsListsAndPutsPicturesIn) {
  auto window = Open({"Head", "<DETAIL_START><D><2>", "alpha one", "beta", "alpha two", "gamma"});
  QTextEdit& edit = *window->RxRichEdit1();

  // Find: from the start, then on after the line of the last hit, then nothing more.
  std::vector<int> results = {console::ui::kFindFromStart, console::ui::kFindContinue, console::ui::kFindContinue};
  size_t asked = 0;
  window->set_find_dialog([&](QWidget*) {
    console::ui::FindRequest request;
    request.result = results[asked++];
    request.text = "alpha";
    return request;
  });
  auto* find = window->findChild<QAction*>(QStringLiteral("FindButton"));
  find->trigger();
  EXPECT_EQ(edit.textCursor().block().text(), QStringLiteral("alpha one"));
  // A hit puts the caret at the start of the found line, and continuing goes on below that line,
  // so the same hit is not found again.
  EXPECT_EQ(edit.textCursor().positionInBlock(), 0);
  find->trigger();
  EXPECT_EQ(edit.textCursor().block().text(), QStringLiteral("alpha two"));
  find->trigger();
  // A search without a hit leaves the caret where it was and shows a message instead.
  EXPECT_EQ(edit.textCursor().block().text(), QStringLiteral("alpha two"));
  ASSERT_EQ(questions_.shown().size(), 1u);
  EXPECT_EQ(questions_.shown()[0].text, Ru("Контекст не найден"));

  // Bullets on for two lines, off again for one of them.
  Select(edit, "beta\nalpha");
  window->findChild<QAction*>(QStringLiteral("BulletsOnButton"))->trigger();
  Select(edit, "beta");
  window->findChild<QAction*>(QStringLiteral("BulletsOffButton"))->trigger();

  // Pictures at the caret: a BMP becomes PNG, an EMF stays itself with its size.
  const std::string bmp = program_ + "logo.bmp";
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(QColor(0, 120, 200));
  // Saved as a real BMP, so the conversion to PNG starts from an actual picture of 40 by 30
  // pixels.
  ASSERT_TRUE(image.save(FromCp1251(bmp), "BMP"));
  const std::string emf = program_ + "chart.emf";
  ASSERT_TRUE(platform::ReplaceFile(emf, EmfOfFrame(5000, 2000)).ok());
  // The name ends like a picture's but the content is text, so refusing it takes a look inside the
  // file.
  const std::string not_a_picture = program_ + "notes.wmf";
  ASSERT_TRUE(platform::ReplaceFile(not_a_picture, "plain text, no picture").ok());
  // Taken in this order by the three presses of the picture button.
  std::vector<std::string> pictures = {bmp, emf, not_a_picture};
  size_t picked = 0;
  window->set_picture_dialog(
      [&](QWidget*, const QString&, const QString&, const QString&) { return FromCp1251(pictures[picked++]); });
  auto* picture = window->findChild<QAction*>(QStringLiteral("PictureButton"));
  Select(edit, "gamma");
  QTextCursor at_gamma = edit.textCursor();
  // Drops the selection and leaves the caret before "gamma"; with the word still selected,
  // inserting could replace it.
  at_gamma.setPosition(at_gamma.selectionStart());
  edit.setTextCursor(at_gamma);
  // The caret stands after what was inserted, so the BMP and then the EMF end up side by side in
  // front of "gamma".
  picture->trigger();
  picture->trigger();
  picture->trigger();
  // The count includes the message of the failed search above.
  EXPECT_EQ(questions_.shown().size(), 2u) << "the file that is no picture is refused with a message";

  // Printing gets the document as shown and the editor's caption as its title.
  QString printed_title;
  QString printed_text;
  // Takes the place of the print dialog. The text is copied out here, because the document is only
  // lent for the call.
  window->set_print_dialog([&](const QTextDocument& document, QWidget*, const QString& title) {
    printed_title = title;
    printed_text = document.toPlainText();
    return true;
  });
  window->findChild<QAction*>(QStringLiteral("PrintButton"))->trigger();
  EXPECT_EQ(printed_title, window->windowTitle());
  EXPECT_TRUE(printed_text.contains(QStringLiteral("alpha two"))) << printed_text.toStdString();
  Screenshot(*window, "t_reports_setup_toolbar");

  const std::string saved = program_ + "toolbar.rtf";
  window->set_save_file_dialog([&](QWidget*, const QString&, const QString&, const QString&) { return FromCp1251(saved); });
  window->findChild<QAction*>(QStringLiteral("SaveButton"))->trigger();
  const RichText back = FromRtf(ReadAll(saved));
  const std::string plain = back.PlainText();
  using console::reports::ListKind;
  // Switching bullets off for "beta" must leave "alpha two" in its list, and "alpha one", outside
  // the selection, must not have got one.
  EXPECT_EQ(back.ParaFormatAt(plain.find("beta")).list, ListKind::kNone);
  EXPECT_EQ(back.ParaFormatAt(plain.find("alpha two")).list, ListKind::kBullet);
  EXPECT_EQ(back.ParaFormatAt(plain.find("alpha one")).list, ListKind::kNone);
  std::vector<console::reports::Picture> kept;
  // Units come in document order, so kept[0] is the BMP and kept[1] the EMF.
  for (const auto& unit : back.Units()) {
    if (unit.kind == console::reports::UnitKind::kPicture) kept.push_back(back.PictureOf(unit));
  }
  // Fatal, since both are indexed below. Exactly two also shows that the refused file left nothing
  // behind.
  ASSERT_EQ(kept.size(), 2u);
  // A picture takes one character in the plain text, so two of them directly before the word
  // confirm the place and that nothing stands between.
  EXPECT_EQ(plain.find(std::string(2, console::reports::kPictureChar) + "gamma") != std::string::npos, true) << plain;
  EXPECT_EQ(kept[0].type, console::reports::PictureType::kPng);
  // A PNG file starts with one byte that is no letter and then these three.
  EXPECT_EQ(kept[0].data.substr(1, 3), "PNG");
  // The size written for the PNG is the bitmap's own, in pixels.
  EXPECT_NE(kept[0].size_words.find("\\picw40\\pich30"), std::string::npos) << kept[0].size_words;
  EXPECT_EQ(kept[1].type, console::reports::PictureType::kEmf);
  EXPECT_EQ(kept[1].data, EmfOfFrame(5000, 2000));
  // For the EMF the size comes from its frame: 5000 by 2000 hundredths of a millimetre, the
  // numbers EmfOfFrame put there.
  EXPECT_NE(kept[1].size_words.find("\\picw5000\\pich2000"), std::string::npos) << kept[1].size_words;
}

TEST_F(ReportsSetupWindow, DeviceListsOfferTheSectionsAndKeysOfTheArchive) {
  archive::ArchiveTable& device = core_->tables().device();
  // Group, name and text of a device's rows. Computer and CPU come twice, to see that a repeated
  // section or key is offered once.
  const std::vector<std::array<const char*, 3>> rows = {
      {"Info", "System", "Windows 98"},        {"Computer", "CPU", "Pentium"},
      {"Computer", "Drive_C", "HDD 2000"},     {"Windows_Soft", "Word", "Microsoft Word"},
      {"Current_Config", "HDD", "HDD ST3"},   {"Info", "1stKey", "numbered"},
      {"Computer", "CPU", "Pentium II"},
  };
  // The rows are stored before the window exists, so its lists can draw on them.
  for (const auto& [group, name, text] : rows) ASSERT_TRUE(device.AppendRow("000102030405", group, name, text).ok());
  auto window = Open({"<DETAIL_START><D><2>", "Body"});
  auto items = [&](const char* name) {
    QStringList texts;
    auto* box = window->findChild<QComboBox*>(QLatin1String(name));
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
  };
  // All four sections, each once and sorted by name, not in the order the rows were added.
  EXPECT_EQ(items("GroupBox"), (QStringList{QStringLiteral("Computer"), QStringLiteral("Current_Config"),
                                            QStringLiteral("Info"), QStringLiteral("Windows_Soft")}));
  // The search entry stands first. Of the keys stored above only CPU and System are offered;
  // Drive_C, Word, HDD and 1stKey are left out.
  EXPECT_EQ(items("NameBox"),
            (QStringList{Rus("? текст для поиска"), QStringLiteral("CPU"), QStringLiteral("System")}));
}

// The same fixture with one more device kind in the ini file, which the core finds there when
// SetUp starts it.
class ReportsSetupWithExtraKind : public ReportsSetupWindow {
 protected:
  // Count gives the number of extra kinds and the key carries the kind's number, starting from 1.
  std::string ExtraIni() const override { return "[Add_Icons]\r\nCount=1\r\n1Name=" + Ru("Сейф") + "\r\n"; }
};

TEST_F(ReportsSetupWithExtraKind, TypeListEndsWithTheExtraKindsAndTheLineKeepsThem) {
  auto window = Open({"<DETAIL_START><D><2><13>", "Body"});
  auto* types = window->findChild<QListWidget*>(QStringLiteral("StructItems"));
  // Fatal, because item(13) would be null in a shorter list. The extra kind is the fourteenth
  // entry, and so row 13.
  ASSERT_EQ(types->count(), 14);
  EXPECT_EQ(types->item(13)->text(), Rus("Сейф"));
  EXPECT_EQ(types->item(13)->checkState(), Qt::Checked);
  EXPECT_FALSE(types->item(13)->icon().isNull());
  // CheckIcon counts from 1, unlike the rows and the numbers in the template line, so <13> is
  // asked for as 14.
  EXPECT_TRUE(window->setup().CheckIcon(14));
}

}  // namespace
}  // namespace console::ui::reports
