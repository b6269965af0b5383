// The report window over a demo archive made by the real agent and console: every
// report kind shown, the three save types written and read back, the search, the
// read-only rule, printing, stopping a long summary, and the main window's report
// commands opening the window with their report.

#include "console/ui/reports/t_pasport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <filesystem>
#include <set>

#include "console/archive/tree/tree_model.h"
#include "console/reports/rtf_writer.h"
#include "platform/api/file_system.h"
#include "shared/qt/qt_text.h"
#include "tests/console_report_engine/report_fixture.h"
#include "tests/console_ui_main/demo_archive.h"
#include "tests/support/run_command.h"

namespace console::ui::reports {
namespace {

using console::reports::ListKind;
using shared::qt::FromCp1251;
using shared::qt::Rus;
using shared::text::Cp1251ToUtf8;
using shared::text::Ru;
using ui_test::Contains;
using ui_test::DemoArchive;
using ui_test::WindowRun;

// The agent's fixture machines list no programs: the archive gets some, as an agent
// of a Windows computer would have sent them.
void AddPrograms(archive::ConsoleCore& core) {
  // Office 97 is on both computers and WinRAR on the first alone. The reports rely on this: they
  // expect "Office 97 [2 польз.]" and "WinRAR [1 польз.]", and the search expects PC-01 twice in
  // the tree.
  const std::pair<const char*, const char*> programs[] = {
      {ui_test::kOffice[0].mac.c_str(), "Office 97"},
      {ui_test::kOffice[0].mac.c_str(), "WinRAR"},
      {ui_test::kOffice[1].mac.c_str(), "Office 97"},
  };
  int n = 0;
  for (const auto& [mac, program] : programs) {
    // The number runs on across both computers, giving Soft_1, Soft_2 and Soft_3, so no two rows
    // added here share a name.
    EXPECT_TRUE(core.tables().device().AppendRow(mac, "Windows_Soft", "Soft_" + std::to_string(++n), program).ok());
  }
}

// True for the exact text "2" alone; an unset variable gives false. The pictures use it to choose
// the "_200" ending, so a run at double scale does not overwrite the normal ones.
bool Doubled() {
  const char* scale = std::getenv("QT_SCALE_FACTOR");
  return scale != nullptr && std::string(scale) == "2";
}

// The demo archive is made once: every test starts its own console over it.
class ReportWindow : public ::testing::Test {
 protected:
  // The archive is shared by the tests of this suite, so what one of them writes into it is still
  // there for the next. Settings and programs need the extra care taken in SetUp for this reason.
  static void SetUpTestSuite() { demo_ = new DemoArchive(); }
  static void TearDownTestSuite() {
    delete demo_;
    demo_ = nullptr;
  }

  void SetUp() override {
    run_ = std::make_unique<WindowRun>(*demo_);
    // The handle belongs to the model of this run, so it is looked up again for every test.
    pc1_ = run_->Computer(ui_test::kOffice[0].mac);
    ASSERT_NE(pc1_, archive::tree::kNoNode);
    // A test that allows report editing leaves it in the settings the core saves.
    core().settings().values().setup.rtf_edit = false;
    // The rows are added through the first console and stay in the shared archive. Adding them for
    // each test would repeat the programs, so the static flag outlives the fixture object and
    // limits it to once.
    if (!programs_added_) AddPrograms(core());
    programs_added_ = true;
    // Records the calls in order: true as a walk of the tree begins, false as it ends.
    hooks_.suspend_tree_events = [this](bool walking) { walks_.push_back(walking); };
  }
  void TearDown() override {
    // The report window is a child of the main window and works on its core, so it goes first. If
    // the run went first, Qt would delete the child along with its parent, and the smart pointer
    // would delete it a second time.
    window_.reset();
    run_.reset();
  }

  archive::ConsoleCore& core() { return run_->core(); }

  // The window built for `kind` on `node`, shown as the console shows it.
  TPasport& Show(int kind, archive::tree::NodeHandle node) {
    // The window receives the hooks on construction, so a test fills them in before it calls Show.
    window_ = std::make_unique<TPasport>(&run_->window(), core(), clock_, hooks_);
    window_->set_request(ReportRequest{kind, node, nullptr});
    window_->show();
    // Running the events here lets the report be built, so the content can be checked as soon as
    // the call returns.
    QApplication::processEvents();
    return *window_;
  }
  // The document holds CP1251 while the expected texts are UTF-8 literals, hence the conversion.
  std::string ShownText() const { return Cp1251ToUtf8(window_->Document().PlainText()); }
  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    for (const auto& shown : run_->questions().shown()) texts.push_back(Cp1251ToUtf8(shown.text));
    return texts;
  }
  QAction* Action(const char* name) const { return window_->findChild<QAction*>(QLatin1String(name)); }
  // Pending events are run before the grab, so that the picture shows the finished layout. The
  // file name gets "_200" at double scale.
  void Shot(const std::string& name) {
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    QApplication::processEvents();
    const QString file = QStringLiteral(SCREENSHOT_DIR "/") + QString::fromStdString(name) +
                         (Doubled() ? QStringLiteral("_200.png") : QStringLiteral(".png"));
    EXPECT_TRUE(window_->grab().save(file));
  }
  std::string File(const std::string& name) const { return dir_.File(name); }

