// The real agent on two fixture machines writes one folder; the real watchdog, run in
// its batch mode, reports what changed there and nothing twice.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"
#include "tests/support/fixture_machine.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

using shared::ini::ProfileFile;
using test_support::FixtureMachine;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

// What one run of the watchdog gave, as Office::Watch fills it in: the exit status, everything
// printed, and the lines picked out of that text.
struct Check {
  int status = -1;
  std::string out;  // UTF-8
  std::vector<std::string> computers;  // the computer node lines
};

// Replaces every occurrence. The search goes on behind the inserted text, so a replacement that
// contains the pattern ends too: for machine 0 "PC-01" is replaced by itself. The pattern must not
// be empty, and one that is not found leaves the text as it was without any sign.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Two agents and one watchdog around a shared folder. Collect(n) lets machine n write its file
// there and Watch() runs the watchdog over the folder; a test alternates the two and compares what
// each check reports.
class Office {
 public:
  Office() {
    // WriteBytes and the programs get paths under these folders, and WriteBytes itself creates no
    // folder.
    std::filesystem::create_directories(folder_);
    std::filesystem::create_directories(home_);
    for (int n = 0; n < 2; ++n) {
      const std::string settings =
          "[Program]\r\nAutor=x\r\nClearThisFile=0\r\nOutputDir=" + folder_ + "/\r\n[Hidden]\r\nSignature=1\r\n";
      machines_[n].SetSettings(settings);
      machines_[n].SetMachine(Machine(n, "512", "05.03.2004 09:07:03"));
      // The computer name stands in the registry as well as in the machine description, so both
      // get the same number: machine 1 becomes PC-02 in each.
      WriteBytes(machines_[n].File("registry/system.reg"),
                 Replaced(test_support::kComputerNameKey, "PC-01", "PC-0" + std::to_string(n + 1)));
    }
    // The signature check stays on, which the edited file at the end of the batch test depends on.
    WriteBytes(ini_, "[Config]\r\nNoSignatureCheck=0\r\nLOG_FileName=" + log_ + "\r\n[CheckDirs]\r\nPath_0=" +
                         folder_ + "\r\nCount_0=0\r\n");
  }

  // The patterns are case sensitive, so the name is replaced once in small and once in capital
  // letters. Memory and clock are matched together with their keys, which keeps an equal number
  // elsewhere in the text from being changed.
  static std::string Machine(int n, const std::string& memory, const std::string& now) {
    std::string ini = Replaced(test_support::kDefaultMachine, "00A0C9123456", Mac(n));
    ini = Replaced(ini, "pc-01", "pc-0" + std::to_string(n + 1));
    ini = Replaced(ini, "PC-01", "PC-0" + std::to_string(n + 1));
    ini = Replaced(ini, "MemoryMb=512", "MemoryMb=" + memory);
    return Replaced(ini, "Now=05.03.2004 09:07:03", "Now=" + now);
  }
  // Also the name of the file the agent writes, see File(); two different addresses keep the
  // machines from overwriting each other in the shared folder.
  static std::string Mac(int n) { return n == 0 ? "00A0C9123456" : "00A0C9654321"; }

  FixtureMachine& machine(int n) { return machines_[n]; }
  std::string File(int n) const { return folder_ + "/" + Mac(n); }
  const std::string& log() const { return log_; }

  // A failed ASSERT leaves only this function, so the calling test goes on to its own checks after
  // it.
  void Collect(int n) {
    const auto run = machines_[n].Run();
    ASSERT_EQ(run.status, 0) << run.output;
  }

  // Every call uses the same home and ini, so whatever the watchdog keeps there between runs is
  // found by the next call. Standard error is joined to the output so that a failed expectation
  // shows it.
  Check Watch() const {
    const std::string command = "HOME='" + home_ + "' XDG_DATA_HOME='" + home_ + "/data' XDG_CONFIG_HOME='" + home_ +
                                "/config' '" + GARVEL_BINARY + "' --batch --ini '" + ini_ + "' 2>&1";
    const test_support::RunResult run = test_support::RunCommand(command);
    Check check;
    check.status = run.status;
    check.out = run.output;
    size_t start = 0;
    // Only lines closed by a line feed are looked at; a last piece without one stays in `out` but
    // is not searched.
    for (size_t end = check.out.find('\n'); end != std::string::npos; start = end + 1, end = check.out.find('\n', start)) {
      const std::string line = check.out.substr(start, end - start);
      // rfind with position 0 is a test for a prefix. The leading tab is part of the match and is
      // cut off before the line is stored.
      if (line.rfind("\tКомпьютер :", 0) == 0) check.computers.push_back(line.substr(1));
    }
    return check;
  }

 private:
  // Must stay the first member: the paths below are built from it during construction, and as it
  // is destroyed last the folder outlives the machines.
  TempDir dir_;
  std::string folder_ = dir_.File("cfg");
  std::string home_ = dir_.File("home");
  std::string ini_ = dir_.File("garvel.ini");
  std::string log_ = dir_.File("garvel.log");
  FixtureMachine machines_[2];
};

