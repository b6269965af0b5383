/*
 * Expands a report template into the finished text. The template splits into a header, a detail
 * part and a footer; the detail part is written once for each selected tree node, or once for each
 * moved node found when a move is reported. For every section the expander collects the distinct
 * bracketed markers by kind, computes their values for the current node, and replaces them in a
 * copy of the section that is appended to the output. The marker lists are shared state, so
 * collecting must come before computing, and computing before replacing. Header and footer have no
 * node, which leaves their node-dependent values empty.
 */
#include "console/reports/report_engine.h"

#include <array>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "console/archive/additional_data.h"
#include "console/archive/console_core.h"
#include "console/util/node_types.h"
#include "shared/text/trim.h"
#include "shared/text/upper_case.h"

namespace console::reports {
namespace {

using archive::MainData;
using archive::TableRow;
using archive::tree::kNoNode;
using archive::tree::NodeHandle;
using archive::tree::TreeModel;
using shared::text::Trim;
using shared::text::UpperCaseLatin;

// The values index both kPrefixes and the expander's lists_, so the order here and in kPrefixes
// must stay the same. kKinds is the number of kinds, not a kind of its own.
enum MarkerKind { kDevice, kOther, kGet, kTp, kKinds };
constexpr std::array<std::string_view, kKinds> kPrefixes = {"[DEVICE|", "[OTHER|", "[GET|", "[TP|"};
constexpr std::string_view kMainPrefix = "[OTHER|MAIN|";
constexpr char kNumberSign = '\xB9';  // "№" in code page 1251
constexpr size_t kDevNumberWidth = 255;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Expects upper-cased text, because the prefixes are compared as they stand; returns -1 for a
// bracket that begins with no marker prefix.
int KindOf(std::string_view upper) {
  for (int kind = 0; kind < kKinds; ++kind) {
    if (StartsWith(upper, kPrefixes[static_cast<size_t>(kind)])) return kind;
  }
  return -1;
}

// Puts the separator only between texts: "A" and then "B" give "A; B", while the first text goes
// in without one.
void Join(std::string& value, std::string_view text) {
  if (!value.empty()) value += "; ";
  value += text;
}

// The search text of a "?" marker: between the "?" and the closing bracket, trimmed
// and upper-cased.
std::string SearchText(std::string_view marker, size_t question) {
  std::string_view rest = marker.substr(question + 1);
  if (!rest.empty() && rest.back() == ']') rest.remove_suffix(1);
  return UpperCaseLatin(Trim(rest));
}

// The distinct upper-cased markers of one kind found in a section, each with its value.
class MarkerList {
 public:
  // A repeated marker is stored once, so all its occurrences in the section share one value. The
  // initial value is the marker in angle brackets, which stays visible in the report when no later
  // step fills or clears it.
  void Add(const std::string& marker) {
    if (index_.contains(marker)) return;
    index_.emplace(marker, markers_.size());
    markers_.push_back(marker);
    values_.push_back("<" + marker + ">");
  }
  const std::string* Find(const std::string& marker) const {
    const auto it = index_.find(marker);
    return it == index_.end() ? nullptr : &values_[it->second];
  }
  void Clear() {
    markers_.clear();
    values_.clear();
    index_.clear();
  }
  // Keeps the markers and empties only their values, so one collected list can serve every detail
  // row.
  void ClearValues() {
    for (std::string& value : values_) value.clear();
  }
  bool Empty() const { return markers_.empty(); }
  size_t Size() const { return markers_.size(); }
  const std::string& Marker(size_t i) const { return markers_[i]; }
  std::string& Value(size_t i) { return values_[i]; }

