// The Debian packages as an administrator meets them: installed with dpkg on this
// machine (so that their Depends meet the real package database and the service user
// is the system's own), the agent's units verified and its service run once, and
// lintian over the packages. Installing needs root; without it (or without dpkg) the
// tests are skipped and say why.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/seat_user.h"
#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"
#include "shared/text/upper_case.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadBytes;
using test_support::RunCommand;

// The file check, the installed check, the dpkg -i command and the lintian command all loop over
// this list. The purge in TearDown spells the names out itself, so a package added here has to be
// added there too.
const char* const kPackages[] = {"mevrix", "ordla", "garvel"};

// Keeps the shell from splitting a path at spaces or expanding it. The text must not hold a single
// quote itself, since that would end the quoting early.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

// The shell's own "command -v" exits with 0 only for a name it can run, so the status is the whole
// answer and the printed path is dropped.
bool HaveCommand(const std::string& name) { return RunCommand("command -v " + name + " >/dev/null 2>&1").status == 0; }

// Why the packages cannot be tested here; empty when they can.
std::string MissingPrerequisite() {
  // Asked first, so an ordinary user gets this reason before any command is looked up.
  if (::geteuid() != 0) return "installing packages needs root";
  for (const char* command : {"dpkg", "dpkg-deb", "dpkg-shlibdeps", "lintian", "systemd-analyze", "setpriv"}) {
    if (!HaveCommand(command)) return std::string("no ") + command + " on this machine";
  }
  return {};
}

// The packages the test "package_build" made (INVENTORY_PACKAGES_DIR names their folder).
class Packages {
 public:
  // Built on the first call. The callers check MissingPrerequisite before that, so the constructor
  // can count on dpkg being there, and the architecture is asked for once per test run.
  static Packages& Get() {
    static Packages packages;
    return packages;
  }
  // Empty when each package file exists, otherwise it names the first one missing. Tests assert on
  // it before they hand a Path to dpkg or lintian.
  const std::string& error() const { return error_; }
  // Follows the Debian file name pattern name_version_architecture.deb. PROJECT_VERSION is a
  // string literal that the compiler joins to its neighbours, so on amd64 the first package
  // becomes folder/mevrix_VERSION_amd64.deb.
  std::string Path(const std::string& package) const {
    return folder_ + "/" + package + "_" PROJECT_VERSION "_" + arch_ + ".deb";
  }

 private:
  Packages() {
    // arch_ and folder_ have to be filled before the loop below, because Path reads both.
    arch_ = RunCommand("dpkg --print-architecture").output;
    // dpkg ends its answer with a newline, which would otherwise land in the middle of every file
    // name.
    arch_.erase(std::remove(arch_.begin(), arch_.end(), '\n'), arch_.end());
    const char* given = std::getenv("INVENTORY_PACKAGES_DIR");
    // With the variable unset the folder is empty, the packages are looked for directly under the
    // root folder, and error_ shows that path.
    folder_ = given ? given : "";
    for (const char* package : kPackages) {
      // The check for an empty error_ keeps the first missing package instead of the last.
      if (error_.empty() && !fs::exists(Path(package))) error_ = "no package " + Path(package);
    }
  }

  std::string folder_;
  std::string arch_;
  std::string error_;
};

// Installs the three packages on this machine for the test and purges them after it.
// A machine where one of them is installed already is left alone: the purge would take
// its settings and registry memory.
class InstalledPackages : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed assertion here keeps the test body from running, but TearDown still runs;
    // installed_ tells it whether there is anything to purge.
    if (const std::string missing = MissingPrerequisite(); !missing.empty()) GTEST_SKIP() << missing;
    for (const char* package : kPackages) {
      // dpkg-query fails for a name the database does not know, and that counts as free. A package
      // that was removed but not purged answers "config-files", which also leads to a skip, so its
      // remaining settings are spared.
      const auto state = RunCommand(std::string("dpkg-query -W -f='${db:Status-Status}' ") + package + " 2>/dev/null");
      if (state.status == 0 && state.output != "not-installed")
        GTEST_SKIP() << package << " is installed on this machine (" << state.output << "): it is left as it is";
    }
    ASSERT_EQ(Packages::Get().error(), "");
    std::string command = "dpkg -i";
    for (const char* package : kPackages) command += " " + Quote(Packages::Get().Path(package));
    // Another apt or dpkg run on the machine holds dpkg's lock for a while: wait for it.
    auto installed = RunCommand(command + " 2>&1");
    // At most 60 waits of 5 seconds, about five minutes in all. Only a failure whose output
    // mentions a lock is tried again; any other ends the loop at once and is reported by the
    // assertion below.
    for (int wait = 0; wait < 60 && installed.status != 0 && installed.output.find("lock") != std::string::npos; ++wait) {
      ::sleep(5);
      installed = RunCommand(command + " 2>&1");
    }
    // Set before the result is checked: a failed dpkg -i can leave packages unpacked or half
    // configured, and those need the purge as well.
    installed_ = true;
    ASSERT_EQ(installed.status, 0) << installed.output;
  }
  void TearDown() override {
    // Purge instead of remove, so that configuration files go too and the next test does not find
    // the packages in the "config-files" state and skip.
    if (installed_) RunCommand("dpkg --purge mevrix ordla garvel >/dev/null 2>&1");
  }

 private:
  bool installed_ = false;
};

