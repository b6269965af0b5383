#!/bin/bash
# The daily work of an enterprise, measured on the whole processes as a user runs them
# with the default settings: the archive update with placement into an empty and into a
# full archive (unchanged files, then 5 % of the computers changed), the watchdog's
# first and second check of the same signed files, and the agent's own run.
# Usage: bench/fleet/run.sh [--build DIR] [COUNT...]   (default counts: 1000 10000)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-bench
if [ "${1:-}" = "--build" ]; then build=$2; shift 2; fi
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000 10000)
if [ ! -x "$build/bin/ordla" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DINVENTORY_TESTS=OFF >/dev/null
  cmake --build "$build" --target ordla garvel mevrix fleet_gen >/dev/null
fi
bin=$(cd "$build/bin" && pwd)
measure="python3 $PWD/bench/fleet/measure.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The console runs once per user: another console of the same user (a test run, another
# benchmark) would make an update here end at once with "Program already works !".
export XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_DATA_HOME"

# Every 20th computer's file changes: another memory size and one more program.
change_five_percent() {
  python3 - "$1" <<'PY'
import os, sys
folder = sys.argv[1]
for i, name in enumerate(sorted(os.listdir(folder))):
    if i % 20:
        continue
    path = os.path.join(folder, name)
    data = open(path, "rb").read()
    data = data.replace(b"Memory_in_Mb=", b"Memory_in_Mb=1", 1)
    data = data.replace(b"[Windows_Soft]\r\n", b"[Windows_Soft]\r\nSoft_Bench=Benchmark 1.0\r\n", 1)
    open(path, "wb").write(data)
PY
}

for count in "${counts[@]}"; do
  echo "== $count files of about 15 KB"
  fleet="$work/fleet$count"
  home="$work/home$count"
  "$bin/fleet_gen" "$fleet" --count "$count" --size 15000 >/dev/null
  mkdir -p "$home"
  # The work folder of the default settings, inside the benchmark's own folder.
  printf '[Setup]\r\nWorkDir=%s\r\n' "$work/tmp$count" > "$home/ordla.ini"
  mkdir -p "$work/tmp$count"
  "$bin/ordla" --batch create-base --home "$home" >/dev/null
  echo "read floor (cat of the folder): $( { /usr/bin/time -f %e cat "$fleet"/* > /dev/null; } 2>&1 ) s"
  $measure "update --place, empty archive" "$count" -- "$bin/ordla" --batch update --place --home "$home" "$fleet"
  $measure "update --place, unchanged files" "$count" -- "$bin/ordla" --batch update --place --home "$home" "$fleet"
  change_five_percent "$fleet"
  $measure "update --place, 5 % changed" "$count" -- "$bin/ordla" --batch update --place --home "$home" "$fleet"
  echo "device table: $(du -m "$home/BASE/device.dbf" | cut -f1) MB"
  printf '[Config]\r\nNoSignatureCheck=0\r\nLOG_FileName=%s\r\n[CheckDirs]\r\nPath_0=%s\r\n' \
    "$work/garvel$count.log" "$fleet" > "$work/garvel$count.ini"
  $measure "garvel --batch, first check" "$count" -- "$bin/garvel" --batch --ini "$work/garvel$count.ini"
  $measure "garvel --batch, second check (nothing new)" "$count" -- "$bin/garvel" --batch --ini "$work/garvel$count.ini"
  rm -rf "$fleet" "$home" "$work/tmp$count"
done

echo "== the agent"
demo="$work/agent"
mkdir -p "$demo/DATE" "$demo/home"
cp "$bin/mevrix" "$demo/"
printf '[Program]\r\nAutor=bench\r\nClearThisFile=0\r\n[Hidden]\r\nSignature=1\r\n' > "$demo/mevrix.ini"
(cd "$demo" && HOME="$demo/home" $measure "mevrix, whole run on this machine" 1 -- ./mevrix)
