#!/usr/bin/env bash
# cmake --install into a scratch prefix: the programs, their help files in
# share/veltramond and the man pages land there; the installed programs print
# their /H text from another folder and run a batch conversion.
# Usage: cmake_install_test.sh BUILD_DIR
set -uo pipefail
build=$1
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# As the README installs: stripped.
cmake --install "$build" --prefix "$work/prefix" --strip >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
prefix=$work/prefix
for p in qvcarve qvconv qvinstall; do
    [ -x "$prefix/bin/$p" ] || fail "bin/$p missing"
    readelf -S "$prefix/bin/$p" | grep -qF .symtab && fail "bin/$p is not stripped"
    gzip -t "$prefix/share/man/man1/$p.1.gz" 2>/dev/null || fail "man page $p.1.gz missing"
done
# Everything the README's tours use, so that they run from an installed copy.
for f in ORDERS.TXT ORDERS.DES SALES.QVR BUDGET.WK1 REGIONS.DBF README.md; do
    cmp -s "$top/samples/$f" "$prefix/share/veltramond/samples/$f" || fail "sample $f missing"
done
for f in copyright changelog.gz README.md; do
    [ -s "$prefix/share/doc/veltramond/$f" ] || fail "share/doc/veltramond/$f missing"
done
for h in "$top"/help/*.HLP; do
    [ -f "$prefix/share/veltramond/$(basename "$h")" ] || fail "help file $(basename "$h") missing"
done

mkdir "$work/run" && cd "$work/run"
export PATH="$prefix/bin:$PATH"
for p in qvcarve qvconv; do
    out=$($p /H </dev/null) || fail "$p /H ended with $?"
    grep -q "Sorry, no help" <<<"$out" && fail "$p /H found no help: $out"
    grep -qi "^${p^^} - " <<<"$out" || fail "$p /H: unexpected text: $out"
done

cp "$top/samples/SALES.QVR" .
qvconv CSV SALES </dev/null || fail "qvconv CSV SALES ended with $?"
[ -s SALES.CSV ] || fail "SALES.CSV not written"
grep -q "QVCONV" QVRBATCH.MSG || fail "no batch log entry"

[ "$failures" -eq 0 ] && echo "cmake --install: all good"
exit $((failures > 0))
