// The right pane over the view core on a demo archive made by the real mevrix and
// ordla: a computer's archived configuration, a department's summary, the actions of
// the current-configuration tab on the collected files, and the administrator exports.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <set>

#include "console/update/update_inf.h"
#include "console/view/configuration_view.h"
#include "console/view/icons.h"
#include "shared/qt/qt_text.h"
#include "console/ui/common/view_icons.h"
#include "tests/console_ui_main/demo_archive.h"
#include "tests/support/dbfread_view.h"

namespace ui_test {
namespace {

using console::archive::tree::kNoNode;
using console::archive::tree::NodeHandle;
using console::ui::RightPane;
using shared::qt::FromCp1251;

// Every item of a tree as "parent texts / text #icon", sorted, so that two trees
// compare whatever order their items were made in.
std::vector<QString> Paths(const console::view::ViewTree& tree) {
  std::vector<QString> out;
  for (int i = 0; i < tree.size(); ++i) {
    QString path = FromCp1251(tree[i].text) + QStringLiteral(" #") + QString::number(tree[i].icon);
    // The parent is an index into the same tree and is negative at a top item, which ends the
    // climb. For an item C under B under A the path grows from "C #7" to "B / C #7" and then "A /
    // B / C #7", where 7 is the icon of C itself.
    for (int p = tree[i].parent; p >= 0; p = tree[p].parent)
      path = FromCp1251(tree[p].text) + QStringLiteral(" / ") + path;
    out.push_back(path);
  }
  // Callers compare the vectors element by element, so sorting removes the order of creation.
  // Equal paths are kept, so a doubled item still makes two trees differ.
  std::sort(out.begin(), out.end());
  return out;
}

// The widget's side of the comparison has to produce exactly the strings of the overload above. It
// walks downwards instead, handing each child the path without the icon, so that the number
// appears once, at the end, for the item itself.
std::vector<QString> Paths(const QTreeWidget* tree) {
  std::vector<QString> out;
  std::function<void(QTreeWidgetItem*, const QString&)> walk = [&](QTreeWidgetItem* item, const QString& above) {
    // A top item has nothing above it and gets no leading separator.
    const QString text = above.isEmpty() ? item->text(0) : above + QStringLiteral(" / ") + item->text(0);
    out.push_back(text + QStringLiteral(" #") + QString::number(item->data(0, RightPane::kIconRole).toInt()));
    for (int c = 0; c < item->childCount(); ++c) walk(item->child(c), text);
  };
  for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), QString());
  std::sort(out.begin(), out.end());
  return out;
}

// Looks at top items alone and wants the whole text to match; with equal texts the first is
// returned, and nullptr when there is none.
QTreeWidgetItem* TopItem(const QTreeWidget* tree, const QString& text) {
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (tree->topLevelItem(i)->text(0) == text) return tree->topLevelItem(i);
  return nullptr;
}

// Gives the journal texts stored for one MAC, converted to CP1251 so that callers can search them
// with Ru() strings. A MAC without rows gives an empty list, which AnyContains then reports as not
// found.
std::vector<std::string> JournalOf(const std::string& table, const std::string& mac) {
  std::vector<std::string> texts;
  // The table is read from the disk by a separate reader, not through the console's own tables, so
  // an entry counts when it really reached the file.
  const test_support::DbfreadView view = test_support::ReadWithDbfread(table);
  const auto found = view.rows.find(mac);
  if (found == view.rows.end()) return texts;
  for (const auto& [group, name, text] : found->second)
    if (Contains(group, console::archive::kConfigLogGroup)) texts.push_back(shared::text::Utf8ToCp1251(text));
  return texts;
}

// An empty list gives false, so a missing journal fails the expectation instead of passing it.
bool AnyContains(const std::vector<std::string>& texts, const std::string& part) {
  return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) { return Contains(text, part); });
}

