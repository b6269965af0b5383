#!/bin/sh
# Builds the INI benchmark in its own Release tree and prints its figures.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DINVENTORY_TESTS=OFF >/dev/null
cmake --build build-bench --target ini_bench
./build-bench/bin/ini_bench
