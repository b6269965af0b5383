#pragma once

// The reports of the report window that need only the structure tree and the archive:
// the computer's passport, the accounting card, the enterprise summary, the owners'
// summary and the software summary. Each is built into a RichText (the software
// summary into a tree of texts) that the window shows and the batch run saves.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/archive/additional_data.h"
#include "console/archive/tables.h"
#include "console/archive/tree/tree_model.h"
#include "console/reports/rich_text.h"
#include "console/view/configuration_view.h"
#include "console/view/view_tree.h"

namespace console::reports {

// Where the built-in reports read from.
struct BuiltinSources {
  const archive::tree::TreeModel* model = nullptr;
  // The device-table rows of a MAC address, in index order.
  std::function<std::vector<archive::TableRow>(const std::string& mac)> device_rows;
  // The additional-data rows of a UNO (the card's main data); unset: none.
  archive::RowsOfUno other_rows;
  // Today in the short date format.
  std::string today;
  // Told after each node of a walk over the whole tree: nodes done and nodes in all.
  std::function<void(size_t done, size_t total)> progress;
  // Asked before each node of such a walk; true stops the report.
  std::function<bool()> cancelled;
};

struct BuiltinReport {
  RichText text;
  bool cancelled = false;
};

// The texts the card and the passport write when the node is none of theirs.
std::string NotACardText();  // "Нельзя сформировать учетную карточку"

// The passport: the key facts of the computer's panels under a heading of their own,
// then its configuration tree, the node's comment lines and the date. `view` is the
// configuration view of the computer (view::ViewOfNode).
RichText MakePasport(const BuiltinSources& sources, archive::tree::NodeHandle node, const view::ComputerView& view);

// The accounting card of a computer; for any other node the single line NotACardText().
RichText MakeUk(const BuiltinSources& sources, archive::tree::NodeHandle node);

// The equipment the card lists under a computer: its own children, then its following
// siblings up to the next computer under the same parent; only kinds from 5 up, notes
// left out.
std::vector<archive::tree::NodeHandle> CardEquipment(const archive::tree::TreeModel& model,
                                                     archive::tree::NodeHandle computer);

// The enterprise summary.
BuiltinReport MakeSvod(const BuiltinSources& sources);

// The owners' summary.
BuiltinReport MakeSvod2(const BuiltinSources& sources);

// The software summary as the window's tree: one top-level item per program, text
// program + " [" + users + " польз.]" with icon 2, sorted, and one child per user path
// with icon 4.
struct SoftReport {
  view::ViewTree tree;
  bool cancelled = false;
};
SoftReport MakeSoft(const BuiltinSources& sources);

// The tree saved as text: one item per line, one tab per level, CR LF.
std::string IndentedText(const view::ViewTree& tree);

// The items of the tree in pre-order (the order they are shown in).
std::vector<int> TreePreOrder(const view::ViewTree& tree);
// The report window's search in the tree: the first item in pre-order after the item
// `after` (-1: from the first) whose text holds `wanted` (case-sensitive).
std::optional<int> FindInTree(const view::ViewTree& tree, std::string_view wanted, int after);

// The types of a saved report, in the order of the save dialog's filter.
enum class SaveType { kRtf, kImp, kText };
struct SaveTarget {
  std::string file;
  SaveType type = SaveType::kRtf;
};
// Where and how a report is saved. A name without an extension gets that of the chosen
// type; a name ending in ".rtf", ".imp" or ".txt" (any case) is saved in that type; any
// other extension stays and the chosen type is written. The tree is always text under
// ".txt": a name ending in ".rtf" or ".imp" has that replaced, another gets ".txt" added.
SaveTarget ReportSaveTarget(const std::string& name, SaveType chosen, bool tree);

}  // namespace console::reports
