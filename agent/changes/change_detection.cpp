/*
 * Turns differences between the previous file content and the new findings into text lines
 * appended to the caller's change list. Single values go through AlarmChecker, which is called
 * once before and once after the write. List sections need their old content read before they are
 * rewritten: ReadPreviousList takes it for WriteListSection, while WritePostAccounts and
 * WriteSharing read it themselves. Entry comparison ends in CheckWindows, and count differences
 * are worded by CounterMessage.
 */
#include "agent/changes/change_detection.h"

#include <algorithm>

#include "shared/ini/numbered_keys.h"
#include "shared/text/upper_case.h"
#include "shared/text/trim.h"

namespace agent::changes {
namespace {

using shared::text::Trim;

// Entries that differ only in case count as equal here, so the stable sorts below keep their
// relative order.
bool LessNoCase(const std::string& a, const std::string& b) {
  return shared::text::FoldCase(a) < shared::text::FoldCase(b);
}

// Works only on a list prepared by FoldedSorted: binary_search needs the same folding and the same
// plain string order, or it misses entries.
bool ContainsNoCase(const std::vector<std::string>& folded_sorted, const std::string& text) {
  return std::binary_search(folded_sorted.begin(), folded_sorted.end(), shared::text::FoldCase(Trim(text)));
}

std::vector<std::string> FoldedSorted(const std::vector<std::string>& list) {
  std::vector<std::string> folded;
  folded.reserve(list.size());
  for (const std::string& entry : list) folded.push_back(shared::text::FoldCase(Trim(entry)));
  std::sort(folded.begin(), folded.end());
  return folded;
}

}  // namespace

// The object keeps one old value and not the key it came from, so both phases must name the same
// section and key, with no other phase 0 in between.
bool AlarmChecker::CheckAlarm(ChangeList& changes, const shared::ini::ProfileFile& file, int phase,
                              std::string_view key, std::string_view section) {
  const std::string value = file.ReadString(section, key, "");
  if (phase == 0) {
    old_value_ = value;
    return true;
  }
  // An empty old value covers both a missing key and an empty one. The comparison is
  // case-sensitive.
  if (old_value_.empty() || old_value_ == value) return true;
  changes.push_back(std::string(section) + "\\" + std::string(key) + "  has changed FROM :" + old_value_ +
                    " TO :" + value);
  return false;
}

// Tests membership only, so an entry that drops from two copies to one yields no line. An entry
// whose text changed yields two lines, one REMOVED and one ADDED.
void CheckWindows(std::string_view section, ChangeList& changes, std::vector<std::string> new_list,
                  std::vector<std::string> old_list) {
  for (std::string& entry : new_list) {
    // Trimming comes first because outer blanks would hide the quotes from the test on the first
    // and last character.
    entry = std::string(Trim(entry));
    // Values read back from the file have lost such quotes already.
    if (entry.size() > 3 && entry.front() == '"' && entry.back() == '"') entry = entry.substr(1, entry.size() - 2);
  }
  // These sorts only fix the order of the reported lines. Matching uses the folded copies, so the
  // messages keep the original spelling.
  std::stable_sort(new_list.begin(), new_list.end(), LessNoCase);
  std::stable_sort(old_list.begin(), old_list.end(), LessNoCase);
  const std::vector<std::string> new_folded = FoldedSorted(new_list);
  const std::vector<std::string> old_folded = FoldedSorted(old_list);
  for (const std::string& entry : old_list) {
    if (!ContainsNoCase(new_folded, entry)) changes.push_back("REMOVED from " + std::string(section) + " : " + entry);
  }
  for (const std::string& entry : new_list) {
    if (!ContainsNoCase(old_folded, entry)) changes.push_back("ADDED in " + std::string(section) + " : " + entry);
  }
}

std::string CounterMessage(std::string_view section, long long from, long long to) {
  return std::string(section) + " counter has changed FROM :" + std::to_string(from) + " TO :" + std::to_string(to);
}

// Has to run before the section is rewritten. The count is filled even without comparison; the
// values are not.
PreviousList ReadPreviousList(const shared::ini::ProfileFile& file, std::string_view section, bool compare) {
  PreviousList previous;
  const std::vector<std::string> keys = file.ReadKeys(section);
  previous.count = static_cast<int>(keys.size());
  if (compare) {
    for (const std::string& key : keys) previous.values.push_back(file.ReadString(section, key, ""));
  }
  return previous;
}

void WriteListSection(shared::ini::ProfileFile& file, ChangeList& changes, bool list_comparison_active,
                      const PreviousList& previous, std::string_view section, std::string_view prefix,
                      const std::vector<std::string>& new_list) {
  if (list_comparison_active && previous.count > 0) {
    const auto count = static_cast<long long>(new_list.size());
    if (count != previous.count) changes.push_back(CounterMessage(section, previous.count, count));
    CheckWindows(section, changes, new_list, previous.values);
  }
  // Writing does not depend on the comparison, so the file also gets the new list when nothing is
  // compared.
  shared::ini::WriteNumberedList(file, section, prefix, new_list);
}

void WritePostAccounts(shared::ini::ProfileFile& file, ChangeList& changes, const std::vector<std::string>& accounts) {
  // Counted before the write, since afterwards the section holds the new accounts.
  const auto previous = static_cast<long long>(file.ReadKeys("Post_Accounts").size());
  const auto count = static_cast<long long>(accounts.size());
  if (count != previous) changes.push_back(CounterMessage("Post_Accounts", previous, count));
  shared::ini::WriteNumberedList(file, "Post_Accounts", "Account_", accounts);
}

void WriteSharing(shared::ini::ProfileFile& file, ChangeList& changes, std::vector<std::string> shares) {
  // The old entries are copied before the loop below deletes their keys; CheckWindows needs them
  // at the end.
  std::vector<std::string> old_list = file.ReadEntries("Sharing");
  std::sort(old_list.begin(), old_list.end());
  for (const std::string& key : file.ReadKeys("Sharing")) file.DeleteKey("Sharing", key);
  if (shares.size() != old_list.size()) {
    changes.push_back(CounterMessage("Sharing", static_cast<long long>(old_list.size()),
                                     static_cast<long long>(shares.size())));
  }
  for (const std::string& line : shares) {
    // Only the first '=' splits: "Docs=C:\a=b" gives key "Docs" and value "C:\a=b". A line without
    // '=' becomes a key with an empty value.
    const size_t eq = line.find('=');
    const std::string key = line.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1, 255);
    file.WriteString("Sharing", key, value);
  }
  std::sort(shares.begin(), shares.end());
  CheckWindows("Sharing", changes, shares, old_list);
}

}  // namespace agent::changes
