// The window options of ordla's command line.

#include "console/app/window_options.h"

#include <gtest/gtest.h>

namespace console::app {
namespace {

TEST(WindowOptions, ParsesTheWindowAndThePictureOptions) {
  struct Case {
    std::vector<std::string> arguments;
    std::string complaint;  // empty: accepted
    WindowOptions expected;
  };
  // --tab ahead of --screenshot is accepted, so whether the two go together can only be judged
  // once all arguments are read. --tab archive alone is refused although kArchive is also the tab
  // expected without the option, so the parser must notice that the option was given, not look at
  // its value. An empty string counts as a missing value, as --home shows.
  const std::vector<Case> cases = {
      {{}, "", {}},
      {{"--home", "/p"}, "", {"/p", "", "", WindowTab::kArchive}},
      {{"--screenshot", "a.png", "--select", "A\\B", "--tab", "additional"},
       "",
       {"", "a.png", "A\\B", WindowTab::kAdditional}},
      {{"--tab", "current", "--screenshot", "a.png"}, "", {"", "a.png", "", WindowTab::kCurrent}},
      {{"--select", "A"}, "--select and --tab go with --screenshot", {}},
      {{"--tab", "archive"}, "--select and --tab go with --screenshot", {}},
      {{"--screenshot", "a.png", "--tab", "other"}, "unknown tab: other (archive, current or additional)", {}},
      {{"--screenshot"}, "--screenshot needs a value", {}},
      {{"--home", ""}, "--home needs a value", {}},
      {{"--page", "x"}, "unknown argument: --page", {}},
      {{"report"}, "unknown argument: report", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    WindowOptions options;
    EXPECT_EQ(ParseWindowOptions(c.arguments, options), c.complaint);
    // Rejected input is judged by its complaint alone; what options holds after a refusal is left
    // open.
    if (!c.complaint.empty()) continue;
    EXPECT_EQ(options.home, c.expected.home);
    EXPECT_EQ(options.screenshot, c.expected.screenshot);
    EXPECT_EQ(options.select, c.expected.select);
    EXPECT_EQ(options.tab, c.expected.tab);
  }
}

}  // namespace
}  // namespace console::app
