#!/usr/bin/env bash
# Runs every test: install what is missing, build, then CTest; then the same
# suite again built with AddressSanitizer and UndefinedBehaviorSanitizer
# into ./build-asan (SANITIZE=0 skips that second run).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
(cd "${BUILD_DIR:-build}" && ctest --output-on-failure --parallel "$(nproc)" --timeout 900)

if [ "${SANITIZE:-1}" != 0 ]; then
  echo "== The tests under AddressSanitizer and UndefinedBehaviorSanitizer =="
  asan_dir=${ASAN_BUILD_DIR:-build-asan}
  BUILD_DIR="$asan_dir" BUILD_TYPE=RelWithDebInfo ./scripts/build.sh -DEQUI_SANITIZE=ON -DEQUI_BUILD_BENCH=OFF
  (cd "$asan_dir" && ctest --output-on-failure --parallel "$(nproc)" --timeout 900)
fi