 private:
  std::vector<std::string> markers_;
  std::vector<std::string> values_;
  std::unordered_map<std::string, size_t> index_;
};

// Calls `found(p, end, upper, kind)` for every candidate "[...]" of at most
// kMarkerWindow characters in plain[from, to) that begins with a marker prefix; `found`
// returns where the scan goes on. A "[" without "]" within the window skips the window.
template <class Found, class Plain>
void ScanMarkers(Plain&& plain, size_t from, size_t to, Found&& found) {
  while (from < to) {
    // Fetched anew on each round, because `found` may have replaced the text and a reference kept
    // from the round before would show stale positions.
    const std::string& text = plain();
    const size_t p = text.find('[', from);
    if (p == std::string::npos || p >= to) return;
    const size_t window = std::min(p + kMarkerWindow, to) - p;
    const size_t close = std::string_view(text).substr(p, window).find(']');
    if (close == std::string_view::npos) {
      from = p + kMarkerWindow;
      continue;
    }
    const size_t end = p + close + 1;
    const std::string upper = UpperCaseLatin(std::string_view(text).substr(p, end - p));
    const int kind = KindOf(upper);
    // The whole bracket is skipped up to its "]", including a "[" inside it: in "[abc
    // [GET|DEVNAME]" the candidate starts at "[abc", so the inner marker is not recognised.
    if (kind < 0) {
      from = end;
      continue;
    }
    // The limit comes back together with the position, since a replacement changes the length of
    // the text being scanned.
    std::tie(from, to) = found(p, end, upper, kind, to);
  }
}

// Finds the first node after the whole subtree of `node`: its next sibling, or else the next
// sibling of the closest ancestor that has one. kNoNode means the subtree runs to the end of the
// tree.
NodeHandle NextSiblingOrAncestors(const TreeModel& model, NodeHandle node) {
  for (NodeHandle at = node; at != kNoNode; at = model.Parent(at)) {
    if (const NodeHandle next = model.NextSibling(at); next != kNoNode) return next;
  }
  return kNoNode;
}

// The search starts with `node` itself, so a node of the wanted kind is its own answer.
NodeHandle NearestOfKind(const TreeModel& model, NodeHandle node, int kind) {
  for (NodeHandle at = node; at != kNoNode; at = model.Parent(at)) {
    if (model.Kind(at) == kind) return at;
  }
  return kNoNode;
}

// Made for a single Run, which moves the output and the result out. It keeps references to the
// setup, sources and options, so these must outlive it.
class Expander {
 public:
  Expander(const TReportsSetup& setup, const ReportSources& sources, const ExpandOptions& options)
      : setup_(setup),
        sources_(sources),
        options_(options),
        model_(*sources.model),
        template_(setup.RxRichEdit1()),
        types_(util::NodeTypeList(ExtraKindNames())) {}

  ExpandResult Run() {
    const size_t total = template_.Length();
    const LineSpan start = setup_.FindMarker(kDetailStartMarker);
    const LineSpan end = setup_.FindMarker(kDetailEndMarker);
    // One character after each marker is skipped as well, clamped to the text length. With a start
    // marker at 40 of length 10 and an end marker at 90 of length 8, the header is [0, 40), the
    // detail part [51, 90) and the footer starts at 99. Without a start marker there is no header
    // and the detail part begins at 0.
    const size_t detail_start = start.found() ? std::min(start.start + start.length + 1, total) : 0;
    size_t detail_end = total;
    size_t footer = total;
    if (end.found() && end.start != 0) {
      footer = std::min(end.start + end.length + 1, total);
      detail_end = end.start;
    }

    if (start.found() && start.start > 0) Section(0, start.start, kNoNode, true);
    if (detail_end > detail_start && detail_end != 0) {
      // Collected once for all detail rows, which then call Section with `collect` false; only the
      // values are computed again per row.
      Collect(detail_start, detail_end);
      if (options_.moving != nullptr) {
        MovingDetail(detail_start, detail_end);
      } else {
        NormalDetail(detail_start, detail_end);
      }
    }
    // A cancelled report keeps the rows written so far but gets no footer.
    if (!result_.cancelled && footer < total) Section(footer, total, kNoNode, true);
    result_.output = std::move(output_);
    return std::move(result_);
  }

 private:
  std::vector<std::string> ExtraKindNames() const {
    std::vector<std::string> names;
    for (int kind = archive::tree::kBuiltInKinds + 1; kind <= model_.HighestKind(); ++kind) {
      names.push_back(model_.KindName(kind));
    }
    return names;
  }

  // Once set, the flag stays in the result, and Run reads it to decide about the footer.
  bool Cancelled() {
    if (options_.cancelled && options_.cancelled()) result_.cancelled = true;
    return result_.cancelled;
  }

  void Progress(size_t done, size_t total) const {
    if (options_.progress) options_.progress(done, total);
  }

  void NormalDetail(size_t from, size_t to) {
    const std::vector<NodeHandle> nodes = ReportNodes(setup_, model_, options_.selected);
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (Cancelled()) return;
      Section(from, to, nodes[i], false);
      ++result_.detail_rows;
      Progress(i + 1, nodes.size());
    }
  }

