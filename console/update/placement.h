#pragma once

// Naming of new computer nodes and their placement from the holding place (the first
// top-level node) to the employees they belong to, by a search pattern built from the
// values the agent recorded. The rules come from [NewCompDistrib] of ordla.ini.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/archive/settings.h"
#include "console/archive/tables.h"
#include "console/archive/tree/tree_model.h"
#include "console/util/tux_ini_file.h"

namespace console::update {

// Language-file numbers of the placement texts.
inline constexpr int kMsgAskMove = 4324;
inline constexpr int kMsgMoving = 4325;
inline constexpr int kMsgComputer = 4326;
inline constexpr int kMsgAttachedTo = 4327;
inline constexpr int kMsgCannotPlace = 4328;
inline constexpr int kMsgPattern = 4329;
inline constexpr int kMsgFormedFrom = 4330;
inline constexpr int kMsgPlacedCount = 4331;

// The built-in (code page 1251) text of one of the numbers above; empty for others.
std::string PlacementText(int number);

// The name of the protocol file the main-menu command saves in the working folder.
inline constexpr char kMoveLogFile[] = "move.log";

// Value sources by list position: list A uses 0..4, list B 0..5, list C 0..7.
inline constexpr std::array<std::string_view, 8> kValueSources = {
    "[Info]Param_1",           "[Info]Param_2",       "[Info]Param_3",  "[Info]Param_4",
    "[Info]Current_User_Name", "[Info]Computer_Name", "[Info]MAC_Addr", "[Info]IP_Addr"};

// The placement rule, decoded from NC1..NC5 and Value1..Value6.
struct PlacementRules {
  bool name_check = true;  // NC1 tens digit
  int name_source = 0;     // NC1 units, list A
  int surname_source = 1;  // NC2, list B
  bool first_name = true;  // NC3 tens digit
  int first_name_source = 2;
  bool patronymic = true;  // NC4 tens digit
  int patronymic_source = 3;
  bool dot = true;             // NC5 tens digit
  bool case_sensitive = true;  // NC5 units digit
  // Value1..Value6: surname, first-name and patronymic character ranges (from, to),
  // 1-based and inclusive; a 0 at either end means the whole value.
  std::array<int, 6> ranges{};

  static PlacementRules FromSettings(const console::archive::NewCompDistrib& nc);
  // Raises every "to" below its "from" to the "from", as the settings dialog does.
  void NormalizeRanges();
};

// The naming rule, decoded from NCNedit, NCN1 and NCN23.
struct NamingRules {
  std::string base_name;         // NCNedit without its leading "^"
  bool append = false;           // NCN1 hundreds digit
  int append_source = 0;         // list C
  bool inventory_number = true;  // NCN23 thousands digit
  bool second_value = false;     // NCN23 hundreds digit
  int second_source = 1;         // list C

  // The defaults of ordla.ini.
  static NamingRules Defaults();
  static NamingRules FromSettings(const console::archive::NewCompDistrib& nc);
};

// The node name for a new computer, read from its open configuration file.
std::string GetNewName(console::util::TuxIniFile& file, const NamingRules& rules);

// The six values a candidate's device rows give: Param_1..Param_4,
// Current_User_Name, Computer_Name (list B order), trimmed, the last row winning.
using CollectedValues = std::array<std::string, 6>;
CollectedValues CollectValues(const std::vector<console::archive::TableRow>& rows);

// The search pattern for the values (upper-cased unless the rule regards case).
std::string BuildPattern(const CollectedValues& values, const PlacementRules& rules);

// The computer-name check of the rule: true when the candidate may be placed.
bool PassesNameCheck(const CollectedValues& values, const PlacementRules& rules);

// Whether a row of this NAME (as the table keeps it) is one CollectValues reads.
bool IsPlacementName(std::string_view name);
// The rows of a computer that CollectValues reads, from the table without decoding the
// others (the names are plain ASCII); a computer that has rows but none of these gives
// one row of empty fields, so that it still counts as having rows.
std::vector<console::archive::TableRow> PlacementRows(console::archive::ArchiveTable& device, const std::string& mac);

// The device rows of a MAC, as ArchiveTable::Rows gives them.
using DeviceRows = std::function<std::vector<console::archive::TableRow>(const std::string& mac)>;

struct MoveOutcome {
  bool ran = false;  // false: the question was not answered yes
  int placed = 0;    // the update dialog's "Распределено компьютеров"
};

// One placement pass over the holding place (MoveData). Asks first; appends the
// protocol lines to `protocol`; normalizes the rule's ranges like the dialog.
MoveOutcome MoveData(console::archive::tree::TreeModel& model, const DeviceRows& rows, PlacementRules& rules,
                     console::archive::Questions& questions, std::vector<std::string>& protocol);
MoveOutcome MoveData(console::archive::tree::TreeModel& model, console::archive::ArchiveTable& device,
                     PlacementRules& rules, console::archive::Questions& questions, std::vector<std::string>& protocol);

// The main-menu command "Распределить неучтенные компьютеры": clears the protocol,
// runs a pass, and saves a non-empty protocol as "move.log" in `working_folder`.
struct MoveCommandOutcome {
  MoveOutcome pass;
  bool saved = false;  // the protocol had lines and the window shows it
  shared::Status status;
};
MoveCommandOutcome MoveCommand(console::archive::tree::TreeModel& model, const DeviceRows& rows, PlacementRules& rules,
                               console::archive::Questions& questions, std::vector<std::string>& protocol,
                               const std::string& working_folder);

}  // namespace console::update
