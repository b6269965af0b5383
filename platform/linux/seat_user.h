#pragma once

// Who sits at the computer, for an agent the system started under an account of its
// own (a service user or root), which should record the person using the machine as
// the Windows agent records the logged-on user.

#include <optional>
#include <string>

namespace platform {

// The user of logind's active session on seat0 (not a display manager's greeter),
// else the first live utmp login on a local terminal or display. Files are read below
// `root` ("/" on a real machine). The name is as the system spells it (UTF-8).
std::optional<std::string> SeatUserName(const std::string& root);

// True for the accounts below the first ordinary user id of /etc/login.defs (UID_MIN,
// 1000 without it): root and the service users.
bool IsSystemAccount(unsigned uid, const std::string& root);

}  // namespace platform
