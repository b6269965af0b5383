#!/bin/sh
# Builds the benchmarks in their own Release tree and prints their figures.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DINVENTORY_TESTS=OFF >/dev/null
cmake --build build-bench --target ini_bench agent_bench
./build-bench/bin/ini_bench
echo
./build-bench/bin/agent_bench
