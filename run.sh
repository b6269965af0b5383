#!/usr/bin/env bash
# Installs what is missing, builds the release build into build/ and runs the main job.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DINVENTORY_TESTS=OFF
cmake --build build -j "$(nproc)"

echo "Built:"
find build/bin build/lib -maxdepth 1 -type f 2>/dev/null | sort | sed 's/^/  /'
