#pragma once

// The network administrator's exports (`ForAdmins`) from the device table: a hosts
// file, a MAC-to-IP list and the list of statically configured addresses, as sorted
// tab-separated lines under their header.

#include <string>
#include <string_view>
#include <vector>

#include "console/archive/tables.h"
#include "shared/util/result.h"

namespace console::view {

enum class ExportKind : int { kHosts = 0, kMacIp = 1, kStaticIp = 2 };

struct ExportFormat {
  std::string_view header;
  std::string_view default_name;
};
ExportFormat FormatOf(ExportKind kind);

// Computer by computer in index order, every row examined: the "IP_Addr" row's address
// and host (kinds 0 and 1), else the first address configured on a network card
// ("IPAddress" exactly, not the leases of "DhcpIPAddress") with the computer name.
// The lines, the header among them, sorted without regard to case, duplicates dropped.
shared::Result<std::vector<std::string>> ForAdmins(archive::ArchiveTable& device, ExportKind kind);

// The lines of one computer's rows (rows with one MAC_ADR, in index order); empty when
// the computer gives no line.
std::string ExportLine(const std::vector<archive::TableRow>& rows, ExportKind kind);

// Writes the lines, CR LF after each, through the safe replace.
shared::Status SaveExport(const std::string& path, const std::vector<std::string>& lines);

}  // namespace console::view
