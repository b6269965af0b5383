/*
 * Walks the device table and gathers the distinct section and key texts into two sorted lists,
 * each headed by an entry for any value. CollectInfo trims the group and name of each row it
 * counts, keeps them in two sets that drop duplicates, and uses the helpers to leave out keys of
 * journal-like sections and keys unfit for picking. Progress is reported once per batch that
 * ForEachKey hands over.
 */
#include "console/archive/pick_lists.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "console/util/translator.h"
#include "shared/text/codepage.h"
#include "shared/text/trim.h"

namespace console::archive {
namespace {

using shared::text::Ru;

// Sections whose keys are entries of a list (numbered lines, program names, changes),
// not names an administrator would pick.
constexpr std::string_view kListSections[] = {"Sharing",        "Mevrix_Log",     "Журнал",    "Current_Config",
                                              "Remote_Access",  "_Soft",          "_Device",   "_Update",
                                              "_StartUp",       "Config_changes", "Attention"};

bool IsListSection(std::string_view group) {
  for (std::string_view part : kListSections) {
    // "Журнал" is written in UTF-8 here; the tables hold code page 1251.
    const std::string system = Ru(part);
    // A match anywhere in the name is enough, so a section "Old_Update" counts as "_Update".
    if (group.find(system) != std::string_view::npos) return true;
  }
  return false;
}

bool IsPickableName(std::string_view name) {
  // The cast keeps bytes above 127, the Cyrillic letters of code page 1251, from turning negative
  // where char is signed. With the limit at 64, "1Path" (first byte 49) is refused and "CPU" (67)
  // passes.
  if (name.empty() || static_cast<unsigned char>(name.front()) <= 64) return false;
  return name.find("Drive_") == std::string_view::npos;
}

std::vector<std::string> WithAnyEntry(std::string any, const std::set<std::string>& texts) {
  std::vector<std::string> list;
  list.reserve(texts.size() + 1);
  list.push_back("<" + std::move(any) + ">");
  list.insert(list.end(), texts.begin(), texts.end());
  return list;
}

}  // namespace

shared::Result<PickLists> CollectInfo(ArchiveTable& device,
                                      const std::function<void(size_t done, size_t total)>& progress) {
  std::set<std::string> groups;
  std::set<std::string> names;
  const size_t total = std::min<size_t>(device.RecordCount(), kPickListRows);
  size_t done = 0;
  const shared::Status walked = device.ForEachKey([&](std::vector<TableRow>& rows) {
    for (const TableRow& row : rows) {
      // This leaves the current batch only and does not tell the walk to stop; a later batch would
      // return at its first row without a progress call.
      if (done == total) return;
      ++done;
      const std::string group(shared::text::Trim(row.group));
      const std::string name(shared::text::Trim(row.name));
      if (!group.empty()) groups.insert(group);
      if (!IsListSection(group) && IsPickableName(name)) names.insert(name);
    }
    if (progress) progress(done, total);
  });
  if (!walked) return walked.error();
  return PickLists{WithAnyEntry(util::Translate(3060, Ru("любая")), groups),
                   WithAnyEntry(util::Translate(3061, Ru("любой")), names)};
}

}  // namespace console::archive
