#!/usr/bin/env bash
# Installs what is missing, builds a test build with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

BUILD_DIR=${BUILD_DIR:-build-test}
JOBS=$(nproc)
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DINVENTORY_SANITIZE=ON -DINVENTORY_BENCH=OFF -DINVENTORY_CRASH_POINTS=ON
cmake --build "$BUILD_DIR" -j "$JOBS"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/support/lsan_suppressions.txt
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"

# The Windows build: the agent, the console's batch program and the unit tests of the
# Qt-free libraries, cross-built with mingw-w64 and run under Wine in a prefix of its
# own (made fresh on every run), then the Windows agent's end-to-end run, whose file
# the native console and watchdog read.
WIN_BUILD_DIR=${WIN_BUILD_DIR:-build-win}
cmake -S . -B "$WIN_BUILD_DIR" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Debug -DINVENTORY_QT=OFF -DINVENTORY_BENCH=OFF -DINVENTORY_CRASH_POINTS=ON
# By default the agent's, the INI layer's and the backend's own tests (the time of the
# whole Windows build would take the suite past 30 minutes on two cores);
# INVENTORY_WINDOWS_TESTS=all builds and runs every Windows test.
WINDOWS_TESTS=(agent_tests shared_tests windows_platform_tests)
# The INI layer's comparison with the profile functions, where the tree has it.
for t in $(ctest --test-dir "$WIN_BUILD_DIR" -N | sed -n 's/^ *Test *#[0-9]*: \(ini_profile[^ ]*\).*/\1/p'); do
  ninja -C "$WIN_BUILD_DIR" -t targets all | grep "^$t:" >/dev/null && WINDOWS_TESTS+=("$t")
done
if [ "${INVENTORY_WINDOWS_TESTS:-}" = all ]; then
  cmake --build "$WIN_BUILD_DIR" -j "$JOBS"
  WINDOWS_TEST_FILTER=.
else
  cmake --build "$WIN_BUILD_DIR" -j "$JOBS" --target mevrix "${WINDOWS_TESTS[@]}"
  WINDOWS_TEST_FILTER="^($(IFS='|'; echo "${WINDOWS_TESTS[*]}"))\$"
fi
WINE=/usr/lib/wine/wine64
WIN_BUILD_PATH=$(cd "$WIN_BUILD_DIR" && pwd)
export WINEPREFIX="$WIN_BUILD_PATH/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono or Gecko installer prompts in the fresh prefix
# The users' systems are Russian: Wine takes its code page (1251) and its date formats
# from the Unix locale, which is built into the build folder (the machine's locales stay
# as they are).
mkdir -p "$WIN_BUILD_PATH/locale"
localedef -i ru_RU -f UTF-8 "$WIN_BUILD_PATH/locale/ru_RU.UTF-8" >/dev/null 2>&1 ||
  echo "test.sh: the ru_RU.UTF-8 locale could not be built; Wine runs in the C locale" >&2
export LOCPATH="$WIN_BUILD_PATH/locale"
# For the programs started from here; bash itself would warn that it cannot take the
# locale (it does not look in LOCPATH).
export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 2>/dev/null
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
/usr/lib/wine/wineserver64 -p >/dev/null 2>&1
stop_wine() { /usr/lib/wine/wineserver64 -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
"$WINE" wineboot -i >/dev/null 2>&1
# Wine lists the network cards in the registry some 20 seconds after it made the prefix;
# the agent's runs wait for them, so that a second run sees the computer the first saw.
for try in $(seq 1 120); do
  "$WINE" reg query 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\NetworkCards' /s 2>/dev/null </dev/null |
    grep Description >/dev/null && break
  sleep 0.5
done
ctest --test-dir "$WIN_BUILD_DIR" --output-on-failure -j "$JOBS" -R "$WINDOWS_TEST_FILTER"
INVENTORY_WINDOWS_MEVRIX="$WIN_BUILD_PATH/bin/mevrix.exe" INVENTORY_WINE="$WINE" \
  "$BUILD_DIR/bin/wine_agent_e2e_tests"