  static DemoArchive* demo_;
  static inline bool programs_added_ = false;
  // The fixed time gives the passport its expected date line, 21.12.2026, whatever the day of the
  // run.
  shared::FixedClock clock_{shared::text::DateTime{2026, 12, 21, 9, 30, 0, 0}};
  std::unique_ptr<WindowRun> run_;
  std::unique_ptr<TPasport> window_;
  PasportHooks hooks_;
  std::vector<bool> walks_;
  archive::tree::NodeHandle pc1_ = archive::tree::kNoNode;
  test_support::TempDir dir_;
};

DemoArchive* ReportWindow::demo_ = nullptr;

TEST_F(ReportWindow, EachKindShowsItsReport) {
  struct Case {
    int kind;
    // False puts the request on the computer's parent node, where an inventory card cannot be made
    // and a message takes its place.
    bool on_computer;
    std::vector<std::string> texts;  // UTF-8
    // Whether the report appears in the tree instead of the text box.
    bool tree;
    // Whether building the report goes through the archive's tree, and so must call the suspend
    // hook.
    bool walks;
  };
  const Case cases[] = {
      {kReportPassport,
       true,
       {"Паспорт компьютера", "PC-01", "Pentium 4", "Дата составления : 21.12.2026"},
       false,
       false},
      {kReportCard, true, {"Учетная карточка технических средств", "Процессор \tIntel", "PC-01"}, false, false},
      {kReportCard, false, {"Нельзя сформировать учетную карточку"}, false, false},
      {kReportSvod,
       true,
       {"Сводные данные по предприятию", "учтено компьютеров - 2", "Список процессоров :"},
       false,
       true},
      {kReportSvod2, true, {"Сводные данные по владельцам", "PC-01", "PC-02"}, false, true},
      {kReportSoft, true, {"Office 97 [2 польз.]"}, true, true},
      // The revision and the journals come later: until then they show the passport.
      {kReportRevision, true, {"Паспорт компьютера", "PC-01"}, false, false},
      {150, true, {"Паспорт компьютера", "PC-01"}, false, false},
      {77, true, {"Паспорт компьютера", "PC-01"}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The record of the case before is dropped, so the comparison at the end sees the calls of
    // this window alone.
    walks_.clear();
    TPasport& window = Show(c.kind, c.on_computer ? pc1_ : core().model().Parent(pc1_));
    EXPECT_EQ(window.TreeShown(), c.tree);
    // The text box and the tree share the place: the report shows in one and the other is hidden.
    EXPECT_EQ(window.RxRichEdit1()->isVisible(), !c.tree);
    EXPECT_TRUE(Action("ExitButton")->isEnabled());
    EXPECT_FALSE(window.progress_bar()->isVisible());
    if (c.tree) {
      EXPECT_EQ(window.windowTitle(), Rus("Свод по программам "));
      ASSERT_GT(window.TreeView1()->topLevelItemCount(), 0);
      const QString first = window.TreeView1()->topLevelItem(0)->text(0);
      // For the tree one text is enough: the first item must carry the program's name with its
      // number of users.
      EXPECT_TRUE(first.contains(Rus(c.texts[0].c_str()))) << first.toStdString();
      EXPECT_GT(window.TreeView1()->topLevelItem(0)->childCount(), 0);
      EXPECT_EQ(window.TreeView1()->currentItem(), window.TreeView1()->topLevelItem(0));
    } else {
      EXPECT_EQ(window.windowTitle(), Rus("Отчетные формы"));
      for (const std::string& text : c.texts) EXPECT_TRUE(Contains(ShownText(), text)) << text << "\n" << ShownText();
      // The drives' sizes hold no-break spaces: shown as blanks, not as substitute marks.
      EXPECT_FALSE(window.RxRichEdit1()->toPlainText().contains(QChar::ReplacementCharacter));
      // The window shows what its model holds.
      EXPECT_EQ(window.RxRichEdit1()->toPlainText().toStdString().substr(0, 40),
                QString::fromStdString(ShownText()).toStdString().substr(0, 40));
    }
    // The tree-ready flag is cleared for exactly the walk.
    EXPECT_EQ(walks_, c.walks ? std::vector<bool>({true, false}) : std::vector<bool>());
    // Closing empties both views, which is checked after the events have run.
    window.close();
    QApplication::processEvents();
    EXPECT_TRUE(window.RxRichEdit1()->toPlainText().isEmpty());
    EXPECT_EQ(window.TreeView1()->topLevelItemCount(), 0);
  }
}

TEST_F(ReportWindow, SavesTheThreeTypesAndTheTreeAsText) {
  struct Case {
    int kind;
    const char* entered;   // the name typed into the dialog, under the test's folder
    int filter;            // the type chosen: 0 RTF, 1 .imp, 2 text
    const char* written;   // the file that must appear
    const char* expected;  // UTF-8, in the file as read back
  };
  const Case cases[] = {
      {kReportPassport, "pasport", 0, "pasport.rtf", "Паспорт компьютера"},
      {kReportPassport, "report.rtf", 0, "report.rtf", "Паспорт компьютера"},
      {kReportSvod, "svod", 2, "svod.txt", "Сводные данные по предприятию\r\n"},
      {kReportSvod, "svod", 1, "svod.imp", "0\tСводные данные по предприятию\t"},
      {kReportSoft, "soft", 0, "soft.txt", "Office 97 [2 польз.]\r\n\t\\\\"},
  };
  // Qt separates the types of a file dialog by two semicolons. The position in this list is what
  // the filter number of a case selects.
  const QStringList filters = ReportSaveFilter().split(QStringLiteral(";;"));
  ASSERT_EQ(filters.size(), 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    QString caption, proposed, filter;
    // Stands in for the save dialog: it keeps what the window asked with, reports the chosen type
    // through the pointer and returns the name as typed, so adding an extension is left to the
    // window.
    hooks_.save_dialog = [&](QWidget*, const QString& title, const QString& name, const QString& all, QString* chosen) {
      caption = title;
      proposed = name;
      filter = all;
      *chosen = filters[c.filter];
      return QString::fromStdString(File(c.entered));
    };
    hooks_.separator_dialog = [](QWidget*) { return std::optional<char>(';'); };
    Show(c.kind, pc1_);
    Action("SaveButton")->trigger();
    EXPECT_EQ(caption, Rus("Сохранить..."));
    EXPECT_EQ(proposed, QStringLiteral("pasport"));
    EXPECT_EQ(filter, Rus("RTF - файл (Word) (*.rtf);;Текст для импорта в Excel (*.imp);;Только текст (*.txt)"));
    ASSERT_TRUE(platform::FileExists(File(c.written)));
    const std::string bytes = test_support::ReadBytes(File(c.written));
    if (std::string(c.written).ends_with(".rtf")) {
      EXPECT_TRUE(bytes.starts_with("{\\rtf1"));
      // A name typed with its extension keeps it: "report.rtf" must not become "report.rtf.rtf".
      EXPECT_FALSE(platform::FileExists(File(std::string(c.written) + ".rtf")));
      EXPECT_TRUE(Contains(Cp1251ToUtf8(console::reports::FromRtf(bytes).PlainText()), c.expected));
      // Reading the RTF back must give the same plain text as the window's document, so nothing is
      // lost or added on the way through the file.
      EXPECT_EQ(console::reports::FromRtf(bytes).PlainText(), window_->Document().PlainText());
    } else {
      EXPECT_TRUE(Contains(Cp1251ToUtf8(bytes), c.expected)) << Cp1251ToUtf8(bytes);
    }
    // The tree has no RTF form. Although type 0 is chosen in this case, the file is "soft.txt" and
    // holds the tree as indented text.
    if (c.kind == kReportSoft) {
      EXPECT_EQ(bytes, console::reports::IndentedText(window_->soft_tree()));
    }
    window_->close();
  }
  // A cancelled "Символ" writes nothing.
  hooks_.save_dialog = [&](QWidget*, const QString&, const QString&, const QString&, QString* chosen) {
    *chosen = filters[1];
    return QString::fromStdString(File("none"));
  };
  // An empty optional stands for a cancelled choice of separator. The file dialog was already
  // answered by then, so this proves that no file is created before the separator is known.
  hooks_.separator_dialog = [](QWidget*) { return std::optional<char>(); };
  Show(kReportSvod, pc1_);
  // The popup menu's command is used here in place of the toolbar's, so both ways to save are
  // covered.
  Action("popupSave")->trigger();
  EXPECT_FALSE(platform::FileExists(File("none.imp")));
}

// The dialog asked about the name entered; the file that name gets with its extension
// is asked about here.
TEST_F(ReportWindow, AsksBeforeReplacingTheFileTheExtensionNames) {
  ASSERT_TRUE(platform::ReplaceFile(File("old.rtf"), "kept").ok());
  hooks_.save_dialog = [this](QWidget*, const QString&, const QString&, const QString&, QString* chosen) {
    *chosen = ReportSaveFilter().split(QStringLiteral(";;")).front();
    return QString::fromStdString(File("old"));
  };
  Show(kReportPassport, pc1_);
  // No comes first, since the file must still hold "kept" when the refusal is checked; after yes
  // it is replaced for good.
  for (const auto answer : {archive::Answer::kNo, archive::Answer::kYes}) {
    run_->questions().set_default(answer);
    const size_t asked_before = run_->questions().asked().size();
    Action("SaveButton")->trigger();
    // Exactly one more question than before: the window must ask each time, and not twice.
    ASSERT_EQ(run_->questions().asked().size(), asked_before + 1);
    EXPECT_TRUE(Contains(Cp1251ToUtf8(run_->questions().asked().back().text), "old.rtf"));
    const std::string bytes = test_support::ReadBytes(File("old.rtf"));
    // One comparison serves both answers: the old content is there if and only if the answer was
    // no.
    EXPECT_EQ(bytes == "kept", answer == archive::Answer::kNo);
  }
}

// With report editing allowed, the selection's font, the alignment, the left indent and
// a loaded picture go into the saved RTF.
TEST_F(ReportWindow, FormattingGoesIntoTheSavedReport) {
  // Set before the window is shown, because the window decides then whether its text can be
  // edited. SetUp turns it off again for the next test.
  core().settings().values().setup.rtf_edit = true;
  const std::string picture = File("logo.png");
  QImage logo(24, 12, QImage::Format_RGB32);
  logo.fill(Qt::red);
  ASSERT_TRUE(logo.save(QString::fromStdString(picture)));
  hooks_.open_picture_dialog = [&](QWidget*, const QString&, const QString&) {
    return QString::fromStdString(picture);
  };
  hooks_.font_dialog = [](QWidget*, const SelectionFont& current) {
    // Changes the italic flag alone, on a copy of the current font, so the title's bold must
    // survive the dialog; the saved file is checked for both.
    SelectionFont chosen = current;
    chosen.font.setItalic(true);
    return std::optional<SelectionFont>(chosen);
  };
  hooks_.input_box = [](const std::string&, const std::string&, const std::string&) {
    return std::optional<std::string>("100");
  };
  hooks_.save_dialog = [this](QWidget*, const QString&, const QString&, const QString&, QString* chosen) {
    *chosen = ReportSaveFilter().split(QStringLiteral(";;")).front();
    return QString::fromStdString(File("edited"));
  };
  TPasport& window = Show(kReportPassport, pc1_);
  QTextEdit* edit = window.RxRichEdit1();
  const QString title = Rus("Паспорт компьютера");
  const int at = edit->toPlainText().indexOf(title);
  ASSERT_GE(at, 0);
  QTextCursor cursor(edit->document());
  cursor.setPosition(at);
  // Keeping the anchor turns the move into a selection of the whole title, on which the font
  // command works.
  cursor.setPosition(at + static_cast<int>(title.size()), QTextCursor::KeepAnchor);
  edit->setTextCursor(cursor);
  Action("FontButton")->trigger();
  Action("AlignRightButton")->trigger();
  Action("LeftMarginButton")->trigger();
  cursor = edit->textCursor();
  // Setting the position without keeping the anchor collapses the selection to the start of the
  // title. The picture is then inserted in front of the title instead of replacing it.
  cursor.setPosition(at);
  edit->setTextCursor(cursor);
  Action("PictureButton")->trigger();
  Action("SaveButton")->trigger();

  // The checks read the saved file and not the window, so they cover the way from the editor
  // through the model into RTF.
  const console::reports::RichText saved = console::reports::FromRtf(test_support::ReadBytes(File("edited.rtf")));
  const size_t title_at = saved.PlainText().find(Ru("Паспорт компьютера"));
  ASSERT_NE(title_at, std::string::npos);
  // Two characters into the title is well inside it, away from the edge where the format of the
  // picture in front could count.
  EXPECT_TRUE(saved.CharFormatAt(title_at + 2).italic);
  EXPECT_TRUE(saved.CharFormatAt(title_at + 2).bold);
  EXPECT_EQ(saved.ParaFormatAt(title_at).align, console::reports::Align::kRight);
  // The 100 entered is saved as 2000, because RTF measures indents in twentieths of a point.
  EXPECT_EQ(saved.ParaFormatAt(title_at).left_indent, 100 * 20);
  // The position is unsigned, so subtracting 1 from 0 would wrap round to a huge index; the test
  // stops before that can happen.
  ASSERT_GT(title_at, 0u);
  // One unit before the title must be the picture. This works because positions in the plain text
  // and in the units agree.
  EXPECT_EQ(saved.Units()[title_at - 1].kind, console::reports::UnitKind::kPicture);
  EXPECT_EQ(saved.PictureOf(saved.Units()[title_at - 1]).type, console::reports::PictureType::kPng);
  // The rest of the report stays as it was built.
  EXPECT_TRUE(Contains(Cp1251ToUtf8(saved.PlainText()), "Intel Pentium 4"));
}

// "Символ" offers the five separators, the blank first; each item gives the .imp rows
// its separator.
TEST_F(ReportWindow, SeparatorDialogGivesTheSeparatorOfItsItem) {
  TSeparatorDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), Rus("Символ"));
  ASSERT_EQ(dialog.items()->count(), 5);
  // The blank is preselected, so accepting the dialog without a choice separates by a blank.
  EXPECT_EQ(dialog.items()->currentRow(), 0);
  const struct {
    const char* item;  // UTF-8
    char separator;
  } cases[] = {
      {"_ Пробел", ' '}, {", Запятая", ','}, {"; Точка с запятой", ';'}, {"\\ Слэш ", '\\'}, {"Табуляция", '\t'}};
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(dialog.items()->item(row)->text(), Rus(cases[row].item));
    // The separator is read after each change of row, so it must follow the row that is current
    // and not the one the dialog opened with.
    dialog.items()->setCurrentRow(row);
    EXPECT_EQ(dialog.Separator(), cases[row].separator);
  }
  // The loop left the last row current; going back to the first makes the picture show the dialog
  // as it opens.
  dialog.items()->setCurrentRow(0);
  dialog.show();
  QApplication::processEvents();
  QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
  EXPECT_TRUE(dialog.grab().save(QStringLiteral(SCREENSHOT_DIR "/report_window_separator") +
                                 (Doubled() ? QStringLiteral("_200.png") : QStringLiteral(".png"))));

  // The separator chosen goes between the list items of the .imp text.
  const QStringList filters = ReportSaveFilter().split(QStringLiteral(";;"));
  hooks_.save_dialog = [&](QWidget*, const QString&, const QString&, const QString&, QString* chosen) {
    *chosen = filters[1];
    return QString::fromStdString(File("tabbed"));
  };
  hooks_.separator_dialog = [](QWidget*) { return std::optional<char>('\t'); };
  Show(kReportSvod, pc1_);
  Action("SaveButton")->trigger();
  // The whole file must equal what the engine makes of the window's document with the same
  // separator, so the window adds nothing of its own.
  EXPECT_EQ(test_support::ReadBytes(File("tabbed.imp")), console::reports::ImpFile(window_->Document(), '\t'));
  EXPECT_TRUE(Contains(Cp1251ToUtf8(test_support::ReadBytes(File("tabbed.imp"))), "\t\t512 Mb - 2 шт."));
}

