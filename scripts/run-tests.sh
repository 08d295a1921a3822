#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# gnumeric, python3, python3-dbfread, python3-openpyxl, sqlite3 and jq read
# the converted files back (tests/real_readers); strace kills a run at a
# chosen call (tests/killed).
"$top/scripts/ensure-packages.sh" gnumeric python3 python3-dbfread python3-openpyxl sqlite3 jq strace
"$top/scripts/build.sh" "${BUILD_DIR:-$top/build}" "$@"
ctest --test-dir "${BUILD_DIR:-$top/build}" --output-on-failure -j"$(nproc)" --timeout 600
