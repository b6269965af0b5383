/*
 * Builds reports from the device tree and the table rows found by a computer's MAC address: a
 * passport and a registration card for one computer, two summaries and a software list for the
 * whole tree. Text goes through Writer, which gives each paragraph the format set last, so Font
 * and Para come before Line. The whole-tree reports collect in WalkTree and write afterwards, so a
 * stopped run still returns what it had reached, marked cancelled. The last functions turn a view
 * tree into text, search it and choose a save name. `sources.model` must be set; the callbacks may
 * be empty.
 */
#include "console/reports/builtin_reports.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "shared/text/codepage.h"
#include "shared/text/trim.h"
#include "shared/text/upper_case.h"

namespace console::reports {
namespace {

using archive::TableRow;
using archive::tree::kNoNode;
using archive::tree::NodeHandle;
using archive::tree::TreeModel;
using shared::text::Ru;

// Heights are given in screen pixels at 96 dots per inch; the document keeps half points.
constexpr int HalfPoints(int pixels) { return pixels * 3 / 2; }
// Indents are given in points; the document keeps twips.
constexpr int Twips(int points) { return points * 20; }
// The classic colour of an active window caption, so that a report looks the same on
// every desktop.
constexpr std::int32_t kCaptionColor = 0x000080;
constexpr std::int32_t kTextColor = 0x000000;

std::string Trimmed(std::string_view text) { return std::string(shared::text::Trim(text)); }

// Writes paragraphs one after another in the format set last, as the window's
// rich-text control takes text typed at its end.
class Writer {
 public:
  // Public so that a caller can change one property and keep the rest, as the card's table does
  // with the underline.
  CharFormat character;
  ParaFormat paragraph;

  void Line(std::string_view text_cp1251) {
    std::u32string codes;
    codes.reserve(text_cp1251.size());
    for (char c : text_cp1251) {
      const auto byte = static_cast<unsigned char>(c);
      // Line breaks inside a text are dropped, so one call makes exactly one paragraph. Other
      // control characters go too, except the tab, which the reports use to line up their columns.
      if (byte == '\r' || byte == '\n') continue;
      if (byte < 0x20 && byte != '\t') continue;
      codes.push_back(shared::text::Cp1251ToUnicode(byte));
    }
    // An empty line has no text run but still gets its paragraph end below, which carries the
    // current character format and so the font size of the blank line.
    if (!codes.empty()) text_.AppendText(codes, character);
    text_.AppendParagraphEnd(UnitKind::kParagraphEnd, paragraph, character);
  }
  void Empty() { Line({}); }
  // The size is in pixels: 16 becomes 24 half points, which is 12 points.
  void Font(int pixels, bool bold, bool underline, std::int32_t color) {
    character.size_half_points = HalfPoints(pixels);
    character.bold = bold;
    character.underline = underline;
    character.color = color;
  }
  // An indent of 40 points is stored as 800 twips. Each call sets all four properties, so a right
  // indent given once does not carry over to the next call.
  void Para(Align align, int indent_points, bool bullets, int right_points = 0) {
    paragraph.align = align;
    paragraph.left_indent = Twips(indent_points);
    paragraph.right_indent = Twips(right_points);
    paragraph.list = bullets ? ListKind::kBullet : ListKind::kNone;
  }
  // Paragraph style 1 of the summaries: a list title.
  void Style1() {
    Font(16, true, true, kCaptionColor);
    Para(Align::kLeft, 0, false);
  }
  // Paragraph style 0 of the summaries: a list line.
  void Style0() {
    Font(12, false, false, kTextColor);
    Para(Align::kLeft, 10, true);
  }
  // Moves the text out, so this is the last call on a writer.
  RichText Take() { return std::move(text_); }

