#!/usr/bin/env bash
# Builds everything and runs every test. Usage: scripts/run-tests.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVISTRADA_BUILD_TESTS=ON
cmake --build "$build" -j 2
# Rendering tests draw headless on Mesa's software renderer.
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
ctest --test-dir "$build" --output-on-failure -j 2
