/*
 * Builds a whole working setup in one constructor: folders, empty tables, an ini file, then the
 * started core and the update object over it. A test passes files to Load, which puts them on disk
 * and hands their names to the update, and then examines the tree in core. Computer finds a node
 * there by its MAC. The tables and the clock share one fixed time, and waits return at once.
 */
#pragma once

// A started console on a fresh base in a temporary program folder, with the real
// archive update to load configuration files into it: what the view reads is what the
// update wrote.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/archive/console_core.h"
#include "console/archive/tables.h"
#include "console/update/update_inf.h"
#include "platform/api/file_system.h"
#include "shared/text/codepage.h"
#include "shared/util/clock.h"
#include "tests/support/fake_questions.h"
#include "tests/support/fleet/fleet_generator.h"
#include "tests/support/temp_dir.h"

namespace console::view::testing {

inline constexpr shared::text::DateTime kNow{2024, 3, 5, 14, 7, 0, 0};

struct NoSleep : archive::tree::Sleeper {
  void Sleep(int) override {}
};

struct ViewWorld {
  // The text of `setup` lands at the end of [Setup], right before the [Users] header, so each line
  // in it must end with "\r\n": "X=1" alone would give "X=1[Users]".
  explicit ViewWorld(const std::string& setup = "") {
    std::filesystem::create_directories(base);
    std::filesystem::create_directories(collection);
    EXPECT_TRUE(archive::CreateEmptyTables(base, kNow).ok());
    Write(program + "ordla.ini", "[Program]\r\nMainProgram=" + program + "ordla " + std::string(archive::kVersion) +
                                     "\r\n[Setup]\r\nLogOfMovingSize=10\r\nINIpath=" + collection + "\r\n" + setup +
                                     "[Users]\r\nADMIN=0\r\n");
    archive::ConsoleEnvironment environment;
    environment.logon_name = "admin";
    environment.computer_name = "pc1";
    environment.lock_folder = program + "lock";
    environment.executable_path = program + "ordla";
    environment.defaults = archive::PlatformDefaults{program + "ordla.tmp", program + "DATA"};
    core = std::make_unique<archive::ConsoleCore>(program, clock, sleeper, startup_questions, environment);
    EXPECT_TRUE(core->StartUp().go_on);
    EXPECT_TRUE(core->FirstActivation().go_on);
    inf = std::make_unique<update::TUpdateInf>(*core, clock, update_questions);
    inf->FormCreate();
    inf->FormActivate();
    inf->options().copy_files = false;
  }
  // ASSERT_TRUE returns from its function, which a constructor does not allow, hence this void
  // helper. A failure ends Write only; the caller goes on.
  static void Write(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(platform::ReplaceFile(path, bytes).ok());
  }
  // Writes the files into the collection folder and loads them into the archive.
  void Load(const std::vector<test_support::fleet::FleetFile>& files) {
    std::vector<std::string> names;
    for (const auto& file : files) {
      Write(collection + file.name, file.content);
      names.push_back(file.name);
    }
    inf->set_current_folder(collection);
    ASSERT_TRUE(inf->AddNew(names).ok());
  }
  // The computer node whose network-address child holds `mac`.
  archive::tree::NodeHandle Computer(const std::string& mac) const {
    // The comparison is exact, case included. The first match in pre-order wins, and kNoNode means
    // there was none.
    for (archive::tree::NodeHandle node : core->model().PreOrder()) {
      if (core->model().IsComputer(node) && core->model().ComputerMac(node) == mac) return node;
    }
    return archive::tree::kNoNode;
  }

  // Declaration order matters: the paths below are built from dir, and destruction runs backwards,
  // so inf goes before core, and the folder last.
  test_support::TempDir dir;
  std::string program = dir.path().string() + "/";
  std::string base = program + "BASE/";
  std::string collection = program + "DATE/";
  shared::FixedClock clock{kNow};
  NoSleep sleeper;
  test_support::FakeQuestions startup_questions{false};
  test_support::FakeQuestions update_questions{true};
  std::unique_ptr<archive::ConsoleCore> core;
  std::unique_ptr<update::TUpdateInf> inf;
};

}  // namespace console::view::testing
