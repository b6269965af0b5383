#!/usr/bin/env bash
# Installs what is missing, builds the release build into build/ and runs the main job:
# the collector agent on this machine, into a demo folder; then the console loads that
# folder into a demo archive and the watchdog checks it; last a picture of the console's
# window on that archive, and the console itself when there is a display.
# `./run.sh package` makes the Debian packages instead, into build/packages.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${RUNTIME_PACKAGES[@]}"
jobs="${INVENTORY_JOBS:-$(nproc)}"

if [ "${1:-}" = "package" ]; then
  ensure_packages "${PACKAGE_PACKAGES[@]}"
  packages="$PWD/build/packages"
  rm -f "$packages"/*.deb
  # Debian's hardening: stack protector, checked string functions, read-only relocations.
  hardening=(-DCMAKE_CXX_FLAGS="-fstack-protector-strong -Wformat -Werror=format-security -D_FORTIFY_SOURCE=2"
    -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now")
  # The console and the watchdog from the release build; the agent from a build
  # without Qt, so that its package cannot depend on it.
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DINVENTORY_TESTS=OFF -DINVENTORY_BENCH=OFF \
    -DINVENTORY_PACKAGE_DIR="$packages" "${hardening[@]}"
  cmake --build build -j "$jobs" --target package
  cmake -S . -B build/agent-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DINVENTORY_TESTS=OFF \
    -DINVENTORY_BENCH=OFF -DINVENTORY_QT=OFF -DINVENTORY_PACKAGE_DIR="$packages" "${hardening[@]}"
  cmake --build build/agent-package -j "$jobs" --target package_contents
  (cd build/agent-package && cpack --config CPackConfig.cmake)
  echo "Packages in $packages:"
  ls -1 "$packages"/*.deb
  exit 0
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DINVENTORY_TESTS=OFF -DINVENTORY_BENCH=OFF
cmake --build build -j "$jobs"

demo=build/demo
mkdir -p "$demo/DATE"
cp build/bin/mevrix "$demo/mevrix"
[ -f "$demo/mevrix.ini" ] || printf '[Program]\r\nAutor=demo\r\nClearThisFile=0\r\n[Hidden]\r\nSignature=1\r\n' > "$demo/mevrix.ini"
echo "Running the agent in $demo"
(cd "$demo" && ./mevrix < /dev/null)
file=$(ls -t "$demo/DATE" | head -n 1)
echo "Configuration file $demo/DATE/$file, section [Info]:"
iconv -f CP1251 -t UTF-8 "$demo/DATE/$file" | tr -d '\r' | sed -n '/^\[Info\]/,/^\[/p' | sed '$d'

console="$demo/console"
mkdir -p "$console"
[ -f "$console/BASE/device.dbf" ] || build/bin/ordla --batch create-base --home "$console" > /dev/null
echo
echo "Loading $demo/DATE into the demo archive $console:"
build/bin/ordla --batch update --no-workdir --place --home "$console" "$demo/DATE" | tail -n 4

watchdog_ini="$demo/garvel.ini"
[ -f "$watchdog_ini" ] || printf '[Config]\r\nNoSignatureCheck=0\r\nLOG_FileName=%s\r\n[CheckDirs]\r\nPath_0=%s\r\n' \
  "$PWD/$demo/garvel.log" "$PWD/$demo/DATE" > "$watchdog_ini"
echo
echo "Watchdog check of $demo/DATE:"
status=0
build/bin/garvel --batch --ini "$watchdog_ini" || status=$?
echo "(garvel exit status $status: 0 nothing new, 1 violators reported)"

shot="$demo/ordla_main_window.png"
echo
echo "Picture of the console's window on the demo archive: $shot"
build/bin/ordla --home "$console" --screenshot "$shot" 2> "$demo/ordla_screenshot.err" ||
  { echo "(the picture failed, see $demo/ordla_screenshot.err)"; exit 1; }
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Opening the console on the demo archive (close its window to end)"
  build/bin/ordla --home "$console"
else
  echo "No display: the console's window is not opened (the picture above shows it)"
fi