// Computes straight from the core what the pane should show for a node. The tests compare widgets
// with this result, so a mismatch points at the pane and not at the demo data. A new
// ConfigurationView is made per call, so nothing carries over from the pane's own view.
console::view::NodeView CoreView(WindowRun& run, NodeHandle node) {
  console::view::ConfigurationView view(run.core().settings().values().setup.smart_code);
  return console::view::ViewOfNode(run.model(), node, run.core().tables().device(), view, run.core().settings());
}

TEST(ViewPane, ComputerShowsItsPanelsListsGaugesAndConfigurationTree) {
  DemoArchive demo;
  WindowRun run(demo);
  std::set<int> drawn;
  // The hook notes which icon numbers are asked for and still returns the real icon. It has to be
  // in place before the node is selected, because the selection fills the tree.
  run.window().right_pane().set_view_icon([&drawn](int icon) {
    drawn.insert(icon);
    return console::ui::ViewIconOf(icon);
  });
  const NodeHandle computer = run.Computer(kOffice[0].mac);
  ASSERT_NE(computer, kNoNode);
  ASSERT_TRUE(run.window().SelectNode(computer));
  QApplication::processEvents();
  const console::view::NodeView expected = CoreView(run, computer);
  ASSERT_TRUE(expected.computer);

  EXPECT_EQ(run.Child<QTabWidget>("rightTabs")->currentIndex(), 0);
  EXPECT_TRUE(run.Child<QWidget>("keyPanel")->isVisible());
  EXPECT_TRUE(run.Child<QGroupBox>("evaluationBox")->isVisible());
  EXPECT_EQ(run.Child<QLineEdit>("panelComputerName")->text(), QStringLiteral("PC-01"));
  EXPECT_EQ(run.Child<QLineEdit>("panelMac")->text(), QLatin1String(kOffice[0].mac.c_str()));
  EXPECT_EQ(run.Child<QLineEdit>("panelCpuFrequency")->text(), QStringLiteral("2400"));
  EXPECT_EQ(run.Child<QLineEdit>("panelMemory")->text(), QStringLiteral("512"));
  const struct {
    const char* name;
    console::view::Panel panel;
  } panels[] = {{"panelOs", console::view::Panel::kOs},
                {"panelCpu", console::view::Panel::kCpu},
                {"panelIp", console::view::Panel::kIp},
                {"panelInfo", console::view::Panel::kInfo},
                {"panelTotalDisk", console::view::Panel::kTotalDisk}};
  for (const auto& p : panels) {
    SCOPED_TRACE(p.name);
    // Without this check two empty texts would count as a match in the next comparison.
    EXPECT_FALSE(run.Child<QLineEdit>(p.name)->text().isEmpty());
    // The field shows the text without its outer blanks, so the core's text is trimmed in the same
    // way.
    EXPECT_EQ(run.Child<QLineEdit>(p.name)->text(), FromCp1251(expected.computer_view.panel(p.panel)).trimmed());
  }
  // One card, one MAC: the lists stay hidden and their panels show.
  const struct {
    const char* list;
    const console::view::DropList& entries;
  } lists[] = {{"listNetworkCards", expected.computer_view.cards},
               {"listMacs", expected.computer_view.macs},
               {"listDisks", expected.computer_view.disks},
               {"listCdRoms", expected.computer_view.cdroms}};
  for (const auto& l : lists) {
    SCOPED_TRACE(l.list);
    // The core's list decides whether the combo box shows, and the entries are counted even while
    // it is hidden.
    EXPECT_EQ(run.Child<QComboBox>(l.list)->isVisible(), l.entries.visible());
    EXPECT_EQ(run.Child<QComboBox>(l.list)->count(), static_cast<int>(l.entries.entries.size()));
  }
  EXPECT_FALSE(run.Child<QComboBox>("listMacs")->isVisible());
  EXPECT_TRUE(run.Child<QLineEdit>("panelMac")->isVisible());

  // 2400 MHz, 512 Mb and 40000 Mb are above the good thresholds: full gauges.
  const char* const gauges[] = {"gaugeCpu", "gaugeMemory", "gaugeDisk"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(gauges[i]);
    const auto* bar = run.Child<QProgressBar>(gauges[i]);
    const console::view::Gauge& gauge = expected.computer_view.evaluation.parts[static_cast<size_t>(i)];
    EXPECT_FALSE(gauge.empty());
    // QProgressBar ignores a value set outside its range, so the expected position is clamped to
    // the bar's ends: a position above the maximum must show as a full bar.
    EXPECT_EQ(bar->value(), std::clamp(gauge.position, bar->minimum(), bar->maximum()));
    EXPECT_EQ(bar->text(), QString::number(gauge.score));
    // The colour travels as a dynamic property of the bar. One that was not set reads as an empty
    // string, and that is what this line rules out.
    EXPECT_NE(bar->property("colour").toString(), QString());
  }
  // The overall gauge is held against fixed values, where the parts are held against the core; a
  // wrong result shared by core and pane would show up here.
  EXPECT_EQ(run.Child<QProgressBar>("gaugeOverall")->value(), 500);
  EXPECT_EQ(run.Child<QProgressBar>("gaugeOverall")->property("colour").toString(), QStringLiteral("#00e000"));
  // The warning box is visible exactly when the core reports attention lines for the computer.
  EXPECT_EQ(run.Child<QPlainTextEdit>("attentionBox")->isVisible(), !expected.computer_view.attention.empty());

  const auto* tree = run.Child<QTreeWidget>("configTree");
  EXPECT_EQ(Paths(tree), Paths(expected.computer_view.tree));
  QTreeWidgetItem* drives = TopItem(tree, QStringLiteral("Drives..."));
  ASSERT_NE(drives, nullptr);
  EXPECT_EQ(drives->data(0, RightPane::kIconRole).toInt(), console::view::kIconDisk);
  ASSERT_GT(drives->childCount(), 0);
  EXPECT_EQ(drives->child(0)->data(0, RightPane::kIconRole).toInt(), console::view::kIconDisk);
  QTreeWidgetItem* journal = TopItem(tree, QStringLiteral("_Config_log_"));
  ASSERT_NE(journal, nullptr);
  EXPECT_EQ(journal->data(0, RightPane::kIconRole).toInt(), console::view::kIconJournal);
  EXPECT_GT(journal->childCount(), 0);
  // Filling the tree makes the first item current, but being current must not open it.
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
  EXPECT_FALSE(tree->topLevelItem(0)->isExpanded());  // ExpandRightTree is off
  // Both numbers must have passed through the hook, which shows that the pane takes its pictures
  // from there and does not merely store the number in the item.
  EXPECT_TRUE(drawn.count(console::view::kIconDisk) == 1 && drawn.count(console::view::kIconJournal) == 1);
  run.Shot("view_computer");

  // A right-button release on a panel remembers its text for "Копировать ...".
  QLineEdit* name = run.Child<QLineEdit>("panelComputerName");
  // The release alone is sent, without a press, because it is the release that opens the popup and
  // picks the field to copy.
  QTest::mouseRelease(name, Qt::RightButton, Qt::NoModifier, name->rect().center());
  QApplication::processEvents();
  QMenu* popup = run.window().right_pane().panel_popup();
  EXPECT_TRUE(popup->isVisible());
  popup->close();
  // The clipboard is emptied first, so the text found after actCopy can have come only from that
  // action, which has to remember the field although the popup is closed by now.
  QApplication::clipboard()->clear();
  run.Trigger("actCopy");
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("PC-01"));
}

