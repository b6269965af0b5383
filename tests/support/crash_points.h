#pragma once

// The end-to-end tests that kill the real programs at named points need a build that
// carries them (INVENTORY_CRASH_POINTS=ON, as test.sh configures it); elsewhere they
// are skipped, not failed.

#include <gtest/gtest.h>

#ifdef INVENTORY_CRASH_POINTS
#define SKIP_WITHOUT_CRASH_POINTS() static_cast<void>(0)
#else
#define SKIP_WITHOUT_CRASH_POINTS() GTEST_SKIP() << "the build has no crash points (INVENTORY_CRASH_POINTS=OFF)"
#endif
