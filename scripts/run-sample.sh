#!/usr/bin/env bash
# The main job: install what is missing, build, and render the sample
# equirectangular frame through the effect bundles with the test host.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
mkdir -p out
host=build/testhost/equi-host
bundles=build/bundles

echo "== equi_reframe_ae: flat view, FOV 50, yaw 30, pitch -10 =="
"$host" --bundle "$bundles/equi_reframe_ae.so" \
        --pattern-size 2048x1024 --output out/reframe_ae_view.png --size 1280x720 \
        --param FOV=50 --param Yaw=30 --param Pitch=-10
echo "Wrote out/reframe_ae_view.png"
