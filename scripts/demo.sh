#!/usr/bin/env bash
# Installs what is missing, builds qvcarve and qvconv, then runs their main
# job on the bundled sample in build/demo: qvcarve cuts the printed report
# ORDERS.TXT into the record file ORDERS.QVR (batch mode, with ORDERS.DES),
# and qvconv turns that into ORDERS.CSV and ORDERS.DBF (dBASE III).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
"$top/scripts/ensure-packages.sh"
# Only the two programs the demo runs; the test command builds the rest.
BUILD_TARGETS="qvcarve qvconv" "$top/scripts/build.sh" "$build"

demo=$build/demo
rm -rf "$demo" && mkdir -p "$demo"
cp "$top"/samples/ORDERS.TXT "$top"/samples/ORDERS.DES "$top"/samples/ORDERS.DEX "$demo"/
cd "$demo"
# Batch runs answer every question themselves; stdin from /dev/null keeps
# them off the terminal.
echo "carving ORDERS.TXT ..."
"$build/qvcarve" ORDERS.TXT </dev/null
echo "converting ORDERS.QVR to CSV and dBASE III ..."
"$build/qvconv" CSV ORDERS SUP </dev/null
"$build/qvconv" DB3 ORDERS </dev/null

echo
echo "Files in $demo:"
ls -l "$demo"
echo
echo "ORDERS.CSV:"
cat ORDERS.CSV
echo
echo "What the programs asked and answered is in $demo/QVRBATCH.MSG."
