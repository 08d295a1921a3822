#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given as $1, with any
# further CMake options after it). BUILD_TARGETS="a b" builds only those
# targets; everything is built without it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$top/build}
shift || true
cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
targets=()
[ -n "${BUILD_TARGETS:-}" ] && read -r -a targets <<<"$BUILD_TARGETS" && targets=(--target "${targets[@]}")
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
