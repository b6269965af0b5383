#pragma once

// Named places in the middle of a multi-step write at which a test build can make the
// process die as kill -9 would (no clean-up, no flush of anything the program holds),
// so that tests and the crash campaign show what the next run finds.
//
// The environment variable INVENTORY_CRASH_AT names the point, optionally followed by
// ":N" to die at its N-th pass (1 by default). Only builds configured with
// INVENTORY_CRASH_POINTS=ON carry the points; elsewhere CrashPoint compiles to nothing.

namespace platform {

#ifdef INVENTORY_CRASH_POINTS
void CrashPoint(const char* name);
#else
inline void CrashPoint(const char* /*name*/) {}
#endif

}  // namespace platform
