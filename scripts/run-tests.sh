#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# gnumeric, python3, python3-dbfread, python3-openpyxl, sqlite3, jq,
# LibreOffice, GDAL and SheetJS (from npm, with Node.js) read the converted files
# back (tests/real_readers); strace kills a run at a chosen call
# (tests/killed).
"$top/scripts/ensure-packages.sh" gnumeric python3 python3-dbfread python3-openpyxl sqlite3 jq strace \
    libreoffice-calc-nogui nodejs gdal-bin
"$top/scripts/build.sh" "${BUILD_DIR:-$top/build}" "$@"
sheetjs="${BUILD_DIR:-$top/build}/npm"
if [ ! -d "$sheetjs/node_modules/xlsx" ] && command -v npm >/dev/null; then
    npm install --no-save --no-audit --no-fund --prefix "$sheetjs" xlsx@0.18.5 >/dev/null ||
        echo "SheetJS could not be installed: the checks with it are left out" >&2
fi
export SHEETJS_MODULES="$sheetjs/node_modules"
ctest --test-dir "${BUILD_DIR:-$top/build}" --output-on-failure -j"$(nproc)" --timeout 600