 private:
  RichText text_;
};

// A list of distinct texts with a count each.
class Counts {
 public:
  void Add(const std::string& text) { ++counts_[text]; }
  // text + " - " + count + " шт.", sorted as text.
  std::vector<std::string> Lines(const std::string& suffix = {}) const {
    std::vector<std::string> lines;
    for (const auto& [text, count] : counts_)
      lines.push_back(text + suffix + " - " + std::to_string(count) + Ru(" шт."));
    // The map's order is not enough, because the text added behind each name takes part in the
    // sort: "A" comes before "A (x)", but "A - 1" comes after "A (x) - 1", as "(" sorts before
    // "-".
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  bool empty() const { return counts_.empty(); }

 private:
  std::map<std::string, int> counts_;
};

// Returns a copy; a node without a record or without comments gives an empty list, and the callers
// then print no comment part.
std::vector<std::string> CommentsOf(const TreeModel& model, NodeHandle node) {
  const archive::tree::TNodeRec* record = model.Record(node);
  if (record == nullptr || !record->Comments) return {};
  return *record->Comments;
}

// A walk over the whole tree that tells its progress and may be stopped.
template <typename Visit>
bool WalkTree(const BuiltinSources& sources, Visit visit) {
  // The handles are listed once before the walk, so `visit` must not delete nodes. Cancelling is
  // looked at before each node, never within one; what earlier visits gathered stays with the
  // caller. Progress counts from 1 up to the number of nodes, and an empty tree finishes without
  // reporting any.
  const std::vector<NodeHandle> nodes = sources.model->PreOrder();
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (sources.cancelled && sources.cancelled()) return false;
    visit(nodes[i]);
    if (sources.progress) sources.progress(i + 1, nodes.size());
  }
  return true;
}

std::vector<TableRow> RowsOfMac(const BuiltinSources& sources, const std::string& mac) {
  // A missing callback and an empty MAC look the same to the callers as a device without rows.
  if (!sources.device_rows || mac.empty()) return {};
  return sources.device_rows(mac);
}

struct PanelLabel {
  view::Panel panel;
  std::string_view label;  // UTF-8
};

// The key facts in the order a reader of a passport looks for them.
constexpr PanelLabel kPanelLabels[] = {
    {view::Panel::kComputerName, "Имя компьютера"},
    {view::Panel::kOs, "Операционная система"},
    {view::Panel::kCpu, "Процессор"},
    {view::Panel::kCpuFrequency, "Частота процессора, МГц"},
    {view::Panel::kMemory, "Оперативная память, Мб"},
    {view::Panel::kTotalDisk, "Объем дисков, Мб"},
    {view::Panel::kHdd, "Жесткий диск"},
    {view::Panel::kCdRom, "CD-Rom"},
    {view::Panel::kMotherboard, "Материнская плата"},
    {view::Panel::kBios, "BIOS"},
    {view::Panel::kVideo, "Видео карта"},
    {view::Panel::kMonitor, "Монитор"},
    {view::Panel::kNetworkCard, "Сетевая карта"},
    {view::Panel::kMac, "MAC адрес"},
    {view::Panel::kIp, "IP адрес"},
    {view::Panel::kUser, "Пользователь"},
    {view::Panel::kInventoryNumber, "Инвентарный номер"},
    {view::Panel::kRecordDate, "Дата записи"},
};

}  // namespace

std::string NotACardText() { return Ru("Нельзя сформировать учетную карточку"); }

// Prints the title and the node's path, then the filled panels, the view tree, the node's comments
// and the date. The panels and the tree come from `view`, the path and comments from the model, so
// `view` must have been made for the same `node`.
RichText MakePasport(const BuiltinSources& sources, NodeHandle node, const view::ComputerView& view) {
  const TreeModel& model = *sources.model;
  Writer w;
  w.Empty();
  w.Para(Align::kCenter, 0, false);
  w.Font(24, true, true, kCaptionColor);
  w.Line(Ru("Паспорт компьютера"));
  w.Font(20, false, false, kTextColor);
  w.Empty();
  w.Line(model.GetPath(node));
  w.Empty();

  auto heading = [&w](const std::string& text) {
    w.Para(Align::kLeft, 40, true);
    w.Font(16, true, false, kCaptionColor);
    w.Line(text);
  };
  auto item = [&w](const std::string& text) {
    w.Para(Align::kLeft, 60, false);
    w.Font(16, false, false, kTextColor);
    w.Line(text);
  };

  // The processor, the memory and the system stand in the panels, not in the tree.
  bool facts = false;
  // The heading waits for the first panel with a value, so a view with blank panels leaves no
  // empty section behind.
  for (const PanelLabel& label : kPanelLabels) {
    const std::string value = Trimmed(view.panel(label.panel));
    if (value.empty()) continue;
    if (!facts) heading(Ru("Основные сведения"));
    facts = true;
    item(Ru(label.label) + " :\t" + value);
  }

  const view::ViewTree& tree = view.tree;
  // Slot 0 holds the roots, whose parent is -1, and slot i + 1 the children of node i. A tree of 3
  // nodes therefore needs 4 slots.
  std::vector<std::vector<int>> children(static_cast<size_t>(tree.size()) + 1);
  for (int i = 0; i < tree.size(); ++i) children[static_cast<size_t>(tree[i].parent + 1)].push_back(i);
  // The stack is filled in reverse because the last entry is taken first; the nodes then come out
  // in their order in the tree, each parent before its children.
  std::vector<int> stack(children[0].rbegin(), children[0].rend());
  w.Para(Align::kLeft, 40, true);
  w.Font(16, false, false, kTextColor);
  while (!stack.empty()) {
    const int at = stack.back();
    stack.pop_back();
    const std::vector<int>& below = children[static_cast<size_t>(at + 1)];
    // A node with children becomes a heading and a leaf a plain line. The nesting depth does not
    // show: every heading is indented by 40 points and the leaves after it by 60.
    if (!below.empty()) {
      heading(tree[at].text);
    } else {
      w.Line(tree[at].text);
    }
    stack.insert(stack.end(), below.rbegin(), below.rend());
    // `heading` changed the format, so it is set back for the leaves that follow. Leaves before
    // the first heading keep the bulleted format set ahead of the loop.
    if (!below.empty()) {
      w.Para(Align::kLeft, 60, false);
      w.Font(16, false, false, kTextColor);
    }
  }

  const std::vector<std::string> comments = CommentsOf(model, node);
  if (!comments.empty()) {
    heading(Ru("Комментарий"));
    for (const std::string& line : comments) item(line);
  }
  w.Para(Align::kRight, 0, false, 20);
  w.Font(16, false, false, kTextColor);
  w.Empty();
  w.Line(Ru("Дата составления : ") + sources.today);
  return w.Take();
}

// Collects the computer's own children first and then the siblings after it, up to the next
// computer. For the siblings computer A, monitor, printer, computer B, scanner, A gets the monitor
// and the printer and B the scanner. Siblings of other kinds are passed over without ending the
// search.
std::vector<NodeHandle> CardEquipment(const TreeModel& model, NodeHandle computer) {
  std::vector<NodeHandle> out;
  auto equipment = [&model](NodeHandle node) {
    const int kind = model.Kind(node);
    return kind >= 5 && kind != archive::tree::kKindNote;
  };
  for (NodeHandle child : model.Children(computer)) {
    if (equipment(child)) out.push_back(child);
  }
  // A computer's peripherals may stand after it under the same employee; the next
  // computer there begins another one's.
  for (NodeHandle next = model.NextSibling(computer); next != kNoNode; next = model.NextSibling(next)) {
    if (model.Kind(next) == archive::tree::kKindComputer) break;
    if (equipment(next)) out.push_back(next);
  }
  return out;
}

// Sorts the device's rows into one list per kind of fact and then prints the lists in the fixed
// order of the card. A node that is no computer, or a MAC without rows, gives a single line of
// explanation instead of a card.
RichText MakeUk(const BuiltinSources& sources, NodeHandle node) {
  const TreeModel& model = *sources.model;
  Writer w;
  if (node == kNoNode || !model.IsComputer(node)) {
    w.Line(NotACardText());
    return w.Take();
  }
  const std::string mac = model.ComputerMac(node);
  const std::vector<TableRow> rows = RowsOfMac(sources, mac);
  if (rows.empty()) {
    w.Line(Ru("Ошибочный MAC-адрес ") + mac);
    return w.Take();
  }
  // The values index `lists`, so the array's size of 14 must grow with the enumeration. A new
  // entry also needs a line in kOrder to be printed; kBios and kBoard are printed together before
  // that table.
  enum List { kBios, kBoard, kCpu, kMemory, kTotal, kMac, kSystem, kName, kDate, kHdd, kCd, kDisplay, kMonitor, kNet };
  // Full "GROUP:NAME" keys, written in upper case because the row's key is upper-cased before the
  // comparison.
  static constexpr std::pair<std::string_view, List> kKeys[] = {
      {"COMPUTER:BIOS", kBios},           {"COMPUTER:MOTHERBOARD", kBoard},     {"COMPUTER:CPU", kCpu},
      {"COMPUTER:MEMORY_IN_MB", kMemory}, {"COMPUTER:TOTAL_HDD_IN_MB", kTotal}, {"INFO:MAC_ADDR", kMac},
      {"INFO:SYSTEM", kSystem},           {"INFO:COMPUTER_NAME", kName},        {"INFO:RECORD_DATE", kDate}};
  static constexpr std::pair<std::string_view, List> kWords[] = {
      {"HDD", kHdd}, {"CDROM", kCd}, {"DISPLAY", kDisplay}, {"MONITOR", kMonitor}, {"NET", kNet}};
  std::array<std::vector<std::string>, 14> lists;
  for (const TableRow& row : rows) {
    // The table keeps some names in another case ("MAC_addr"): compare them case-blind.
    const std::string key = shared::text::UpperCaseLatin(Trimmed(row.group) + ":" + Trimmed(row.name));
    const std::string text = Trimmed(row.text);
    bool found = false;
    for (const auto& [name, list] : kKeys) {
      if (key == name) {
        lists[list].push_back(text);
        found = true;
      }
    }
    // Rows taken by a fixed key are done. Of the rest only the configuration rows matter, where
    // the first word of the text, not the row's name, tells the kind of device.
    if (found || !row.group.starts_with("Current_Config")) continue;
    // Without a blank there is no device name behind the kind word, so the row gives nothing to
    // print.
    const size_t blank = text.find(' ');
    if (blank == std::string::npos) continue;
    const std::string upper = shared::text::UpperCaseLatin(text);
    for (const auto& [word, list] : kWords) {
      // The kind word only has to begin the text: both "HDD X100" and "HDD1 X100" put "X100" into
      // the HDD list. The name starts after the first blank, keeps its own case and is cut at 200
      // characters.
      if (upper.starts_with(word)) {
        lists[list].push_back(text.substr(blank + 1, 200));
        break;
      }
    }
  }

  // Without `other_rows` a default MainData is used and the rest of the card is still printed.
  const archive::MainData main =
      sources.other_rows ? archive::LoadMainData(model, node, sources.other_rows) : archive::MainData{};

  w.Para(Align::kCenter, 0, false);
  w.Font(30, true, false, kCaptionColor);
  w.Line(Ru("Учетная карточка технических средств"));
  w.Font(20, false, false, kTextColor);
  w.Empty();
  w.Line(Ru("N ___________"));
  w.Empty();
  w.Empty();
  w.Para(Align::kRight, 0, false);
  w.Font(14, true, false, kTextColor);
  w.Line(Ru("Дата составления : ") + sources.today);
  w.Empty();
  w.Empty();
  w.Empty();

  w.Para(Align::kLeft, 20, false);
  w.Font(16, false, false, kTextColor);
  std::vector<std::string> departments;
  // The walk goes upwards, so each department is put in front of those found before. Found as
  // "Shop 2", then "Plant", they print as "Plant\Shop 2". Other kinds of nodes on the way are
  // skipped.
  for (NodeHandle up = model.Parent(node); up != kNoNode; up = model.Parent(up)) {
    if (model.Kind(up) == archive::tree::kKindDepartment) departments.insert(departments.begin(), model.Text(up));
  }
  std::string division;
  for (const std::string& name : departments) division += (division.empty() ? "" : "\\") + name;
  if (!division.empty()) w.Line(Ru("Подразделение\t") + division);
  const NodeHandle parent = model.Parent(node);
  // Only the direct parent counts as the holder; an employee higher up is not searched for.
  if (parent != kNoNode && model.Kind(parent) == archive::tree::kKindEmployee) {
    w.Line(Ru("Ф.И.О.\t\t") + model.Text(parent));
  }

  w.Para(Align::kCenter, 0, false);
  w.Font(20, false, false, kCaptionColor);
  w.Empty();
  w.Line(model.Text(node));
  w.Empty();

  w.Para(Align::kLeft, 30, true);
  w.Font(16, false, false, kTextColor);
  // Boards and BIOS texts are paired by their position in the rows: the first BIOS text goes
  // behind the first board. A board without a partner stands alone.
  for (size_t i = 0; i < lists[kBoard].size(); ++i) {
    std::string line = Ru("Сис.плата \t") + lists[kBoard][i];
    if (i < lists[kBios].size()) line += " " + lists[kBios][i];
    w.Line(line);
  }
  // Decides the order of the lines, whatever the order of the rows. A list with several values,
  // such as two disks, prints one line for each, and an empty list prints none.
  const std::pair<List, std::string_view> kOrder[] = {
      {kCpu, "Процессор \t"},  {kMemory, "Память    \t"},   {kTotal, "HDD размер\t"},   {kHdd, "HDD модель\t"},
      {kCd, "CD-Rom    \t"},   {kDisplay, "Видео карта\t"}, {kMonitor, "Монитор   \t"}, {kNet, "Сетевая карта\t"},
      {kMac, "MAC адрес  \t"}, {kSystem, "Операц.сис.\t"},  {kName, "Имя комп.  \t"},   {kDate, "Дата заполн.\t"}};
  for (const auto& [list, prefix] : kOrder) {
    const std::string suffix = (list == kMemory || list == kTotal) ? Ru(" Мб") : std::string();
    for (const std::string& value : lists[list]) w.Line(Ru(prefix) + value + suffix);
  }
  // The number is the index into `main.fields`, so the lines can stand in another order than the
  // fields.
  const std::pair<size_t, std::string_view> kMainLines[] = {
      {0, "Модель     \t"}, {3, "Инвентарн.№\t"}, {1, "Заводской №\t"}, {2, "Пломба    №\t"}};
  for (const auto& [field, prefix] : kMainLines) {
    const std::string& value = main.fields[field].text;
    // Values of a single character are left out along with the empty ones.
    if (value.size() > 1) w.Line(Ru(prefix) + value);
  }
  const std::vector<std::string> comments = CommentsOf(model, node);
  // The label stands on the first comment line only; the others begin with the tab, so that all
  // texts start in the same column.
  for (size_t i = 0; i < comments.size(); ++i)
    w.Line((i == 0 ? Ru("Дополнительно") : std::string()) + "\t" + comments[i]);
  w.Empty();

  w.Para(Align::kCenter, 20, false);
  w.Font(20, false, false, kCaptionColor);
  for (NodeHandle item : CardEquipment(model, node)) w.Line(model.Text(item));

  w.Para(Align::kLeft, 20, false);
  w.Font(16, false, false, kTextColor);
  w.Empty();
  w.Empty();
  w.Line(Ru("Технические средства принял(а) _____________ /\t\t\t\t/"));
  w.Empty();
  w.Empty();
  w.Empty();
  w.Para(Align::kCenter, 20, false);
  w.Font(16, true, false, kTextColor);
  w.Line(Ru("Переданное и установленное оборудование :"));
  w.Empty();
  w.Para(Align::kLeft, 20, false);
  w.Font(14, false, true, kTextColor);
  w.Line(Ru("   Дата\t\tНаименование\t\t\tИнв.N\t\t           Сдал\t         Принял\t"));
  // Makes six blank entries of two text lines each. Only the second line is underlined, which
  // draws the rule below the entry and leaves double height for handwriting.
  for (int i = 0; i < 6; ++i) {
    w.character.underline = false;
    w.Line("|\t|\t\t\t\t|\t\t\t\t|\t\t|\t\t|");
    w.character.underline = true;
    w.Line("|\t|\t\t\t\t|\t\t\t\t|\t\t|\t\t|");
  }
  return w.Take();
}

// Counts the whole tree in one walk and writes the totals afterwards. The parts on computers,
// faulty records and CD drives appear only when they have something to show; the list by structure
// is always written.
BuiltinReport MakeSvod(const BuiltinSources& sources) {
  const TreeModel& model = *sources.model;
  // Indexed by kind directly, with slot 0 unused; the range check in the walk keeps the index
  // within 1 to 11.
  std::array<int, 12> kinds{};
  Counts monitors, printers, boards, cpus, memory, systems;
  std::vector<std::string> faulty, cds;
  int computers = 0;
  const bool finished = WalkTree(sources, [&](NodeHandle node) {
    const int kind = model.Kind(node);
    if (kind < 1 || kind > 11) return;
    ++kinds[static_cast<size_t>(kind)];
    const std::string& text = model.Text(node);
    // The part from " №" on is cut off so that equal models are counted together: "Laser 10 №001"
    // and "Laser 10 №002" both count as "Laser 10". A text without the mark is taken whole,
    // because substr accepts npos as its length.
    const std::string model_name = Trimmed(std::string_view(text).substr(0, text.find(Ru(" №"))));
    if (kind == 5) monitors.Add(model_name);
    if (kind == 6) printers.Add(model_name);
    if (!model.IsComputer(node)) return;
    // Counted before the rows are looked up, so the total includes the computers listed as faulty.
    ++computers;
    const NodeHandle parent = model.Parent(node);
    const std::string parent_text = parent == kNoNode ? std::string() : model.Text(parent);
    const std::string mac = model.ComputerMac(node);
    const std::vector<TableRow> rows = RowsOfMac(sources, mac);
    if (rows.empty()) {
      faulty.push_back(parent_text + "\\" + text + " MAC addr:" + mac);
      return;
    }
    // Each computer's own: a computer without them is not counted under the one before.
    std::string bios, board;
    for (const TableRow& row : rows) {
      if (row.group == "Info" && row.name == "System") systems.Add(row.text);
      if (row.group != "Computer") continue;
      if (row.name == "BIOS") bios = row.text;
      if (row.name == "MotherBoard") board = row.text;
      if (row.name == "CPU") cpus.Add(row.text);
      if (row.name == "Memory_in_Mb") memory.Add(row.text);
      // One entry per drive, not per computer: a computer with two CD drives is listed twice, and
      // the number in the title is that of the drives.
      if (row.name.starts_with("Drive_") && row.text.find("CDROM") != std::string::npos) {
        cds.push_back(parent_text + " : " + text);
      }
    }
    // The BIOS text stands in for a board that is not named. This waits until all rows are read,
    // since either one may come first.
    boards.Add(board.empty() ? bios : board);
  });
  BuiltinReport report;
  report.cancelled = !finished;
  Writer w;
  if (computers > 0) {
    w.Para(Align::kCenter, 0, false);
    w.Font(20, true, false, kCaptionColor);
    w.Line(Ru("Сводные данные по предприятию"));
    w.Empty();
    w.Para(Align::kLeft, 0, false);
    w.Font(16, false, false, kTextColor);
    w.Line(Ru("На ") + sources.today + Ru(" учтено компьютеров - ") + std::to_string(computers));
    const std::pair<const Counts*, std::string_view> kLists[] = {{&boards, "Список материнских плат :"},
                                                                 {&cpus, "Список процессоров :"},
                                                                 {&memory, "Распределение оперативной памяти :"},
                                                                 {&systems, "Список операционных систем :"},
                                                                 {&monitors, "Список мониторов :"},
                                                                 {&printers, "Список принтеров :"}};
    for (const auto& [counts, title] : kLists) {
      w.Style1();
      w.Empty();
      w.Line(Ru(title));
      w.Style0();
      // Only the memory list gets a unit, placed before the count: "512" found on three computers
      // reads "512 Mb - 3 шт.".
      for (const std::string& line : counts->Lines(counts == &memory ? " Mb" : "")) w.Line(line);
    }
  }
  if (!faulty.empty()) {
    w.Style1();
    w.Empty();
    w.Line(Ru("Компьютеров с ошибочной конфигурацией записей - ") + std::to_string(faulty.size()) +
           Ru(" шт. Список :"));
    w.Style0();
    std::sort(faulty.begin(), faulty.end());
    for (const std::string& line : faulty) w.Line(line);
  }
  if (!cds.empty()) {
    w.Style1();
    w.Empty();
    w.Line(Ru("Приводов CD-Rom - ") + std::to_string(cds.size()) + Ru(" шт. Список :"));
    w.Style0();
    std::sort(cds.begin(), cds.end());
    for (const std::string& line : cds) w.Line(line);
  }
  static constexpr std::string_view kKindNames[] = {
      "Отделов",   "Сотрудников", "Компьютеров", "Сетевых карт",      "Мониторов",
      "Принтеров", "Сканеров",    "Модемов",     "Сетевых устройств", "Прочей оргтехники"};
  w.Style1();
  w.Empty();
  w.Line(Ru("Список по структуре предприятия :"));
  w.Style0();
  // The names start at kind 1, hence `kind - 1` in the lookup. Kind 11 is counted in the walk but
  // has no name and no line here.
  for (int kind = 1; kind <= 10; ++kind) {
    if (kinds[static_cast<size_t>(kind)] != 0) {
      w.Line(Ru(kKindNames[kind - 1]) + " - " + std::to_string(kinds[static_cast<size_t>(kind)]));
    }
  }
  w.Style1();
  w.Empty();
  report.text = w.Take();
  return report;
}

// Makes one line of owner path, separator and device text for each device, sorts them so that an
// owner's devices stand together, and then splits them again to print the owner once above its
// devices.
BuiltinReport MakeSvod2(const BuiltinSources& sources) {
  const TreeModel& model = *sources.model;
  const std::string separator = " <#!#>";
  std::vector<std::string> lines;
  const bool finished = WalkTree(sources, [&](NodeHandle node) {
    const int kind = model.Kind(node);
    if (kind == 1 || kind == 2 || kind == 4 || kind == 11) return;
    // Climbs to the nearest node of kind 1 or 2. Without one the handle ends as kNoNode and the
    // path stays empty.
    NodeHandle owner = node;
    while (owner != kNoNode && model.Kind(owner) != 1 && model.Kind(owner) != 2) owner = model.Parent(owner);
    std::string line = (owner == kNoNode ? std::string() : model.GetPath(owner)) + separator + model.Text(node);
    if (model.IsComputer(node)) {
      std::string name, cpu, memory, disk;
      int found = 0;
      for (const TableRow& row : RowsOfMac(sources, model.ComputerMac(node))) {
        // All four facts are there, so the remaining rows need not be read.
        if (found == 4) break;
        std::string* into = nullptr;
        // The facts are joined by backslashes with the name in front: "PC1", "P4", "512" and
        // "80000" give "PC1\P4\512\80000". Since each part brings its own separator, a missing one
        // leaves no double backslash.
        std::string prefix = "\\";
        if (row.group == "Info" && row.name == "Computer_Name") {
          into = &name;
          prefix.clear();
        } else if (row.group == "Computer" && row.name == "CPU") {
          into = &cpu;
        } else if (row.group == "Computer" && row.name == "Memory_in_Mb") {
          into = &memory;
        } else if (row.group == "Computer" && row.name == "Total_HDD_in_Mb") {
          into = &disk;
        }
        // The first value found is kept; later rows of the same name do not replace it.
        if (into == nullptr || !into->empty()) continue;
        *into = prefix + row.text;
        ++found;
      }
      line += " " + name + cpu + memory + disk;
    }
    lines.push_back(std::move(line));
  });
  std::sort(lines.begin(), lines.end());
  Writer w;
  w.Para(Align::kCenter, 0, false);
  w.Font(20, true, false, kCaptionColor);
  w.Line(Ru("Сводные данные по владельцам"));
  w.Empty();
  w.Empty();
  // Kept apart from an empty text: the first line must start a group even when its owner is empty.
  std::optional<std::string> previous;
  for (const std::string& line : lines) {
    const size_t at = line.find(separator);
    // The first two characters of the path are not shown: with the separator at 12, the ten
    // characters from index 2 remain. The length test keeps `at - 2` from wrapping round when the
    // path is empty.
    const std::string owner = line.substr(0, at).size() >= 2 ? line.substr(2, at - 2) : std::string();
    const std::string part = Trimmed(std::string_view(line).substr(at + separator.size()));
    if (!previous || *previous != owner) {
      w.Para(Align::kLeft, 0, false);
      w.Font(16, true, false, kCaptionColor);
      w.Line(owner);
      w.Para(Align::kLeft, 10, true);
      w.Font(12, false, false, kTextColor);
      previous = owner;
    }
    w.Line(part);
  }
  w.Para(Align::kLeft, 0, false);
  w.Empty();
  return BuiltinReport{w.Take(), !finished};
}

// Turns the tree round: programs on top, and below each the paths of the computers that have it.
// Both levels are sorted by the containers, and the set counts a path once even if two network
// cards of one computer report the same program.
SoftReport MakeSoft(const BuiltinSources& sources) {
  const TreeModel& model = *sources.model;
  std::map<std::string, std::set<std::string>> programs;
  const bool finished = WalkTree(sources, [&](NodeHandle node) {
    if (model.Kind(node) != archive::tree::kKindMac) return;
    // The card's computer is its parent, wherever among the computer's children the
    // card stands; a card placed loose after a computer still belongs to that one.
    NodeHandle computer = model.Parent(node);
    if (computer == kNoNode || model.Kind(computer) != archive::tree::kKindComputer) {
      computer = model.Previous(node);
      if (computer == kNoNode || model.Kind(computer) != archive::tree::kKindComputer) return;
    }
    for (const TableRow& row : RowsOfMac(sources, model.Text(node))) {
      if (row.group == "Windows_Soft") programs[row.text].insert(model.GetPath(computer));
    }
  });
  SoftReport report;
  report.cancelled = !finished;
  for (const auto& [program, users] : programs) {
    // Added at the top level; the returned index is the parent of the paths added below it.
    const int item = report.tree.Add(-1, program + " [" + std::to_string(users.size()) + Ru(" польз.") + "]", 2);
    for (const std::string& user : users) report.tree.Add(item, user, 4);
  }
  return report;
}

// Writes a line per node in tree order with one tab per level: a root "A" with a child "B" gives
// "A" and then a tab and "B", each ended by CR LF. The depth travels on the stack with the node.
std::string IndentedText(const view::ViewTree& tree) {
  std::vector<int> level(static_cast<size_t>(tree.size()), 0);
  std::vector<std::vector<int>> children(static_cast<size_t>(tree.size()) + 1);
  for (int i = 0; i < tree.size(); ++i) children[static_cast<size_t>(tree[i].parent + 1)].push_back(i);
  std::string out;
  std::vector<std::pair<int, int>> stack;
  for (auto it = children[0].rbegin(); it != children[0].rend(); ++it) stack.emplace_back(*it, 0);
  while (!stack.empty()) {
    const auto [at, depth] = stack.back();
    stack.pop_back();
    out += std::string(static_cast<size_t>(depth), '\t') + tree[at].text + "\r\n";
    const std::vector<int>& below = children[static_cast<size_t>(at + 1)];
    for (auto it = below.rbegin(); it != below.rend(); ++it) stack.emplace_back(*it, depth + 1);
  }
  return out;
}

// Gives the indexes in the order a reader sees the nodes, parents before children, which need not
// be the order they were added in.
std::vector<int> TreePreOrder(const view::ViewTree& tree) {
  std::vector<std::vector<int>> children(static_cast<size_t>(tree.size()) + 1);
  for (int i = 0; i < tree.size(); ++i) children[static_cast<size_t>(tree[i].parent + 1)].push_back(i);
  std::vector<int> order;
  order.reserve(static_cast<size_t>(tree.size()));
  std::vector<int> stack(children[0].rbegin(), children[0].rend());
  while (!stack.empty()) {
    const int at = stack.back();
    stack.pop_back();
    order.push_back(at);
    const std::vector<int>& below = children[static_cast<size_t>(at + 1)];
    stack.insert(stack.end(), below.rbegin(), below.rend());
  }
  return order;
}

// Returns the next node in display order whose text contains `wanted`, compared case-sensitively.
// A negative `after` starts at the top; otherwise the search begins behind that node, so passing
// the last hit finds the next one. It does not wrap round, and an index not in the tree finds
// nothing.
std::optional<int> FindInTree(const view::ViewTree& tree, std::string_view wanted, int after) {
  const std::vector<int> order = TreePreOrder(tree);
  auto it = order.begin();
  if (after >= 0) {
    it = std::find(order.begin(), order.end(), after);
    if (it != order.end()) ++it;
  }
  for (; it != order.end(); ++it) {
    if (tree[*it].text.find(wanted) != std::string::npos) return *it;
  }
  return std::nullopt;
}

SaveTarget ReportSaveTarget(const std::string& name, SaveType chosen, bool tree) {
  static constexpr std::pair<std::string_view, SaveType> kTypes[] = {
      {"RTF", SaveType::kRtf}, {"IMP", SaveType::kImp}, {"TXT", SaveType::kText}};
  // A dot counts only behind the last slash: in "my.docs/list" it belongs to the folder, so that
  // name has no extension.
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot + 1 < name.size();
  std::optional<SaveType> named;
  if (has_extension) {
    const std::string extension = shared::text::UpperCaseLatin(name.substr(dot + 1));
    for (const auto& [text, type] : kTypes) {
      if (extension == text) named = type;
    }
  }
  // A tree is saved only as text, whatever was chosen. "soft.txt" stays, "soft.rtf" becomes
  // "soft.txt", and an unknown extension is taken as part of the name, so "soft.v2" becomes
  // "soft.v2.txt".
  if (tree) {
    if (named == SaveType::kText) return {name, SaveType::kText};
    if (named) return {name.substr(0, dot) + ".txt", SaveType::kText};
    return {name + ".txt", SaveType::kText};
  }
  // A known extension in the name outweighs the chosen type: "a.imp" is saved as kImp even with
  // kRtf chosen. An unknown one, as in "a.doc", is kept and the chosen type is written under that
  // name.
  if (named) return {name, *named};
  if (has_extension) return {name, chosen};
  // Indexed by the value of `chosen`, so the order must match that of SaveType.
  const char* const extensions[] = {".rtf", ".imp", ".txt"};
  return {name + extensions[static_cast<size_t>(chosen)], chosen};
}

}  // namespace console::reports
