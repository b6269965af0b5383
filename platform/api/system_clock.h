#pragma once

// The machine's local time and its date and time patterns.

#include "shared/text/date_time.h"
#include "shared/util/clock.h"

namespace platform {

const shared::Clock& SystemClock();
// The short date and long time patterns in force on this machine.
shared::text::DateTimeFormats LocaleDateTimeFormats();

}  // namespace platform