TEST_F(ReportWindow, FindsTheNextLineAndSaysWhenThereIsNone) {
  std::vector<FindRequest> script;
  // Stands in for the find dialog and hands out the prepared requests one by one. Each trigger of
  // a find command uses one up, so one must have been queued beforehand.
  hooks_.find_dialog = [&script](QWidget*) {
    FindRequest request = script.front();
    script.erase(script.begin());
    return request;
  };
  TPasport& window = Show(kReportSvod2, pc1_);
  EXPECT_FALSE(window.find_dialog().findChild<QGroupBox*>(QStringLiteral("RadioGroup1"))->isEnabled());
  struct Step {
    int result;
    const char* text;
    const char* line;  // the line the caret is put at the start of; empty: not found
  };
  // Both computers' lines hold "PC-0"; a new search starts over.
  const Step steps[] = {
      {kFindFromStart, "PC-0", "Компьютер PC-01"},
      {kFindContinue, "PC-0", "Компьютер PC-02"},
      {kFindContinue, "PC-0", ""},
      {kFindFromStart, "PC-0", "Компьютер PC-01"},
      {kFindFromStart, "pc-0", ""},
  };
  // Traced through the steps: the first search stops at PC-01, continuing reaches PC-02,
  // continuing again finds nothing and says so, and a search from the start finds PC-01 once more.
  // The last one fails because the search distinguishes upper and lower case.
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.result) + step.text);
    // The count before the search shows whether a message came up: one more for a miss, none for a
    // hit.
    const size_t shown_before = run_->questions().shown().size();
    script.push_back(FindRequest{step.result, step.text});
    Action("FindButton")->trigger();
    if (std::string(step.line).empty()) {
      ASSERT_EQ(run_->questions().shown().size(), shown_before + 1);
      EXPECT_EQ(Shown().back(), "Контекст не найден");
      continue;
    }
    EXPECT_EQ(run_->questions().shown().size(), shown_before);
    const QTextCursor caret = window.RxRichEdit1()->textCursor();
    // The caret goes to the start of the line that holds the text, not to the text itself; "PC-0"
    // stands further on in both lines.
    EXPECT_TRUE(caret.atBlockStart());
    EXPECT_TRUE(caret.block().text().startsWith(QString::fromUtf8(step.line))) << caret.block().text().toStdString();
  }
  window.close();

  // In the tree: from the first item, then on from the selected one.
  TPasport& soft = Show(kReportSoft, pc1_);
  QTreeWidget* tree = soft.TreeView1();
  // PC-01 has both programs and so appears under two of them. The three requests therefore find it
  // under Office 97, then under WinRAR, and then not at all.
  script = {FindRequest{kFindFromStart, "PC-01"}, FindRequest{kFindContinue, "PC-01"},
            FindRequest{kFindContinue, "PC-01"}};
  Action("popupFind")->trigger();
  ASSERT_NE(tree->currentItem(), nullptr);
  QTreeWidgetItem* first = tree->currentItem();
  EXPECT_TRUE(first->text(0).endsWith(QStringLiteral("PC-01")));
  ASSERT_NE(first->parent(), nullptr);
  EXPECT_TRUE(first->parent()->text(0).startsWith(QStringLiteral("Office 97")));
  Action("popupFind")->trigger();
  // The parent tells the two hits apart, as both items end in the same computer name.
  ASSERT_NE(tree->currentItem()->parent(), nullptr);
  EXPECT_TRUE(tree->currentItem()->parent()->text(0).startsWith(QStringLiteral("WinRAR")));
  const size_t shown_before = run_->questions().shown().size();
  Action("popupFind")->trigger();
  ASSERT_EQ(run_->questions().shown().size(), shown_before + 1);
  EXPECT_EQ(Shown().back(), "Контекст не найден");
}

