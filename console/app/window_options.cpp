/*
 * Turns the window run's arguments into a WindowOptions and holds the usage text for them. Parsing
 * takes the arguments in order and returns at the first complaint, so the options may already be
 * partly filled when one comes back. The rule that ties options to each other is checked once the
 * whole list has been read.
 */
#include "console/app/window_options.h"

#include <map>

namespace console::app {

const char* WindowUsage() {
  return "Usage: ordla [--home DIR] [--screenshot FILE [--select PATH] [--tab archive|current|additional]]\n"
         "  opens the console's window on the archive of the program folder DIR\n"
         "  --screenshot FILE  opens the window unattended (questions answered no, messages on standard\n"
         "                     error), saves a PNG picture of it and exits: 0 done, 1 the file could not\n"
         "                     be written, 2 bad options or no node at PATH\n"
         "  --select PATH      the node selected in the picture: node texts joined by \"\\\",\n"
         "                     e.g. \"Top node\\Department\\PC-01\"\n"
         "  --tab NAME         the tab of the right pane shown in the picture (default: archive)\n";
}

std::string ParseWindowOptions(const std::vector<std::string>& arguments, WindowOptions& options) {
  static const std::map<std::string, std::string WindowOptions::*> kValues = {
      {"--home", &WindowOptions::home},
      {"--screenshot", &WindowOptions::screenshot},
      {"--select", &WindowOptions::select},
  };
  static const std::map<std::string, WindowTab> kTabs = {
      {"archive", WindowTab::kArchive}, {"current", WindowTab::kCurrent}, {"additional", WindowTab::kAdditional}};
  bool picture_only = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool is_tab = argument == "--tab";
    const auto value = kValues.find(argument);
    if (!is_tab && value == kValues.end()) return "unknown argument: " + argument;
    if (i + 1 >= arguments.size() || arguments[i + 1].empty()) return argument + " needs a value";
    // Taking the value moves i on, so the loop's own step lands on the next option. A value that
    // looks like an option is still a value: "--home --tab" makes "--tab" the folder.
    const std::string& given = arguments[++i];
    if (is_tab) {
      const auto tab = kTabs.find(given);
      if (tab == kTabs.end()) return "unknown tab: " + given + " (archive, current or additional)";
      options.tab = tab->second;
      picture_only = true;
      continue;
    }
    options.*(value->second) = given;
    if (argument == "--select") picture_only = true;
  }
  // Checked after the loop so that the order of options does not matter: "--select A --screenshot
  // f.png" passes just as the reverse does.
  if (picture_only && options.screenshot.empty()) return "--select and --tab go with --screenshot";
  return {};
}

}  // namespace console::app
