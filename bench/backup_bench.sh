#!/bin/sh
# The daily backup of a device table above 1 GB, made by the start-up of the real
# console (release build): the peak memory of the process, its time, and whether an
# independent dBase reader (python3-dbfread) opens the copy with every row.
#   bench/backup_bench.sh [MEBIBYTES]   (default 1100; BENCH_DIR picks the scratch folder)
set -eu
cd "$(dirname "$0")/.."
size=${1:-1100}
limit_kb=102400
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DINVENTORY_TESTS=OFF >/dev/null
cmake --build build-bench -j "${BENCH_JOBS:-6}" --target ordla backup_table_gen >/dev/null
bin=$PWD/build-bench/bin
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/backup-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
program=$work/program
base=$program/BASE
export HOME="$work/home" XDG_DATA_HOME="$work/home/share"
mkdir -p "$HOME"
"$bin/ordla" --batch create-base --home "$program/" </dev/null >/dev/null

start=$(date +%s%N)
"$bin/backup_table_gen" "$base/device.dbf" "$size" >"$work/gen.txt"
sync "$base/device.dbf"
end=$(date +%s%N)
echo "device table: $(cat "$work/gen.txt") in $(( (end - start) / 1000000 )) ms"

# One start: the daily backup copies the table (device.dbf -> device.ba_ -> device.bak).
measure() {
  /usr/bin/time -v -o "$work/time.txt" "$bin/ordla" --batch inventory-test --home "$program/" \
    </dev/null >"$work/out.txt" 2>"$work/err.txt" &&
    status=0 || status=$?
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
}
measure
backup_status=$status backup_rss=$rss backup_wall=$wall
echo "start-up with the daily backup: exit $backup_status, peak RSS $backup_rss kB, $backup_wall"
if [ "$backup_status" -ne 0 ]; then cat "$work/err.txt"; fi
# The same start with the table unchanged: no copy, so the difference is the backup's.
measure
echo "start-up without a copy (table unchanged): exit $status, peak RSS $rss kB, $wall"

table_bytes=$(stat -c %s "$base/device.dbf")
bak_bytes=$(stat -c %s "$base/device.bak" 2>/dev/null || echo 0)
same=no
cmp -s "$base/device.dbf" "$base/device.bak" && same=yes
same_time=no
[ "$(stat -c %Y "$base/device.dbf")" = "$(stat -c %Y "$base/device.bak" 2>/dev/null)" ] && same_time=yes
echo "device.bak: $bak_bytes bytes of $table_bytes, identical: $same, same modification time: $same_time"
leftovers=$(ls -A "$base" | grep -c '^\.' || true)
echo "temporary files left in the base folder: $leftovers"

start=$(date +%s%N)
rows=$(/usr/bin/python3 - "$base/device.bak" <<'PY'
import struct, sys, dbfread
path = sys.argv[1]
with open(path, 'rb') as f:
    count = struct.unpack('<I', f.read(8)[4:8])[0]
seen = sum(1 for _ in dbfread.DBF(path, encoding='cp866'))
print(count, seen)
PY
)
end=$(date +%s%N)
header_rows=${rows% *}
read_rows=${rows#* }
echo "python3-dbfread on device.bak: $read_rows rows (header count $header_rows) in $(( (end - start) / 1000000 )) ms"

ok=yes
[ "$backup_status" -eq 0 ] || ok=no
[ "$backup_rss" -lt "$limit_kb" ] || ok=no
[ "$same" = yes ] && [ "$same_time" = yes ] || ok=no
[ "$read_rows" = "$header_rows" ] || ok=no
[ "$table_bytes" -gt 1073741824 ] || ok=no
echo "backup of a table above 1 GB in under $((limit_kb / 1024)) MB: $ok"
[ "$ok" = yes ]
