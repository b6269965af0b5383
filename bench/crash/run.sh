#!/bin/bash
# Crash campaign: kill -9 the real console during updates and tree saves and the real
# agent during its runs, then check with an independent reader (python3-dbfread and the
# tree files read as text) that nothing a finished run reported was lost.
#
#   bench/crash/run.sh [--runs N] [--agent-runs M] [--seed S] [--build DIR] [--workdir DIR] [--computers C]
#
#   --runs N        archive rounds (default 120): a round kills one console, or one or
#                   both of two consoles working at once on one base folder, at a random
#                   moment, then runs a clean update and checks the base
#   --agent-runs M  killed agent runs, each checked by `garvel --batch` (default 100)
#   --seed S        the campaign's random seed (default 1); the same seed draws the same
#                   scenarios and delays (timing still differs from run to run)
#   --build DIR     release build folder with bin/ordla, mevrix, garvel and fleet_gen
#                   (default $CRASH_BUILD or build/); configured and built when missing
#   --workdir DIR   where bases, fleets and the agent's fixture machine go (default a new
#                   folder under /tmp, removed afterwards unless something was lost)
#   --computers C   computers per fleet (default 100)
#
# Only local files and processes; about five minutes with the defaults. The figures are
# printed at the end (runs, kills and the phase each kill hit, computers lost, journal
# rows lost, duplicate generations, tail rows, leftover temporaries, bad signatures) and
# written to WORKDIR/summary.json; the exit status is 1 when anything was lost or a
# check could not run, 2 for bad arguments.
set -u
cd "$(dirname "$0")/../.." || exit 1
root=$PWD

build=${CRASH_BUILD:-build}
workdir=""
pass=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=${2:?--build needs a folder}; shift 2 ;;
    --workdir) workdir=${2:?--workdir needs a folder}; shift 2 ;;
    --runs|--agent-runs|--seed|--computers)
      [[ "${2:-}" =~ ^[0-9]+$ ]] || { echo "$1 needs a number" >&2; exit 2; }
      pass+=("$1" "$2"); shift 2 ;;
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    *) echo "unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
done

# shellcheck source=../../scripts/packages.sh
. scripts/packages.sh
ensure_packages python3 python3-dbfread || { echo "cannot install python3-dbfread" >&2; exit 1; }
# Debian's interpreter is the one that sees python3-dbfread.
python=/usr/bin/python3
"$python" -c 'import dbfread' || { echo "python3-dbfread does not import: the tables cannot be checked" >&2; exit 1; }

case "$build" in /*) ;; *) build="$root/$build" ;; esac
if [ ! -x "$build/bin/ordla" ] || [ ! -x "$build/bin/fleet_gen" ] || [ ! -x "$build/bin/mevrix" ] ||
   [ ! -x "$build/bin/garvel" ]; then
  ensure_packages "${BUILD_PACKAGES[@]}" "${RUNTIME_PACKAGES[@]}" || exit 1
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DINVENTORY_TESTS=OFF -DINVENTORY_BENCH=OFF >/dev/null || exit 1
  cmake --build "$build" --target ordla mevrix garvel fleet_gen || exit 1
fi

own_workdir=0
if [ -z "$workdir" ]; then
  workdir=$(mktemp -d /tmp/crash-campaign.XXXXXX)
  own_workdir=1
fi
"$python" bench/crash/campaign.py --build "$build" --workdir "$workdir" --source "$root" "${pass[@]}"
status=$?
if [ $status -eq 0 ] && [ $own_workdir -eq 1 ]; then
  rm -rf "$workdir"
else
  echo "work folder kept: $workdir"
fi
exit $status