// [Setup] ExpandRightTree and [C_Performance] Show as the pane follows them.
TEST(ViewPane, SettingsExpandTheTreeAndHideTheEvaluation) {
  DemoArchive demo;
  WindowRun run(demo);
  const struct {
    bool expand;
    bool show;
  } cases[] = {{true, true}, {false, false}, {true, false}};
  // The widget is looked up once, since the selections below refill the same tree.
  const auto* tree = run.Child<QTreeWidget>("configTree");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.expand) + " " + std::to_string(c.show));
    // The settings are changed in place in the running core, with no restart; the next filling of
    // the pane has to pick them up.
    run.core().settings().values().setup.expand_right_tree = c.expand;
    run.core().settings().values().c_performance.show = c.show;
    // Going to the department first makes the computer a new selection again. From the second case
    // on, the computer would otherwise already be the current node, and choosing it would not show
    // that the changed settings are followed.
    run.window().SelectNode(run.Find("Бухгалтерия"));
    ASSERT_TRUE(run.window().SelectNode(run.Computer(kOffice[0].mac)));
    QApplication::processEvents();
    ASSERT_GT(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->topLevelItem(0)->isExpanded(), c.expand);
    EXPECT_EQ(run.Child<QGroupBox>("evaluationBox")->isVisible(), c.show);
    // The evaluation setting must hide its own box and leave the key fields alone.
    EXPECT_TRUE(run.Child<QWidget>("keyPanel")->isVisible());
  }
}

