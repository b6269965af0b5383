#!/bin/sh
# Builds the comparison of the INI layer with the Windows profile functions by hand
# (mingw-w64, static, posix threads) and runs it under wine64 in a fresh prefix with
# code page 1251 as the system code page.
#   tests/ini_profile_compat/run_under_wine.sh [build folder [test options]]
# (build folder default: build-wine-ini; test options such as --gtest_filter=... go to the test)
# Needs the packages g++-mingw-w64-x86-64-posix, wine64 and locales (for localedef).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-$root/build-wine-ini}
[ $# -gt 0 ] && shift
cxx=x86_64-w64-mingw32-g++-posix
gtest=/usr/src/googletest/googletest
flags="-std=c++20 -O1 -Wall -Wextra"
mkdir -p "$out"
out=$(cd "$out" && pwd)

# GoogleTest itself changes never; it is compiled once per build folder.
if [ ! -f "$out/gtest-all.o" ]; then
  $cxx $flags -I"$gtest/include" -I"$gtest" -c "$gtest/src/gtest-all.cc" -o "$out/gtest-all.o"
  $cxx $flags -I"$gtest/include" -c "$gtest/src/gtest_main.cc" -o "$out/gtest_main.o"
fi
$cxx $flags -static -I"$root" -I"$gtest/include" \
  "$here/profile_compat_test.cpp" "$here/hand_build_files.cpp" \
  "$root/shared/ini/profile_file.cpp" "$root/shared/ini/profile_view.cpp" \
  "$root/shared/text/codepage.cpp" "$root/shared/text/numbers.cpp" "$root/shared/text/upper_case.cpp" \
  "$out/gtest-all.o" "$out/gtest_main.o" -o "$out/ini_profile_compat_tests.exe"

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
scratch=$(mktemp -d /tmp/ini-profile-wine.XXXXXX)
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all
# Wine takes the system code page from the locale: Russian gives 1251. The locale is
# built into the scratch folder, so the machine's own locales stay as they are.
localedef -i ru_RU -f UTF-8 "$scratch/ru_RU.UTF-8" >/dev/null 2>&1 || true
export LOCPATH="$scratch" LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
"$wineserver" -p >/dev/null 2>&1 || true
status=0
# The report goes to the build folder through the drive Wine maps to the root.
"$wine" "$out/ini_profile_compat_tests.exe" "--gtest_output=xml:Z:$out/ini_profile_compat_tests.xml" "$@" || status=$?
"$wineserver" -k >/dev/null 2>&1 || true
"$wineserver" -w >/dev/null 2>&1 || true
rm -rf "$scratch"
exit $status
