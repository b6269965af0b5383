#pragma once

// A console core started in the test's own process over a program folder that the
// real `ordla` of an end-to-end test uses too: for changes of the tree made as the
// window would make them, saved by the core's closing.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/archive/console_core.h"
#include "shared/util/clock.h"
#include "tests/support/fake_questions.h"

namespace test_support {

// The environment of a console over `program`: its lock and default folders under
// `data` (both with their trailing separator).
inline console::archive::ConsoleEnvironment ConsoleEnvironmentFor(const std::string& program, const std::string& data,
                                                                  const std::string& computer_name = "admin-pc") {
  console::archive::ConsoleEnvironment environment;
  environment.logon_name = "admin";
  environment.computer_name = computer_name;
  environment.lock_folder = data + "lock";
  environment.executable_path = program + "ordla";
  environment.defaults = console::archive::PlatformDefaults{data + "ordla.tmp", data + "DATA"};
  return environment;
}

// Starts the core over `program` (its lock and default folders under `data`, both with
// their trailing separator), lets
// `work` see or change the tree, marks the tree changed and closes; returns what the
// closing said.
inline console::archive::CoreOutcome WithConsoleTree(const std::string& program, const std::string& data,
                                                     const shared::text::DateTime& now,
                                                     const std::function<void(console::archive::tree::TreeModel&)>& work) {
  struct NoSleep : console::archive::tree::Sleeper {
    void Sleep(int) override {}
  } sleeper;
  FakeQuestions questions(false);
  shared::FixedClock clock{now};
  console::archive::ConsoleCore core(program, clock, sleeper, questions, ConsoleEnvironmentFor(program, data));
  console::archive::CoreOutcome failed;
  failed.go_on = false;
  if (!core.StartUp().go_on || !core.FirstActivation().go_on) {
    ADD_FAILURE() << "the console did not start";
    return failed;
  }
  work(core.model());
  core.model().SetChanged(true);
  return core.Close();
}

}  // namespace test_support
