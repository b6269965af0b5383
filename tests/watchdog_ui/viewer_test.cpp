/*
 * Checks what the configuration viewer shows for a node of the result tree, and which folders are
 * chosen for the ini file and the data. Most viewer tests write a configuration to a temporary
 * folder, add nodes that point to it to a ResultTree, turn one node into a view with ViewOfResult
 * and pass that to ShowView, then read the caption and the tree widget back. One test opens the
 * file directly with ShowCfgFile instead. The folder test compares path strings only.
 */
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "shared/text/codepage.h"
#include "tests/support/fleet/fleet_generator.h"
#include "tests/watchdog_ui/ui_test_support.h"
#include "watchdog/core/config_view.h"
#include "watchdog/core/ini_location.h"
#include "watchdog/ui/t_form2.h"

namespace {

using namespace watchdog_ui_test;
using shared::text::Ru;
using watchdog::core::ResultTree;
using watchdog::ui::TForm2;
namespace core = watchdog::core;

std::vector<QString> TopTexts(const QTreeWidget& tree) {
  std::vector<QString> texts;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) texts.push_back(tree.topLevelItem(i)->text(0));
  return texts;
}

// Three sections, with the Cyrillic value written as code page 1251 bytes. ShowView puts the
// file's path above them, which makes four top nodes, while ShowCfgFile shows just the three.
const char kConfig[] =
    "[Info]\r\nComputer_Name=BUH-01\r\nParam_1=\xC8\xE2\xE0\xED\xEE\xE2\xE0\r\n"
    "[Config_changes]\r\n21.12.2026 09:15:02=ADDED Printer\r\n"
    "[Signature]\r\n0=ABCD\r\n";

TEST(Viewer, ShowsPathThenSectionsWithKeysInFileOrder) {
  test_support::TempDir dir;
  const std::string file = dir.File("BUH-01");
  test_support::WriteBytes(file, kConfig);
  ResultTree tree;
  const int folder = tree.Add(-1, dir.path().string(), core::kIconFolder, core::kNoMark, file);
  const int computer = tree.Add(folder, Ru("Компьютер :BUH-01"), core::kIconComputer, core::kMarkFlagged, file);
  const int line = tree.Add(computer, "21.12.2026 09:15:02=ADDED Printer", core::kIconAdded, core::kNoMark, file);

  TForm2 viewer;
  // The view is asked for the change line, yet the caption expected below is the text of its
  // parent, the computer node.
  viewer.ShowView(core::ViewOfResult(tree, line), false);
  EXPECT_EQ(viewer.windowTitle(), Rus("Компьютер :BUH-01"));
  EXPECT_EQ(TopTexts(*viewer.tree()),
            (std::vector<QString>{QString::fromStdString(file), "Info", "Config_changes", "Signature"}));
  QTreeWidgetItem* info = viewer.tree()->topLevelItem(1);
  ASSERT_EQ(info->childCount(), 2);
  EXPECT_EQ(info->child(0)->text(0), "Computer_Name : BUH-01");
  EXPECT_EQ(info->child(1)->text(0), Rus("Param_1 : Иванова"));
  EXPECT_FALSE(info->isExpanded());
  EXPECT_EQ(viewer.tree()->currentItem(), viewer.tree()->topLevelItem(0));
}

TEST(Viewer, CaptionAndContentByNode) {
  test_support::TempDir dir;
  const std::string file = dir.File("BUH-01");
  test_support::WriteBytes(file, kConfig);
  ResultTree tree;
  const int start = tree.Add(-1, "start");
  const int folder = tree.Add(-1, "folder", core::kIconFolder, core::kNoMark, file);
  const int missing = tree.Add(-1, "gone", core::kNoIcon, core::kNoMark, dir.File("gone"));
  // A null first means that the top node must be the path stored in the tree node itself.
  struct Case {
    int node;
    const char* caption;
    size_t top_nodes;
    const char* first;
  };
  // A node with no file gets the not-found message and the short caption. A node whose file is
  // absent from the disk still gets the longer caption and its path, but no sections: 1 top node
  // against 1 + 3 for the real file.
  const std::vector<Case> cases = {
      {start, "Просмотр", 1, "Файл не найден"},
      {folder, "Просмотр конфигурации", 4, nullptr},
      {missing, "Просмотр конфигурации", 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    TForm2 viewer;
    viewer.ShowView(core::ViewOfResult(tree, c.node), false);
    EXPECT_EQ(viewer.windowTitle(), Rus(c.caption));
    const auto texts = TopTexts(*viewer.tree());
    ASSERT_EQ(texts.size(), c.top_nodes);
    EXPECT_EQ(texts[0], c.first ? Rus(c.first) : QString::fromStdString(tree[c.node].file));
  }
}

TEST(Viewer, ExpandTreeExpandsEverySection) {
  test_support::TempDir dir;
  const std::string file = dir.File("BUH-01");
  test_support::WriteBytes(file, kConfig);
  TForm2 viewer;
  viewer.ShowCfgFile(file);
  viewer.ExpandTree();
  ASSERT_EQ(viewer.tree()->topLevelItemCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(viewer.tree()->topLevelItem(i)->isExpanded());
}

TEST(Viewer, Screenshot) {
  test_support::TempDir dir;
  test_support::fleet::FleetOptions options;
  options.computers = 1;
  options.target_size = 6000;
  const auto fleet = test_support::fleet::MakeFleet(options);
  ASSERT_FALSE(fleet.empty());
  const std::string file = dir.File("computer.cfg");
  test_support::WriteBytes(file, fleet[0].content);
  ResultTree tree;
  const int folder = tree.Add(-1, dir.path().string(), core::kIconFolder, core::kNoMark, file);
  const int computer = tree.Add(folder, Ru("Компьютер :") + fleet[0].name, core::kIconComputer, core::kNoMark, file);
  TForm2 viewer;
  viewer.ShowView(core::ViewOfResult(tree, computer), false);
  // Index 0 is the path, so 1 is the first section; it is opened by hand because sections start
  // collapsed.
  viewer.tree()->topLevelItem(1)->setExpanded(true);
  viewer.show();
  SaveScreenshot(viewer, "watchdog_viewer.png");
}

// The flag says whether the program's folder takes files. With true the ini stays there; with
// false the result is the data folder plus garvel and a closing separator, the same shape that
// DataFolder gives with a backslash.
TEST(IniFolder, BesideProgramUnlessItsFolderTakesNoFiles) {
  EXPECT_EQ(core::IniFolder("/opt/garvel/", true, "/home/a/.local/share/", '/'), "/opt/garvel/");
  EXPECT_EQ(core::IniFolder("/usr/bin/", false, "/home/a/.local/share/", '/'), "/home/a/.local/share/garvel/");
  EXPECT_EQ(core::DataFolder("C:\\Users\\a\\AppData\\Roaming\\", '\\'), "C:\\Users\\a\\AppData\\Roaming\\garvel\\");
}

}  // namespace