TEST_F(ReportWindow, ReadOnlyUnlessReportEditingIsAllowed) {
  const char* const formatting[] = {"FontButton",       "AlignLeftButton", "AlignCenterButton",
                                    "AlignRightButton", "ListButton",      "NoListButton",
                                    "LeftMarginButton", "PictureButton",   "popupFont"};
  struct Case {
    bool rtf_edit;
    int kind;
    bool editable;
  };
  // In the last case editing is allowed but the report is a tree: the text box itself is not
  // read-only, yet the formatting commands stay hidden because there is no text to format.
  const Case cases[] = {{false, kReportPassport, false}, {true, kReportPassport, true}, {true, kReportSoft, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rtf_edit) + " " + std::to_string(c.kind));
    core().settings().values().setup.rtf_edit = c.rtf_edit;
    TPasport& window = Show(c.kind, pc1_);
    // Follows the setting alone, whatever the kind of report.
    EXPECT_EQ(window.RxRichEdit1()->isReadOnly(), !c.rtf_edit);
    for (const char* name : formatting) EXPECT_EQ(Action(name)->isVisible(), c.editable) << name;
    EXPECT_EQ(window.findChild<QToolBar*>(QStringLiteral("FormatBar"))->isVisible(), c.editable);
    window.close();
  }

  // With editing allowed the edits are what is saved: a typed line made a list item
  // goes into the .imp text as a list.
  core().settings().values().setup.rtf_edit = true;
  TPasport& window = Show(kReportPassport, pc1_);
  // Unedited, it is the report as built, no-break spaces of the drives' sizes included.
  EXPECT_NE(window.Document().PlainText().find('\xA0'), std::string::npos);
  QTextCursor end(window.RxRichEdit1()->document());
  end.movePosition(QTextCursor::End);
  end.insertText(Rus("Добавлено вручную"));
  // The cursor used for typing is a separate object. Handing it to the editor puts the caret into
  // the new line, and the list command acts where the caret is.
  window.RxRichEdit1()->setTextCursor(end);
  Action("ListButton")->trigger();
  // With editing allowed the document is taken from the editor, so the typed line must already be
  // in it.
  const console::reports::RichText edited = window.Document();
  EXPECT_TRUE(Contains(Cp1251ToUtf8(edited.PlainText()), "Добавлено вручную"));
  // Two before the end falls inside the added line, so the format read is that of its paragraph.
  EXPECT_EQ(edited.ParaFormatAt(edited.Length() - 2).list, ListKind::kBullet);
  Action("NoListButton")->trigger();
  EXPECT_EQ(window.Document().ParaFormatAt(window.Document().Length() - 2).list, ListKind::kNone);
  // The closing drops the content and what could undo it.
  window.close();
  QApplication::processEvents();
  EXPECT_TRUE(window.RxRichEdit1()->toPlainText().isEmpty());
  // The undo history has to go as well, or the content of a closed report could be brought back by
  // undoing.
  EXPECT_FALSE(window.RxRichEdit1()->document()->isUndoAvailable());
}

