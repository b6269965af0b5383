/*
 * Kills the process at the point named in INVENTORY_CRASH_AT, on the chosen pass; built only with
 * INVENTORY_CRASH_POINTS defined.
 */
#include "platform/api/crash_point.h"

#ifdef INVENTORY_CRASH_POINTS

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace platform {
namespace {

struct Target {
  std::string name;
  long pass = 1;
};

const Target& TargetFromEnvironment() {
  static const Target target = [] {
    Target t;
    const char* value = std::getenv("INVENTORY_CRASH_AT");
    if (value == nullptr) return t;
    std::string_view text(value);
    const size_t colon = text.rfind(':');
    // "save:3" means the third pass of "save"; without a positive number after the last colon the
    // whole text is the name and the pass stays 1.
    if (colon != std::string_view::npos) {
      const long pass = std::strtol(std::string(text.substr(colon + 1)).c_str(), nullptr, 10);
      if (pass > 0) {
        t.pass = pass;
        text = text.substr(0, colon);
      }
    }
    t.name = std::string(text);
    return t;
  }();
  return target;
}

}  // namespace

void CrashPoint(const char* name) {
  const Target& target = TargetFromEnvironment();
  if (target.name.empty() || target.name != name) return;
  // Counts only calls whose name matches the target.
  static long passes = 0;
  if (++passes < target.pass) return;
  ::kill(::getpid(), SIGKILL);
  ::_exit(137);
}

}  // namespace platform

#endif