// ReadBytes returns an empty string for a file it cannot open, so a missing file raises no error
// here.
bool HasChanges(const std::string& file) {
  return !ProfileFile::FromText(ReadBytes(file)).ReadKeys("Config_changes").empty();
}

TEST(GarvelBatch, ReportsEveryChangeOfTheAgentsOnceAndEveryBrokenSignature) {
  Office office;
  office.Collect(0);
  office.Collect(1);
  // The number of computers to expect is taken from the files themselves, so the test does not
  // assume that both first runs record a change.
  const size_t with_changes = (HasChanges(office.File(0)) ? 1 : 0) + (HasChanges(office.File(1)) ? 1 : 0);

  ASSERT_GT(with_changes, 0u) << "a first run of the agent records its findings";
  const Check first = office.Watch();
  EXPECT_EQ(first.status, with_changes > 0 ? 1 : 0) << first.out;
  EXPECT_EQ(first.computers.size(), with_changes) << first.out;
  EXPECT_NE(first.out.find("увеличилось с 0 до 2"), std::string::npos) << first.out;
  EXPECT_FALSE(ReadBytes(office.log()).empty());

  // Nothing was written since the first check, so status 0 and no computers show that reported
  // changes are not repeated.
  const Check second = office.Watch();
  EXPECT_EQ(second.status, 0) << second.out;
  EXPECT_TRUE(second.computers.empty()) << second.out;

  // Only machine 0 runs again, with more memory and on the next day. The file of machine 1 stays
  // as it was, which is why exactly one computer is expected.
  office.machine(0).SetMachine(Office::Machine(0, "1024", "06.03.2004 10:00:00"));
  office.Collect(0);
  const Check changed = office.Watch();
  EXPECT_EQ(changed.status, 1) << changed.out;
  ASSERT_EQ(changed.computers.size(), 1u) << changed.out;
  EXPECT_NE(changed.computers[0].find("PC-01"), std::string::npos) << changed.out;
  EXPECT_NE(changed.out.find("\t\t06.03.2004"), std::string::npos) << "the lines of the new day" << changed.out;
  // The lines of the first day were reported by the first check and must not come back along with
  // the new ones.
  EXPECT_EQ(changed.out.find("\t\t05.03.2004"), std::string::npos) << changed.out;

  const Check after = office.Watch();
  EXPECT_EQ(after.status, 0) << after.out;
  EXPECT_TRUE(after.computers.empty()) << after.out;

  // The check just before was silent and machine 1 has not run since, so the changed byte is the
  // only thing left to report. The edit keeps the length of the file.
  std::string bytes = ReadBytes(office.File(1));
  const size_t at = bytes.find("Computer_Name=");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 1] = 'O';  // "COmputer_Name": the key still reads, the signature no longer matches
  WriteBytes(office.File(1), bytes);
  const Check edited = office.Watch();
  EXPECT_EQ(edited.status, 1) << edited.out;
  ASSERT_EQ(edited.computers.size(), 1u) << edited.out;
  EXPECT_NE(edited.computers[0].find("PC-02"), std::string::npos) << edited.out;
  EXPECT_NE(edited.out.find("=Garvel : нет или неверна подпись файла "), std::string::npos) << edited.out;
}

// A picture of the results page is taken without anybody at the screen: a message of
// the check (here the log that cannot be written) goes to standard error instead of a
// box that would wait for a click.
TEST(GarvelScreenshot, ResultsPageOfACheckWithAMessageIsSavedUnattended) {
  // Office serves here only to produce a configuration file; the watchdog gets an ini of its own,
  // whose log lies in a folder that is never created.
  Office office;
  office.Collect(0);
  TempDir dir;
  const std::string ini = dir.File("garvel.ini");
  const std::string picture = dir.File("results.png");
  WriteBytes(ini, "[Config]\r\nLOG_FileName=" + dir.File("missing/garvel.log") + "\r\n[CheckDirs]\r\nPath_0=" +
                      std::filesystem::path(office.File(0)).parent_path().string() + "\r\n");
  // Both display variables are removed so that the program cannot open a window on the desktop of
  // whoever runs the test. Should it wait for a click after all, timeout ends it after 120 seconds
  // with a status other than 0.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY LSAN_OPTIONS=suppressions='" +
                              std::string(LSAN_SUPPRESSIONS) + "' HOME='" + dir.File("home") + "' XDG_DATA_HOME='" +
                              dir.File("home/data") + "' timeout 120 '" + GARVEL_BINARY + "' --ini '" + ini +
                              "' --screenshot '" + picture + "' --page results 2>&1";
  const test_support::RunResult run = test_support::RunCommand(command);
  EXPECT_EQ(run.status, 0) << run.output;
  // The name of the log in the joined output shows that the message really was raised, so the
  // picture was taken in the case meant here.
  EXPECT_NE(run.output.find("garvel.log"), std::string::npos) << run.output;
  // A rough lower bound that rules out an empty file, not a check of the picture. If there is no
  // file, file_size throws and the test fails by that.
  EXPECT_GT(std::filesystem::file_size(picture), 1000u);
}

}  // namespace
