#!/usr/bin/env bash
# Configures and builds the whole project (bundles, test host, tests,
# benchmarks) into ./build, Release unless BUILD_TYPE says otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" "$@"
cmake --build "$build_dir" --parallel "$(nproc)"
