// The window running real checks over a generated office folder.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"
#include "tests/support/fleet/fleet_generator.h"
#include "tests/watchdog_ui/ui_test_support.h"
#include "watchdog/core/amnesty.h"
#include "watchdog/core/batch.h"
#include "watchdog/ui/result_tree_view.h"
#include "watchdog/ui/rules_grid.h"
#include "watchdog/ui/t_form2.h"

namespace {

using namespace watchdog_ui_test;
using shared::ini::ProfileFile;
using shared::text::Ru;
namespace core = watchdog::core;

// The expected counts and the title percentage derive from this number; with 6 files the first one
// done gives 100 / 6 = 16.
constexpr int kComputers = 6;

// Generates the configuration files under the fixture's temporary folder and returns their path,
// which is usable only while that TempDir exists.
std::string WriteOffice(const test_support::TempDir& dir) {
  const std::string folder = dir.File("cfg");
  test_support::fleet::FleetOptions options;
  options.computers = kComputers;
  options.target_size = 4000;
  test_support::fleet::WriteFleet(folder, test_support::fleet::MakeFleet(options));
  return folder;
}

// The window's own controls are used, as the administrator would use them.
void AddFolder(FormFixture& f, const std::string& folder) {
  f.Find<QLineEdit>("FolderField")->setText(FromCp1251(folder));
  f.Find<QPushButton>("AddFolderButton")->click();
}

// Collects node indices in ascending order, so element 0 is the earliest node in the tree with
// that icon.
std::vector<int> NodesWithIcon(const core::ResultTree& tree, int icon) {
  std::vector<int> nodes;
  for (int i = 0; i < tree.size(); ++i)
    if (tree[i].icon == icon) nodes.push_back(i);
  return nodes;
}

// One office goes through check, amnesty, save and a second check. The order matters: each stage
// relies on the tree, ini and files the previous one left behind.
TEST(CheckWindow, StartButtonReportsTheViolatorsOfAnOfficeFolder) {
  FormFixture f;
  f.Show();
  const std::string folder = WriteOffice(f.dir);
  AddFolder(f, folder);
  f.Find<QLineEdit>("LOG_FileName")->setText(QString::fromStdString(f.dir.File("garvel.log")));
  // SetRules replaces the whole list, so this single marking rule accounts for the marks compared
  // below.
  f.form->rules_grid()->SetRules({{"ATTENTION!", core::kMark}});
  f.Find<QCheckBox>("ExpandTree")->setChecked(true);

  // The click returns after the check has finished, which is why the results can be read on the
  // next lines without waiting.
  f.Find<QPushButton>("StartButton")->click();

  // The streamed text is evaluated only when the expectation fails, so messages[0] is not touched
  // while the list is empty.
  EXPECT_TRUE(f.dialogs.messages.empty()) << f.dialogs.messages[0].toStdString();
  const core::ResultTree& tree = f.form->results();
  ASSERT_EQ(NodesWithIcon(tree, core::kIconFolder).size(), 1u);
  const std::vector<int> computers = NodesWithIcon(tree, core::kIconComputer);
  ASSERT_EQ(computers.size(), static_cast<size_t>(kComputers)) << "a first check reports every file with changes";
  int flagged = 0;
  for (int computer : computers) {
    SCOPED_TRACE(tree[computer].text);
    EXPECT_FALSE(tree[computer].file.empty());
    bool warned = false;
    for (int line : tree.Children(computer)) {
      // The expected marks are worked out from the text alone: a line containing the rule's words
      // is rule-matched, and one such line is enough to flag its computer.
      const bool matched = tree[line].text.find("ATTENTION!") != std::string::npos;
      warned = warned || matched;
      EXPECT_EQ(tree[line].mark, matched ? core::kMarkRuleMatched : core::kNoMark);
      EXPECT_FALSE(f.form->result_view()->ItemOf(line)->icon(0).isNull());
    }
    EXPECT_EQ(tree[computer].mark, warned ? core::kMarkFlagged : core::kNoMark);
    flagged += warned ? 1 : 0;
  }
  // Without this, an office with no warnings would satisfy the loop above and prove nothing about
  // marking.
  EXPECT_GT(flagged, 0) << "the office has warnings to mark";
  // Position 0 means the last node begins with these words; the time and totals after them are
  // left open.
  EXPECT_EQ(tree[tree.size() - 1].text.find(Ru("Окончание проверки ")), 0u);
  EXPECT_EQ(f.form->result_view()->CurrentNode(), 0) << "the check's first node is selected";
  EXPECT_EQ(f.form->CurrentPage(), watchdog::ui::kResultsPage);
  // The folder was added with a count of 0, so 6 here shows that the check itself updated the
  // list.
  EXPECT_EQ(f.form->SettingsFromControls().folders.at(0).count, kComputers) << "the folder list keeps the new count";
  // The ini keeps a section named after the folder's path, with one key for each checked computer.
  EXPECT_EQ(ProfileFile::FromText(test_support::ReadBytes(f.ini)).ReadKeys(folder).size(),
            static_cast<size_t>(kComputers))
      << "the remembered changes are written by the check";
  EXPECT_FALSE(test_support::ReadBytes(f.dir.File("garvel.log")).empty());
  SaveScreenshot(*f.form, "watchdog_check_results.png");

  // "Амнистия !" on one computer erases its change sections.
  const int forgiven = computers[0];
  // The amnesty acts on the current node, so the computer has to be selected before the action is
  // triggered.
  f.form->result_view()->setCurrentItem(f.form->result_view()->ItemOf(forgiven));
  f.form->result_view()->amnesty_action()->trigger();
  ASSERT_EQ(f.dialogs.asked.size(), 1u);
  EXPECT_EQ(f.dialogs.asked[0], Rus("Удалить секции [Config changes],[Post_Accounts] и [Remote Access] ?"));
  ASSERT_EQ(f.dialogs.messages.size(), 1u);
  EXPECT_EQ(f.dialogs.messages[0], Rus("Готово!"));
  // The file is read again from disk, since the tree node still shows the lines found before the
  // amnesty.
  const ProfileFile forgiven_file = ProfileFile::FromText(test_support::ReadBytes(tree[forgiven].file));
  for (const char* section : core::kAmnestySections) EXPECT_FALSE(forgiven_file.HasSection(section)) << section;
  EXPECT_TRUE(forgiven_file.HasSection("Info"));

  // "Сохранить... " writes the tree as the administrator sees it.
  f.dialogs.answers.push_back(QString::fromStdString(f.dir.File("results.txt")));
  f.Find<QPushButton>("SaveButton")->click();
  EXPECT_EQ(test_support::ReadBytes(f.dir.File("results.txt")), tree.IndentedText());

  // The next check appends only its framing nodes: nothing new, the forgiven one included.
  const int before = tree.size();
  f.Find<QPushButton>("StartButton")->click();
  EXPECT_EQ(f.form->results().size(), before + 2);
  EXPECT_EQ(f.form->result_view()->CurrentNode(), before);
  EXPECT_TRUE(f.form->isVisible());
}

// Opens the configuration viewer from a computer node and inspects it while it is modal.
TEST(CheckWindow, ViewerOpensFromAComputerNode) {
  FormFixture f;
  f.Show();
  AddFolder(f, WriteOffice(f.dir));
  f.Find<QPushButton>("StartButton")->click();
  const int computer = NodesWithIcon(f.form->results(), core::kIconComputer).at(0);
  f.form->result_view()->setCurrentItem(f.form->result_view()->ItemOf(computer));
  QString caption;
  int sections = 0;
  // Triggering the action blocks until the viewer closes, so the inspection is queued first and
  // runs inside the viewer's own event loop. It must end with accept(), or trigger() would not
  // return.
  QTimer::singleShot(0, [&] {
    auto* viewer = dynamic_cast<watchdog::ui::TForm2*>(QApplication::activeModalWidget());
    ASSERT_NE(viewer, nullptr);
    caption = viewer->windowTitle();
    sections = viewer->tree()->topLevelItemCount();
    SaveScreenshot(*viewer, "watchdog_check_viewer.png");
    viewer->accept();
  });
  f.form->result_view()->view_action()->trigger();
  EXPECT_EQ(caption, FromCp1251(f.form->results()[computer].text));
  EXPECT_GT(sections, 3) << "the file's path and its sections";
}

TEST(CheckWindow, BackgroundCheckShowsPercentagesInTheTitleAndLocksTheFolderList) {
  FormFixture f;
  f.Show();
  AddFolder(f, WriteOffice(f.dir));
  // Reading the settings back from the controls keeps the folder just added; only the priority
  // changes.
  core::Settings settings = f.form->SettingsFromControls();
  settings.low_priority = true;
  f.form->ControlsFromSettings(settings);
  const QString caption = f.form->windowTitle();
  QString title;
  // The flags start at the opposite of what is expected, so the test fails if the timer callback
  // does not run during the check.
  bool minimised = false;
  bool remove_enabled = true;
  bool add_enabled = true;
  // Runs at the first processing of events, after the first file of the folder.
  QTimer::singleShot(0, [&] {
    title = f.form->windowTitle();
    minimised = f.form->isMinimized();
    remove_enabled = f.Find<QPushButton>("RemoveFolderButton")->isEnabled();
    add_enabled = f.Find<QPushButton>("AddFolderButton")->isEnabled();
  });
  f.Find<QPushButton>("StartButton")->click();
  // With 6 computers the integer division gives 16, so the title must read "16/100%".
  EXPECT_EQ(title, QString("%1/100%").arg(100 / kComputers));
  EXPECT_TRUE(minimised);
  EXPECT_FALSE(remove_enabled);
  EXPECT_FALSE(add_enabled);
  // The end of the check has to undo what the background mode changed: caption, window state and
  // folder buttons.
  EXPECT_EQ(f.form->windowTitle(), caption);
  EXPECT_FALSE(f.form->isMinimized());
  EXPECT_TRUE(f.Find<QPushButton>("RemoveFolderButton")->isEnabled());
}

// Runs the same office twice: once unseen, so findings keep the window open, and once after a
// batch run has already recorded the changes, so the window finds nothing new and closes itself.
TEST(CheckWindow, AutoRunWithCloseIfAllOkEndsOnlyACheckWithoutFindings) {
  for (bool checked_before : {false, true}) {
    SCOPED_TRACE(checked_before);
    FormFixture f;
    const std::string folder = WriteOffice(f.dir);
    core::Settings settings = TestDefaults(f.dir);
    settings.auto_run = true;
    settings.close_if_all_ok = true;
    settings.folders = {{folder, 0}};
    settings.log_file_name = f.dir.File("garvel.log");
    // The ini has to exist before the window is shown, because the first show reads the settings
    // and AutoRun acts on them.
    ASSERT_TRUE(core::WriteSettings(f.ini, settings).ok());
    if (checked_before) {
      core::BatchRequest request;
      request.ini_path = f.ini;
      request.defaults = TestDefaults(f.dir);
      // The batch run uses the same ini as the window, so what it remembers there is what makes
      // the later check come out without findings.
      ASSERT_EQ(core::RunBatch(request, shared::FixedClock({2026, 12, 21, 9, 0, 0})).exit_code,
                core::kBatchViolators);
    }
    const std::string log_before = test_support::ReadBytes(f.dir.File("garvel.log"));
    f.Show();
    // Gives the automatic check its turn in the event loop before its effects are counted.
    QApplication::processEvents();
    EXPECT_EQ(f.form->checks_run(), 1);
    EXPECT_EQ(f.form->isVisible(), !checked_before) << "findings keep the window open";
    if (!checked_before) {
      EXPECT_GT(test_support::ReadBytes(f.dir.File("garvel.log")).size(), log_before.size()) << "logged first";
    }
  }
}

}  // namespace
