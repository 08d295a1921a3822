#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over the product code, the
# programs' folders without their tests, with the compile commands of the
# build folder given as $1 (build/ by default). Fails on any finding.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
"$top/scripts/ensure-packages.sh" clang-tidy
[ -f "$build/compile_commands.json" ] || cmake -S "$top" -B "$build" >/dev/null
status=0
out=$(run-clang-tidy -quiet -j "$(nproc)" -p "$build" \
  "^$top/(platform|common|prepare|convert|transfer|install)/[^/]*(?<!_test)\.cpp$" 2>&1) || status=$?
# Only the findings: not the commands run nor the counts of what was left out.
sed 's/\x1b\[[0-9;]*m//g' <<<"$out" |
  grep -v -e '^clang-tidy' -e 'warnings generated' -e '^Suppressed' -e 'Use -header-filter' -e 'NOLINT' || true
[ "$status" -eq 0 ] && echo "clang-tidy: no findings"
exit "$status"
