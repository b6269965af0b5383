#pragma once

// The console's window run: the start-up with its picture, the main window, the closing.

#include <functional>
#include <optional>
#include <string>

#include "console/app/batch.h"
#include "console/app/window_options.h"
#include "console/archive/questions.h"

namespace console::app {

// The base folder holds no tables: the warning, the offer of the empty pair of tables
// in that folder (a Linux installation ships none), else a table file the user picks
// (`pick_table` gives its path, empty when none was picked). The folder to use as the
// base, with its trailing separator; nothing when there is none.
std::optional<std::string> ChooseBaseFolder(console::archive::Questions& questions, const std::string& base,
                                            const std::string& warning, const std::function<std::string()>& pick_table);

// The batch run's PDF printing: the windows' printing of the report document, with a
// window-less Qt session of its own when none runs. Empty in a build without Qt.
PdfWriter BatchPdfWriter();

// The exit code of the run. A build without Qt says so and returns 2.
int RunWindow(const WindowOptions& options, int argc, char** argv);

}  // namespace console::app
