/*
 * Builds small file trees in a temporary root and checks what SeatUserName and IsSystemAccount
 * answer for them. The logind files are plain text, while the utmp file is made of raw utmpx
 * records by UtmpBytes, which needs a live and an ended process id. The root is passed to the
 * functions as an argument, so a case can show a machine with or without logind, with any mix of
 * logins, or with another border between system and user ids.
 */
#include "platform/linux/seat_user.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmpx.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using test_support::TempDir;
using test_support::WriteBytes;

struct Login {
  short type;
  const char* user;
  const char* line;
  const char* host;
  bool alive;
};

// A process id that was used and has ended.
pid_t EndedProcess() {
  // The wait reaps the child. Until then it would be a zombie, and its id would still count as a
  // process for calls such as kill(pid, 0).
  const pid_t child = ::fork();
  // _exit skips the exit handlers and stream buffers copied from the parent, so nothing of the
  // test run's output is written twice.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

std::string UtmpBytes(const std::vector<Login>& logins) {
  std::string bytes;
  const pid_t ended = EndedProcess();
  for (const Login& login : logins) {
    utmpx entry{};
    entry.ut_type = login.type;
    // The test's own process surely runs during the check, so its id stands for a live login.
    entry.ut_pid = login.alive ? ::getpid() : ended;
    // strncpy fills the rest of the field with zeros. A name as long as the field would have no
    // closing zero, which the utmp format allows.
    std::strncpy(entry.ut_user, login.user, sizeof entry.ut_user);
    std::strncpy(entry.ut_line, login.line, sizeof entry.ut_line);
    std::strncpy(entry.ut_host, login.host, sizeof entry.ut_host);
    // A utmp file is a plain row of these structures without separators, so appending the bytes
    // gives its whole format.
    bytes.append(reinterpret_cast<const char*>(&entry), sizeof entry);
  }
  return bytes;
}

TEST(SeatUser, LogindsActiveSessionElseALiveLocalLoginOfUtmp) {
  struct Case {
    const char* name;
    const char* seat;     // run/systemd/seats/seat0, nullptr for none
    const char* session;  // run/systemd/sessions/c2, nullptr for none
    std::vector<Login> utmp;
    std::optional<std::string> expected;
  };
  // In the greeter case c2 is active but its class is greeter, so lightdm is passed over and
  // petrov on tty2 is expected.
  const std::vector<Case> cases = {
      {"the active session's user", "ACTIVE=c2\nACTIVE_UID=1000\nSESSIONS=c2\n",
       "UID=1000\nUSER=ivanov\nACTIVE=1\nSEAT=seat0\nCLASS=user\n", {{USER_PROCESS, "petrov", "tty1", "", true}},
       "ivanov"},
      {"the login screen is nobody; the console login is", "ACTIVE=c2\n",
       "UID=112\nUSER=lightdm\nSEAT=seat0\nCLASS=greeter\n", {{USER_PROCESS, "petrov", "tty2", "", true}}, "petrov"},
      {"a session name that leaves the folder is ignored", "ACTIVE=../../etc/x\n", nullptr, {}, std::nullopt},
      {"no logind: a console login wins over a remote one", nullptr, nullptr,
       {{LOGIN_PROCESS, "LOGIN", "tty1", "", true},
        {USER_PROCESS, "admin", "pts/0", "10.0.0.5", true},
        {USER_PROCESS, "sidorova", "tty2", "", true}},
       "sidorova"},
      {"a terminal on the local display counts", nullptr, nullptr,
       {{USER_PROCESS, "admin", "pts/1", "192.168.1.9", true}, {USER_PROCESS, "kuznetsov", "pts/3", ":0", true}},
       "kuznetsov"},
      {"a stale login whose process ended is nobody", nullptr, nullptr,
       {{USER_PROCESS, "gone", "tty1", "", false}, {DEAD_PROCESS, "", "tty2", "", true}}, std::nullopt},
      {"only remote logins: nobody at the seat", nullptr, nullptr, {{USER_PROCESS, "admin", "pts/0", "host.example", true}},
       std::nullopt},
      {"nothing recorded", nullptr, nullptr, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir root;
    std::filesystem::create_directories(root.path() / "run/systemd/seats");
    std::filesystem::create_directories(root.path() / "run/systemd/sessions");
    if (c.seat) WriteBytes(root.File("run/systemd/seats/seat0"), c.seat);
    if (c.session) WriteBytes(root.File("run/systemd/sessions/c2"), c.session);
    // An empty list writes no file, so those cases check a missing utmp, not one of zero length.
    if (!c.utmp.empty()) WriteBytes(root.File("run/utmp"), UtmpBytes(c.utmp));
    EXPECT_EQ(SeatUserName(root.path().string()), c.expected);
  }
}

TEST(SeatUser, SystemAccountsAreThoseBelowTheFirstUserId) {
  TempDir root;
  // There is no login.defs yet, so the border is 1000: 999 is a system account and 1000 is not.
  EXPECT_TRUE(IsSystemAccount(0, root.path().string()));
  EXPECT_TRUE(IsSystemAccount(999, root.path().string()));
  EXPECT_FALSE(IsSystemAccount(1000, root.path().string()));
  std::filesystem::create_directories(root.path() / "etc");
  // Tabs and a space stand before the number, and a comment line comes first. With UID_MIN at
  // 2000, id 1500 turns from a user into a system account.
  WriteBytes(root.File("etc/login.defs"), "# local policy\nUID_MIN\t\t\t 2000\nUID_MAX 60000\n");
  EXPECT_TRUE(IsSystemAccount(1500, root.path().string()));
  EXPECT_FALSE(IsSystemAccount(2000, root.path().string()));
}

}  // namespace
}  // namespace platform
