/*
 * Converts access levels between a digit in the ini file, a number in memory and the text of the
 * settings dialog. Reading goes from value to level to text for each key; writing takes the
 * dialog's texts back to levels. A value or text that names no level becomes the caller's default,
 * which is not range-checked. WriteUsers replaces the whole section in the profile it is given.
 */
#include "console/archive/users.h"

#include <array>

#include "console/util/translator.h"
#include "shared/text/upper_case.h"

namespace console::archive {
namespace {

constexpr std::string_view kUsers = "Users";
constexpr size_t kMaxUserName = 15;
constexpr std::array<std::string_view, 3> kLevelTexts = {"Full control", "Read only", "No access"};

}  // namespace

std::string CurrentUserName(const std::optional<std::string>& logon_name) {
  if (!logon_name || logon_name->empty() || logon_name->size() > kMaxUserName) return "Unknown User";
  return shared::text::UpperCaseConsole(*logon_name);
}

// Only the first character counts, so "12" gives 1. Digits above 2 pass through as they are.
int AccessLevelOfValue(std::string_view value, int def_user_access) {
  if (value.empty() || value[0] < '0' || value[0] > '9') return def_user_access;
  return value[0] - '0';
}

int ReadAccessLevel(const shared::ini::ProfileFile& ini, std::string_view user, int def_user_access) {
  return AccessLevelOfValue(ini.ReadString(kUsers, user, ""), def_user_access);
}

int AccessLevelOfText(std::string_view access_text, int def_user_access) {
  const std::string upper = shared::text::UpperCaseConsole(access_text);
  for (size_t i = 0; i < kLevelTexts.size(); ++i) {
    if (upper.find(shared::text::UpperCaseConsole(kLevelTexts[i])) != std::string::npos) return static_cast<int>(i);
  }
  return def_user_access;
}

// Numbers outside 0 to 2, such as 7 or -1, show as "No access".
std::string AccessText(int level) {
  if (level >= 0 && static_cast<size_t>(level) < kLevelTexts.size()) return std::string(kLevelTexts[level]);
  return std::string(kLevelTexts.back());
}

std::vector<UserAccessRow> ReadAccessTable(const shared::ini::ProfileFile& ini, int def_user_access) {
  std::vector<UserAccessRow> rows;
  for (const std::string& name : ini.ReadKeys(kUsers)) {
    rows.push_back({name, AccessText(ReadAccessLevel(ini, name, def_user_access))});
  }
  return rows;
}

std::optional<std::string> WriteUsers(shared::ini::ProfileFile& ini, std::string_view current_user, int current_level,
                                      const std::vector<UserAccessRow>& rows, int def_user_access,
                                      const shared::text::DateTime& now) {
  // Erasing first removes users who are no longer in the table, so `rows` must hold everyone to be
  // kept.
  ini.EraseSection(kUsers);
  int level = current_level;
  // A row of the current user overrides `current_level`; of several such rows the last one counts.
  for (const UserAccessRow& row : rows) {
    if (shared::text::UpperCaseConsole(row.name) == current_user)
      level = AccessLevelOfText(row.access, def_user_access);
  }
  ini.WriteString(kUsers, current_user, std::to_string(level) + " Write " + shared::text::WorkLogStamp(now));
  // A single 0 makes the product 0, so it tells whether the default or a row grants full control:
  // 1 * 2 * 0 is 0, while 1 * 2 * 1 is 2 and brings the warning.
  long long product = def_user_access;
  for (const UserAccessRow& row : rows) {
    const int row_level = AccessLevelOfText(row.access, def_user_access);
    product *= row_level;
    const std::string name = shared::text::UpperCaseConsole(row.name);
    // The current user's key keeps its " Write " stamp.
    if (name == current_user || name.empty()) continue;
    ini.WriteString(kUsers, name, std::to_string(row_level));
  }
  if (product != 0) {
    return console::util::Translate(1101);
  }
  return std::nullopt;
}

}  // namespace console::archive