// The warning lines of the archive go into the red-on-yellow box above the tree; several
// cards into their list.
TEST(ViewPane, AttentionRowsFillTheWarningBoxAndSeveralCardsTheirList) {
  DemoArchive demo;
  WindowRun run(demo);
  const std::string mac = kOffice[1].mac;
  // The rows go into the running core's table before the computer is selected, so the filling of
  // the pane finds them.
  ASSERT_TRUE(run.core().tables().device().AppendRow(mac, "Attention", "0", "Memory 512 Mb -> 256 Mb").ok());
  // Two network cards: their list shows over the panel, on the first card.
  ASSERT_TRUE(run.core().tables().device().AppendRow(mac, "Current_Config", "0", "Net Intel PRO/100").ok());
  ASSERT_TRUE(run.core().tables().device().AppendRow(mac, "Current_Config", "1", "Net Realtek 8139").ok());
  auto* box = run.Child<QPlainTextEdit>("attentionBox");
  const struct {
    std::string mac;
    bool shown;
  } cases[] = {{mac, true}, {kOffice[0].mac, false}};
  // The computer with warnings comes first and the plain one second. In this order the second pass
  // also proves that the box and the card list are cleared and hidden again after having been
  // shown.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mac);
    ASSERT_TRUE(run.window().SelectNode(run.Computer(c.mac)));
    QApplication::processEvents();
    EXPECT_EQ(box->isVisible(), c.shown);
    EXPECT_EQ(box->toPlainText().contains(QStringLiteral("Memory 512 Mb -> 256 Mb")), c.shown);
    auto* cards = run.Child<QComboBox>("listNetworkCards");
    EXPECT_EQ(cards->isVisible(), c.shown);
    // The list and the panel take each other's place: exactly one of the two is visible.
    EXPECT_EQ(run.Child<QLineEdit>("panelNetworkCard")->isVisible(), !c.shown);
    if (c.shown) {
      ASSERT_EQ(cards->count(), 2);
      EXPECT_EQ(cards->currentIndex(), 0);
      // The panel keeps a text while the list covers it. The one expected is the row appended
      // second, although the list stands at index 0.
      EXPECT_EQ(run.Child<QLineEdit>("panelNetworkCard")->text(), QStringLiteral("Realtek 8139"));
      run.Shot("view_attention");
    }
  }
  // The colours belong to the box and not to its content, so they are checked once, after the
  // loop, with the box hidden again.
  EXPECT_EQ(box->palette().color(QPalette::Text), QColor(0xD0, 0x00, 0x00));
  EXPECT_EQ(box->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xC0));
}

