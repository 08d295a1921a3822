#!/bin/sh
# Carves three reports in the forms other systems print numbers and dates
# (make_reports.py), converts each to CSV, dBASE III, XLSX, SQLite and JSON
# Lines and reads them back with Python's csv, dbfread, openpyxl, sqlite3 and
# json and Gnumeric's ssconvert (check.py).
#   check_report_forms.sh QVCARVE QVCONV
set -eu
qvcarve=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
qvconv=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
here=$(cd "$(dirname "$0")" && pwd)
command -v python3 >/dev/null 2>&1 || { echo "skipped: no python3"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 "$here/make_reports.py" .
for name in TRIAL CLIENTS CODES; do
    "$qvcarve" "$name.TXT" "$name.DES" </dev/null >/dev/null 2>&1
    "$qvconv" CSV "$name" SUP </dev/null >/dev/null 2>&1
    "$qvconv" DB3 "$name" </dev/null >/dev/null 2>&1
    "$qvconv" XLSX "$name" </dev/null >/dev/null 2>&1
    "$qvconv" SQLITE "$name" </dev/null >/dev/null 2>&1
    "$qvconv" JSONL "$name" </dev/null >/dev/null 2>&1
    python3 "$here/check.py" . "$name" || { cat "$name.DEF" QVRBATCH.MSG; exit 1; }
done
