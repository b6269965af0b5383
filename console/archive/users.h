#pragma once

// The console's users and their access levels: the section [Users] of ordla.ini holds
// one key per user name whose value begins with the level digit.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/ini/profile_file.h"
#include "shared/text/date_time.h"

namespace console::archive {

enum AccessLevel : int { kFullControl = 0, kReadOnly = 1, kNoAccess = 2 };

// The logon name upper-cased; "Unknown User" when there is none or it is longer than
// the 15 characters the console asks for.
std::string CurrentUserName(const std::optional<std::string>& logon_name);

// The level given by a value of [Users]: its first character read as a number, else
// `def_user_access`.
int AccessLevelOfValue(std::string_view value, int def_user_access);
int ReadAccessLevel(const shared::ini::ProfileFile& ini, std::string_view user, int def_user_access);

// A row of the settings dialog's access table.
struct UserAccessRow {
  std::string name;
  std::string access;  // the dialog's text, e.g. "Read only"
};

// The index of the first of "Full control", "Read only", "No access" whose upper-cased
// text occurs in the upper-cased access text, else `def_user_access`.
int AccessLevelOfText(std::string_view access_text, int def_user_access);
// The dialog's text of a level.
std::string AccessText(int level);

// The whole access table as read from [Users], in file order.
std::vector<UserAccessRow> ReadAccessTable(const shared::ini::ProfileFile& ini, int def_user_access);

// Erases [Users] and writes the current user's key (level, " Write ", date and time),
// then one key with the level digit per row. Returns the warning for the user when
// nobody would keep full control, else nothing.
std::optional<std::string> WriteUsers(shared::ini::ProfileFile& ini, std::string_view current_user, int current_level,
                                      const std::vector<UserAccessRow>& rows, int def_user_access,
                                      const shared::text::DateTime& now);

}  // namespace console::archive
