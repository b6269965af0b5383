/*
 * Checks how archive data becomes what the console shows: icons for texts, gauge scores,
 * department summaries, the choice of tab and panels, and the item tree of one computer. The small
 * rules are tested with tables of cases; the later tests send rows through ConfigurationView,
 * whose result carries the tree, panels, lists and evaluation together. ViewWorld supplies tables,
 * settings and model. For the large test, helpers read the expected texts straight from the loaded
 * file, so the two ends of the path are compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/view/configuration_view.h"
#include "console/view/icons.h"
#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"
#include "tests/console_view/view_world.h"

namespace console::view {
namespace {

using archive::CPerformance;
using archive::TableRow;
using archive::tree::kNoNode;
using archive::tree::NodeHandle;
using archive::tree::TreeModel;
using shared::text::Ru;
using testing::ViewWorld;

// The rule number is compared as well as the icon, because several rules share an icon: "BIOS" and
// "Motherboard" both give kIconDevice, by rules 7 and 8.
TEST(SetImage, RulesInTheirOrder) {
  struct Case {
    std::string text;
    int icon;
    // 0 means that no rule holds; the icon of such a case is not looked at.
    int rule;
  };
  const std::vector<Case> cases = {
      {"A:\\ Removable disk", kIconRemovable, 1},
      {"\\ REMOVABLE", 0, 0},  // before the third character
      {"cd-rom drive", kIconCdRom, 2},
      {"E:\\ Network drive", kIconNetworkDrive, 3},
      {"NETWORK", kIconNetwork, 29},  // not at the fifth character
      {"  MAC_Addr1 ", kIconNetwork, 4},
      {"System", kIconSoftware, 5},
      {"Current_User_Nam", kIconName, 6},
      {"BIOS", kIconDevice, 7},
      {"Motherboard", kIconDevice, 8},
      {"Memory_in_Mb", kIconMemory, 9},
      {"Windows_Soft", kIconSoftware, 10},
      {"Windows_Updates", kIconUpdates, 11},
      {"Windows_StartUp", kIconStartUp, 12},
      {"Config_changes", kIconChanges, 13},
      {"Remote_Access", kIconRemote, 14},
      {"Sharing", kIconSharing, 15},
      {"Mevrix_Log", kIconJournal, 16},
      {"History", kIconHistory, 17},
      {"S.M.A.R.T.", kIconDisk, 18},
      {"Post_Accounts", kIconAccounts, 19},
      {"Display NVIDIA GeForce2", kIconNvidia, 20},
      {"Display ATI Rage 128", kIconAti, 21},
      {"Display S3 Trio64V2", kIconDisplay, 22},
      {"Video adapter", kIconDisplay, 23},
      {"Monitor Samsung", kIconMonitor, 24},
      {"Floppy disk drive", kIconRemovable, 25},
      {"Tape drive", kIconDisk, 26},
      {"Printer LPT1:", kIconPrinter, 27},
      {"Image scanner", kIconImaging, 28},
      {"Keyboard", kIconKeyboard, 30},
      {"Mouse", kIconMouse, 31},
      {"Modem", kIconModem, 32},
      {"USB root hub", kIconUsb, 33},
      {"SCSI adapter", kIconScsi, 34},
      {"PCMCIA", kIconPcmcia, 35},
      {"Infrared port", kIconInfrared, 36},
      {"Media", kIconMedia, 37},
      {"HIDClass", kIconHid, 38},
      {Ru("Ремонт блока питания"), kIconRepair, 39},
      {Ru("Модернизация"), kIconUpgrade, 40},
      {Ru("ремонт"), 0, 0},  // only Latin letters are raised
      // The motherboard overrides an earlier rule that held, but not the BIOS/CPU one.
      {"MAC_MOTHERBOARD", kIconDevice, 8},
      {"System motherboard", kIconDevice, 8},
      {"CD-ROM on the motherboard", kIconDevice, 8},
      {"BIOS of the motherboard", kIconDevice, 7},
      {"CPU motherboard", kIconDevice, 7},
      {"Something else", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const IconChoice choice = ChooseIcon(c.text);
    EXPECT_EQ(choice.rule, c.rule);
    // The 3 is the fallback icon, which must come back unchanged when no rule holds, as for
    // "Something else".
    EXPECT_EQ(SetImage(c.text, 3), c.rule == 0 ? 3 : c.icon);
  }
}

// Up to its bad threshold a part scores value * 25 / bad, above it value * 40 / good. The gauge
// position is that score, raised to 12 if lower and stopped at 50, or 0 without a value. The
// overall figure is the mean of the scores times ten, taken over the parts that have one: with CPU
// 201 it is (16 + 25 + 25) / 3 = 22, so 220.
TEST(Evaluate, ScoresColoursAndTheOverallMean) {
  const CPerformance defaults;  // CPU 200/500, RAM 32/60, HDD 1000/6000, weights 1
  struct Case {
    std::string what;
    int cpu, ram, hdd;
    CPerformance performance;
    std::array<int, 3> positions;
    std::array<GaugeColour, 3> colours;
    // Runs up to 500, ten times the 50 of a single part.
    int overall_position;
    GaugeColour overall_colour;
  };
  // The digit tells the role of a field: 1 is the bad threshold, 2 the good one, 3 the weight.
  CPerformance zero_thresholds = defaults;
  zero_thresholds.cpu1 = 0;
  zero_thresholds.cpu2 = 0;
  CPerformance zero_good = defaults;
  zero_good.ram2 = 0;
  // Weights touch only the overall figure: with all three at 0 the parts keep their 25 while the
  // overall gauge is empty.
  CPerformance zero_weights = defaults;
  zero_weights.cpu3 = zero_weights.ram3 = zero_weights.hdd3 = 0;
  CPerformance small_bad = defaults;
  small_bad.cpu1 = 4;
  using G = GaugeColour;
  // The poor value scores round(10 * 25 / 200) = 1 and only its gauge is raised to 12; the mean
  // still uses the 1: (1 + 25 + 25) / 3 = 17, so 170 and not 207. Over the range, CPU 700 scores
  // 56 and RAM 120 scores 80. Both gauges stop at 50, yet one is green and the other lime, since
  // the colour follows the score and not the position.
  const std::vector<Case> cases = {
      // 25 at the bad threshold; one more is round(201 * 40 / 500) = 16.
      {"at the bad threshold",
       200,
       32,
       1000,
       defaults,
       {25, 25, 25},
       {G::kOlive, G::kOlive, G::kOlive},
       250,
       G::kOlive},
      {"one above", 201, 32, 1000, defaults, {16, 25, 25}, {G::kRed, G::kOlive, G::kOlive}, 220, G::kRed},
      // Memory missing: its gauge is empty and the mean is of the other two.
      {"memory missing", 500, 0, 6000, defaults, {40, 0, 40}, {G::kGreen, G::kNone, G::kGreen}, 400, G::kGreen},
      {"a poor value shows 12", 10, 32, 1000, defaults, {12, 25, 25}, {G::kRed, G::kOlive, G::kOlive}, 170, G::kRed},
      {"over the range", 700, 120, 60000, defaults, {50, 50, 50}, {G::kGreen, G::kLime, G::kLime}, 500, G::kLime},
      {"nothing", 0, 0, 0, defaults, {0, 0, 0}, {G::kNone, G::kNone, G::kNone}, 0, G::kNone},
      // Half to even: 2 * 25 / 4 = 12.5 scores 12.
      {"half to even", 2, 32, 1000, small_bad, {12, 25, 25}, {G::kRed, G::kOlive, G::kOlive}, 207, G::kRed},
      // A hand-edited 0 among the thresholds or the weights empties, never divides by it.
      {"zero thresholds",
       2400,
       32,
       1000,
       zero_thresholds,
       {0, 25, 25},
       {G::kNone, G::kOlive, G::kOlive},
       250,
       G::kOlive},
      {"zero good threshold", 200, 512, 1000, zero_good, {25, 0, 25}, {G::kOlive, G::kNone, G::kOlive}, 250, G::kOlive},
      {"zero weights", 200, 32, 1000, zero_weights, {25, 25, 25}, {G::kOlive, G::kOlive, G::kOlive}, 0, G::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Evaluation e = Evaluate(c.cpu, c.ram, c.hdd, c.performance);
    // The parts keep the order of the arguments: CPU, RAM, HDD.
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(e.parts[i].position, c.positions[i]);
      EXPECT_EQ(e.parts[i].colour, c.colours[i]);
    }
    EXPECT_EQ(e.overall.position, c.overall_position);
    EXPECT_EQ(e.overall.colour, c.overall_colour);
  }
  // The overall lime needs 800: three scores of 80.
  EXPECT_EQ(Evaluate(1000, 120, 12000, defaults).overall.score, 800);
  // 1000 * 40 / 500, 120 * 40 / 60 and 12000 * 40 / 6000 are 80 each, so the mean lands exactly on
  // the edge, which already counts as lime.
  EXPECT_EQ(Evaluate(1000, 120, 12000, defaults).overall.colour, GaugeColour::kLime);
  // The number is read from the start of the text, past the space and up to the unit. A text that
  // opens with a word gives 0, which Evaluate takes as no value.
  EXPECT_EQ(PanelNumber(" 2400 MHz"), 2400);
  EXPECT_EQ(PanelNumber(" about 2400"), 0);
}

// The texts of the summary items after the first.
std::vector<std::string> Counts(const TreeModel& model, NodeHandle department) {
  // Item 0 is the title, so the loop starts at 1. A result such as "... - 2/6" is no fraction: the
  // count is 2 and the icon is 6.
  const ViewTree summary = DepartmentSummary(model, department);
  std::vector<std::string> out;
  for (int i = 1; i < summary.size(); ++i) out.push_back(summary[i].text + "/" + std::to_string(summary[i].icon));
  return out;
}

// Nodes count at whatever depth below the department, but the department itself does not: Office
// has 3 departments, namely Sales, Stock and Archive. MAC and note nodes give no line, nor do
// kinds without a node, and the lines run in order of the kind number, which is also the icon.
TEST(DepartmentSummary, CountsTheDepartmentsOwnNodesByKind) {
  TreeModel model;
  auto computer = [&](NodeHandle parent, const std::string& mac) {
    // Each computer adds two nodes to the tree but only one to the counts, as its MAC is a child
    // node.
    const NodeHandle node = model.AddChild(parent, "PC " + mac, archive::tree::kKindComputer);
    model.AddChild(node, mac, archive::tree::kKindMac);
  };
  // A branch ahead of the tested ones; its computer must not turn up in their counts.
  const NodeHandle holding = model.AddChild(kNoNode, "New", archive::tree::kKindDepartment);
  computer(holding, "000000000001");
  const NodeHandle office = model.AddChild(kNoNode, "Office", archive::tree::kKindDepartment);
  const NodeHandle sales = model.AddChild(office, "Sales", archive::tree::kKindDepartment);
  const NodeHandle ivanov = model.AddChild(sales, "Ivanov", archive::tree::kKindEmployee);
  // These two, below an employee, and the one placed directly in Sales make the 3 computers
  // expected.
  for (const char* mac : {"00000000000A", "00000000000B"}) computer(ivanov, mac);
  computer(sales, "00000000000C");
  model.AddChild(sales, "LaserJet", 6);
  model.AddChild(sales, "DeskJet", 6);
  model.AddChild(sales, "note", archive::tree::kKindNote);
  const NodeHandle stock = model.AddChild(office, "Stock", archive::tree::kKindDepartment);  // the last of Office
  model.AddChild(stock, "Scanner", 7);
  // The last of a last department: its count ends where the office ends, not at the
  // end of the tree.
  const NodeHandle archive_room = model.AddChild(stock, "Archive", archive::tree::kKindDepartment);
  model.AddChild(archive_room, "Shredder", 9);
  const NodeHandle top = model.AddChild(kNoNode, "Branch", archive::tree::kKindDepartment);
  computer(top, "00000000000D");
  const NodeHandle remote = model.AddChild(top, "Remote", archive::tree::kKindDepartment);  // last, parent last too
  model.AddChild(remote, "Copier", 8);

  // The names are asked of the model, so the expected texts do not depend on its wording.
  const std::string computers = model.KindName(archive::tree::kKindComputer);
  const std::string printers = model.KindName(6);
  struct Case {
    std::string what;
    NodeHandle department;
    std::vector<std::string> counts;
  };
  const std::vector<Case> cases = {
      {"3 computers and 2 printers", sales, {model.KindName(2) + " - 1/2", computers + " - 3/3", printers + " - 2/6"}},
      {"the last department of a parent",
       stock,
       {model.KindName(1) + " - 1/1", model.KindName(7) + " - 1/7", model.KindName(9) + " - 1/9"}},
      {"the last of a last department", archive_room, {model.KindName(9) + " - 1/9"}},
      {"a parent",
       office,
       {model.KindName(1) + " - 3/1", model.KindName(2) + " - 1/2", computers + " - 3/3", printers + " - 2/6",
        model.KindName(7) + " - 1/7", model.KindName(9) + " - 1/9"}},
      {"the last department of the last top-level one", remote, {model.KindName(8) + " - 1/8"}},
      {"a top-level department",
       top,
       {model.KindName(1) + " - 1/1", computers + " - 1/3", model.KindName(8) + " - 1/8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Counts(model, c.department), c.counts);
  }
  const ViewTree summary = DepartmentSummary(model, sales);
  EXPECT_EQ(summary[0].text, Ru("Сводка по ") + model.GetPath(sales));
  EXPECT_EQ(summary[0].icon, archive::tree::kKindDepartment);
}

// A computer, kind 3, leaves the Current tab for the Archive but stays on Additional when
// automatic choice is off. With it on, kinds 2 and 6 move from the Archive to Additional, and
// kinds 1 and 4 the other way. Kinds 1 to 3 ask for a rebuild, 4 and 6 do not, and the key panel
// belongs to kind 3 alone.
TEST(ChoosePane, TabsAndPanelsByKind) {
  struct Case {
    int kind;
    PaneTab shown;
    bool auto_select;
    PaneTab tab;
    bool rebuild, key_panel;
  };
  const std::vector<Case> cases = {
      {3, PaneTab::kCurrent, false, PaneTab::kArchive, true, true},
      {3, PaneTab::kAdditional, false, PaneTab::kAdditional, true, true},
      {2, PaneTab::kArchive, true, PaneTab::kAdditional, true, false},
      {1, PaneTab::kAdditional, true, PaneTab::kArchive, true, false},
      {6, PaneTab::kArchive, true, PaneTab::kAdditional, false, false},
      {4, PaneTab::kAdditional, true, PaneTab::kArchive, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The last argument allows the evaluation. It is true here, so the evaluation follows the key
    // panel; the false after the loop turns it off even for a computer.
    const PaneChoice choice = ChoosePane(c.kind, c.shown, c.auto_select, true);
    EXPECT_EQ(choice.tab, c.tab);
    EXPECT_EQ(choice.rebuild, c.rebuild);
    EXPECT_EQ(choice.key_panel, c.key_panel);
    EXPECT_EQ(choice.evaluation, c.key_panel);
  }
  EXPECT_FALSE(ChoosePane(3, PaneTab::kArchive, false, false).evaluation);
}

// The items under `parent` as texts.
std::vector<std::string> Texts(const ViewTree& tree, int parent) {
  std::vector<std::string> out;
  for (int child : tree.Children(parent)) out.push_back(tree[child].text);
  return out;
}

// Returns the first top item with exactly this text, or -1. As -1 is also the parent of the top
// items, an unchecked result passed to Children would list those instead of nothing.
int TopItem(const ViewTree& tree, const std::string& text) {
  for (int item : tree.Children(-1)) {
    if (tree[item].text == text) return item;
  }
  return -1;
}

// A realistic office file with `cards` network cards, alarm lines among its changes,
// and a Windows_Devices group in which the printer and network classes come back.
test_support::fleet::FleetFile OfficeFile(int cards) {
  // No option sets the number of cards or asks for alarm lines, so 40 computers are made and
  // searched; the fixed seed keeps the choice repeatable.
  test_support::fleet::FleetOptions options;
  options.computers = 40;
  options.seed = 11;
  options.change_days = 4;
  for (auto& file : test_support::fleet::MakeFleet(options)) {
    // The line break in the search text ties a match to the start of a line, so the count is of
    // lines that begin with MAC_Addr, taken as one per card.
    size_t macs = 0;
    for (size_t at = file.content.find("\r\nMAC_Addr"); at != std::string::npos;
         at = file.content.find("\r\nMAC_Addr", at + 1))
      ++macs;
    if (static_cast<int>(macs) != cards || file.content.find("ATTENTION") == std::string::npos) continue;
    const std::string section = "[Windows_Devices]\r\n";
    // This is the line break before the next section header, so end + 2 is the first byte of that
    // header and the inserted lines become the last of Windows_Devices.
    const size_t end = file.content.find("\r\n[", file.content.find(section) + section.size());
    file.content.insert(end + 2, "Win_Device_90=Printer USB001 Canon LBP-810\r\nWin_Device_91=Net Hostname pc\r\n");
    return file;
  }
  // Fatal assertions need a function that returns void, so the failure is only recorded and an
  // empty file is returned.
  ADD_FAILURE() << "no fleet file with " << cards << " cards and alarm lines";
  return {};
}

// The values (or the whole lines) of the section's lines that hold `part`.
std::vector<std::string> IniValues(const std::string& content, const std::string& section, const std::string& part,
                                   bool whole_lines = false) {
  std::vector<std::string> out;
  const std::string header = "[" + section + "]\r\n";
  size_t at = content.find(header);
  if (at == std::string::npos) return out;
  at += header.size();
  // Each pass starts at the beginning of a line, so only a bracket that opens a line ends the
  // section; one inside a value does not.
  while (at < content.size() && content[at] != '[') {
    const size_t end = content.find("\r\n", at);
    const std::string line = content.substr(at, end - at);
    const size_t equals = line.find('=');
    // The key is searched along with the value: "=Net " picks values that begin with Net, while
    // "Computer_Name=" picks a key. Lines without an equals sign are skipped.
    if (equals != std::string::npos && line.find(part) != std::string::npos) {
      out.push_back(whole_lines ? line : line.substr(equals + 1));
    }
    at = end + 2;
  }
  return out;
}

TEST(ShowComputer, GroupsTheRowsOfARealFileIntoTheTree) {
  ViewWorld world;
  const auto three = OfficeFile(3);
  const auto one = OfficeFile(1);
  // ParamName chooses the section that holds the names, here ENG. The quotes keep the space after
  // each field label, and the "unknown" key gives the text for attributes that have no entry.
  world.Write(world.base + "smart",
              "[Main]\r\nParamName=ENG\r\n[ENG]\r\n<V>=\"Value \"\r\n<W>=\"Worst \"\r\n<T>=\"Threshold \"\r\n"
              "<R>=\"Raw \"\r\n"
              "194=Temperature\r\nunknown=?\r\n");
  world.Load({three, one});
  // One view serves nearly the whole test, because it keeps the attribute names once loaded and
  // the steps near the end depend on that.
  ConfigurationView view(world.core->settings().values().setup.smart_code);
  const archive::CPerformance performance;
  const ComputerView shown = view.ShowComputer(world.core->tables().device().Rows(three.mac), performance);
  const ViewTree& tree = shown.tree;

  // Several cards: the last in its panel, all of them in the visible list.
  const std::vector<std::string> cards = IniValues(three.content, "Current_Config", "=Net ");
  ASSERT_EQ(cards.size(), 3u);
  ASSERT_EQ(shown.cards.entries.size(), 3u);
  EXPECT_TRUE(shown.cards.visible());
  EXPECT_EQ(shown.cards.selected(), 0);
  // substr(4) drops the leading "Net ", which names the class. Panel texts carry a space in front,
  // list entries do not.
  EXPECT_EQ(shown.cards.entries[0], cards[0].substr(4));
  EXPECT_EQ(shown.panel(Panel::kNetworkCard), " " + cards[2].substr(4));
  EXPECT_EQ(shown.macs.entries.size(), 3u);
  EXPECT_EQ(shown.panel(Panel::kComputerName), " " + IniValues(three.content, "Info", "Computer_Name=")[0]);
  EXPECT_EQ(shown.config_file_name, three.name);
  EXPECT_EQ(shown.load_folder, world.collection);

  // Windows_Devices: a class item each time the class changes, the cards under
  // "Network" with their settings under each card.
  const int devices = TopItem(tree, "Windows_Devices");
  ASSERT_GE(devices, 0);
  // An item stands for a run of one class, not for the class as a whole: the two lines added by
  // OfficeFile follow the first Network run and so open a second Printer and a second Network.
  EXPECT_EQ(Texts(tree, devices),
            (std::vector<std::string>{"Printer", "BIOS", "CPU", "Network", "Printer", "Network"}));
  const std::vector<int> classes = tree.Children(devices);
  const std::vector<int> network = tree.Children(classes[3]);
  ASSERT_EQ(network.size(), 5u);  // three cards, DNS, domain
  for (int card = 0; card < 3; ++card) {
    SCOPED_TRACE(card);
    EXPECT_EQ(tree[network[static_cast<size_t>(card)]].text.substr(0, 5), "Card ");
    const std::vector<std::string> settings = Texts(tree, network[static_cast<size_t>(card)]);
    ASSERT_EQ(settings.size(), 4u);
    EXPECT_EQ(settings[0].substr(0, 10), "IPAddress ");
    for (int setting : tree.Children(network[static_cast<size_t>(card)])) EXPECT_EQ(tree[setting].icon, kIconPlain);
  }
  // This setting names no card, so it stays directly under the class with its text whole.
  EXPECT_EQ(Texts(tree, classes[5]), std::vector<std::string>{"Net Hostname pc"});
  EXPECT_EQ(tree[classes[0]].icon, kIconPrinter);

  // Attention: no item of its own; the alarm lines of the changes in the box and under
  // the group item made last.
  const std::vector<std::string> alarms = IniValues(three.content, "Config_changes", "ATTENTION", true);
  // With no alarm lines, alarms[0] below would not exist and comparing two empty lists would prove
  // nothing.
  ASSERT_FALSE(alarms.empty());
  EXPECT_EQ(shown.attention, alarms);
  EXPECT_EQ(TopItem(tree, "Attention"), -1);
  int first_alarm = -1;
  // The parent check passes over top items, and ends_with allows for other text in front of the
  // alarm line.
  for (int i = 0; i < tree.size() && first_alarm < 0; ++i) {
    if (tree[i].text.ends_with(alarms[0]) && tree[i].parent >= 0) first_alarm = i;
  }
  ASSERT_GE(first_alarm, 0);
  int last_group = -1;
  // Items are numbered in the order they were made, so the last top item before the alarm is the
  // newest group at that moment.
  for (int i = 0; i < first_alarm; ++i) {
    if (tree[i].parent == -1) last_group = i;
  }
  EXPECT_EQ(tree[first_alarm].parent, last_group);

  // Disks with the names file: the drive, then each attribute with its four fields.
  const int smart = TopItem(tree, "S.M.A.R.T.");
  ASSERT_GE(smart, 0);
  const std::vector<int> drives = tree.Children(smart);
  ASSERT_EQ(drives.size(), 1u);
  EXPECT_EQ(tree[drives[0]].text, "IDE Primary Master: " + IniValues(three.content, "S.M.A.R.T.", "HDD0_Info=")[0]);
  const std::vector<int> attributes = tree.Children(drives[0]);
  // Attribute 194, at index 8 of the 13, is the one id named in the file; 1 and 199 have no entry
  // and show the "?" of the "unknown" key.
  ASSERT_EQ(attributes.size(), 13u);
  EXPECT_EQ(tree[attributes[0]].text, "[1] ? :");
  EXPECT_EQ(tree[attributes.back()].text, "[199] ? :");
  EXPECT_EQ(tree[attributes[8]].text, "[194] Temperature :");
  const std::vector<std::string> fields = Texts(tree, attributes[8]);
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[0].substr(0, 6), "Value ");
  EXPECT_EQ(fields[3].substr(0, 4), "Raw ");

  // Drives...: the values longer than three characters; the change journal last.
  const int drive_list = TopItem(tree, "Drives...");
  ASSERT_GE(drive_list, 0);
  EXPECT_EQ(tree.Children(drive_list).size(), 3u);
  EXPECT_EQ(tree[tree.Children(drive_list)[2]].icon, kIconCdRom);
  EXPECT_EQ(tree[tree.Children(-1).back()].text, archive::kConfigLogGroup);

  // The evaluation reads the panels it was given.
  EXPECT_FALSE(shown.evaluation.parts[0].empty());
  EXPECT_FALSE(shown.evaluation.overall.empty());

  // One card: the list stays hidden.
  const ComputerView single = view.ShowComputer(world.core->tables().device().Rows(one.mac), performance);
  EXPECT_EQ(single.cards.entries.size(), 1u);
  EXPECT_FALSE(single.cards.visible());
  // A hidden list has no selection, while the visible one above starts at its first entry.
  EXPECT_EQ(single.cards.selected(), -1);

  // "Free" forgets the names: an edited file counts at the next disk shown.
  world.Write(world.base + "smart", "[Main]\r\nParamName=RUS\r\n[RUS]\r\n194=" + Ru("Температура") + "\r\n");
  // Rewriting the file does not reach the view: the names loaded for the first disk are still
  // held.
  EXPECT_TRUE(view.smart_loaded());
  ViewTree untouched;
  // A command, not a row, though it goes through the same call; hence the scratch tree, which must
  // stay empty.
  view.DecodeSMART("Free", -1, untouched);
  EXPECT_TRUE(untouched.empty());
  EXPECT_FALSE(view.smart_loaded());
  const ComputerView renamed = view.ShowComputer(world.core->tables().device().Rows(three.mac), performance);
  const int renamed_drive = renamed.tree.Children(TopItem(renamed.tree, "S.M.A.R.T."))[0];
  EXPECT_EQ(renamed.tree[renamed.tree.Children(renamed_drive)[8]].text, "[194] " + Ru("Температура") + " :");
  // The RUS section has no "unknown" key, so the plain word "unknown" stands in for the name,
  // where the ENG section gave "?".
  EXPECT_EQ(renamed.tree[renamed.tree.Children(renamed_drive)[0]].text, "[1] unknown :");

  // Without a names file the drives still appear, without their attributes.
  ConfigurationView bare(world.base + "no such file");
  const ComputerView unnamed = bare.ShowComputer(world.core->tables().device().Rows(three.mac), performance);
  const int bare_smart = TopItem(unnamed.tree, "S.M.A.R.T.");
  // The drive item comes from the rows alone; only the attributes below it need the names.
  ASSERT_EQ(unnamed.tree.Children(bare_smart).size(), 1u);
  EXPECT_TRUE(unnamed.tree.Children(unnamed.tree.Children(bare_smart)[0]).empty());
}

TEST(ShowComputer, ControlCharactersOfTheRowsAreShownNotObeyed) {
  // The rows lead control characters to different places: a panel, the card list, the change log
  // and the attention box.
  const std::vector<TableRow> rows = {
      {0, "00AABBCCDDEE", "Info", "Computer_Name", "PC\x1B[2J"},
      {1, "00AABBCCDDEE", "Current_Config", "Device_0", "Net Card\tOne"},
      {2, "00AABBCCDDEE", "Config_changes", "1", "ATTENTION!\x07"},
      {3, "00AABBCCDDEE", "Attention", "Att_0", "1=ATTENTION!\x07"},
  };
  ConfigurationView view("");
  const ComputerView shown = view.ShowComputer(rows, CPerformance{});
  // A control character becomes a backslash, an x and two capital hex digits: the escape byte 0x1B
  // turns into the four characters \x1B, and a tab into \x09.
  EXPECT_EQ(shown.panel(Panel::kComputerName), " PC\\x1B[2J");
  EXPECT_EQ(shown.cards.entries, std::vector<std::string>{"Card\\x09One"});
  EXPECT_EQ(shown.attention, std::vector<std::string>{"1=ATTENTION!\\x07"});
  // The whole tree is searched, so a group that copies row text without this conversion fails here
  // even though no check above names it.
  for (const ViewItem& item : shown.tree.items()) {
    SCOPED_TRACE(item.text);
    EXPECT_EQ(item.text.find_first_of("\x07\x09\x1B"), std::string::npos);
  }
}

TEST(ViewOfNode, AComputerWithoutRowsShowsEmptyPanels) {
  ViewWorld world;
  TreeModel& model = world.core->model();
  // The computer is added to the model only, so the device table has no rows for its MAC. It must
  // still be shown as a computer, with empty panels and gauges in place of an error.
  const NodeHandle pc = model.AddChild(model.First(), "PC", archive::tree::kKindComputer);
  model.AddChild(pc, "00AABBCCDDEE", archive::tree::kKindMac);
  ConfigurationView view(world.base + "smart");
  const NodeView shown = ViewOfNode(model, pc, world.core->tables().device(), view, world.core->settings());
  EXPECT_TRUE(shown.computer);
  EXPECT_TRUE(shown.computer_view.tree.empty());
  EXPECT_TRUE(shown.computer_view.panel(Panel::kMac).empty());
  EXPECT_TRUE(shown.computer_view.evaluation.overall.empty());
  const NodeView department =
      ViewOfNode(model, model.First(), world.core->tables().device(), view, world.core->settings());
  EXPECT_TRUE(department.department);
  // The title and one line for the computer added above; its MAC node gives no line.
  EXPECT_EQ(department.summary.size(), 2);
}

}  // namespace
}  // namespace console::view
