#!/bin/sh
# Makes the Debian packages for the package tests: the console and the watchdog from a
# release build with Qt, the agent from one without (so it cannot depend on Qt).
# Usage: build_packages.sh SOURCE_DIR WORK_DIR. Exit 77 (skipped) where the packages
# cannot be installed and tested: not root, or no dpkg-shlibdeps.
set -eu
source_dir=$1
work=$2
if [ "$(id -u)" -ne 0 ]; then echo "skipped: installing packages needs root"; exit 77; fi
for tool in dpkg-shlibdeps dpkg-deb lintian; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
# The programs in the packages are release builds, never the sanitized test build.
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$source_dir")}"
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
launcher=""
command -v ccache >/dev/null && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
rm -f "$work"/packages/*.deb
for tree in programs agent; do
  options=""
  [ "$tree" = agent ] && options="-DINVENTORY_QT=OFF"
  # The hardening flags of ./run.sh package.
  cmake -S "$source_dir" -B "$work/$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DINVENTORY_TESTS=OFF \
    -DINVENTORY_BENCH=OFF -DINVENTORY_PACKAGE_DIR="$work/packages" $launcher $options \
    -DCMAKE_CXX_FLAGS="-fstack-protector-strong -Wformat -Werror=format-security -D_FORTIFY_SOURCE=2" \
    -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now" >/dev/null
  # Only what goes into the packages is built (no test tools, no batch console in the
  # agent's tree).
  cmake --build "$work/$tree" -j "$jobs" --target package_contents
  (cd "$work/$tree" && cpack --config CPackConfig.cmake)
done
ls -l "$work"/packages/*.deb
