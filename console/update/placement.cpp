/*
 * Names new computers, and moves computers out of the first top-level node to the employee whose
 * text contains a pattern built from their recorded values. Settings numbers are decoded digit by
 * digit into rules. A pass then reduces a computer's table rows to six values, and from these come
 * both the name check and the pattern. Either of two tree walks does the moving; they share a
 * cache of these results by MAC and append to the same protocol, whose line order is part of the
 * result. Naming stands apart from the pass and reads the open configuration file.
 */
#include "console/update/placement.h"

#include <algorithm>
#include <unordered_map>

#include "console/util/strings_files.h"
#include "platform/api/file_system.h"
#include "shared/text/codepage.h"
#include "shared/text/trim.h"
#include "shared/text/upper_case.h"

namespace console::update {
namespace {

using console::archive::TableRow;
using console::archive::tree::kKindEmployee;
using console::archive::tree::kNoNode;
using console::archive::tree::NodeHandle;
using console::archive::tree::TreeModel;
using shared::text::Ru;
using shared::text::UpperCaseConsole;

std::string Trim(std::string_view s) { return std::string(shared::text::Trim(s)); }

// Characters `from` to `to` (1-based, inclusive) when both are set, else the whole.
std::string Part(const std::string& value, int from, int to) {
  if (from == 0 || to == 0) return value;
  // A range that starts past the end gives an empty part, while one that only ends past it is cut
  // by substr: "Abc" with 2 to 9 gives "bc".
  if (from < 1 || to < from || static_cast<size_t>(from) > value.size()) return {};
  return value.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
}

// Returns a reference, so the empty fallback is static and outlives the call. `list_size` must not
// exceed the six values; passing 5 shuts out Computer_Name, the last of them.
const std::string& Source(const CollectedValues& values, int position, int list_size) {
  static const std::string kEmpty;
  if (position < 0 || position >= list_size) return kEmpty;
  return values[static_cast<size_t>(position)];
}

// The value a list-C entry names in the file: section between "[" and "]", key after.
std::string ReadSource(console::util::TuxIniFile& file, int position) {
  // Positions come from two settings digits and can reach 99, so anything beyond the list reads as
  // an empty value.
  if (position < 0 || position >= static_cast<int>(kValueSources.size())) return {};
  std::string_view source = kValueSources[static_cast<size_t>(position)];
  size_t open = source.find('['), close = source.find(']');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
  std::string_view section = source.substr(open + 1, close - open - 1);
  // The 100 is only an upper bound on the key's length: "[Info]Param_1" splits into section "Info"
  // and key "Param_1".
  std::string_view key = source.substr(close + 1, 100);
  return file.ReadString(section, key, "");
}

}  // namespace

std::string PlacementText(int number) {
  switch (number) {
    case kMsgAskMove:
      return Ru("Попытаться распределить неучтенные компьютеры ?");
    case kMsgMoving:
      return Ru("Распределение неучтенных компьютеров...");
    case kMsgComputer:
      return Ru("Компьютер ");
    case kMsgAttachedTo:
      return Ru(" закреплен за ");
    case kMsgCannotPlace:
      return Ru(">>> Не смог автораспределить компьютер ");
    case kMsgPattern:
      return Ru("шаблон поиска в структуре предприятия");
    case kMsgFormedFrom:
      return Ru("сформирован из");
    case kMsgPlacedCount:
      return Ru("Распределено компьютеров ");
    default:
      return {};
  }
}

PlacementRules PlacementRules::FromSettings(const console::archive::NewCompDistrib& nc) {
  PlacementRules r;
  // Tens digit is the switch, units digit the source: 12 means check on, source 2. Only a digit of
  // 1 switches on; 22 leaves the check off.
  r.name_check = (nc.nc1 / 10) % 10 == 1;
  r.name_source = nc.nc1 % 10;
  // Taken whole, unlike its neighbours; a number outside list B makes Source return an empty
  // surname.
  r.surname_source = nc.nc2;
  // A value with a hundred added decodes like the one without it: 112 and 12 both give switch on,
  // source 2.
  const int nc3 = nc.nc3 > 99 ? nc.nc3 - 100 : nc.nc3;
  const int nc4 = nc.nc4 > 99 ? nc.nc4 - 100 : nc.nc4;
  r.first_name = (nc3 / 10) % 10 == 1;
  r.first_name_source = nc3 % 10;
  r.patronymic = (nc4 / 10) % 10 == 1;
  r.patronymic_source = nc4 % 10;
  r.dot = (nc.nc5 / 10) % 10 == 1;
  r.case_sensitive = nc.nc5 % 10 == 1;
  r.ranges = nc.values;
  return r;
}

void PlacementRules::NormalizeRanges() {
  // Works on the pairs (0,1), (2,3) and (4,5). The pair 3,1 becomes 3,3 and selects one character
  // instead of none. A pair 3,0 also becomes 3,3, so it no longer stands for the whole value;
  // patterns built before and after this call can therefore differ.
  for (size_t i = 0; i + 1 < ranges.size(); i += 2) ranges[i + 1] = std::max(ranges[i + 1], ranges[i]);
}

NamingRules NamingRules::Defaults() {
  console::archive::NewCompDistrib nc;
  nc.ncn_edit = Ru("Компьютер");
  return FromSettings(nc);
}

NamingRules NamingRules::FromSettings(const console::archive::NewCompDistrib& nc) {
  NamingRules r;
  // The file keeps a "^" in front so that blanks at either end survive the INI layer.
  r.base_name = nc.ncn_edit.starts_with('^') ? nc.ncn_edit.substr(1) : nc.ncn_edit;
  // Here the source has two digits below the switch: 103 means append on, source 3.
  r.append = (nc.ncn1 / 100) % 10 == 1;
  r.append_source = nc.ncn1 % 100;
  // Thousands and hundreds are switches, the last two digits the source: 1105 means inventory
  // number on, second value on, source 5.
  r.inventory_number = (nc.ncn23 / 1000) % 10 == 1;
  r.second_value = (nc.ncn23 / 100) % 10 == 1;
  r.second_source = nc.ncn23 % 100;
  return r;
}

std::string GetNewName(console::util::TuxIniFile& file, const NamingRules& rules) {
  std::string name;
  // A recorded inventory number becomes the whole name; the base name and its appended value serve
  // only when it is empty or switched off.
  if (rules.inventory_number) name = file.ReadString("Info", "InventoryNumber", "");
  if (name.empty()) {
    name = rules.base_name;
    if (rules.append) {
      std::string value = ReadSource(file, rules.append_source);
      // The second source is a fallback for an empty first one, not an addition to it. If both are
      // empty, the blank added below is trimmed off on return.
      if (value.empty() && rules.second_value) value = ReadSource(file, rules.second_source);
      name += " " + value;
    }
  }
  return Trim(name);
}

namespace {

// The order is that of list B and fixes the indexes used elsewhere: 0 to 3 in the failure lines, 5
// in the name check. The user name is cut because it is compared with names as the table keeps
// them.
const std::array<std::string, 6> kNames = {
    "Param_1", "Param_2", "Param_3", "Param_4", console::archive::CutName("Current_User_Name"), "Computer_Name"};

}  // namespace

bool IsPlacementName(std::string_view name) {
  const std::string_view trimmed = shared::text::Trim(name);
  return std::find(kNames.begin(), kNames.end(), trimmed) != kNames.end();
}

std::vector<TableRow> PlacementRows(console::archive::ArchiveTable& device, const std::string& mac) {
  const std::string_view names[] = {"Param_", "Current_User_Nam", "Computer_Name"};
  console::archive::ArchiveTable::KeyRows rows = device.RowsNamed(mac, names);
  if (rows.group_rows.empty() && !rows.recnos.empty())
    rows.group_rows.push_back({rows.recnos.front(), mac, "", "", ""});
  // A member of a local is not moved by a plain return, so the explicit move saves copying the
  // rows.
  return std::move(rows.group_rows);
}

CollectedValues CollectValues(const std::vector<TableRow>& rows) {
  CollectedValues values;
  for (const TableRow& row : rows) {
    const std::string name = Trim(row.name);
    for (size_t i = 0; i < kNames.size(); ++i) {
      // Names not found leave their value empty, which the pattern and the name check both allow
      // for.
      if (name == kNames[i]) values[i] = Trim(row.text);
    }
  }
  return values;
}

// Joins surname, first name and patronymic. With values "Surname", "First", "Middle", both name
// ranges 1 to 1 and the dot on, the result is "Surname F.M."; with all ranges 0 it is "Surname
// First Middle".
std::string BuildPattern(const CollectedValues& values, const PlacementRules& rules) {
  const auto& v = rules.ranges;
  const std::string separator = rules.dot ? "." : " ";
  std::string pattern = Part(Source(values, rules.surname_source, 6), v[0], v[1]);
  std::string first;
  const std::string& first_value = Source(values, rules.first_name_source, 6);
  if (rules.first_name && !first_value.empty()) {
    // The separator follows only a shortened value; a full one gets none.
    first = v[2] != 0 && v[3] != 0 ? Part(first_value, v[2], v[3]) + separator : first_value;
  }
  pattern += " " + first;
  const std::string& patronymic_value = Source(values, rules.patronymic_source, 6);
  if (rules.patronymic && !patronymic_value.empty()) {
    const bool short_form = v[4] != 0 && v[5] != 0;
    const std::string part = short_form ? Part(patronymic_value, v[4], v[5]) + separator : patronymic_value;
    // Two initials need no extra blank, as the first one's separator already parts them: "F.M." or
    // "F M". In any other mix the blank is added here, as in "First M.".
    const bool all_short = v[2] != 0 && v[3] != 0 && short_form;
    pattern += (all_short ? "" : " ") + part;
  }
  // Must fold exactly as the walks fold the employee texts, or the substring search would miss.
  // The trim then drops a trailing blank separator and turns a pattern of blanks into an empty
  // one, which the walks treat as no match.
  if (!rules.case_sensitive) pattern = UpperCaseConsole(pattern);
  return Trim(pattern);
}

bool PassesNameCheck(const CollectedValues& values, const PlacementRules& rules) {
  if (!rules.name_check) return true;
  // The "1" keeps a missing computer name from equalling a missing source value. The comparison
  // ignores case whatever `case_sensitive` says.
  const std::string computer_name = values[5].empty() ? std::string("1") : values[5];
  return UpperCaseConsole(computer_name) == UpperCaseConsole(Source(values, rules.name_source, 5));
}

namespace {

// What a candidate's rows give for a pass; the rows do not change while it runs.
struct Candidate {
  // While this is false, the other fields keep their defaults and mean nothing.
  bool has_rows = false;
  bool passes = false;
  CollectedValues values;
  std::string pattern;
};

// Computes each MAC's result once, however often a walk restarts. It keeps references to the row
// source and the rules, so both must outlive it and the rules must not change once it is in use.
class Candidates {
 public:
  Candidates(const DeviceRows& rows, const PlacementRules& rules) : rows_(rows), rules_(rules) {}

