#pragma once

// The expansion of a report template over the enterprise structure tree: the header
// once, the detail once per chosen node, the footer once, each copy with its markers
// ([DEVICE|...], [OTHER|...], [GET|...], [TP|...]) replaced by values from the archive
// tables, the nodes' additional data and the tree. Ranges are copied through the
// document model; nothing goes through the clipboard.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "console/archive/additional_data.h"
#include "console/archive/tables.h"
#include "console/archive/tree/tree_model.h"
#include "console/reports/rich_text.h"
#include "console/reports/template_setup.h"

namespace console::archive {
class ConsoleCore;
}

namespace console::reports {

// The longest marker, from "[" to "]"; the text is scanned in windows of this size.
inline constexpr size_t kMarkerWindow = 50;

// Where the values of the markers come from.
struct ReportSources {
  const archive::tree::TreeModel* model = nullptr;
  // The device-table rows of a MAC address, in index order.
  std::function<std::vector<archive::TableRow>(const std::string& mac)> device_rows;
  // The additional-data rows of a UNO.
  archive::RowsOfUno other_rows;
  // Today in the short date format, for [GET|CurrDate].
  std::string today;
};

// The sources of a running console: its tree and its two tables; `today` in the
// short date format in force.
ReportSources SourcesOf(archive::ConsoleCore& core, std::string today);

// The moving request: its detail is repeated once per moved node, and its TP markers
// are filled from the source, the destination and the moved node.
struct MovingRequest {
  // Each entry begins with the moved node's 12-character UNO.
  std::vector<std::string> moved;
  archive::tree::NodeHandle from = archive::tree::kNoNode;
  archive::tree::NodeHandle to = archive::tree::kNoNode;
};

struct ExpandOptions {
  archive::tree::NodeHandle selected = archive::tree::kNoNode;
  // Set: the moving-request mode.
  const MovingRequest* moving = nullptr;
  // Told after each node of the detail: nodes done and nodes to visit.
  std::function<void(size_t done, size_t total)> progress;
  // Asked before each node of the detail; true stops the expansion.
  std::function<bool()> cancelled;
};

struct ExpandResult {
  RichText output;
  // Nodes the detail was repeated for.
  size_t detail_rows = 0;
  // Stopped on request: the output holds what was made until then and no footer.
  bool cancelled = false;
};

// TPasport.MakeUserReports without its window: expands the template loaded in `setup`.
ExpandResult MakeUserReports(const TReportsSetup& setup, const ReportSources& sources, const ExpandOptions& options);

// The nodes the detail of a normal report visits, in pre-order: those between the start
// and stop nodes of the scope whose kind the type states include.
std::vector<archive::tree::NodeHandle> ReportNodes(const TReportsSetup& setup, const archive::tree::TreeModel& model,
                                                   archive::tree::NodeHandle selected);

}  // namespace console::reports
