#!/usr/bin/env bash
# Builds everything and runs the main job: the carried demo, halcyra.
#   On a desktop (DISPLAY or WAYLAND_DISPLAY set) it starts build/demo/halcyra,
#   which shows its setup dialog and plays.
#   Without a display (or with --headless) it renders the demo instead:
#   build/halcyra.mp4 (every frame at 30 fps, with the music) and a still of
#   each section in build/halcyra-stills/.
# Usage: scripts/run-demo.sh [--headless] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
headless=0
if [[ ${1:-} == --headless ]]; then
  headless=1
  shift
fi
build=${1:-build}

scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j 2

if [[ $headless == 0 && ( -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ) ]]; then
  exec "$build/demo/halcyra"
fi

# Headless: let halcyra write out what it carries, then draw that off-screen.
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
demo_dir="$build/demo"
"$demo_dir/halcyra" /em
"$demo_dir/halcyra" /ed
vistrada="$build/tools/vistrada"
echo "No display: rendering the demo instead of playing it."
"$vistrada" render "$demo_dir/demo.dmo" --plugins "$demo_dir" --video "$build/halcyra.mp4"
stills="$build/halcyra-stills"
mkdir -p "$stills"
# One still two bars into each section (the sections start every 8 bars of
# 4096 ticks).
for section in 0 1 2 3 4 5; do
  tick=$(( (section * 8 + 2) * 4096 ))
  "$vistrada" render "$demo_dir/demo.dmo" --plugins "$demo_dir" --tick "$tick" -o "$stills/section-$section.png" >/dev/null
done
echo "Wrote $build/halcyra.mp4 and stills of each section in $stills/"
