#pragma once

// What the right pane shows for a selected node: for a computer the key facts, the
// four drop-down lists, the evaluation, the "Attention" lines and the tree of its
// archived configuration with the disk attributes and the change journal; for a
// department its summary. The window only draws what these functions return.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/archive/settings.h"
#include "console/archive/tables.h"
#include "console/archive/tree/tree_model.h"
#include "console/view/view_tree.h"
#include "shared/ini/smart_names.h"

namespace console::view {

// The display panels; the first 18 in the order of the key table.
enum class Panel : int {
  kRecordDate,
  kComputerName,
  kUser,
  kMac,
  kIp,
  kOs,
  kBios,
  kMotherboard,
  kCpu,
  kCpuFrequency,
  kMemory,
  kTotalDisk,
  kInventoryNumber,
  kNetworkCard,
  kVideo,
  kMonitor,
  kHdd,
  kCdRom,
  kInfo,
};
inline constexpr int kPanelCount = 19;

// Keys 0 to 12 are "[" + GROUP + "]" + NAME of a device-table row; keys 13 to 17 begin
// the values of the "Current_" sections.
struct PanelKey {
  std::string_view key;
  Panel panel;
};
std::span<const PanelKey> KeyTable();
inline constexpr int kFirstValueKey = 13;

// A drop-down list over its panel: shown only with more than one entry, and then on
// its first entry.
struct DropList {
  std::vector<std::string> entries;
  bool visible() const { return entries.size() > 1; }
  int selected() const { return visible() ? 0 : -1; }
};

enum class GaugeColour { kNone, kRed, kOlive, kGreen, kLime };

// A gauge of the evaluation box: `position` within [min, max], 0 for the empty gauge.
struct Gauge {
  int min = 0;
  int max = 0;
  int position = 0;
  int score = 0;
  GaugeColour colour = GaugeColour::kNone;
  bool empty() const { return position == 0; }
};

struct Evaluation {
  std::array<Gauge, 3> parts;  // CPU, memory, disk: range 10 to 50
  Gauge overall;               // range 100 to 500
};

// The number a panel shows: its trimmed text up to the first blank; 0 for anything else.
int PanelNumber(std::string_view panel_text);
// The evaluation of the three values with the thresholds and weights of [C_Performance].
// A value of 0 or less, or one whose threshold is not above 0, shows the empty gauge
// and takes no part; weights that sum to 0 or less leave the overall gauge empty.
Evaluation Evaluate(int cpu_mhz, int memory_mb, int disk_mb, const archive::CPerformance& performance);

struct ComputerView {
  std::array<std::string, kPanelCount> panels;
  std::string mac_hint;  // lines of the MAC panel's and list's hint
  DropList cards;
  DropList macs;
  DropList disks;
  DropList cdroms;
  ViewTree tree;
  // Lines of the warning box; the box is shown only when it holds lines.
  std::vector<std::string> attention;
  // The configuration file the rows came from ("File_Name").
  std::string config_file_name;
  // The folder named by the journal's last "Загружено ... из FOLDER" line; empty: none.
  std::string load_folder;
  Evaluation evaluation;
  bool expand = false;  // [Setup] ExpandRightTree

  const std::string& panel(Panel p) const { return panels[static_cast<size_t>(p)]; }
  std::string& panel(Panel p) { return panels[static_cast<size_t>(p)]; }
};

// The computer display and the disk subtree. The disk-attribute names file is read at
// the first disk decoded and kept until DecodeSMART("Free").
class ConfigurationView {
 public:
  explicit ConfigurationView(std::string smart_code_file) : smart_code_file_(std::move(smart_code_file)) {}

  // The display of a computer from its device-table rows in index order.
  ComputerView ShowComputer(std::span<const archive::TableRow> rows, const archive::CPerformance& performance,
                            bool expand_right_tree = false);
  // ShowSMART: the rows of the group "S.M.A.R.T." as NAME "=" value lines, a drive item
  // for every "HDDn_Info" line (n 0 to 3) under `group_item` and the drive's attributes
  // 1 to 255 under it.
  void ShowSMART(std::span<const archive::TableRow> rows, int group_item, ViewTree& tree);
  // One attribute line "HDDn_k=value" under `parent`: the attribute's name, then one
  // item per field marker found in the value. "Free" releases the names.
  void DecodeSMART(std::string_view line, int parent, ViewTree& tree);
  bool smart_loaded() const { return smart_.loaded; }

 private:
  void LoadSmart();

  std::string smart_code_file_;
  bool smart_tried_ = false;
  shared::ini::SmartCodeTable smart_;
};

// The department summary: "Сводка по " + path, then kind name + " - " + count for every
// kind found among the department's nodes (the network-address and note kinds left
// out), in kind order; icons are the node kinds.
ViewTree DepartmentSummary(const archive::tree::TreeModel& model, archive::tree::NodeHandle department);

// The tab of the right pane.
enum class PaneTab { kArchive, kCurrent, kAdditional };

// What selecting a node does to the pane before it is filled.
struct PaneChoice {
  PaneTab tab = PaneTab::kArchive;
  bool rebuild = false;     // the tree, panels and lists are cleared and filled anew
  bool key_panel = false;   // the key-fact panel is shown
  bool evaluation = false;  // the evaluation box is shown
};
PaneChoice ChoosePane(int kind, PaneTab shown, bool auto_view_select, bool show_performance);

// The pane for a node: a department's summary, a computer's display (its rows read in
// one pass), nothing for other kinds.
struct NodeView {
  PaneChoice pane;
  bool department = false;
  bool computer = false;
  ViewTree summary;
  ComputerView computer_view;
};
NodeView ViewOfNode(const archive::tree::TreeModel& model, archive::tree::NodeHandle node,
                    archive::ArchiveTable& device, ConfigurationView& view, const archive::OrdlaSettings& settings,
                    PaneTab shown = PaneTab::kArchive);

}  // namespace console::view
