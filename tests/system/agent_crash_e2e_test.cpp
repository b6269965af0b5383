// The real agent killed at each step of its run, as kill -9 would kill it, leaves a
// configuration file whose signature the real watchdog accepts, and the next run is a
// good one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/ini/profile_file.h"
#include "shared/signature/make_signature.h"
#include "tests/support/fixture_machine.h"
#include "tests/support/ftp_server.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

using shared::ini::ProfileFile;
using test_support::FixtureMachine;
using test_support::ReadBytes;
using test_support::RunResult;
using test_support::TempDir;
using test_support::WriteBytes;

constexpr char kBadSignature[] = "нет или неверна подпись файла";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The machine of the n-th run: another clock and another memory size every time, so
// that every run has something to record.
std::string MachineOfRun(int n) {
  std::string ini = Replaced(test_support::kDefaultMachine, "MemoryMb=512", "MemoryMb=" + std::to_string(512 + 64 * n));
  const std::string minute = (n < 10 ? "0" : "") + std::to_string(n % 60);
  return Replaced(ini, "Now=05.03.2004 09:07:03", "Now=05.03.2004 10:" + minute + ":00");
}

RunResult RunKilledAt(const FixtureMachine& machine, const std::string& point) {
  ::setenv("INVENTORY_CRASH_AT", point.c_str(), 1);
  RunResult run = machine.Run();
  ::unsetenv("INVENTORY_CRASH_AT");
  return run;
}

bool Killed(const RunResult& run) { return run.status == -1 || run.status == 128 + 9; }

bool SignatureMatches(const std::string& text) {
  const ProfileFile file = ProfileFile::FromText(text);
  return file.ReadString("Signature", "0", "") == shared::signature::MakeSignature(file);
}

// The watchdog in its batch mode over one folder, with the signature check on.
class Watchdog {
 public:
  explicit Watchdog(const std::string& folder) {
    std::filesystem::create_directories(home_);
    WriteBytes(ini_, "[Config]\r\nNoSignatureCheck=0\r\n[CheckDirs]\r\nPath_0=" + folder + "\r\nCount_0=0\r\n");
  }

  RunResult Check() const {
    return test_support::RunCommand("HOME='" + home_ + "' XDG_DATA_HOME='" + home_ + "/data' XDG_CONFIG_HOME='" +
                                    home_ + "/config' '" + GARVEL_BINARY + "' --batch --ini '" + ini_ + "' 2>&1");
  }

 private:
  TempDir dir_;
  std::string home_ = dir_.File("home");
  std::string ini_ = dir_.File("garvel.ini");
};

#ifdef INVENTORY_CRASH_POINTS

TEST(AgentKilled, LeavesAFileWhoseSignatureTheWatchdogAccepts) {
  struct Case {
    const char* point;
    bool unchanged;  // the file is still the one of the run before, byte for byte
  };
  // The run writes twice: what it found before the host lookup, then the whole file.
  const std::vector<Case> cases = {
      {"agent.after_write_test", true}, {"agent.before_sign", true},          {"agent.after_sign", true},
      {"agent.before_write", true},     {"agent.after_write", false},         {"agent.before_host_lookup", false},
      {"agent.before_clock", false},    {"agent.after_clock", false},         {"agent.before_sign:2", false},
      {"agent.after_sign:2", false},    {"agent.before_write:2", false},      {"agent.after_write:2", false},
  };
  FixtureMachine machine;
  machine.SetSettings("[Program]\r\nAutor=x\r\nClearThisFile=0\r\n[Hidden]\r\nSignature=1\r\n");
  int n = 0;
  machine.SetMachine(MachineOfRun(n++));
  ASSERT_EQ(machine.Run().status, 0);
  ASSERT_TRUE(SignatureMatches(machine.Output()));
  const Watchdog watchdog(machine.File("program/DATE"));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    const std::string before = machine.Output();
    machine.SetMachine(MachineOfRun(n++));
    const RunResult killed = RunKilledAt(machine, c.point);
    ASSERT_TRUE(Killed(killed)) << "status " << killed.status << ": " << killed.output;

    const std::string left = machine.Output();
    EXPECT_EQ(left == before, c.unchanged);
    EXPECT_TRUE(SignatureMatches(left)) << left;
    EXPECT_EQ(ProfileFile::FromText(left).ReadString("Info", "MAC_Addr", ""), "00A0C9123456");
    EXPECT_EQ(test_support::FolderEntries(machine.File("program/DATE")), std::vector<std::string>{"00A0C9123456"});
    const RunResult check = watchdog.Check();
    EXPECT_EQ(check.output.find(kBadSignature), std::string::npos) << check.output;

    machine.SetMachine(MachineOfRun(n++));
    ASSERT_EQ(machine.Run().status, 0);
    EXPECT_TRUE(SignatureMatches(machine.Output()));
  }

  // Each of those changes of the memory size went into the file once.
  const ProfileFile last = ProfileFile::FromText(machine.Output());
  EXPECT_EQ(last.ReadString("Computer", "Memory_in_Mb", ""), std::to_string(512 + 64 * (n - 1)));
  EXPECT_EQ(watchdog.Check().output.find(kBadSignature), std::string::npos);

  // The check is a real one: an edit of the file is caught.
  std::string edited = machine.Output();
  edited.replace(edited.find("Memory_in_Mb="), 13, "Memory_In_Mb=");
  WriteBytes(machine.OutputPath(), edited);
  EXPECT_NE(watchdog.Check().output.find(kBadSignature), std::string::npos);
}

