#!/bin/sh
# Carves two UTF-8 reports whose characters code page 437 lacks
# (make_reports.py), converts each to CSV, dBASE III, SYLK and DIF and reads
# them back with Python's csv, Gnumeric, dbfread and GDAL (check.py).
#   check_unicode_reports.sh QVCARVE QVCONV
set -eu
qvcarve=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
qvconv=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../real_readers/readers_lib.sh"
python=$(python_with dbfread)
[ -n "$python" ] || { echo "skipped: no python3 with dbfread"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$python" "$here/make_reports.py" .
for name in CUSTOMERS PACKAGES; do
    "$qvcarve" "$name.TXT" "$name.DES" </dev/null >/dev/null 2>&1
    "$qvconv" CSV "$name" SUP </dev/null >/dev/null 2>&1
    "$qvconv" DB3 "$name" </dev/null >/dev/null 2>&1
    "$qvconv" SLK "$name" </dev/null >/dev/null 2>&1
    "$qvconv" DIF "$name" </dev/null >/dev/null 2>&1
    "$python" "$here/check.py" . "$name" || { cat "$name.DEF" QVRBATCH.MSG; exit 1; }
done