// The department's summary is compared with the core's, and then a MAC node is selected. That must
// neither clear nor refill the tree, so the same expected summary is used for both checks.
TEST(ViewPane, DepartmentShowsItsSummaryAndAnotherKindLeavesThePane) {
  DemoArchive demo;
  WindowRun run(demo);
  const NodeHandle department = run.Find("Бухгалтерия");
  ASSERT_NE(department, kNoNode);
  ASSERT_TRUE(run.window().SelectNode(department));
  QApplication::processEvents();
  const auto* tree = run.Child<QTreeWidget>("configTree");
  const console::view::NodeView expected = CoreView(run, department);
  ASSERT_TRUE(expected.department);
  EXPECT_EQ(Paths(tree), Paths(expected.summary));
  ASSERT_GT(tree->topLevelItemCount(), 1);
  // The first item is a heading made of a fixed prefix and the path of the department in the
  // model.
  EXPECT_EQ(tree->topLevelItem(0)->text(0), FromCp1251(Ru("Сводка по ") + run.model().GetPath(department)));
  // The employee and the computer under it; the MAC node is not counted.
  const struct {
    int kind;
    int count;
  } counted[] = {{console::archive::tree::kKindEmployee, 1}, {console::archive::tree::kKindComputer, 1}};
  for (const auto& c : counted) {
    SCOPED_TRACE(c.kind);
    // A count line reads "name of the kind - number", so with one computer below the department
    // the text ends in " - 1".
    const QString text = FromCp1251(run.model().KindName(c.kind)) + QStringLiteral(" - ") + QString::number(c.count);
    QTreeWidgetItem* item = TopItem(tree, text);
    ASSERT_NE(item, nullptr) << text.toStdString();
    // For a count line the icon number is the number of the kind itself.
    EXPECT_EQ(item->data(0, RightPane::kIconRole).toInt(), c.kind);
  }
  // There is a MAC node under the computer, so counting it would give a line ending in " - 1"; the
  // summary must not hold one.
  EXPECT_EQ(TopItem(tree, FromCp1251(run.model().KindName(console::archive::tree::kKindMac)) + QStringLiteral(" - 1")),
            nullptr);
  EXPECT_FALSE(run.Child<QWidget>("keyPanel")->isVisible());
  EXPECT_FALSE(run.Child<QGroupBox>("evaluationBox")->isVisible());
  run.Shot("view_department");

  // A MAC node (kind 4) leaves the pane as it was.
  const NodeHandle mac = run.model().Next(run.Computer(kOffice[0].mac));
  ASSERT_TRUE(run.window().SelectNode(mac));
  QApplication::processEvents();
  EXPECT_EQ(Paths(tree), Paths(expected.summary));
}

