/*
 * Reduces the device table to tab-separated text lists for a network administrator. ForAdmins
 * walks the table one computer at a time, lets ExportLine turn each computer's rows into at most
 * one line, then sorts those lines together with the header and drops duplicates; SaveExport
 * writes such a list to disk. Row order matters, because a line built from a network card takes
 * the computer name seen so far.
 */
#include "console/view/admin_exports.h"

#include <algorithm>

#include "platform/api/file_system.h"
#include "shared/text/trim.h"
#include "shared/text/upper_case.h"

namespace console::view {

using archive::TableRow;
using shared::text::Trim;

namespace {

constexpr std::string_view kIpKey = "IPAddress";

// The address after the key "IPAddress" standing as a word of its own ("Net [1]IPAddress
// 192.168.0.10", "Net IPAddress 10.0.0.5"); empty when the value has none.
std::string ConfiguredAddress(std::string_view value) {
  for (size_t at = value.find(kIpKey); at != std::string_view::npos; at = value.find(kIpKey, at + 1)) {
    const bool starts_word = at == 0 || value[at - 1] == ']' || value[at - 1] == ' ';
    const size_t end = at + kIpKey.size();
    if (!starts_word || end >= value.size() || value[end] != ' ') continue;
    std::string_view rest = Trim(value.substr(end));
    rest = rest.substr(0, std::min(rest.find(' '), rest.find(',')));
    if (rest.empty() || rest == "0.0.0.0") return {};
    return std::string(rest);
  }
  return {};
}

}  // namespace

ExportFormat FormatOf(ExportKind kind) {
  switch (kind) {
    case ExportKind::kHosts:
      return {"# Local hosts", "hosts."};
    case ExportKind::kMacIp:
      return {"# MAC IP Host", "MAC_IP.txt"};
    case ExportKind::kStaticIp:
      return {"# Static IP-address", "StaticIP.txt"};
  }
  return {};
}

std::string ExportLine(const std::vector<TableRow>& rows, ExportKind kind) {
  if (rows.empty()) return {};
  const std::string& mac = rows.front().key;
  std::string computer_name;
  std::string line;
  bool from_host = false;
  for (const TableRow& row : rows) {
    if (kind != ExportKind::kStaticIp && row.name == "IP_Addr") {
      const size_t host = row.text.find("Host");
      if (host != std::string::npos) {
        const std::string ip(Trim(std::string_view(row.text).substr(0, host)));
        const std::string name(Trim(std::string_view(row.text).substr(std::min(row.text.size(), host + 5))));
        // Replaces a line already built from a network card, so the "IP_Addr" row wins wherever it
        // stands.
        line = kind == ExportKind::kMacIp ? mac + "\t" + ip + "\t" + name : ip + "\t" + name;
        from_host = true;
      }
    }
    if (row.name == "Computer_Name") computer_name = std::string(Trim(row.text));
    if (line.empty() && !from_host && row.group.find("_Devices", 1) != std::string::npos) {
      const std::string ip = ConfiguredAddress(row.text);
      if (ip.empty()) continue;
      switch (kind) {
        case ExportKind::kHosts:
          line = ip + "\t" + computer_name;
          break;
        case ExportKind::kMacIp:
          line = mac + "\t" + ip + "\t" + computer_name;
          break;
        case ExportKind::kStaticIp:
          line = ip + "\t" + computer_name + "\t" + mac;
          break;
      }
    }
  }
  // A hosts line with neither address nor name is a lone tab and counts as no line.
  return line.size() > 1 ? line : std::string();
}

shared::Result<std::vector<std::string>> ForAdmins(archive::ArchiveTable& device, ExportKind kind) {
  std::vector<std::string> lines{std::string(FormatOf(kind).header)};
  const shared::Status walked = device.ForEachKey([&](std::vector<TableRow>& rows) {
    std::string line = ExportLine(rows, kind);
    if (!line.empty()) lines.push_back(std::move(line));
  });
  if (!walked) return walked.error();
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(lines.size());
  // std::move is only a cast here; the line is moved from when the pair is built, after its
  // upper-case key has been computed.
  for (std::string& line : lines) keyed.emplace_back(shared::text::UpperCaseConsole(line), std::move(line));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  keyed.erase(std::unique(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              keyed.end());
  std::vector<std::string> out;
  out.reserve(keyed.size());
  for (auto& [key, line] : keyed) out.push_back(std::move(line));
  return out;
}

shared::Status SaveExport(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return platform::ReplaceFile(path, text);
}

}  // namespace console::view
