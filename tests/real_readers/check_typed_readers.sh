#!/bin/sh
# Converts a record file with qvconv into XLSX, SQLite, JSON Lines and CSV
# with field names and a byte-order mark, and reads each back with other
# programs, without any option: python3's openpyxl and Gnumeric's ssconvert
# (XLSX), python3's sqlite3 and the sqlite3 command (SQLite), python3's
# json and jq (JSON Lines), python3's csv and ssconvert (the CSV). Every
# cell must hold the value stored, a number as a number, a text as text
# (a formula-like text and a code with zeros included).
#   check_typed_readers.sh QVCONV
# Exit 77 (skipped) when python3 is missing; a reader that is not
# installed is left out with a note.
set -eu

qvconv=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)

. "$here/readers_lib.sh"
python=$(python_with json)
[ -n "$python" ] || { echo "skipped: no python3"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$python" "$here/make_fixture.py" . typed

convert xlsx XLSX READERS &
convert sqlite SQLITE READERS &
convert jsonl JSONL READERS &
convert csv CSV READERS SUP NAMES BOM &
# A CSV file has no types: a spreadsheet program takes "=1+2" in it for a
# formula, however it is quoted. Its texts are read back without that record.
mkdir plain
"$python" "$here/make_fixture.py" plain
(mkdir texts && cp plain/TEXTS.QVR texts/ && cd texts && "$qvconv" CSV TEXTS SUP NAMES BOM </dev/null >/dev/null 2>&1) &
wait
for f in xlsx/READERS.XLSX sqlite/READERS.DB jsonl/READERS.JSONL csv/READERS.CSV texts/TEXTS.CSV; do
    [ -s "$f" ] || { echo "qvconv wrote no $f"; exit 1; }
done
[ "$(head -c 3 csv/READERS.CSV | od -An -tx1 | tr -d ' ')" = efbbbf ] || { echo "no byte-order mark"; exit 1; }

compare() { "$1" "$here/compare.py" READERS.JSON "$2" unicode "$3"; }

openpyxl=$(python_with openpyxl)
if [ -n "$openpyxl" ]; then compare "$openpyxl" openpyxl xlsx/READERS.XLSX; else echo "openpyxl not installed: left out"; fi
sqlitepython=$(python_with sqlite3)
[ -n "$sqlitepython" ] && compare "$sqlitepython" sqlite sqlite/READERS.DB
compare "$python" jsonl jsonl/READERS.JSONL
compare "$python" named-sheet csv/READERS.CSV
if command -v sqlite3 >/dev/null 2>&1; then
    sqlite3 -json sqlite/READERS.DB 'SELECT * FROM "READERS"' >sqlite/rows.json
    compare "$python" json-rows sqlite/rows.json
else
    echo "the sqlite3 command not installed: left out"
fi
if command -v jq >/dev/null 2>&1; then
    jq -s . jsonl/READERS.JSONL >jsonl/rows.json || { echo "jq cannot read READERS.JSONL"; exit 1; }
    compare "$python" json-rows jsonl/rows.json
else
    echo "jq not installed: left out"
fi
# LibreOffice takes the XLSX without options; the CSV it writes back is
# asked for in UTF-8. (Started headless, LibreOffice 7.4 reads any CSV file
# as Latin-1, byte-order mark or not, so the marked CSV is not tried there.)
if command -v soffice >/dev/null 2>&1; then
    lo() {  # folder, file
        (cd "$1" && soffice "-env:UserInstallation=file://$work/lo" --headless \
            --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir lo "$2" >/dev/null 2>&1)
    }
    lo xlsx READERS.XLSX || { echo "LibreOffice cannot read READERS.XLSX"; exit 1; }
    compare "$python" named-sheet xlsx/lo/READERS.csv
else
    echo "LibreOffice not installed: left out"
fi
# SheetJS, from the npm folder the test command fills (SHEETJS_MODULES).
if command -v node >/dev/null 2>&1 && [ -d "${SHEETJS_MODULES:-}/xlsx" ]; then
    node "$here/sheetjs_read.js" "$SHEETJS_MODULES" xlsx/READERS.XLSX json xlsx/sheetjs.json ||
        { echo "SheetJS cannot read READERS.XLSX"; exit 1; }
    compare "$python" sheetjs xlsx/sheetjs.json
    node "$here/sheetjs_read.js" "$SHEETJS_MODULES" texts/TEXTS.CSV csv texts/sheetjs.csv ||
        { echo "SheetJS cannot read TEXTS.CSV"; exit 1; }
    "$python" "$here/compare.py" plain/TEXTS.JSON named-sheet unicode texts/sheetjs.csv
else
    echo "SheetJS not installed: left out"
fi
if command -v ssconvert >/dev/null 2>&1; then
    ssconvert -T Gnumeric_stf:stf_csv xlsx/READERS.XLSX xlsx/sheet.csv >/dev/null 2>&1 ||
        { echo "ssconvert cannot read READERS.XLSX"; exit 1; }
    compare "$python" named-sheet xlsx/sheet.csv
    # Gnumeric guesses a CSV file's layout, and loses it on a quoted text
    # followed by a negative number whatever is written: texts alone.
    ssconvert -T Gnumeric_stf:stf_csv texts/TEXTS.CSV texts/sheet.csv >/dev/null 2>&1 ||
        { echo "ssconvert cannot read TEXTS.CSV"; exit 1; }
    "$python" "$here/compare.py" plain/TEXTS.JSON named-sheet unicode texts/sheet.csv
else
    echo "ssconvert not installed: its checks are left out"
fi