// Presses the four buttons one after another on one collected file. The order matters: the
// inventory number is written into the file, the update loads that number into the archive, the
// amnesty removes keys, and the deletion comes last because the other three need the file.
TEST(ViewPane, CurrentConfigurationActionsChangeTheCollectedFileAndJournalThem) {
  if (!test_support::HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  DemoArchive demo;
  WindowRun run(demo);
  // The pane reaches the update through the hook set below, so the object is created and activated
  // here before a button can call it.
  console::update::TUpdateInf update(run.core(), run.clock(), run.questions());
  update.FormCreate();
  update.FormActivate();
  run.window().right_pane().set_update([&update](NodeHandle node, const std::string& folder, shared::Status* status) {
    return update.UpdateComputer(node, folder, status);
  });
  // Questions containing this word are answered with yes; the deletion step needs that to go
  // through.
  run.questions().AnswerContaining(Ru("Удалить"), console::archive::Answer::kYes);
  const std::string mac = kOffice[0].mac;
  const NodeHandle computer = run.Computer(mac);
  ASSERT_TRUE(run.window().SelectNode(computer));
  EXPECT_FALSE(run.Child<QAction>("actInventory")->isEnabled());  // no file shown yet
  run.window().ShowTab(console::ui::TMain::kCurrentTab);
  QApplication::processEvents();

  // The demo's collection folder is the agents' output in the test's own folder: the
  // actions change copies, never a file of the source tree.
  const std::string collection = std::filesystem::path(demo.program()).parent_path().parent_path().string() + "/DATA";
  const std::string file = run.window().right_pane().current().file();
  ASSERT_EQ(std::filesystem::path(file).parent_path(), std::filesystem::path(collection));
  // The folder of the last load, from the journal's "Загружено ... из" line.
  std::string folder = run.Child<QLineEdit>("folderEdit")->text().toStdString();
  // A closing slash is taken off, as the expected path is built without one.
  if (folder.ends_with('/')) folder.pop_back();
  EXPECT_EQ(folder, collection);
  const auto* tree = run.Child<QTreeWidget>("currentTree");
  ASSERT_NE(TopItem(tree, QStringLiteral("Info")), nullptr);
  for (const char* action : {"actReread", "actUpdateArchive", "actInventory", "actAmnesty", "actDeleteFile",
                             "cfgInventory", "cfgDeleteFile"})
    EXPECT_TRUE(run.Child<QAction>(action)->isEnabled()) << action;
  run.Shot("view_current");

  const std::string computer_text = run.model().Text(computer);
  // Opens the file anew at each call, so the checks see what is on the disk. The two fallbacks
  // differ on purpose: "-" means that the key is absent, "missing" that the file could not be
  // opened.
  auto read = [&](const char* section, const char* key) {
    auto ini = shared::ini::ProfileFile::Open(file, shared::ini::ProfileFile::Mode::kReadOnly);
    return ini.ok() ? ini->ReadString(section, key, "-") : std::string("missing");
  };
  const struct {
    const char* button;
    std::function<void()> check;
  } steps[] = {
      {"btnInventory",
       [&] {
         // The inventory number written is the computer's text in the tree.
         EXPECT_EQ(read("Info", "InventoryNumber"), computer_text);
         EXPECT_EQ(run.questions().shown().back().text, Ru("Готово!") + "\r\n" + computer_text);
       }},
      // The update loads the changed file: the archive tab shows the new number.
      {"btnUpdateArchive",
       [&] {
         EXPECT_TRUE(Contains(run.questions().shown().back().text, Ru("данные в архиве обновлены !")));
         EXPECT_EQ(run.Child<QLineEdit>("panelInventoryNumber")->text(), FromCp1251(computer_text));
       }},
      {"btnAmnesty",
       [&] {
         // The dash proves that the key is gone while the file can still be opened; a vanished
         // file would read as "missing".
         EXPECT_EQ(read("Config_changes", "0"), "-");
         EXPECT_TRUE(AnyContains(
             JournalOf(demo.base() + "device.dbf", mac),
             "Section [Config changes], [Remote Access] & [Post_Accounts] deleted " + run.core().current_user()));
       }},
      {"btnDeleteFile",
       [&] {
         EXPECT_FALSE(std::filesystem::exists(file));
         EXPECT_TRUE(
             AnyContains(JournalOf(demo.base() + "device.dbf", mac), Ru(" удален ") + run.core().current_user()));
         // The whole configuration tree must have given way to a single item with the message.
         ASSERT_EQ(tree->topLevelItemCount(), 1);
         EXPECT_EQ(tree->topLevelItem(0)->text(0), FromCp1251(Ru("Не найден файл конфигурации !")));
         EXPECT_FALSE(run.Child<QAction>("actDeleteFile")->isEnabled());
       }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.button);
    // Each step starts from the current-configuration tab, wherever the step before left the
    // window.
    run.window().ShowTab(console::ui::TMain::kCurrentTab);
    QApplication::processEvents();
    QToolButton* button = run.Child<QToolButton>(step.button);
    // A click on a disabled button does nothing in Qt, so the test stops here instead of failing
    // later in a check that would mislead.
    ASSERT_TRUE(button->isEnabled());
    button->click();
    QApplication::processEvents();
    step.check();
  }
}

TEST(ViewPane, ExportsGoThroughTheSaveDialogIntoTheChosenFile) {
  DemoArchive demo;
  WindowRun run(demo);
  test_support::TempDir out;
  QString asked_name;
  QString answer;
  // The hook captures both variables by reference, so changing answer between two triggers changes
  // what the dialog replies without setting the hook again.
  run.window().right_pane().set_save_dialog([&](const QString&, const QString& default_name) {
    asked_name = default_name;
    return answer;
  });
  const struct {
    const char* action;
    const char* default_name;
    std::string line;  // one line the export must hold
  } cases[] = {
      {"actHosts", "hosts.", "192.168.0.10\tPC-01"},
      {"actMacIp", "MAC_IP.txt", "# MAC IP Host"},
      {"actStaticIp", "StaticIP.txt", "# Static IP-address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    const std::string path = out.File(c.default_name);
    answer = QString();  // cancelled: nothing is written
    run.Trigger(c.action);
    // The default name is proposed even when the dialog is then cancelled.
    EXPECT_EQ(asked_name, QLatin1String(c.default_name));
    EXPECT_FALSE(std::filesystem::exists(path));
    answer = QString::fromStdString(path);
    // The same action is triggered again, this time with a path as the reply, so the file appears
    // because of the answer alone.
    run.Trigger(c.action);
    const std::string text = ReadBytes(path);
    // The line is looked up with its CR LF, which checks the line ends of the export as well.
    EXPECT_TRUE(Contains(text, c.line + "\r\n")) << text;
  }
  const std::string hosts = ReadBytes(out.File("hosts."));
  EXPECT_TRUE(Contains(hosts, "# Local hosts\r\n"));
  EXPECT_TRUE(Contains(hosts, "PC-02\r\n"));
}

// The real program's pictures of the pane, at 100 % and at 200 %.
TEST(ViewPane, OrdlaPicturesTheComputerTheDepartmentAndTheCurrentConfiguration) {
  DemoArchive demo;
  const std::string computer = "Бухгалтерия\\Иванов П.С.\\Компьютер PC-01";
  const struct {
    const char* name;
    std::string select;
    const char* tab;
  } cases[] = {{"ordla_view_computer", computer, "archive"},
               {"ordla_view_department", "Бухгалтерия", "archive"},
               {"ordla_view_current", computer, "current"}};
  for (const char* scale : {"1", "2"}) {
    for (const auto& c : cases) {
      const std::string shot = std::string(SCREENSHOT_DIR) + "/" + c.name + (scale[0] == '2' ? "_200" : "") + ".png";
      SCOPED_TRACE(shot);
      // A picture left by an earlier run would let a failing program pass, so it is removed first.
      std::filesystem::remove(shot);
      // The program runs as its own process without the display variables of the session and
      // without input. Its home and data folders lie in the demo archive, so the user's settings
      // are neither read nor changed. Paths and the selection are quoted for the shell because
      // they may hold blanks and backslashes.
      const test_support::RunResult run = test_support::RunCommand(
          "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM QT_SCALE_FACTOR=" + std::string(scale) +
          " LSAN_OPTIONS=suppressions=" + Quote(LSAN_SUPPRESSIONS) + " HOME=" + Quote(demo.data()) + " XDG_DATA_HOME=" +
          Quote(demo.data() + "share") + " " + Quote(ORDLA_BINARY) + " --home " + Quote(demo.program()) +
          " --screenshot " + Quote(shot) + " --select " + Quote(c.select) + " --tab " + c.tab + " </dev/null 2>&1");
      EXPECT_EQ(run.status, 0) << run.output;
      const QImage picture(QString::fromStdString(shot));
      // The window is 1200 wide, and scale 2 doubles its pixels to 2400. A missing or unreadable
      // picture loads as a null image of width 0 and fails here too.
      EXPECT_EQ(picture.width(), scale[0] == '2' ? 2400 : 1200);
    }
  }
}

}  // namespace
}  // namespace ui_test
