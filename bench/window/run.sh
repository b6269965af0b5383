#!/bin/bash
# The console's window on a large tree: the whole `ordla --screenshot` process (start-up,
# tree load, window, picture, closing with the tree's save) with its wall time and peak
# memory, and the time from the start of the process until the window was shown and the
# event loop first had nothing to do (ORDLA_REPORT_STARTUP).
# Usage: bench/window/run.sh [--build DIR] [NODES...]   (default: 10000)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-bench
if [ "${1:-}" = "--build" ]; then build=$2; shift 2; fi
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000)
if [ ! -x "$build/bin/ordla" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DINVENTORY_TESTS=OFF >/dev/null
  cmake --build "$build" -j4 --target ordla >/dev/null
fi
bin=$(cd "$build/bin" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" HOME="$work"
mkdir -p "$XDG_DATA_HOME"
unset DISPLAY WAYLAND_DISPLAY
for nodes in "${sizes[@]}"; do
  home="$work/home-$nodes/"
  mkdir -p "$home"
  printf '[Program]\r\nMainProgram=%sordla 2.19.04\r\n[Setup]\r\nCreateBackup=0\r\n' "$home" > "$home/ordla.ini"
  "$bin/ordla" --batch create-base --home "$home" >/dev/null
  made=$(python3 bench/window/make_tree.py "$home/BASE" "$nodes")
  for run in 1 2 3; do
    ORDLA_REPORT_STARTUP=1 /usr/bin/time -f "%e s wall, %M KiB peak" \
      "$bin/ordla" --home "$home" --screenshot "$work/shot.png" >/dev/null 2>"$work/err" || { cat "$work/err"; exit 1; }
    shown=$(grep -o 'idle after [0-9]* ms' "$work/err" | grep -o '[0-9]*')
    whole=$(tail -n 1 "$work/err")
    echo "window, $made nodes, run $run: shown and idle after $shown ms; whole process $whole"
  done
done
