/*
 * Supplies the system's local time as calendar fields through one shared clock object.
 */
#include <sys/time.h>

#include <ctime>

#include "platform/api/system_clock.h"

namespace platform {
namespace {

class LinuxClock final : public shared::Clock {
 public:
  shared::text::DateTime Now() const override {
    timeval tv{};
    ::gettimeofday(&tv, nullptr);
    std::tm local{};
    const time_t seconds = tv.tv_sec;
    ::localtime_r(&seconds, &local);
    shared::text::DateTime now;
    // The tm structure counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    now.year = local.tm_year + 1900;
    now.month = local.tm_mon + 1;
    now.day = local.tm_mday;
    now.hour = local.tm_hour;
    now.minute = local.tm_min;
    now.second = local.tm_sec;
    // Microseconds are cut, not rounded: 999999 gives 999.
    now.millisecond = static_cast<int>(tv.tv_usec / 1000);
    return now;
  }
};

}  // namespace

const shared::Clock& SystemClock() {
  static const LinuxClock clock;
  return clock;
}

// Linux has no per-user Windows locale; the Russian Windows defaults are in force.
shared::text::DateTimeFormats LocaleDateTimeFormats() { return {}; }

}  // namespace platform
