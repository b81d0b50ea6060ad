#!/usr/bin/env bash
# The main job: install what is missing, build, and render sample frames
# through the effect bundles with the test host. Results go to out/.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
mkdir -p out
host=build/testhost/equi-host
bundles=build/bundles

echo "== The equirectangular test pattern (input of the samples) =="
"$host" --bundle "$bundles/equi_reframe_ae.so" --pattern-size 2048x1024 --save-pattern out/pattern.png >/dev/null
echo "Wrote out/pattern.png"

echo
echo "== equi_reframe_ae: flat view, FOV 50, Yaw 30, Pitch -10 =="
"$host" --bundle "$bundles/equi_reframe_ae.so" \
        --pattern-size 2048x1024 --output out/reframe_ae_view.png --size 1280x720 \
        --param FOV=50 --param Yaw=30 --param Pitch=-10

echo
echo "== equi_reframe_ae: a drag of 300 pixels to the left in the layer window, then the view =="
"$host" --bundle "$bundles/equi_reframe_ae.so" \
        --pattern-size 2048x1024 --output out/reframe_ae_dragged.png --size 1280x720 \
        --param FOV=40 --view layer:0,0,1 --drag layer:1024,512:724,512:15