  const Candidate& Of(const std::string& mac) {
    // The entry is made before the rows are read, so a MAC without rows is remembered too. Later
    // insertions do not invalidate the returned reference, since unordered_map keeps its elements
    // in place.
    auto [it, fresh] = known_.try_emplace(mac);
    if (!fresh) return it->second;
    Candidate& c = it->second;
    const std::vector<TableRow> device_rows = rows_(mac);
    c.has_rows = !device_rows.empty();
    if (!c.has_rows) return c;
    c.values = CollectValues(device_rows);
    c.pattern = BuildPattern(c.values, rules_);
    c.passes = PassesNameCheck(c.values, rules_);
    return c;
  }

 private:
  const DeviceRows& rows_;
  const PlacementRules& rules_;
  std::unordered_map<std::string, Candidate> known_;
};

// Shows the four Param values whatever sources the rule uses, so a pattern made from the user or
// computer name is not fully explained by them.
std::vector<std::string> FailureLines(const std::string& mac, const Candidate& c) {
  return {PlacementText(kMsgCannotPlace) + mac, PlacementText(kMsgPattern) + " - \"" + c.pattern + "\"",
          PlacementText(kMsgFormedFrom) + " Param_1=" + c.values[0] + ", Param_2=" + c.values[1] +
              ", Param_3=" + c.values[2] + ", Param_4=" + c.values[3]};
}

// Searches at any depth and stops at the first hit; `root` itself is not tested.
bool EmployeeBelow(const TreeModel& model, NodeHandle root) {
  for (NodeHandle child : model.Children(root)) {
    if (model.Kind(child) == kKindEmployee || EmployeeBelow(model, child)) return true;
  }
  return false;
}

// The candidate, or null for one the pass goes by silently (no rows, or the name check fails).
const Candidate* Placeable(const Candidate& c) { return c.has_rows && c.passes ? &c : nullptr; }

// The node after `node`'s subtree in pre-order.
NodeHandle AfterSubtree(const TreeModel& model, NodeHandle node) {
  // Climbs until some ancestor has a next sibling; no such ancestor means the subtree was the last
  // in the tree.
  for (NodeHandle at = node; at != kNoNode; at = model.Parent(at)) {
    const NodeHandle sibling = model.NextSibling(at);
    if (sibling != kNoNode) return sibling;
  }
  return kNoNode;
}

// The pass as the rules read, for a holding place with employees of its own (a moved
// computer may then meet the walk again under its new employee).
void WalkEveryNode(TreeModel& model, Candidates& candidates, const PlacementRules& rules,
                   std::vector<std::string>& protocol, MoveOutcome& outcome) {
  // Looked up anew at each step because moves change the tree. With a single top-level node there
  // is no end marker and the walk runs through the whole tree.
  const auto end_of_holding_place = [&model]() {
    const auto& top = model.Children(kNoNode);
    return top.size() > 1 ? top[1] : kNoNode;
  };
  NodeHandle node = model.First();
  while (node != kNoNode && node != end_of_holding_place()) {
    const std::string mac = model.IsComputer(node) ? model.ComputerMac(node) : std::string();
    const Candidate* candidate = mac.empty() ? nullptr : Placeable(candidates.Of(mac));
    if (candidate == nullptr) {
      node = model.Next(node);
      continue;
    }
    const Candidate& c = *candidate;
    NodeHandle employee = kNoNode;
    if (!c.pattern.empty()) {
      // Searches from the computer forward to the end of the tree, so employees before it are not
      // considered. A parent precedes its children in pre-order, so a computer met again under its
      // new employee can match only a later one; this keeps the restarts from repeating a move.
      for (NodeHandle n = node; n != kNoNode; n = model.Next(n)) {
        if (model.Kind(n) != kKindEmployee) continue;
        const std::string text = rules.case_sensitive ? model.Text(n) : UpperCaseConsole(model.Text(n));
        if (text.find(c.pattern) != std::string::npos) {
          employee = n;
          break;
        }
      }
    }
    if (employee != kNoNode && model.Move(node, employee, -1)) {
      protocol.push_back(PlacementText(kMsgComputer) + mac + PlacementText(kMsgAttachedTo) + model.Text(employee));
      ++outcome.placed;
      // Starting over meets earlier failures again and writes their lines again, which WalkOnce
      // reproduces.
      node = model.First();
      continue;
    }
    for (std::string& line : FailureLines(mac, c)) protocol.push_back(std::move(line));
    node = model.Next(node);
  }
}

// The same pass in one walk when no employee stands inside the holding place: every
// employee then follows the holding place, so a candidate's search does not depend on
// where it stands and a moved computer leaves the walk for good. The restart after a
// placement would meet the candidates before it again with the same outcome; their
// lines are repeated instead of walking them again.
void WalkOnce(TreeModel& model, Candidates& candidates, const PlacementRules& rules, std::vector<std::string>& protocol,
              MoveOutcome& outcome) {
  const NodeHandle holding = model.First();
  // Lies outside the holding place, from which only computers are moved, so it stays the end for
  // the whole walk.
  const NodeHandle end = AfterSubtree(model, holding);
  // A holding place without computers has nothing to place: the employees of the
  // whole tree need not be gathered.
  bool any_computer = false;
  for (NodeHandle n = model.Next(holding); n != kNoNode && n != end && !any_computer; n = model.Next(n)) {
    any_computer = model.IsComputer(n);
  }
  if (!any_computer) return;
  std::vector<NodeHandle> employees;
  for (NodeHandle n : model.PreOrder()) {
    if (model.Kind(n) == kKindEmployee) employees.push_back(n);
  }
  std::vector<std::string> employee_texts;
  employee_texts.reserve(employees.size());
  for (NodeHandle n : employees) {
    employee_texts.push_back(rules.case_sensitive ? model.Text(n) : UpperCaseConsole(model.Text(n)));
  }
  // Remembers misses as kNoNode too. Entries stay good during the walk because only computers
  // move, not employees.
  std::unordered_map<std::string, NodeHandle> employee_for;
  const auto find_employee = [&](const std::string& pattern) {
    if (pattern.empty()) return kNoNode;
    auto [it, fresh] = employee_for.try_emplace(pattern, kNoNode);
    if (fresh) {
      for (size_t i = 0; i < employees.size(); ++i) {
        if (employee_texts[i].find(pattern) != std::string::npos) {
          it->second = employees[i];
          break;
        }
      }
    }
    return it->second;
  };
  // Every failure so far, repeated after each placement. If A fails, B is placed, C fails and D is
  // placed, the protocol reads A, B, A, C, D, A, C.
  std::vector<std::string> failures;
  NodeHandle node = model.Next(holding);
  while (node != kNoNode && node != end) {
    const std::string mac = model.IsComputer(node) ? model.ComputerMac(node) : std::string();
    const Candidate* candidate = mac.empty() ? nullptr : Placeable(candidates.Of(mac));
    if (candidate == nullptr) {
      node = model.Next(node);
      continue;
    }
    const Candidate& c = *candidate;
    const NodeHandle employee = find_employee(c.pattern);
    // Taken before the move, since afterwards the node's siblings and parent are those of its new
    // place.
    const NodeHandle after = AfterSubtree(model, node);
    if (employee != kNoNode && model.Move(node, employee, -1)) {
      protocol.push_back(PlacementText(kMsgComputer) + mac + PlacementText(kMsgAttachedTo) + model.Text(employee));
      ++outcome.placed;
      protocol.insert(protocol.end(), failures.begin(), failures.end());
      node = after;
      continue;
    }
    for (std::string& line : FailureLines(mac, c)) {
      // Copied first and moved second; the other way round would put an emptied line in the
      // protocol.
      protocol.push_back(line);
      failures.push_back(std::move(line));
    }
    node = model.Next(node);
  }
}

}  // namespace

MoveOutcome MoveData(TreeModel& model, const DeviceRows& rows, PlacementRules& rules,
                     console::archive::Questions& questions, std::vector<std::string>& protocol) {
  MoveOutcome outcome;
  // A refusal leaves the protocol and the caller's rules untouched.
  if (!questions.Confirm(PlacementText(kMsgAskMove))) return outcome;
  outcome.ran = true;
  protocol.push_back(PlacementText(kMsgMoving));
  // Must come before any pattern is built, because the cache keeps patterns for the whole pass.
  rules.NormalizeRanges();
  Candidates candidates(rows, rules);
  const NodeHandle holding = model.First();
  // WalkOnce begins after the first node, so that node must not be a computer itself. An empty
  // tree takes the other branch, whose loop ends at once.
  if (holding != kNoNode && !model.IsComputer(holding) && !EmployeeBelow(model, holding)) {
    WalkOnce(model, candidates, rules, protocol, outcome);
  } else {
    WalkEveryNode(model, candidates, rules, protocol, outcome);
  }
  if (outcome.placed > 0) protocol.push_back(PlacementText(kMsgPlacedCount) + std::to_string(outcome.placed));
  return outcome;
}

MoveOutcome MoveData(TreeModel& model, console::archive::ArchiveTable& device, PlacementRules& rules,
                     console::archive::Questions& questions, std::vector<std::string>& protocol) {
  // The rules read six names of a computer's some five hundred rows: only those rows are decoded.
  return MoveData(
      model, [&device](const std::string& mac) { return PlacementRows(device, mac); }, rules, questions, protocol);
}

MoveCommandOutcome MoveCommand(TreeModel& model, const DeviceRows& rows, PlacementRules& rules,
                               console::archive::Questions& questions, std::vector<std::string>& protocol,
                               const std::string& working_folder) {
  MoveCommandOutcome outcome;
  protocol.clear();
  outcome.pass = MoveData(model, rows, rules, questions, protocol);
  // Only a refused question leaves the protocol empty, as a pass that runs writes its heading
  // first; the log file of an earlier run is then kept.
  if (protocol.empty()) return outcome;
  std::string text;
  for (const std::string& line : protocol) text += line + "\r\n";
  outcome.status = platform::ReplaceFile(console::util::IncludeBackslash(working_folder) + kMoveLogFile, text);
  // Tells that there was a protocol to save; whether the write succeeded is in `status`.
  outcome.saved = true;
  return outcome;
}

}  // namespace console::update
