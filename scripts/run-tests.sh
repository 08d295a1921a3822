#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/ensure-packages.sh"
"$top/scripts/build.sh" "${BUILD_DIR:-$top/build}" "$@"
ctest --test-dir "${BUILD_DIR:-$top/build}" --output-on-failure -j"$(nproc)" --timeout 600