TEST_F(ReportWindow, PrintsTheDocumentButNotTheTree) {
  std::vector<std::string> printed;
  // Replaces the print dialog and keeps the text of the document it is handed; the size of the
  // list is the number of times printing was reached.
  hooks_.print_dialog = [&printed](const QTextDocument& document, QWidget*) {
    printed.push_back(document.toPlainText().toStdString());
    return true;
  };
  Show(kReportPassport, pc1_);
  EXPECT_EQ(Action("popupSave")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(Action("popupFind")->shortcut(), QKeySequence(Qt::Key_F7));
  EXPECT_EQ(Action("popupPrint")->text(), Rus("Печать"));
  EXPECT_EQ(Action("PrintButton")->text(), Rus("Печать..."));
  Action("PrintButton")->trigger();
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_TRUE(Contains(printed[0], "Паспорт компьютера"));
  window_->close();
  Show(kReportSoft, pc1_);
  Action("popupPrint")->trigger();
  // The number is unchanged, so for a tree the window refuses with its message before the print
  // dialog is reached.
  EXPECT_EQ(printed.size(), 1u);
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ(Shown().back(), "Извините, распечатать не могу...");
}

// The stop button is pressed as the walk begins; the walk sees it at its next node.
TEST_F(ReportWindow, CancelStopsALongSummary) {
  struct Case {
    int kind;
    const char* stop;  // what is pressed: the stop button, or the window's close (Escape as well)
  };
  const Case cases[] = {{kReportSvod, "button"},
                        {kReportSvod2, "button"},
                        {kReportSoft, "button"},
                        {kReportSvod, "close"},
                        {kReportSoft, "reject"}};
  // The stop is asked for in the first progress call of a walk, by button, close or reject. The
  // three ways must end alike: the walk stops, the window stays open and its commands come back.
  for (const Case& c : cases) {
    const int kind = c.kind;
    SCOPED_TRACE(std::to_string(kind) + " " + c.stop);
    size_t steps = 0;
    size_t total = 0;
    bool button_shown = false;
    walks_.clear();
    QString caption;
    hooks_.on_progress = [&](size_t, size_t all) {
      total = all;
      // Later calls merely count: the state is sampled and the stop requested once, on the first
      // step.
      if (steps++ == 0) {
        caption = window_->windowTitle();
        // While the walk is on the stop button shows, and the exit and save commands are disabled,
        // so a half-built report can be neither left nor saved with them.
        button_shown = window_->cancel_button()->isVisible() && !Action("ExitButton")->isEnabled() &&
                       !Action("SaveButton")->isEnabled();
        if (std::string(c.stop) == "button") {
          // Queued, so the click arrives when the walk next lets events through and not in the
          // middle of this callback, much as a user's click would.
          QMetaObject::invokeMethod(window_->cancel_button(), "click", Qt::QueuedConnection);
        } else {
          QMetaObject::invokeMethod(window_.get(), c.stop, Qt::QueuedConnection);
        }
      }
    };
    window_ = std::make_unique<TPasport>(&run_->window(), core(), clock_, hooks_);
    window_->set_request(ReportRequest{kind, pc1_, nullptr});
    window_->show();
    QApplication::processEvents();
    EXPECT_TRUE(button_shown);
    EXPECT_EQ(caption, kind == kReportSoft ? Rus("Свод по программам - идет сбор данных") : Rus("Отчетные формы"));
    // One step done with more than two to do: the walk stopped at the first chance and did not
    // simply reach its end.
    EXPECT_EQ(steps, 1u);
    EXPECT_GT(total, 2u);
    // The line with the number of computers belongs to a complete summary, so it must be absent
    // from a stopped one.
    EXPECT_FALSE(Contains(ShownText(), "учтено компьютеров"));
    EXPECT_FALSE(window_->cancel_button()->isVisible());
    EXPECT_TRUE(Action("ExitButton")->isEnabled());
    // The closing false must come after a stop too, or the main window's tree would stay
    // suspended.
    EXPECT_EQ(walks_, std::vector<bool>({true, false}));
    // A close asked for while building stops the report; the window stays to show it.
    EXPECT_TRUE(window_->isVisible());
    // With no walk running, the same request to close takes effect at once.
    window_->close();
    EXPECT_FALSE(window_->isVisible());
  }
}

TEST_F(ReportWindow, Screenshots) {
  QApplication::processEvents();
  // The summary while it walks, with its progress and its stop button.
  hooks_.on_progress = [this](size_t done, size_t total) {
    // Picks the middle step for both even and odd totals: of 8 steps it is the 4th (4*2 = 8), of 7
    // also the 4th (4*2 = 7+1). Exactly one step matches, so the picture is taken once.
    if (done * 2 == total || done * 2 == total + 1) Shot("report_window_building");
  };
  Show(kReportSvod, pc1_);
  window_->close();
  // Without this the summary shown in the loop below would walk again and overwrite the picture
  // taken halfway.
  hooks_.on_progress = nullptr;
  for (const auto& [kind, name] :
       {std::pair{kReportPassport, "report_window_passport"}, std::pair{kReportSvod, "report_window_svod"},
        std::pair{kReportSoft, "report_window_soft"}}) {
    // Editing is switched on for the passport alone, so that one picture shows the format bar and
    // the other two do not.
    core().settings().values().setup.rtf_edit = kind == kReportPassport;
    TPasport& window = Show(kind, pc1_);
    if (kind == kReportSoft) window.TreeView1()->expandAll();
    Shot(name);
    window.close();
  }
}

TEST_F(ReportWindow, ScreenshotsAtTwoHundredPercent) {
  // The child process started below has this variable set, so the skip also keeps a run at another
  // scale from starting one more.
  if (std::getenv("QT_SCALE_FACTOR") != nullptr) GTEST_SKIP() << "this is the run at another scale";
  // On Linux this link leads to the running program, so the child is the same test binary wherever
  // it was started from.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // Qt reads the scale factor when the application starts, so double scale needs a new process.
  // The filter limits it to the two tests that take pictures.
  const test_support::RunResult run = test_support::RunCommand(
      "env QT_SCALE_FACTOR=2 QT_QPA_PLATFORM=offscreen LSAN_OPTIONS=suppressions=" + std::string(LSAN_SUPPRESSIONS) +
      " '" + self +
      "' --gtest_filter=ReportWindow.Screenshots:ReportWindow.SeparatorDialogGivesTheSeparatorOfItsItem 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  // The exit status alone would not show that the pictures were made under their "_200" names, so
  // one of them is loaded.
  EXPECT_FALSE(QImage(QStringLiteral(SCREENSHOT_DIR "/report_window_svod_200.png")).isNull());
}

// The main window's "&Отчеты" items open the report window with their report.
class ReportCommands : public ::testing::Test {
 protected:
  // The template and the settings entry are written before the console starts, so that it finds
  // both. The lines between the detail marks are repeated for the computer, with [GET|DevName]
  // replaced by its name, and the lines around them stay as they are.
  void SetUp() override {
    const std::string file = demo_.program() + "computer.rtf";
    ASSERT_TRUE(platform::ReplaceFile(file, console::reports::WriteRtf(console::reports::Lines(
                                                {Ru("Отчет по компьютеру"), "<DETAIL_START><D><2>",
                                                 Ru("Имя: [GET|DevName]"), "<DETAIL_END>", Ru("Конец отчета")})))
                    .ok());
    auto ini = shared::ini::ProfileFile::Open(demo_.program() + "ordla.ini");
    ASSERT_TRUE(ini.ok());
    // The key is the caption the menu item will have, and the value is the template's file name
    // within the program folder.
    ini->WriteString("Reports", Ru("Мой отчет"), "computer.rtf");
    ASSERT_TRUE(ini->Flush().ok());
    run_ = std::make_unique<WindowRun>(demo_);
    // This fixture makes a new archive for every test, so the programs are added each time and no
    // flag is needed.
    AddPrograms(run_->core());
    PasportHooks hooks;
    // Runs when a report is ready. The kind and the text are recorded first, because closing the
    // window empties it.
    hooks.on_shown = [this](TPasport& window) {
      opened_.push_back(window.request().kind);
      // Just the address is kept, to tell whether the same window serves every report.
      windows_.insert(&window);
      texts_.push_back(Cp1251ToUtf8(window.TreeShown() ? console::reports::IndentedText(window.soft_tree())
                                                       : window.Document().PlainText()));
      window.close();
    };
    // While a summary walks, a selection in the main window's tree is not followed.
    hooks.suspend_tree_events = [this](bool walking) {
      walks_.push_back(walking);
      if (!walking) return;
      auto* path = run_->Child<QLabel>("pathLabel");
      const QString before = path->text();
      // Tries to leave the computer in the middle of a walk. If the main window followed, the path
      // label would change; the flag keeps the result over all the walks of the test.
      run_->window().SelectNode(run_->Find("Бухгалтерия"));
      followed_during_walk_ = followed_during_walk_ || path->text() != before;
      // Goes back to the computer, so the next report command finds the node it needs.
      run_->window().SelectNode(run_->Computer(ui_test::kOffice[0].mac));
    };
    run_->window().set_report_hooks(hooks);
  }

  DemoArchive demo_;
  // Declared after the archive and so destroyed before it: the console must be gone before its
  // files are.
  std::unique_ptr<WindowRun> run_;
  std::vector<int> opened_;
  std::vector<std::string> texts_;
  std::vector<bool> walks_;
  std::set<const TPasport*> windows_;
  bool followed_during_walk_ = false;
};

TEST_F(ReportCommands, MenuItemsOpenTheWindowWithTheirReport) {
  ASSERT_TRUE(run_->window().SelectNode(run_->Computer(ui_test::kOffice[0].mac)));
  // Brings the commands into line with the selected node. The test triggers them without opening a
  // menu, so it has to ask for this itself, here and after the next selection.
  run_->window().AllMenuSetup();
  struct Case {
    const char* action;
    int kind;
    const char* text;  // UTF-8
  };
  const Case cases[] = {
      {"actPassport", kReportPassport, "Паспорт компьютера"},
      {"actCard", kReportCard, "Учетная карточка технических средств"},
      {"actSummaryFirm", kReportSvod, "учтено компьютеров - 2"},
      {"actSummaryOwners", kReportSvod2, "Сводные данные по владельцам"},
      {"actSummaryPrograms", kReportSoft, "WinRAR [1 польз.]"},
      {"actUserReport0", kReportUserBase, "Имя: Компьютер PC-01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    QAction* action = run_->Child<QAction>(c.action);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isEnabled());
    // Both records are emptied, so what they hold afterwards comes from this one command.
    opened_.clear();
    texts_.clear();
    run_->Trigger(c.action);
    // One window with the right kind and nothing more; this also guarantees that the first text
    // exists for the next line.
    ASSERT_EQ(opened_, std::vector<int>{c.kind});
    EXPECT_TRUE(Contains(texts_[0], c.text)) << texts_[0];
  }
  EXPECT_EQ(run_->Child<QAction>("actUserReport0")->text(), Rus("Мой отчет"));
  // The menu with the administrator's report at its end.
  QMenu* menu = run_->Child<QMenu>("menuReports");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->actions().back(), run_->Child<QAction>("actUserReport0"));
  // The menu is really opened, since the picture is grabbed from the visible popup.
  menu->popup(run_->window().mapToGlobal(QPoint(0, 0)));
  QApplication::processEvents();
  QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
  EXPECT_TRUE(menu->grab().save(QStringLiteral(SCREENSHOT_DIR "/main_window_reports_menu.png")));
  menu->hide();
  // The administrator's report is the last of the cases, so the last text is its own; the lines
  // outside the detail block must be in it as well.
  EXPECT_TRUE(Contains(texts_.back(), "Отчет по компьютеру"));
  EXPECT_TRUE(Contains(texts_.back(), "Конец отчета"));
  // The summaries held the main window's tree reactions while they walked.
  EXPECT_FALSE(walks_.empty());
  EXPECT_FALSE(followed_during_walk_);
  // One window shows every report, as its search keeps the texts searched for.
  EXPECT_EQ(windows_.size(), 1u);
  EXPECT_EQ((*windows_.begin())->parent(), &run_->window());

  // On a node that is not a computer the computer reports are disabled.
  ASSERT_TRUE(run_->window().SelectNode(run_->Find("Бухгалтерия")));
  run_->window().AllMenuSetup();
  // The summaries cover the whole archive and stay available on a department, while the two
  // reports about one computer do not.
  EXPECT_FALSE(run_->Child<QAction>("actPassport")->isEnabled());
  EXPECT_FALSE(run_->Child<QAction>("actCard")->isEnabled());
  EXPECT_TRUE(run_->Child<QAction>("actSummaryFirm")->isEnabled());
  EXPECT_FALSE(run_->Child<QAction>("actMoveRequest")->isEnabled());

  // An item whose entry is gone from the settings says so.
  opened_.clear();
  // The handler is called directly with a name that has no entry in the settings, as a menu item
  // would after its entry was removed. It must show the message and open no window.
  run_->window().UserReportClick(Ru("Удаленный отчет"));
  EXPECT_TRUE(opened_.empty());
  ASSERT_FALSE(run_->questions().shown().empty());
  EXPECT_EQ(Cp1251ToUtf8(run_->questions().shown().back().text), "Данный отчет более не ведется");
}

}  // namespace
}  // namespace console::ui::reports
