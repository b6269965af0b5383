#pragma once

// The console's operations without a window: `ordla --batch COMMAND [options]`. A run
// opens the archive through the same start-up as the window, so the access level,
// the protection rule and the locking of the archive apply to it alike; questions are
// answered as the command says instead of being shown.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "console/archive/console_core.h"
#include "shared/util/clock.h"
#include "shared/util/result.h"

namespace console::reports {
class RichText;
}

namespace console::app {

inline constexpr int kBatchSuccess = 0;
inline constexpr int kBatchFailure = 1;
inline constexpr int kBatchBadArguments = 2;

// Prints a report into a PDF file (replaced whole or not at all).
using PdfWriter = std::function<shared::Status(const console::reports::RichText& text, const std::string& file)>;

// What a batch run takes from the computer; tests give their own.
struct BatchSystem {
  const shared::Clock* clock = nullptr;  // null: the system clock
  archive::ConsoleEnvironment environment;
  // The folder of the executable, used for the default program folder.
  std::string executable_folder;
  // Where long runs draw their progress line; null: no progress line.
  std::ostream* progress = nullptr;
  // Set in the build with the windows, whose printing makes the PDF; unset, a report
  // asked for as .pdf is refused.
  PdfWriter write_pdf;
};

// The real computer's user, computer name and executable.
BatchSystem SystemForThisComputer();
// The program folder when --home is not given: the executable's folder when it takes
// files, else the user's data folder + "ordla". The window chooses it the same way.
std::string DefaultHome(const BatchSystem& system);

// `arguments` without the program name, system text (code page 1251). Messages go out
// as UTF-8. Returns 0 on success, 1 on failure (the reason on `err`), 2 for bad
// arguments.
int RunBatch(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
int RunBatch(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
             const BatchSystem& system);

}  // namespace console::app
