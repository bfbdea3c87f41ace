#!/usr/bin/env bash
# Builds the player and runs the main job. Usage: scripts/run-demo.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j 2
"$build/tools/vistrada" info "$build/sample.vdoc"