  // Each entry of `moved` begins with a 12-character UNO, which is looked up by walking the tree
  // from its first node. An entry whose node is not found writes no row and does not raise the
  // counter, but still counts as progress.
  void MovingDetail(size_t from, size_t to) {
    const std::vector<std::string>& moved = options_.moving->moved;
    for (size_t i = 0; i < moved.size(); ++i) {
      if (Cancelled()) return;
      // Removes the values of the previous row and the initial angle-bracket texts, so a marker
      // that nothing fills prints as empty.
      lists_[kTp].ClearValues();
      const std::string uno = moved[i].substr(0, 12);
      NodeHandle node = kNoNode;
      for (NodeHandle at = model_.First(); at != kNoNode; at = model_.Next(at)) {
        const archive::tree::TNodeRec* rec = model_.Record(at);
        if (rec != nullptr && rec->UNO == uno) {
          node = at;
          break;
        }
      }
      if (node != kNoNode) {
        // Raised before the values are filled, so the first written row shows 1.
        ++counter_;
        FillTp("[TP|DETAIL|", node);
        FillFromTo();
        Section(from, to, node, false);
        ++result_.detail_rows;
      }
      Progress(i + 1, moved.size());
    }
  }

  // Appends the section [from, to) of the template with its markers replaced.
  void Section(size_t from, size_t to, NodeHandle node, bool collect) {
    RichText copy = template_.CopyRange(from, to);
    if (collect) {
      Collect(from, to);
      // Compute does not touch the [TP| list, so its values have to be set here, right after
      // collecting.
      if (options_.moving != nullptr) FillFromTo();
    }
    Compute(node);
    Replace(copy);
    output_.Append(copy);
  }

  // Empties the lists of all kinds first, so markers of the previous section do not linger.
  // Positions refer to the plain text of the whole template.
  void Collect(size_t from, size_t to) {
    for (MarkerList& list : lists_) list.Clear();
    const std::string plain = template_.PlainText();
    ScanMarkers([&]() -> const std::string& { return plain; }, from, to,
                [&](size_t, size_t end, const std::string& upper, int kind, size_t limit) {
                  lists_[static_cast<size_t>(kind)].Add(upper);
                  return std::pair{end, limit};
                });
  }

  void Replace(RichText& copy) {
    std::string plain = copy.PlainText();
    ScanMarkers([&]() -> const std::string& { return plain; }, 0, plain.size(),
                [&](size_t p, size_t end, const std::string& upper, int kind, size_t) {
                  const std::string* value = lists_[static_cast<size_t>(kind)].Find(upper);
                  const size_t before = copy.Length();
                  copy.ReplaceRange(p, end, value != nullptr ? *value : "?");
                  // Length of the inserted text, worked out from the change in length: if a
                  // 14-character marker shrinks the copy from 100 to 91, then 91 + 14 - 100 = 5
                  // characters went in, and the scan goes on 5 after the marker's start.
                  const size_t inserted = copy.Length() + (end - p) - before;
                  plain = copy.PlainText();
                  // What was inserted is not scanned again.
                  return std::pair{p + inserted, plain.size()};
                });
  }

  // ComputeDevice runs first because it gathers the motherboard, BIOS and current-device texts
  // that ComputeGet reads.
  void Compute(NodeHandle node) {
    std::string motherboard, bios;
    std::array<std::string, 5> current;
    if (!lists_[kDevice].Empty()) ComputeDevice(node, motherboard, bios, current);
    if (!lists_[kGet].Empty()) ComputeGet(node, motherboard, bios, current);
    if (!lists_[kOther].Empty()) ComputeOther(node);
  }