// A run killed inside the safe replacement of its file leaves the hidden temporary of
// that replacement; the next run of the same computer removes it, and never touches
// what the other computers sharing the folder have beside their files.
TEST(AgentKilled, NextRunRemovesTheTemporaryItsFileLeftAndNoOtherComputers) {
  FixtureMachine machine;
  machine.SetSettings("[Program]\r\nAutor=x\r\nClearThisFile=0\r\n[Hidden]\r\nSignature=1\r\n");
  machine.SetMachine(MachineOfRun(0));
  ASSERT_EQ(machine.Run().status, 0);
  const std::string folder = machine.File("program/DATE");
  WriteBytes(folder + "/.00A0C9123456.Ab12Cd", "[Info]\r\nMAC_Addr=00A0C9\r\n");
  WriteBytes(folder + "/.00A0C9654321.Zz9999", "another computer's write");
  machine.SetMachine(MachineOfRun(1));
  ASSERT_EQ(machine.Run().status, 0);
  EXPECT_FALSE(std::filesystem::exists(folder + "/.00A0C9123456.Ab12Cd"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/.00A0C9654321.Zz9999"));
  EXPECT_TRUE(SignatureMatches(machine.Output()));
}

// A host lookup that never returns ends the run by its guard. What the run wrote before
// it is on disk by then (so such a computer still has a file), signed; the next run
// goes on from it.
TEST(AgentKilled, AtTheHostLookupLeavesTheIdentitySigned) {
  FixtureMachine machine;
  machine.SetSettings("[Program]\r\nAutor=x\r\nClearThisFile=0\r\n[Hidden]\r\nSignature=1\r\n");
  machine.SetMachine(MachineOfRun(0));
  ASSERT_TRUE(Killed(RunKilledAt(machine, "agent.before_host_lookup")));
  const ProfileFile left = ProfileFile::FromText(machine.Output());
  EXPECT_TRUE(SignatureMatches(machine.Output()));
  EXPECT_EQ(left.ReadString("Info", "MAC_Addr", ""), "00A0C9123456");
  EXPECT_EQ(left.ReadString("Info", "Computer_Name", ""), "PC-01");
  EXPECT_EQ(left.ReadString("Info", "Current_User_Name", ""), "IVANOV");
  EXPECT_FALSE(left.HasKey("Info", "Record_Date"));  // no "write test" or any other stand-in
  EXPECT_EQ(left.ReadString("Signature", "1", ""), machine.OutputPath() + " 05.03.2004 10:00:00");

  machine.SetMachine(MachineOfRun(1));
  ASSERT_EQ(machine.Run().status, 0);
  const ProfileFile next = ProfileFile::FromText(machine.Output());
  EXPECT_TRUE(SignatureMatches(machine.Output()));
  EXPECT_EQ(next.ReadString("Info", "IP_Addr", ""), "192.168.0.10 Host: PC-01");
  EXPECT_EQ(next.ReadString("Info", "Record_Date", ""), "5.03.2004");
  EXPECT_EQ(next.ReadString("Computer", "Memory_in_Mb", ""), "576");
}

// Over FTP the remote file is replaced by the upload alone; a kill around it leaves the
// remote file signed and the working copy for the next run.
TEST(AgentKilled, AroundTheUploadLeavesSignedFilesOnBothSides) {
  TempDir server_root;
  std::filesystem::create_directories(server_root.path() / "inv");
  test_support::FtpServer server(server_root.path());
  ASSERT_GT(server.port(), 0);
  const std::string remote = (server_root.path() / "inv" / "00A0C9123456").string();
  FixtureMachine machine;
  machine.SetSettings("[Program]\r\nAutor=x\r\nClearThisFile=0\r\nOutputDir=ftp://" +
                      std::string(test_support::FtpServer::kUser) + ":" + test_support::FtpServer::kPassword +
                      "@127.0.0.1/inv:" + std::to_string(server.port()) + "\r\n[Hidden]\r\nSignature=1\r\n");
  int n = 0;
  machine.SetMachine(MachineOfRun(n++));
  ASSERT_EQ(machine.Run().status, 0);
  ASSERT_TRUE(SignatureMatches(ReadBytes(remote)));
  const Watchdog watchdog((server_root.path() / "inv").string());

  for (const char* point : {"agent.before_upload", "agent.after_upload"}) {
    SCOPED_TRACE(point);
    const std::string before = ReadBytes(remote);
    machine.SetMachine(MachineOfRun(n++));
    ASSERT_TRUE(Killed(RunKilledAt(machine, point)));
    EXPECT_EQ(ReadBytes(remote) == before, std::string(point) == "agent.before_upload");
    EXPECT_TRUE(SignatureMatches(ReadBytes(remote)));
    EXPECT_TRUE(SignatureMatches(ReadBytes(machine.File("temp/00A0C9123456"))));
    EXPECT_EQ(watchdog.Check().output.find(kBadSignature), std::string::npos);

    machine.SetMachine(MachineOfRun(n++));
    ASSERT_EQ(machine.Run().status, 0);
    EXPECT_TRUE(SignatureMatches(ReadBytes(remote)));
    EXPECT_FALSE(std::filesystem::exists(machine.File("temp/00A0C9123456")));
  }
}

#else

TEST(AgentKilled, NeedsABuildWithCrashPoints) { GTEST_SKIP() << "configure with INVENTORY_CRASH_POINTS=ON"; }

#endif

}  // namespace
