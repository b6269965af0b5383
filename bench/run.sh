#!/bin/sh
# Builds the benchmarks in their own Release tree and prints their figures.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DINVENTORY_TESTS=OFF >/dev/null
cmake --build build-bench --target ini_bench agent_bench probes_bench mevrix
./build-bench/bin/ini_bench
echo
./build-bench/bin/agent_bench
echo
./build-bench/bin/probes_bench
echo
cmake --build build-bench --target dbf_bench >/dev/null && ./build-bench/bin/dbf_bench && echo
cmake --build build-bench --target tree_bench >/dev/null && ./build-bench/bin/tree_bench && echo
cmake --build build-bench --target update_bench >/dev/null && ./build-bench/bin/update_bench && echo
cmake --build build-bench --target watchdog_bench >/dev/null && ./build-bench/bin/watchdog_bench && echo
cmake --build build-bench --target view_bench >/dev/null && ./build-bench/bin/view_bench && echo
cmake --build build-bench --target update_dialog_bench >/dev/null && ./build-bench/bin/update_dialog_bench && echo
cmake --build build-bench --target rtf_bench >/dev/null && ./build-bench/bin/rtf_bench && echo
cmake --build build-bench --target report_bench >/dev/null && ./build-bench/bin/report_bench && echo
# The whole run of the real agent on this machine, the five-second clock measurement included.
demo=$(mktemp -d)
cp build-bench/bin/mevrix "$demo/"
mkdir -p "$demo/DATE" "$demo/home"
printf '[Program]\r\nAutor=bench\r\nClearThisFile=0\r\n' > "$demo/mevrix.ini"
start=$(date +%s%N)
(cd "$demo" && HOME="$demo/home" ./mevrix < /dev/null)
end=$(date +%s%N)
echo "whole agent run on this machine: $(( (end - start) / 1000000 )) ms (about 5000 ms of it the clock measurement)"
rm -rf "$demo"
# The daily backup of a device table above 1 GB by the real console (peak memory, dbfread check).
bench/backup_bench.sh
