#!/usr/bin/env bash
# Installs what is missing, builds the release build into build/ and runs the main job:
# the collector agent on this machine, into a demo folder.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${RUNTIME_PACKAGES[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DINVENTORY_TESTS=OFF -DINVENTORY_BENCH=OFF
cmake --build build -j "$(nproc)"

demo=build/demo
mkdir -p "$demo/DATE"
cp build/bin/mevrix "$demo/mevrix"
[ -f "$demo/mevrix.ini" ] || printf '[Program]\r\nAutor=demo\r\nClearThisFile=0\r\n' > "$demo/mevrix.ini"
echo "Running the agent in $demo"
(cd "$demo" && ./mevrix < /dev/null)
file=$(ls -t "$demo/DATE" | head -n 1)
echo "Configuration file $demo/DATE/$file, section [Info]:"
iconv -f CP1251 -t UTF-8 "$demo/DATE/$file" | tr -d '\r' | sed -n '/^\[Info\]/,/^\[/p' | sed '$d'
