#!/bin/bash
# Builds the fuzz targets with clang, libFuzzer and the sanitizers from the tree's own
# CMake lists (the libraries as the programs link them, Qt left out), seeds a corpus
# for each and runs the targets side by side, one core each, for the given number of
# seconds (60 when not given).
# Usage: bench/fuzz/run.sh [seconds] [target...]
#   FUZZ_JOBS   targets run at once (default 7, at most 8)
#   CXX_FUZZ    the clang++ to build with (default clang++)
#   FUZZ_TMP    where the targets that read files write them (default /dev/shm: a disk
#               busy with other work stalls their writes into false timeouts)
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds="${1:-60}"
shift || true
all_targets=(profile_file tux_ini_file reg_file dbf_table translator smart_pages foreign_format device_ids tree_files rtf_reader)
if [ "$#" -gt 0 ]; then targets=("$@"); else targets=("${all_targets[@]}"); fi
jobs="${FUZZ_JOBS:-7}"
[ "$jobs" -gt 8 ] && jobs=8
out=build-fuzz
tmp="${FUZZ_TMP:-/dev/shm}"
[ -d "$tmp" ] || tmp="${TMPDIR:-/tmp}"
mkdir -p "$out"

echo "== building ${targets[*]/%/_fuzz}"
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++}" \
  -DINVENTORY_FUZZ=ON -DINVENTORY_QT=OFF -DINVENTORY_TESTS=OFF -DINVENTORY_BENCH=OFF >"$out/configure.log" 2>&1 ||
  { cat "$out/configure.log"; exit 1; }
cmake --build "$out" -j "$jobs" --target "${targets[@]/%/_fuzz}"

python3 bench/fuzz/make_seeds.py "$out/seeds"

# Tokens the mutator would otherwise have to stumble upon, per kind of input; "\x7f\x7f"
# separates the files of one input.
write_dict() {
  local name="$1"
  shift
  {
    printf '"\\x7f\\x7f"\n"\\x0d\\x0a"\n"\\x0a"\n"\\x09"\n"\\x00"\n"\\x1a"\n'
    for token in "$@"; do printf '"%s"\n' "$token"; done
  } >"$out/$name.dict"
}
write_dict ini '[' ']' '=' '\x0d' ';' '\"' "'" ' ' '\xe0' '\xb8' '0x' '$' '[Signature]' '[Info]' '\xef\xbb\xbf'
write_dict reg 'REGEDIT4' 'Windows Registry Editor Version 5.00' '[HKEY_LOCAL_MACHINE\\' '[HKEY_CURRENT_USER\\' \
  '[-HKEY_LOCAL_MACHINE\\' 'HKLM' '\"=' '@=' 'dword:' 'hex:' 'hex(2):' 'hex(7):' 'hex(1):' '=-' ',\\' '\xff\xfe' \
  '\xef\xbb\xbf'
write_dict dbf '\x03' '\x83' '\x65' '\x0d' '*' ' ' 'C' 'N' 'MAC_ADR' 'UNO'
write_dict translator '[Strings]' 'LanguageName=' '||' '|' '~' 'Self=' '[TForm1]' '='
write_dict smart '\xb0' '\xd0' '\xd1' '\xec' '<V>' '<W>' '<T>' '<R>' 'HDD0_Info=' 'HDD0_5='
write_dict foreign '[aida32]' 'AIDA32 ' '[Info]MAC_Addr=' '<' '>' '[' ']' '{1}' '{0}' '=' 'Param_0' 'mevrix.exe' \
  'MAC_Addr' 'Memory_in_Mb'
write_dict ids 'C ' '  ' '#' '8086' 'ffff' '0x'
write_dict rtf '{' '}' '\\' '{\\rtf1\\ansi\\ansicpg1251' '\\par' '\\line' '\\tab' '\\page' '\\cell' '\\row' \
  '\\trowd' '\\cellx1000' '\\intbl' '\\pard' '\\plain' '{\\pict' '\\pngblip' '\\wmetafile8' '\\bin4 ' '\\u-3913?' \
  '\\u1040\\\x27c0' '\\uc2' '\\\x27e0' '{\\*\\' '{\\fonttbl{\\f0\\fcharset204 Arial;}}' '{\\colortbl;\\red255\\green0\\blue0;}' \
  '{\\pntext' '{\\*\\pn\\pnlvlblt' '\\ls1' '\\b' '\\fs24' '\\cf1' '\\f1' '\\qc' '\\li720' '{\\*\\shppict' '\\nonshppict' \
  '{\\*\\listtable{\\list{\\listlevel\\levelnfc23}\\listid1}}' '{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}' '\\ilvl1'
write_dict tree ';' ' ; ' ';Comment;' '1 ; ' '4 ; ' 'ABCDEFGHIJKL' '-1' '13' '14'

dict_of() {
  case "$1" in
    profile_file | tux_ini_file) echo ini ;;
    reg_file) echo reg ;;
    dbf_table) echo dbf ;;
    translator) echo translator ;;
    smart_pages) echo smart ;;
    foreign_format) echo foreign ;;
    device_ids) echo ids ;;
    tree_files) echo tree ;;
    rtf_reader) echo rtf ;;
  esac
}
max_len_of() {
  case "$1" in
    smart_pages) echo 8192 ;;
    reg_file) echo 8192 ;;
    *) echo 4096 ;;
  esac
}

run_one() {  # run_one TARGET: the corpus grows in $out/corpus-TARGET, findings go to $out/artifacts-TARGET
  local name="$1"
  local corpus="$out/corpus-$name" artifacts="$out/artifacts-$name" scratch="$tmp/inventory-fuzz-$name.$$"
  mkdir -p "$corpus" "$artifacts" "$scratch"
  set +e
  TMPDIR="$scratch" nice -n 10 "./$out/bin/${name}_fuzz" -max_total_time="$seconds" -max_len="$(max_len_of "$name")" \
    -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 -dict="$out/$(dict_of "$name").dict" \
    -artifact_prefix="$artifacts/" "$corpus" "$out/seeds/$name" >"$out/${name}_fuzz.log" 2>&1
  echo $? >"$out/${name}_fuzz.rc"
  set -e
  rm -rf "$scratch"
}

echo "== running ${#targets[@]} targets for ${seconds} s each, ${jobs} at once"
running=0
for name in "${targets[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
for name in "${targets[@]}"; do
  log="$out/${name}_fuzz.log"
  rc=$(cat "$out/${name}_fuzz.rc")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9]+[a-zA-Z]*' || true)
  printf '%-16s runs %-10s %s, peak RSS %s MB, corpus %s inputs: ' "$name" "${runs:-?}" "${last:-?}" "${rss:-?}" \
    "$(find "$out/corpus-$name" -type f | wc -l)"
  if [ "$rc" -ne 0 ]; then
    status=1
    echo "stopped with status $rc; the log is $log, the input in $out/artifacts-$name/"
    grep -E 'invariant violated|ERROR: |SUMMARY: |runtime error' "$log" | head -n 5 || true
  else
    echo "no finding"
  fi
done
exit "$status"
