#!/bin/bash
# Builds the INI fuzz targets with libFuzzer and the sanitizers, seeds a corpus for
# each and runs each target for the given number of seconds (60 when not given).
# Usage: bench/fuzz/run.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds="${1:-60}"
out=build-fuzz
cxx="${CXX_FUZZ:-/usr/bin/clang++}"
mkdir -p "$out"

library_sources=(
  shared/text/*.cpp
  shared/ini/*.cpp
  shared/signature/*.cpp
  platform/linux/file_system_linux.cpp
  platform/linux/folder_files_linux.cpp
  platform/linux/system_clock_linux.cpp
  console/util/*.cpp
)
# UBSan must stop the run, or a finding scrolls by as a mere message.
common=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fno-sanitize-recover=undefined -Wall -Wextra -Werror -I.)
# Coverage is collected in the library only: the fuzzer is steered by the branches of
# the parsers, not by those of the harness that drives them.
library_flags=("${common[@]}" -fsanitize=fuzzer-no-link,address,undefined)
harness_flags=("${common[@]}" -fsanitize=address,undefined)

echo "== building the library"
mkdir -p "$out/obj"
objects=()
for source in "${library_sources[@]}"; do
  object="$out/obj/$(echo "${source%.cpp}" | tr / _).o"
  "$cxx" "${library_flags[@]}" -c "$source" -o "$object"
  objects+=("$object")
done

targets=(profile_file tux_ini_file)
for name in "${targets[@]}"; do
  echo "== building ${name}_fuzz"
  "$cxx" "${harness_flags[@]}" -c "bench/fuzz/${name}_fuzz.cpp" -o "$out/obj/${name}_fuzz.o"
  "$cxx" -fsanitize=fuzzer,address,undefined "$out/obj/${name}_fuzz.o" "${objects[@]}" -o "$out/${name}_fuzz"
done

# Tokens the mutator would otherwise have to stumble upon.
cat > "$out/ini.dict" <<'DICT'
"["
"]"
"="
"\x0d\x0a"
"\x0d"
"\x0a"
";"
"\""
"'"
" "
"\x09"
"\x1a"
"\x00"
"\xe0"
"\xb8"
"0x"
"$"
"[Signature]"
"[Info]"
DICT

seed() {  # seed DIR FILE TEXT: the text may hold printf escapes
  printf "$3" > "$1/$2"
}

status=0
for name in "${targets[@]}"; do
  corpus="$out/corpus-$name"
  artifacts="$out/artifacts-$name"
  mkdir -p "$corpus" "$artifacts"
  seed "$corpus" seed-agent '[Info]\r\nRecord_Date=21.12.2024\r\nVersion=1.33\r\n\r\n[Computer]\r\nName=OFFICE-12\r\nCPU=Intel(R) Core(TM) i5\r\n\r\n[Windows_Soft]\r\nWin_Soft_0=Microsoft Office 2016\r\nWin_Soft_1="7-Zip 19.00"\r\n\r\n[Signature]\r\n0=M1AB-CDEF-GHIJ-KLMN-OPQR-STUV-WXYZ-1234\r\n'
  seed "$corpus" seed-odd-lines '; comment\r\nbefore=header\r\n[ Spaced ]\r\n  key  =  value  \r\nno value line\r\n=empty name\r\nk==v\r\n[Spaced]\r\nKEY=second\r\n'
  seed "$corpus" seed-quotes "[Q]\r\na='single'\r\nb=\"double\"\r\nc=\"\"\r\nd='\r\ne= ' x ' \r\n"
  seed "$corpus" seed-line-ends '[A]\nx=1\r\ny=2\rz=3\n\r[B]\r\n\x1a\r\n[c]\r\nw=0x1F\r\nv=$ff\r\n'
  seed "$corpus" seed-cyrillic '[\xce\xf2\xe4\xe5\xeb]\r\n\xd1\xee\xf2\xf0\xf3\xe4\xed\xe8\xea=\xc8\xe2\xe0\xed\xee\xe2\r\n[\xee\xf2\xe4\xe5\xeb]\r\n\xb8=\xa8\r\n'
  seed "$corpus" seed-brackets '[\r\n]\r\n[]\r\n[[]]\r\n=\r\n==\r\n[]=\r\n[x]y]\r\n[a=b]\r\n'
  seed "$corpus" seed-config-changes '[Config_changes]\r\n2024.12.01=Memory 4096 -> 8192\r\n2024.12.02=Disk added\r\n[Windows_Devices]\r\nWin_Dev_0=PCI\\VEN_8086&DEV_1234\r\n'

  echo "== running ${name}_fuzz for ${seconds} s"
  log="$out/${name}_fuzz.log"
  set +e
  "./$out/${name}_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=25 -print_final_stats=1 \
    -dict="$out/ini.dict" -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1
  rc=$?
  set -e
  grep -E '^#[0-9]+ +(DONE|INITED)|stat::number_of_executed_units|stat::peak_rss_mb|^Done [0-9]+ runs' "$log" || true
  echo "corpus: $(find "$corpus" -type f | wc -l) inputs"
  if [ "$rc" -ne 0 ]; then
    status=1
    echo "!! ${name}_fuzz stopped with status $rc; the log is $log, the input in $artifacts/"
    grep -E 'invariant violated|ERROR: |SUMMARY: |runtime error' "$log" | head -n 5 || true
  else
    echo "${name}_fuzz: no finding"
  fi
done
exit "$status"
