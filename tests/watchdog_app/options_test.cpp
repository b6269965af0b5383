/*
 * Checks the command-line parser twice over: a table pins the verdict and the exact error text for
 * good and bad arguments, then one accepted line is parsed again to see that its values land in
 * Options.
 */
#include "watchdog/app/garvel_app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace watchdog::app {
namespace {

TEST(GarvelOptions, ParsesEveryOptionAndRefusesWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::string error;
  };
  // An accepted line must leave the error empty. The trace takes args.front(), so each case needs
  // at least one argument.
  const std::vector<Case> cases = {
      {{"--batch", "--ini", "/x/garvel.ini"}, true, ""},
      {{"--screenshot", "a.png", "--page", "rules"}, true, ""},
      {{"--help"}, true, ""},
      {{"--page", "other"}, false, "unknown page: other"},
      {{"--ini"}, false, "missing value after --ini"},
      {{"--frobnicate"}, false, "unknown argument: --frobnicate"},
      {{"--batch", "--screenshot", "a.png"}, false, "--batch and --screenshot exclude each other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    Options options;
    std::string error;
    EXPECT_EQ(ParseOptions(c.args, options, error), c.ok);
    EXPECT_EQ(error, c.error);
  }
  Options options;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--batch", "--ini", "/x/garvel.ini"}, options, error));
  EXPECT_TRUE(options.batch);
  EXPECT_EQ(options.ini, "/x/garvel.ini");
}

}  // namespace
}  // namespace watchdog::app
