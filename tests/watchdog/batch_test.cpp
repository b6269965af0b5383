/*
 * Runs whole batch checks with RunBatch on a temporary folder of generated computer files, an ini
 * file and a fixed clock, then checks the exit code, the result tree, the texts said and what is
 * left on disk. A test prepares the ini and the files first and then calls Run; what one run saves
 * in the ini is what the next run on the same fixture starts from. The last test builds a tree by
 * hand to check the report text alone.
 */
#include "watchdog/core/batch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"
#include "shared/util/config_file_limit.h"
#include "tests/support/fleet/fleet_generator.h"
#include "tests/support/temp_dir.h"

namespace watchdog::core {
namespace {

using shared::text::Cp1251ToUtf8;
using shared::text::DateTime;
using shared::text::Ru;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

// The folder and ini paths are made from dir by their initializers, so dir has to be declared
// before them.
struct Fixture {
  TempDir dir;
  std::string folder = dir.File("cfg");
  std::string ini = dir.File("garvel.ini");
  shared::FixedClock clock{DateTime{2004, 7, 1, 12, 0, 0}};
  std::vector<std::string> said;  // UTF-8

  // The data folder holds the default log; garvel creates it at start-up.
  Fixture() {
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(dir.File("data"));
  }

  // Each call builds a new request, so only the disk and the collected texts carry over between
  // runs. The callback returns nothing: a question put through it cannot be answered with yes.
  BatchRun Run() {
    BatchRequest request;
    request.ini_path = ini;
    request.program_path = "/opt/garvel/garvel";
    request.defaults = DefaultSettings(dir.File("prog") + "/", dir.File("data") + "/");
    request.said = [this](const std::string& text) { said.push_back(Cp1251ToUtf8(text)); };
    return RunBatch(request, clock);
  }
  // Replaces the whole ini, so the last call wins. The keys must end with a line break, because
  // the next section header is joined straight to them; an empty string leaves a bare [Config].
  void Ini(const std::string& config_keys) {
    WriteBytes(ini, "[Config]\r\n" + config_keys + "[CheckDirs]\r\nPath_0=" + folder + "\r\nCount_0=0\r\n");
  }
  void Fleet(int computers, bool signed_files = true) {
    test_support::fleet::FleetOptions options;
    options.computers = computers;
    options.target_size = 3000;
    options.signed_files = signed_files;
    test_support::fleet::WriteFleet(folder, test_support::fleet::MakeFleet(options));
  }
};

TEST(RunBatch, RefusesSettingsThatGiveNothingToCheck) {
  struct Case {
    const char* name;
    void (*prepare)(Fixture&);
  };
  const std::vector<Case> cases = {
      {"missing ini", [](Fixture&) {}},
      {"ini without folders", [](Fixture& f) { WriteBytes(f.ini, "[Config]\r\nAutoRun=1\r\n"); }},
      {"ini that is a folder", [](Fixture& f) { std::filesystem::create_directories(f.ini); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // The folder has computers to check in every case, so the refusal comes from the ini and not
    // from an empty folder.
    f.Fleet(2);
    c.prepare(f);
    const BatchRun run = f.Run();
    EXPECT_EQ(run.exit_code, kBatchBadSettings);
    EXPECT_FALSE(run.error.empty());
    EXPECT_TRUE(run.tree.empty()) << "no check ran";
  }
}

TEST(RunBatch, ExitsWithOneWhileViolatorsAreFoundThenWithZero) {
  Fixture f;
  f.Ini("NoSignatureCheck=0\r\n");
  f.Fleet(5);
  const BatchRun first = f.Run();
  EXPECT_EQ(first.exit_code, kBatchViolators);
  EXPECT_EQ(first.outcome.violators, 5);
  // The first run stored the five computers' changes and their count in the ini, in place of the 0
  // that Ini() wrote. The same files therefore give nothing new.
  const BatchRun second = f.Run();
  EXPECT_EQ(second.exit_code, kBatchNoViolators) << BatchReport(second.tree);
  EXPECT_EQ(second.tree.size(), 2) << "the count was saved, so it is no change either";
  EXPECT_TRUE(second.error.empty()) << second.error;
}

TEST(RunBatch, SavesOnlyTheFolderCountsAndKeepsEveryOtherKey) {
  Fixture f;
  // Three files against a stored Count_0 of 7: the run has to correct the count, while the
  // hand-written Note beside it must survive.
  f.Fleet(3);
  WriteBytes(f.ini, Ru("[Config]\r\nLogin=admin\r\nExpandTree=1\r\nLOG_FileName=\r\n[CheckDirs]\r\nPath_0=" + f.folder +
                       "\r\nCount_0=7\r\nNote=ручная правка\r\n[Strings]\r\nText0=\r\nText1=lost\r\n"));
  ASSERT_EQ(f.Run().exit_code, kBatchViolators);
  const auto ini = shared::ini::ProfileFile::FromText(ReadBytes(f.ini));
  EXPECT_EQ(ini.ReadString("CheckDirs", "Count_0", ""), "3");
  EXPECT_EQ(ini.ReadString("CheckDirs", "Note", ""), Ru("ручная правка"));
  EXPECT_EQ(ini.ReadString("Config", "Login", ""), "admin");
  EXPECT_EQ(ini.ReadString("Config", "ExpandTree", ""), "1");
  EXPECT_FALSE(ini.HasKey("Config", "AutoRun")) << "the settings are not rewritten";
  EXPECT_EQ(ini.ReadString("Strings", "Text1", ""), "lost");
  // The remembered changes stand in a section named by the folder path, here with one key for each
  // of the three computers.
  EXPECT_EQ(ini.ReadKeys(f.folder).size(), 3u) << "the remembered changes";
}

TEST(RunBatch, RemovesStaleFilesOnlyWithoutWarning) {
  for (bool silence : {false, true}) {
    SCOPED_TRACE(silence);
    Fixture f;
    f.Fleet(2);
    f.Ini(std::string("DeleteOld=1\r\nDeleteOldValue=10\r\nDeleteOldCopy=0\r\nDeleteOldSilence=") +
          (silence ? "1" : "0") + "\r\n");
    const auto names = test_support::FolderEntries(f.folder);
    // Thirty years back from the real date, because the run's clock stands at 1 July 2004: a file
    // only a few years old today would still lie in its future.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 30);
    std::filesystem::last_write_time(std::filesystem::path(f.folder) / names[0], old);

    const BatchRun run = f.Run();
    EXPECT_EQ(std::filesystem::exists(std::filesystem::path(f.folder) / names[0]), !silence);
    const std::string report = BatchReport(run.tree);
    if (silence) {
      EXPECT_NE(report.find("Удален файл"), std::string::npos);
      EXPECT_TRUE(f.said.empty());
      // Of the two files one was deleted before the check, so one is left to count; in the other
      // branch the question stays unanswered and both are checked.
      EXPECT_EQ(run.outcome.files_checked, 1);
    } else {
      EXPECT_EQ(report.find("Удален файл"), std::string::npos);
      // Must stop the test on failure, since the next line indexes the first text.
      ASSERT_EQ(f.said.size(), 1u);
      EXPECT_NE(f.said[0].find("Удалить файл конфигурации ?"), std::string::npos) << f.said[0];
      EXPECT_EQ(run.outcome.files_checked, 2) << "the kept file is checked and listed";
    }
  }
}

TEST(RunBatch, CreatesTheMissingWorkFolder) {
  Fixture f;
  f.Fleet(1);
  f.Ini("UseWorkDir=1\r\nWorkDir=" + f.dir.File("work") + "\r\n");
  EXPECT_EQ(f.Run().exit_code, kBatchViolators);
  EXPECT_TRUE(std::filesystem::is_directory(f.dir.File("work")));
  // The streamed text is evaluated only when the expectation fails, so an empty list is never
  // indexed.
  EXPECT_TRUE(f.said.empty()) << f.said[0];
}

TEST(RunBatch, WritesTheCheckLogAsTheWindowDoes) {
  Fixture f;
  f.Fleet(1);
  f.Ini("LOG_FileName=" + f.dir.File("garvel.log") + "\r\n");
  ASSERT_EQ(f.Run().exit_code, kBatchViolators);
  const std::string log = Cp1251ToUtf8(ReadBytes(f.dir.File("garvel.log")));
  // Searching backwards from position 0 can match only at the start, so the log has to open with
  // this heading. Its second line is the program path from the request.
  EXPECT_EQ(log.rfind("Проверка изменений конфигураций компьютеров v.1.08\r\n/opt/garvel/garvel\r\n\r\nНачало проверки ", 0),
            0u)
      << log;
}

TEST(RunBatch, ExitsWithThreeWhenTheCheckCouldNotSeeEverything) {
  struct Case {
    const char* name;
    void (*prepare)(Fixture&);
    const char* reported;  // in the report (UTF-8)
  };
  // The first file is one byte over the limit, which gives the 1048577 in the message. The bytes
  // FF and FE never occur in UTF-8. The log's folder is never created, so the log cannot be
  // opened, yet the check itself runs to its closing line.
  const std::vector<Case> cases = {
      {"file above the limit",
       [](Fixture& f) { WriteBytes(f.folder + "/big", std::string(shared::kMaxConfigFileBytes + 1, 'x')); },
       "Файл слишком велик для файла конфигурации (1048577 байт), не проверен : "},
      {"name that is not UTF-8", [](Fixture& f) { WriteBytes(f.folder + "/\xFF\xFE", "[Info]\r\n"); },
       "Файл с нечитаемым именем не проверен : "},
      {"check log that cannot be written", [](Fixture& f) { f.Ini("LOG_FileName=" + f.dir.File("none/garvel.log") + "\r\n"); },
       "Окончание проверки"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.Ini("");
    f.Fleet(2);
    // Comes after Ini(""), because the log case writes the ini anew.
    c.prepare(f);
    const BatchRun run = f.Run();
    // An incomplete check outranks the violators in the exit code, though both computers are still
    // counted.
    EXPECT_EQ(run.exit_code, kBatchIncomplete);
    EXPECT_EQ(run.outcome.violators, 2) << "the violators are reported all the same";
    EXPECT_NE(BatchReport(run.tree).find(c.reported), std::string::npos) << BatchReport(run.tree);
  }
  // The same settings and number of computers without an obstacle give the ordinary code, so the
  // one above is due to what the case prepared.
  Fixture sound;
  sound.Ini("");
  sound.Fleet(2);
  EXPECT_EQ(sound.Run().exit_code, kBatchViolators);
}

TEST(BatchReport, GivesUtf8LinesWithTabsAndLineFeeds) {
  ResultTree tree;
  const int folder = tree.Add(-1, "/srv/cfg", kIconFolder);
  // The inner Add runs first and its index becomes the parent of the change line. Depths 0, 1 and
  // 2 give that many tabs in the report.
  tree.Add(tree.Add(folder, Ru("Компьютер :PC-01"), kIconComputer), "06.03.2004 09:00:00 0=ADDED x");
  EXPECT_EQ(BatchReport(tree), "/srv/cfg\n\tКомпьютер :PC-01\n\t\t06.03.2004 09:00:00 0=ADDED x\n");
}

}  // namespace
}  // namespace watchdog::core