  void ComputeDevice(NodeHandle node, std::string& motherboard, std::string& bios,
                     std::array<std::string, 5>& current) {
    MarkerList& list = lists_[kDevice];
    list.ClearValues();
    // The values are already cleared at this point, so device markers print as empty for the
    // header, the footer and any node that is not a computer.
    if (node == kNoNode || !model_.IsComputer(node) || !sources_.device_rows) return;
    static constexpr std::array<std::string_view, 5> kWords = {"HDD ", "CDROM ", "NET ", "DISPLAY ", "MONITOR "};
    for (const TableRow& row : sources_.device_rows(model_.ComputerMac(node))) {
      const std::string key = row.group + row.name;
      if (key == "ComputerMotherBoard") Join(motherboard, row.text);
      if (key == "ComputerBIOS") Join(bios, row.text);
      const std::string upper_text = UpperCaseLatin(row.text);
      if (row.group == "Current_Config") {
        // The leading word selects the slot and is cut off: "HDD ABC 500" adds "ABC 500" to slot
        // 0. The order of kWords must match kCurrent in ComputeGet.
        for (size_t i = 0; i < kWords.size(); ++i) {
          if (StartsWith(upper_text, kWords[i]))
            Join(current[i], Trim(std::string_view(row.text).substr(kWords[i].size())));
        }
      }
      const std::string group = UpperCaseLatin("[DEVICE|" + row.group + "|");
      const std::string full = group + UpperCaseLatin(row.name + "]");
      for (size_t i = 0; i < list.Size(); ++i) {
        const std::string& marker = list.Marker(i);
        if (!StartsWith(marker, group)) continue;
        bool applies = marker == full;
        if (!applies && marker.size() > group.size() && marker[group.size()] == '?') {
          const std::string search = SearchText(marker, group.size());
          // A search needs at least three characters: "[DEVICE|NET|?100]" takes each row of group
          // NET whose text holds "100", while "?10" matches nothing. Texts of several matching
          // rows are joined.
          applies = search.size() > 2 && Contains(upper_text, search);
        }
        if (applies) Join(list.Value(i), row.text);
      }
    }
  }

  void ComputeGet(NodeHandle node, const std::string& motherboard, const std::string& bios,
                  const std::array<std::string, 5>& current) {
    MarkerList& list = lists_[kGet];
    list.ClearValues();
    static constexpr std::array<std::string_view, 5> kCurrent = {"|CURRHDD]", "|CURRCDROM]", "|CURRNET]",
                                                                 "|CURRDISPLAY]", "|CURRMONITOR]"};
    for (size_t i = 0; i < list.Size(); ++i) {
      const std::string& marker = list.Marker(i);
      std::string& value = list.Value(i);
      // Set before the node check, so the date also appears in the header and footer.
      if (Contains(marker, "|CURRDATE]")) value = sources_.today;
      if (node == kNoNode) continue;
      if (Contains(marker, "|DEVNAME]")) value = model_.Text(node);
      if (Contains(marker, "|DEVNUMBER]")) {
        const std::string& text = model_.Text(node);
        const size_t sign = text.find(kNumberSign);
        // Takes what follows the first number sign, at most kDevNumberWidth characters: "A №105"
        // gives "105". A text without the sign gives an empty value.
        value = sign == std::string::npos ? std::string() : text.substr(sign + 1, kDevNumberWidth);
      }
      if (Contains(marker, "|DEVTYP]")) {
        const int position = util::NodeTypePosition(types_, model_.Kind(node));
        // A kind that is not in the type list prints as "?".
        value = position < 0 ? std::string("?") : types_[static_cast<size_t>(position)].caption;
      }
      if (Contains(marker, "|DEVOVNER]")) value = model_.OwnerText(node);
      if (Contains(marker, "|DEVPATH]")) value = model_.ParentPathReport(node);
      if (Contains(marker, "|MOTHERBOARD]")) value = motherboard.empty() ? bios : motherboard;
      for (size_t k = 0; k < kCurrent.size(); ++k) {
        if (Contains(marker, kCurrent[k])) value = current[k];
      }
    }
  }

  MainData LoadMain(NodeHandle node) const {
    if (node == kNoNode || !sources_.other_rows) return MainData{};
    return archive::LoadMainData(model_, node, sources_.other_rows);
  }

  void ComputeOther(NodeHandle node) {
    MarkerList& list = lists_[kOther];
    list.ClearValues();
    if (node == kNoNode) return;
    const MainData data = LoadMain(node);
    for (size_t i = 0; i < list.Size(); ++i) {
      const std::string& marker = list.Marker(i);
      for (size_t f = 0; f < archive::kMainFieldNames.size(); ++f) {
        const std::string& field = data.fields[f].text;
        if (marker == std::string(kMainPrefix) + UpperCaseLatin(archive::kMainFieldNames[f]) + "]") {
          list.Value(i) = field;
        } else if (StartsWith(marker, std::string(kMainPrefix) + "?")) {
          const std::string search = SearchText(marker, kMainPrefix.size());
          // Two characters are enough here, against three for device rows. When several fields
          // match, the last one in field order replaces the earlier ones instead of being joined
          // to them.
          if (search.size() > 1 && Contains(UpperCaseLatin(field), search)) list.Value(i) = field;
        }
      }
    }
  }

  void FillFromTo() {
    FillTp("[TP|FROM|", options_.moving->from);
    FillTp("[TP|TO|", options_.moving->to);
  }

