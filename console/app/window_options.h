#pragma once

// ordla's options of the window run (everything but --batch): where the program folder
// is, and the unattended picture of the main window.

#include <string>
#include <vector>

namespace console::app {

enum class WindowTab { kArchive, kCurrent, kAdditional };

struct WindowOptions {
  std::string home;        // the program folder; empty: beside the program or the user's data folder
  std::string screenshot;  // PNG file; empty: the window runs for the administrator
  // Node texts joined by "\" from a top-level node down, e.g.
  // "Неоприходованная техника\PC-01"; a leading "\" as in the tree's paths is allowed.
  std::string select;
  WindowTab tab = WindowTab::kArchive;
};

// `arguments` without the program name, system text (code page 1251). Returns the
// complaint, empty when the options are right.
std::string ParseWindowOptions(const std::vector<std::string>& arguments, WindowOptions& options);

// The lines --help adds for the window.
const char* WindowUsage();

}  // namespace console::app
