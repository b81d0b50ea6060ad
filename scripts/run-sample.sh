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

echo
echo "== equi_horizon (as Premiere Pro): the whole frame turned by Pitch 20 and Roll 10 =="
"$host" --bundle "$bundles/equi_horizon.so" --host premiere \
        --pattern-size 2048x1024 --output out/horizon.png \
        --param Pitch=20 --param Roll=10

echo
echo "== equi_mapping2d (as Premiere Pro): a labelled card placed at Yaw 30, Pitch 15, FOV 60 =="
"$host" --bundle "$bundles/equi_mapping2d.so" --host premiere \
        --card 2048x1024:TITLE --save-pattern out/card.png --output out/mapping2d.png \
        --param FOV=60 --param Yaw=30 --param Pitch=15

echo
echo "== equi_reframe (as Premiere Pro): flat view, FOV 50, Yaw -60, Pitch 10 =="
"$host" --bundle "$bundles/equi_reframe.so" --host premiere \
        --pattern-size 2048x1024 --output out/reframe_view.png --size 1280x720 \
        --param FOV=50 --param Yaw=-60 --param Pitch=10

echo
echo "== equi_reframe (as Premiere Pro): a keyframed turn, frames 0 to 47 at 24 fps, Smooth transition 0 and 100 =="
# Keys on all three angles; the frames go to out/sequence/, beside them the
# plot of the rotation the render uses at each frame, for both settings.
mkdir -p out/sequence
keys=(--keyframe Yaw=0@0 --keyframe Yaw=120@16 --keyframe Yaw=60@32 --keyframe Yaw=150@47
      --keyframe Pitch=0@0 --keyframe Pitch=30@16 --keyframe Pitch=-15@32 --keyframe Pitch=0@47
      --keyframe Roll=0@0 --keyframe Roll=20@32 --keyframe Roll=0@47)
for smooth in 0 100; do
    plot=()
    if [ "$smooth" = 0 ]; then plot=(--plot out/sequence/rotation.png); fi
    "$host" --bundle "$bundles/equi_reframe.so" --host premiere \
            --pattern-size 1024x512 --size 320x180 --param FOV=40 --param "Smooth transition=$smooth" \
            --fps 24 --frames 0-47 "${keys[@]}" "${plot[@]}" \
            --output "out/sequence/smooth${smooth}_%04d.png" >out/sequence/smooth${smooth}.log
    echo "Wrote out/sequence/smooth${smooth}_0000.png to smooth${smooth}_0047.png (log: out/sequence/smooth${smooth}.log)"
done
echo "Wrote out/sequence/rotation.png (yaw, pitch and roll of the render's rotation per frame, keys marked)"