  // Fills only markers that begin with `prefix`, leaving the others as they are, so calls for
  // DETAIL, FROM and TO can follow one another on the same list. A missing or no longer living
  // node gives empty texts, but the counter is still written.
  void FillTp(const std::string& prefix, NodeHandle node) {
    MarkerList& list = lists_[kTp];
    if (list.Empty()) return;
    const bool alive = node != kNoNode && model_.IsAlive(node);
    const MainData data = alive ? LoadMain(node) : MainData{};
    for (size_t i = 0; i < list.Size(); ++i) {
      const std::string& marker = list.Marker(i);
      std::string& value = list.Value(i);
      // Markers with "|GET_" take their value from the tree or the counter; the rest name a field
      // of the main data.
      if (!Contains(marker, "|GET_")) {
        for (size_t f = 0; f < archive::kMainFieldNames.size(); ++f) {
          if (marker == prefix + UpperCaseLatin(archive::kMainFieldNames[f]) + "]") value = data.fields[f].text;
        }
      } else if (marker == prefix + "GET_OVNER]") {
        value = alive ? model_.OwnerText(node) : std::string();
      } else if (marker == prefix + "GET_PATH]") {
        value = alive ? model_.GetPath(node) : std::string();
      } else if (marker == prefix + "GET_NAME]") {
        value = alive ? model_.Text(node) : std::string();
      } else if (Contains(marker, prefix + "GET_COUNTER]")) {
        value = std::to_string(counter_);
      }
    }
  }

  const TReportsSetup& setup_;
  const ReportSources& sources_;
  const ExpandOptions& options_;
  const TreeModel& model_;
  const RichText& template_;
  // Must stay declared after model_: members are initialised in declaration order, and
  // ExtraKindNames reads model_ to build this list.
  const std::vector<util::NodeType> types_;
  std::array<MarkerList, kKinds> lists_;
  RichText output_;
  ExpandResult result_;
  // Moved nodes written so far: a counter marker shows 0 in the header and the total in the
  // footer.
  size_t counter_ = 0;
};

}  // namespace

// The row functions capture `core` by reference and the model is held by pointer, so the sources
// must not be used after `core` is gone.
ReportSources SourcesOf(archive::ConsoleCore& core, std::string today) {
  ReportSources sources;
  sources.model = &core.model();
  sources.device_rows = [&core](const std::string& mac) { return core.tables().device().Rows(mac); };
  sources.other_rows = [&core](const std::string& uno) { return core.tables().other().Rows(uno); };
  sources.today = std::move(today);
  return sources;
}

// Turns the scope into a range of the tree walk, from `start` up to but not including `stop`, and
// keeps the nodes whose kind the setup has ticked. A `stop` of kNoNode means the walk runs to the
// end of the tree.
std::vector<NodeHandle> ReportNodes(const TReportsSetup& setup, const TreeModel& model, NodeHandle selected) {
  std::vector<NodeHandle> nodes;
  if (model.Empty()) return nodes;
  NodeHandle start = kNoNode;
  NodeHandle stop = kNoNode;
  switch (setup.scope()) {
    case ReportScope::kDepartment:
    case ReportScope::kEmployee: {
      const int kind =
          setup.scope() == ReportScope::kDepartment ? archive::tree::kKindDepartment : archive::tree::kKindEmployee;
      start = NearestOfKind(model, selected, kind);
      // With no such ancestor the report falls back to the first node of the tree, and `stop` then
      // limits it to that node's subtree.
      if (start == kNoNode) start = model.First();
      stop = NextSiblingOrAncestors(model, start);
      break;
    }
    case ReportScope::kUnit:
      if (selected == kNoNode || !model.IsAlive(selected)) return nodes;
      start = selected;
      // Stopping at the very next node limits the walk to the selected node alone, without its
      // children.
      stop = model.Next(selected);
      break;
    case ReportScope::kEnterprise:
      start = model.First();
      break;
  }
  for (NodeHandle at = start; at != kNoNode && at != stop; at = model.Next(at)) {
    if (setup.CheckIcon(model.Kind(at))) nodes.push_back(at);
  }
  return nodes;
}

ExpandResult MakeUserReports(const TReportsSetup& setup, const ReportSources& sources, const ExpandOptions& options) {
  // Checked before the expander is built, because its constructor dereferences the model pointer.
  if (sources.model == nullptr) return ExpandResult{};
  return Expander(setup, sources, options).Run();
}

}  // namespace console::reports