// Returns what follows "key=" on the first line that starts with it, or an empty string when there
// is none. Section headers are not looked at, so the key should mean one thing in the whole unit.
std::string UnitValue(const std::string& unit_text, const std::string& key) {
  std::istringstream lines(unit_text);
  std::string line;
  while (std::getline(lines, line)) {
    // rfind with position 0 matches only at the start of the line. As the "=" is part of what is
    // compared, the key "User" finds "User=x" but not "UserGroup=x".
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return {};
}

// Reads the Depends field straight from the package files, so nothing is installed and the fixture
// is not needed.
TEST(Packages, DependsComeFromTheLibrariesLinkedAndTheAgentHasNoQt) {
  if (const std::string missing = MissingPrerequisite(); !missing.empty()) GTEST_SKIP() << missing;
  ASSERT_EQ(Packages::Get().error(), "");
  struct Case {
    const char* package;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const std::vector<Case> cases = {
      {"mevrix", {"libc6", "libstdc++6", "adduser"}, {"libqt6", "libcurl"}},
      {"ordla", {"libc6", "libqt6widgets6", "qt6-qpa-plugins"}, {}},
      {"garvel", {"libc6", "libqt6widgets6", "qt6-qpa-plugins"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.package);
    const std::string depends = RunCommand("dpkg-deb -f " + Quote(Packages::Get().Path(c.package)) + " Depends").output;
    for (const std::string& name : c.present) EXPECT_NE(depends.find(name), std::string::npos) << name << " in " << depends;
    // The names are searched as substrings: "libqt6" rules out every dependency that contains it,
    // whatever follows, and "libcurl" does the same for each variant of that library.
    for (const std::string& name : c.absent) EXPECT_EQ(depends.find(name), std::string::npos) << name << " in " << depends;
  }
}

TEST(Packages, LintianFindsNoError) {
  if (const std::string missing = MissingPrerequisite(); !missing.empty()) GTEST_SKIP() << missing;
  ASSERT_EQ(Packages::Get().error(), "");
  // With --fail-on error, warnings alone leave the exit status at 0. A display limit of 0 lifts
  // the cap on repeated tags, so the printed record is complete.
  std::string command = "lintian --fail-on error --tag-display-limit 0";
  for (const char* package : kPackages) command += " " + Quote(Packages::Get().Path(package));
  const auto lint = RunCommand(command + " 2>&1");
  // The warnings stay in the test's output for the record.
  std::cout << "lintian:\n" << lint.output;
  EXPECT_EQ(lint.status, 0) << lint.output;
  // lintian starts an error line with "E: ", so this holds the text to the same rule as the exit
  // status.
  EXPECT_EQ(lint.output.find("E: "), std::string::npos);
}

TEST_F(InstalledPackages, FilesLandWhereTheSystemLooksForThem) {
  const struct {
    const char* path;
    bool executable;
  } files[] = {
      {"/usr/bin/mevrix", true},
      {"/etc/mevrix/mevrix.ini", false},
      {"/lib/systemd/system/mevrix.service", false},
      {"/lib/systemd/system/mevrix.timer", false},
      {"/etc/systemd/system/timers.target.wants/mevrix.timer", false},  // enabled on install
      {"/usr/share/man/man1/mevrix.1.gz", false},
      {"/usr/share/doc/mevrix/copyright", false},
      {"/usr/bin/ordla", true},
      {"/usr/share/applications/ordla.desktop", false},
      {"/usr/share/icons/hicolor/48x48/apps/ordla.png", false},
      {"/usr/share/man/man1/ordla.1.gz", false},
      {"/usr/bin/garvel", true},
      {"/usr/lib/garvel/BASE/Smart", false},
      {"/usr/share/applications/garvel.desktop", false},
      {"/usr/share/icons/hicolor/128x128/apps/garvel.png", false},
      {"/usr/lib/systemd/user/garvel-check.timer", false},
      {"/usr/share/man/man1/garvel.1.gz", false},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.path);
    // exists follows symbolic links, so a link that leads nowhere fails here just like a missing
    // file.
    EXPECT_TRUE(fs::exists(file.path));
    // For root, X_OK succeeds on a plain file only when at least one execute bit is set. The
    // comparison therefore checks the packaged mode both ways: programs have the bit and data
    // files do not.
    EXPECT_EQ(::access(file.path, X_OK) == 0, file.executable);
  }
  struct Program {
    const char* name;
    const char* help_mentions;
  };
  for (const Program& program : {Program{"mevrix", "/etc/mevrix/mevrix.ini"}, Program{"ordla", "--batch"},
                                 Program{"garvel", "--batch"}}) {
    SCOPED_TRACE(program.name);
    const auto version = RunCommand(std::string(program.name) + " --version 2>&1");
    EXPECT_EQ(version.status, 0);
    // The whole output is compared, with stderr joined in, so a stray warning at start-up fails
    // the test as well as a wrong version.
    EXPECT_EQ(version.output, std::string(program.name) + " " PROJECT_VERSION "\n");
    const auto help = RunCommand(std::string(program.name) + " --help 2>&1");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find(program.help_mentions), std::string::npos) << help.output;
    // The order of the redirections matters: stderr is first pointed at the captured output and
    // only then is stdout dropped, which leaves just the warnings of man. The other way round both
    // would vanish and the check would pass for any page.
    const auto manual = RunCommand(std::string("man --warnings -l /usr/share/man/man1/") + program.name +
                                   ".1.gz 2>&1 >/dev/null");
    EXPECT_EQ(manual.output, "");
  }
  // The installed windows open with what their packages brought (offscreen here).
  test_support::TempDir home;
  const std::string console = home.File("console");
  // Creates the base in the home folder that the window is opened on next, so a failure here ends
  // the test before the screenshot.
  ASSERT_EQ(RunCommand("ordla --batch create-base --home " + Quote(console) + " >/dev/null 2>&1").status, 0);
  const auto console_picture = RunCommand("QT_QPA_PLATFORM=offscreen ordla --home " + Quote(console) +
                                          " --screenshot " + Quote(home.File("ordla.png")) + " 2>&1");
  EXPECT_EQ(console_picture.status, 0) << console_picture.output;
  EXPECT_TRUE(fs::exists(home.File("ordla.png")));
  const auto watchdog_picture = RunCommand("QT_QPA_PLATFORM=offscreen garvel --ini " + Quote(home.File("garvel.ini")) +
                                           " --screenshot " + Quote(home.File("garvel.png")) + " 2>&1");
  EXPECT_EQ(watchdog_picture.status, 0) << watchdog_picture.output;
  EXPECT_TRUE(fs::exists(home.File("garvel.png")));
}

TEST_F(InstalledPackages, UnitsVerifyAndTheAgentsServiceWritesItsFileAsTheServiceUser) {
  for (const char* unit : {"/lib/systemd/system/mevrix.service", "/lib/systemd/system/mevrix.timer"}) {
    const auto verify = RunCommand(std::string("systemd-analyze verify ") + unit + " 2>&1");
    EXPECT_EQ(verify.status, 0) << unit << ": " << verify.output;
  }
  // A user manager wants a runtime folder of its own.
  test_support::TempDir runtime;
  ::chmod(runtime.path().c_str(), 0700);
  const auto user_units = RunCommand(
      "XDG_RUNTIME_DIR=" + runtime.path().string() + " systemd-analyze --user verify /usr/lib/systemd/user/garvel-check.service /usr/lib/systemd/user/garvel-check.timer "
      "2>&1");
  EXPECT_EQ(user_units.status, 0) << user_units.output;
  ASSERT_EQ(RunCommand("getent passwd mevrix >/dev/null").status, 0) << "no service user";

  // Kept for the comparison at the end: a run of the service must leave the administrator's
  // settings byte for byte as they were.
  const std::string settings_before = ReadBytes("/etc/mevrix/mevrix.ini");
  const std::string unit = ReadBytes("/lib/systemd/system/mevrix.service");
  const std::string exec_start = UnitValue(unit, "ExecStart");
  // An exact match also rules out arguments and systemd's prefix characters such as "-", which the
  // shell command in the setpriv branch below could not carry out.
  ASSERT_EQ(exec_start, "/usr/bin/mevrix");
  // Files an earlier installation left in the output folder are not this run's; they
  // are left as they are (the purge keeps them too).
  std::map<std::string, std::string> before;
  // Maps each path to its content. Later a file counts as written when its path is new or its
  // bytes differ; times are not looked at.
  for (const auto& entry : fs::directory_iterator("/var/spool/mevrix")) before[entry.path().string()] = ReadBytes(entry.path().string());
  std::string how;
  test_support::RunResult run;
  // This folder exists only while systemd is the running init. Having systemctl installed is not
  // enough, as in a container.
  if (fs::is_directory("/run/systemd/system")) {
    how = "systemctl start";
    run = RunCommand("systemctl start mevrix.service 2>&1");
  } else {
    // No systemd here: the unit's command as its user, in its folder, with its groups.
    how = "setpriv";
    const std::string groups = UnitValue(unit, "SupplementaryGroups");
    // setpriv changes the ids but keeps root's environment, so HOME is set by hand. It also
    // refuses a new group id without a decision on supplementary groups, hence --clear-groups when
    // the unit names none.
    run = RunCommand("cd " + UnitValue(unit, "WorkingDirectory") + " && env HOME=/var/lib/mevrix setpriv --reuid=" +
                     UnitValue(unit, "User") + " --regid=" + UnitValue(unit, "Group") +
                     (groups.empty() ? std::string(" --clear-groups ") : " --groups=" + groups + " ") + exec_start +
                     " </dev/null 2>&1");
  }
  ASSERT_EQ(run.status, 0) << how << ": " << run.output;

  std::vector<fs::path> written;
  for (const auto& entry : fs::directory_iterator("/var/spool/mevrix")) {
    const auto earlier = before.find(entry.path().string());
    if (earlier == before.end() || earlier->second != ReadBytes(entry.path().string())) written.push_back(entry.path());
  }
  // Has to stop the test on failure, since everything below works on written[0].
  ASSERT_EQ(written.size(), 1u) << how;
  // What the run wrote goes with the test; an earlier file it rewrote gets its bytes back.
  struct Restore {
    std::string path;
    std::optional<std::string> bytes;
    // A destructor does the cleaning up, so it also happens when one of the assertions below
    // returns early. Without saved bytes the file is new and gets deleted.
    ~Restore() {
      if (bytes) {
        test_support::WriteBytes(path, *bytes);
      } else {
        // The overload with an error code does not throw, and an exception leaving a destructor
        // would end the test program.
        std::error_code ignored;
        fs::remove(path, ignored);
      }
    }
  } restore{written[0].string(), before.count(written[0].string()) ? std::optional(before[written[0].string()]) : std::nullopt};
  struct stat info{};
  ASSERT_EQ(::stat(written[0].c_str(), &info), 0);
  const passwd* service_user = ::getpwnam("mevrix");
  ASSERT_NE(service_user, nullptr);
  EXPECT_EQ(info.st_uid, service_user->pw_uid) << "written by the service user";
  const auto file = shared::ini::ProfileFile::FromText(ReadBytes(written[0].string()));
  EXPECT_EQ(file.ReadString("Info", "Param_0", ""), "/usr/bin/mevrix v.1.33");
  // The name is converted to cp1251 before its case is folded, and the service user's name stands
  // in when no seat user is found.
  const std::string expected_user =
      shared::text::FoldCase(shared::text::Utf8ToCp1251(platform::SeatUserName("/").value_or("mevrix")));
  EXPECT_EQ(file.ReadString("Info", "Current_User_Name", ""), expected_user);
  // Only the presence of a signature is checked here, not its value.
  EXPECT_NE(file.ReadString("Signature", "0", ""), "");
  struct stat memory{};
  ASSERT_EQ(::stat("/var/lib/mevrix/registry.reg", &memory), 0) << "the registry memory";
  // The registry file has to belong to the service user, not to root, who started the run.
  EXPECT_EQ(memory.st_uid, service_user->pw_uid);
  EXPECT_EQ(ReadBytes("/etc/mevrix/mevrix.ini"), settings_before);
}

}  // namespace
