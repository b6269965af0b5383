/*
 * Builds the data behind the right pane from archived device rows and the node tree. ViewOfNode
 * picks the pane with ChoosePane, then fills it through DepartmentSummary or ShowComputer.
 * ShowComputer makes one pass over the rows, sending each to a panel, a list, the warning lines,
 * the journal or the tree, and evaluates the finished panels at the end. It needs rows of one
 * group to stand together, since the current group, device class and network card are remembered
 * from row to row. The disk attribute names are state shared between calls, loaded on first use.
 */
#include "console/view/configuration_view.h"

#include <cmath>
#include <map>

#include "console/util/translator.h"
#include "console/view/icons.h"
#include "shared/text/codepage.h"
#include "shared/text/numbers.h"
#include "shared/text/printable.h"
#include "shared/text/trim.h"
#include "shared/text/upper_case.h"

namespace console::view {

using archive::TableRow;
using archive::tree::NodeHandle;
using archive::tree::TreeModel;
using shared::text::Ru;
using shared::text::Trim;
using shared::text::UpperCaseConsole;

namespace {

// Position decides how an entry is matched: those before kFirstValueKey are looked up by group and
// name, those from it on as the first word of a "Current_" value. A new entry must go on the right
// side of that boundary, and the constant must move with it.
constexpr PanelKey kKeyTable[] = {
    {"[Info]Record_Date", Panel::kRecordDate},
    {"[Info]Computer_Name", Panel::kComputerName},
    {"[Info]Current_User_Nam", Panel::kUser},
    {"[Info]MAC_addr", Panel::kMac},
    {"[Info]IP_addr", Panel::kIp},
    {"[Info]System", Panel::kOs},
    {"[Computer]BIOS", Panel::kBios},
    {"[Computer]Motherboard", Panel::kMotherboard},
    {"[Computer]CPU", Panel::kCpu},
    {"[Computer]CPU_Freq_in_MHz", Panel::kCpuFrequency},
    {"[Computer]Memory_in_Mb", Panel::kMemory},
    {"[Computer]Total_HDD_in_Mb", Panel::kTotalDisk},
    {"[Info]InventoryNumber", Panel::kInventoryNumber},
    {"Net", Panel::kNetworkCard},
    {"Display", Panel::kVideo},
    {"Monitor", Panel::kMonitor},
    {"HDD", Panel::kHdd},
    {"CDRom", Panel::kCdRom},
};

constexpr std::string_view kDevicePrefixes[] = {"Windows_", "Unix_", "Linux_", "Current_"};
constexpr char kSmartGroup[] = "S.M.A.R.T.";
constexpr char kAttentionGroup[] = "Attention";
constexpr char kAdditionalGroup[] = "Additional";

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Keys 0 to 12 upper-cased, for matching "[" + GROUP + "]" + NAME.
const std::map<std::string, Panel>& RowKeys() {
  // Built once, on the first call. Callers must upper-case what they look up, as the map itself
  // compares exactly.
  static const std::map<std::string, Panel> keys = [] {
    std::map<std::string, Panel> out;
    for (int i = 0; i < kFirstValueKey; ++i) out.emplace(UpperCaseConsole(kKeyTable[i].key), kKeyTable[i].panel);
    return out;
  }();
  return keys;
}

// Null means the panel has no drop-down list, as for video and monitor; the caller then sets the
// panel alone.
DropList* ListOf(ComputerView& view, Panel panel) {
  switch (panel) {
    case Panel::kNetworkCard:
      return &view.cards;
    case Panel::kHdd:
      return &view.disks;
    case Panel::kCdRom:
      return &view.cdroms;
    default:
      return nullptr;
  }
}

// A "Current_" value that begins with one of the keys 13 to 17 and a blank sets that
// panel to the rest and joins the panel's list.
void TakeCurrentValue(ComputerView& view, std::string_view value) {
  const std::string upper = UpperCaseConsole(value);
  for (int i = kFirstValueKey; i < static_cast<int>(std::size(kKeyTable)); ++i) {
    const std::string key = UpperCaseConsole(kKeyTable[i].key);
    // The size test comes first because it guarantees a character at key.size(). The blank after
    // the key keeps "Network x" from matching "Net".
    if (upper.size() <= key.size() || !upper.starts_with(key) || upper[key.size()] != ' ') continue;
    const std::string rest(Trim(value.substr(key.size())));
    // The panel is overwritten by each match while the list collects them all, so with two disks
    // the panel holds the second and the list both.
    view.panel(kKeyTable[i].panel) = " " + rest;
    if (DropList* list = ListOf(view, kKeyTable[i].panel)) list->entries.push_back(rest);
    return;
  }
}

// Scores a value against two thresholds: up to `bad` on a scale where `bad` is 25, above it on one
// where `good` is 40. With bad 1000 and good 2000, 1000 scores 25 (olive), 2000 scores 40 (green)
// and 3000 scores 60, drawn at 50. The score itself is not capped, because Evaluate averages it
// and lime starts at 80.
Gauge SmallGauge(int value, int bad, int good) {
  Gauge gauge{10, 50};
  if (value <= 0 || bad <= 0 || good <= 0) return gauge;
  const double raw = value <= bad ? value * 25.0 / bad : value * 40.0 / good;
  gauge.score = static_cast<int>(std::nearbyint(raw));
  if (gauge.score > 50) {
    gauge.position = 50;
    gauge.colour = gauge.score >= 80 ? GaugeColour::kLime : GaugeColour::kGreen;
    return gauge;
  }
  // A very low score is still drawn at 12, just inside the range; position 0 would mean an empty
  // gauge.
  gauge.position = gauge.score < 10 ? 12 : gauge.score;
  gauge.colour = gauge.score < 25 ? GaugeColour::kRed : gauge.score < 40 ? GaugeColour::kOlive : GaugeColour::kGreen;
  return gauge;
}

}  // namespace

std::span<const PanelKey> KeyTable() { return kKeyTable; }

int PanelNumber(std::string_view panel_text) {
  const std::string_view text = Trim(panel_text);
  // Panel texts start with a blank, so they are trimmed before the cut: " 2400 MHz" gives 2400.
  // Without a second word find returns npos and the whole text is parsed.
  const auto number = shared::text::ParseInteger(text.substr(0, text.find(' ')));
  return number ? static_cast<int>(*number) : 0;
}

Evaluation Evaluate(int cpu_mhz, int memory_mb, int disk_mb, const archive::CPerformance& p) {
  Evaluation out;
  out.parts = {SmallGauge(cpu_mhz, p.cpu1, p.cpu2), SmallGauge(memory_mb, p.ram1, p.ram2),
               SmallGauge(disk_mb, p.hdd1, p.hdd2)};
  const std::array<int, 3> weights = {p.cpu3, p.ram3, p.hdd3};
  long long weighted = 0;
  long long weight_sum = 0;
  for (size_t i = 0; i < out.parts.size(); ++i) {
    // An empty part adds neither score nor weight, so an unknown disk size does not pull the
    // average down.
    if (out.parts[i].empty()) continue;
    weighted += static_cast<long long>(out.parts[i].score) * weights[i];
    weight_sum += weights[i];
  }
  out.overall = Gauge{100, 500};
  if (weight_sum <= 0) return out;
  // The weighted mean times ten, to fit the 100 to 500 range. Scores 40, 25 and 60 with weights 1,
  // 1 and 2 give 10 * 185 / 4 = 462.5, which nearbyint takes to the even 462 in the default
  // rounding mode: green.
  out.overall.score =
      static_cast<int>(std::nearbyint(10.0 * static_cast<double>(weighted) / static_cast<double>(weight_sum)));
  const int score = out.overall.score;
  if (score > 500) {
    out.overall.position = 500;
    out.overall.colour = score >= 800 ? GaugeColour::kLime : GaugeColour::kGreen;
  } else if (score > 0) {
    // Below the range the gauge shows its least mark rather than nothing: the box
    // has a value, however poor.
    out.overall.position = std::max(score, 100);
    out.overall.colour = score < 250 ? GaugeColour::kRed : score < 400 ? GaugeColour::kOlive : GaugeColour::kGreen;
  }
  return out;
}

void ConfigurationView::LoadSmart() {
  if (smart_tried_) return;
  smart_ = shared::ini::LoadSmartCodeTable(smart_code_file_);
  // Set even when loading failed, so that a missing names file is not read again for every
  // attribute line.
  smart_tried_ = true;
}

void ConfigurationView::DecodeSMART(std::string_view line, int parent, ViewTree& tree) {
  // Clearing smart_tried_ along with the table makes the next decoded line read the names file
  // again.
  if (line == "Free") {
    smart_ = {};
    smart_tried_ = false;
    return;
  }
  LoadSmart();
  // Without names no attributes are listed, but the drive item that ShowSMART added before stays.
  if (!smart_.loaded) return;
  const size_t underscore = line.find('_');
  const size_t equals = line.find('=');
  // Number 0 stands for a line whose attribute number is missing, malformed or out of range; such
  // a line is still shown, under entry 0 of the table. "HDD0_194=..." gives 194, the text between
  // underscore and equals sign.
  int number = 0;
  if (underscore != std::string_view::npos && equals != std::string_view::npos && equals > underscore) {
    const auto parsed = shared::text::ParseInteger(line.substr(underscore + 1, equals - underscore - 1));
    if (parsed && *parsed >= 0 && *parsed < shared::ini::kSmartAttributeCount) number = static_cast<int>(*parsed);
  }
  const int item = tree.Add(parent, smart_.attributes[static_cast<size_t>(number)], kIconDevice);
  const std::string_view value = equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
  // Markers and labels are parallel arrays joined by index. The item order follows the marker
  // table, not the value, and each field ends at the next blank.
  for (size_t m = 0; m < shared::ini::kSmartMarkers.size(); ++m) {
    const size_t at = value.find(shared::ini::kSmartMarkers[m]);
    if (at == std::string_view::npos) continue;
    const std::string_view after = value.substr(at + shared::ini::kSmartMarkers[m].size());
    tree.Add(item, smart_.marker_labels[m] + std::string(after.substr(0, after.find(' '))), kIconPlain);
  }
}

void ConfigurationView::ShowSMART(std::span<const TableRow> rows, int group_item, ViewTree& tree) {
  // The first line of each name, as a search from the top would find it.
  std::map<std::string, std::string, std::less<>> lines;
  // emplace leaves an existing key alone, which is what keeps the first line of a repeated name.
  for (const TableRow& row : rows) lines.emplace(row.name, row.name + "=" + row.text);
  for (int n = 0; n <= 3; ++n) {
    const std::string drive = "HDD" + std::to_string(n) + "_";
    const auto info = lines.find(drive + "Info");
    // A drive without an "Info" line is skipped together with its attributes.
    if (info == lines.end()) continue;
    // The drive number gives channel and position: 0 and 1 are Primary Master and Slave, 2 and 3
    // Secondary Master and Slave. The substr drops the name and the equals sign from the stored
    // line.
    const std::string caption = std::string("IDE ") + (n < 2 ? "Primary " : "Secondary ") +
                                (n % 2 == 0 ? "Master" : "Slave") + ": " + info->second.substr(info->first.size() + 1);
    const int drive_item = tree.Add(group_item, caption, kIconDisk);
    // Looking the numbers up in turn lists attributes in numeric order, whereas the row names
    // would sort "10" before "2".
    for (int k = 1; k <= 255; ++k) {
      const auto line = lines.find(drive + std::to_string(k));
      if (line != lines.end()) DecodeSMART(line->second, drive_item, tree);
    }
  }
}

ComputerView ConfigurationView::ShowComputer(std::span<const TableRow> rows, const archive::CPerformance& performance,
                                             bool expand_right_tree) {
  ComputerView view;
  view.expand = expand_right_tree;
  std::vector<std::string> journal;
  const std::string loaded_word = util::Translate(1069, Ru("Загружено "));
  std::string previous_group;
  bool previous_drive = false;
  int drives_item = -1;
  int group_item = -1;
  int child_icon = kIconSection;
  int class_item = -1;
  int card_item = -1;
  std::string previous_class;
  for (size_t at = 0; at < rows.size(); ++at) {
    const TableRow& row = rows[at];
    const std::string& group = row.group;
    const std::string& name = row.name;
    const std::string& value = row.text;
    // Computed before the branches because previous_drive needs it at the end of every pass.
    const bool drive = (group.starts_with("Info") || group.starts_with("Computer")) && name.starts_with("Drive_");
    if (group == archive::kFileNameGroup) {
      view.config_file_name = value;
    } else if (group.starts_with("Info") || group.starts_with("Computer")) {
      const std::string upper_name = UpperCaseConsole(name);
      if (name.starts_with("Param_")) {
        // Parameters whose name contains "_0" are left out; the others are joined in row order,
        // each with a leading blank.
        if (!Contains(name, "_0")) view.panel(Panel::kInfo) += " " + value;
      } else if (drive) {
        // One "Drives..." item serves a run of consecutive drive rows; a row of another sort in
        // between starts a new one.
        if (!previous_drive) drives_item = view.tree.Add(-1, "Drives...", kIconDisk);
        const std::string text(Trim(value));
        // Three characters or fewer, such as a bare "C:\", carry no drive details and get no item.
        if (text.size() > 3) view.tree.Add(drives_item, text, SetImage(text, kIconDisk));
      } else if (upper_name.starts_with("MAC_ADDR")) {
        view.panel(Panel::kMac) = " " + value;
        view.macs.entries.push_back(value);
      } else if (upper_name.starts_with("MAC_HINT")) {
        if (!view.mac_hint.empty()) view.mac_hint += "\r\n";
        // Cleaned value by value here, because the CR LF between the lines consists of control
        // characters itself.
        view.mac_hint += shared::text::Printable(value);
      } else if (const auto key = RowKeys().find(UpperCaseConsole("[" + group + "]" + name)); key != RowKeys().end()) {
        view.panel(key->second) = " " + value;
      } else {
        view.tree.Add(-1, name + " : " + value, SetImage(name, kIconPlain));
      }
    } else if (group.starts_with(archive::kConfigLogGroup)) {
      // Held back until the loop ends, so the journal comes last in the tree wherever its rows
      // stand.
      journal.push_back(name + " : " + value);
    } else {
      // "Attention" opens no item of its own: its rows go below the group item left by the rows
      // before, or to the top level when there is none yet. For other groups the class and card
      // must be reset, or devices would hang under the previous group's items.
      if (group != previous_group && group != kAttentionGroup) {
        const int icon = SetImage(group, kIconSection);
        group_item = view.tree.Add(-1, group, icon);
        child_icon = ChildIcon(icon);
        class_item = -1;
        card_item = -1;
        previous_class.clear();
      }
      bool device_group = false;
      for (std::string_view prefix : kDevicePrefixes) device_group = device_group || group.starts_with(prefix);
      if (!device_group) {
        if (group == kAdditionalGroup) {
          view.tree.Add(group_item, name + " : " + value, SetImage(name, kIconPlain));
        } else if (group == kSmartGroup) {
          // The whole run of rows is handed over at once, since ShowSMART looks lines up by name.
          // `at` then moves to the last row of the run and the loop's own increment steps past it.
          size_t end = at;
          while (end < rows.size() && rows[end].group == group) ++end;
          ShowSMART(rows.subspan(at, end - at), group_item, view.tree);
          at = end - 1;
        } else {
          if (group == kAttentionGroup) view.attention.push_back(value);
          view.tree.Add(group_item, name + " : " + value, child_icon);
        }
      } else {
        const bool devices = Contains(group, "_Dev");
        const bool current = group.starts_with("Current_");
        if (current) TakeCurrentValue(view, value);
        const int icon = devices || current ? SetImage(value, kIconDevice) : child_icon;
        if (devices) {
          const std::string device_class = value.substr(0, value.find(' '));
          // The class is the first word of the value. Only neighbouring rows share a class item,
          // so a class that returns after another one gets a second item.
          if (device_class != previous_class || class_item < 0) {
            class_item = view.tree.Add(group_item, device_class == "Net" ? "Network" : device_class,
                                       SetImage(device_class, kIconDevice));
            previous_class = device_class;
            card_item = -1;
          }
        }
        const bool network = devices && previous_class == "Net";
        const size_t bracket = value.find(']');
        if (network && bracket != std::string::npos) {
          const std::string text = value.substr(bracket + 1);
          if (Contains(value, "]Card ")) {
            card_item = view.tree.Add(class_item, text, icon);
          } else {
            view.tree.Add(card_item >= 0 ? card_item : class_item, text, kIconPlain);
          }
        } else {
          // class_item is still -1 in groups without "_Dev", so their values go straight under the
          // group.
          view.tree.Add(class_item >= 0 ? class_item : group_item, value, icon);
        }
      }
    }
    // A file-name row does not count as a group change, so one standing between two rows of a
    // group does not split it into two items.
    if (group != archive::kFileNameGroup) previous_group = group;
    previous_drive = drive;
  }
  if (!journal.empty()) {
    const int item = view.tree.Add(-1, archive::kConfigLogGroup, kIconJournal);
    for (const std::string& line : journal) {
      view.tree.Add(item, line, kIconJournal);
      const size_t from = line.find(Ru(" из "));
      // Each match overwrites the one before, which leaves the last. The folder is everything
      // after the first " из " of the line.
      if (from != std::string::npos && Contains(line, loaded_word))
        view.load_folder = line.substr(from + Ru(" из ").size());
    }
  }
  // Row values come from other computers' files: a control character among them would
  // break the line it is shown in.
  for (std::string& panel : view.panels) panel = shared::text::Printable(panel);
  for (DropList* list : {&view.cards, &view.macs, &view.disks, &view.cdroms}) {
    for (std::string& entry : list->entries) entry = shared::text::Printable(entry);
  }
  for (std::string& line : view.attention) line = shared::text::Printable(line);
  // The figures are read back from the panels, so this must follow the loop; a panel that was
  // never set gives 0 and an empty gauge.
  view.evaluation = Evaluate(PanelNumber(view.panel(Panel::kCpuFrequency)), PanelNumber(view.panel(Panel::kMemory)),
                             PanelNumber(view.panel(Panel::kTotalDisk)), performance);
  return view;
}

ViewTree DepartmentSummary(const TreeModel& model, NodeHandle department) {
  ViewTree summary;
  if (department == archive::tree::kNoNode) return summary;
  summary.Add(-1, util::Translate(1068, Ru("Сводка по ")) + model.GetPath(department), archive::tree::kKindDepartment);
  // The department's own nodes end where the next node not below it begins.
  NodeHandle stop = archive::tree::kNoNode;
  // Climbs until some level has a next sibling. If A holds A1 and A2 and is followed by B, the
  // walk for A2 finds no sibling, goes up to A and stops at B. With no sibling on any level `stop`
  // stays kNoNode and the count runs to the end of the tree.
  for (NodeHandle at = department; at != archive::tree::kNoNode && stop == archive::tree::kNoNode;
       at = model.Parent(at)) {
    stop = model.NextSibling(at);
  }
  std::map<int, int> counts;
  // Starts after the department, which therefore does not count itself, and takes in nodes at
  // every depth below it.
  for (NodeHandle node = model.Next(department); node != archive::tree::kNoNode && node != stop;
       node = model.Next(node)) {
    const int kind = model.Kind(node);
    if (kind == archive::tree::kKindMac || kind == archive::tree::kKindNote) continue;
    ++counts[kind];
  }
  for (const auto& [kind, count] : counts) summary.Add(-1, model.KindName(kind) + " - " + std::to_string(count), kind);
  return summary;
}

PaneChoice ChoosePane(int kind, PaneTab shown, bool auto_view_select, bool show_performance) {
  PaneChoice choice;
  // The current tab is not kept across a selection but falls back to the archive; automatic
  // selection, when on, overrides either result by node kind.
  choice.tab = shown == PaneTab::kCurrent ? PaneTab::kArchive : shown;
  if (auto_view_select) {
    choice.tab = kind == archive::tree::kKindEmployee || kind > archive::tree::kKindMac ? PaneTab::kAdditional
                                                                                        : PaneTab::kArchive;
  }
  // Relies on the numeric order of the kinds: those up to the computer refill the pane, later ones
  // leave its content alone.
  choice.rebuild = kind <= archive::tree::kKindComputer;
  choice.key_panel = kind == archive::tree::kKindComputer;
  choice.evaluation = choice.key_panel && show_performance;
  return choice;
}

NodeView ViewOfNode(const TreeModel& model, NodeHandle node, archive::ArchiveTable& device, ConfigurationView& view,
                    const archive::OrdlaSettings& settings, PaneTab shown) {
  NodeView out;
  if (node == archive::tree::kNoNode) return out;
  const archive::Settings& values = settings.values();
  const int kind = model.Kind(node);
  out.pane = ChoosePane(kind, shown, values.setup.auto_view_select, values.c_performance.show);
  if (kind == archive::tree::kKindDepartment) {
    out.department = true;
    out.summary = DepartmentSummary(model, node);
  } else if (model.IsComputer(node)) {
    out.computer = true;
    const std::string mac = model.ComputerMac(node);
    std::vector<TableRow> rows;
    // With a MAC of one character or none the table is not queried; ShowComputer then gets no rows
    // and returns a display without facts.
    if (mac.size() > 1) rows = device.Rows(mac);
    out.computer_view = view.ShowComputer(rows, values.c_performance, values.setup.expand_right_tree);
  }
  return out;
}

}  // namespace console::view
