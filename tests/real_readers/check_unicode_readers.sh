#!/bin/sh
# Converts a record file of kind 2 (UTF-8) with qvconv and reads the
# results back: the CSV file with python3's csv, Gnumeric's ssconvert and
# LibreOffice (told the file is UTF-8, as its import dialog asks), the
# dBASE III file with python3's dbfread (in the encoding its code page
# file names) and GDAL's ogr2ogr (which reads the code page file itself),
# the SYLK file with ssconvert. Every character must come back exact, in
# SYLK the look-alike written where Latin-1 lacks the letter.
#   check_unicode_readers.sh QVCONV
# Exit 77 (skipped) when no reader is installed.
set -eu

qvconv=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)

. "$here/readers_lib.sh"
python=$(python_with json)
[ -n "$python" ] || { echo "skipped: no python3"; exit 77; }
dbfpython=$(python_with dbfread)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$python" "$here/make_unicode_fixture.py" .

run() {  # folder, parameters...
    folder=$1
    shift
    mkdir "$folder"
    cp UNICODE.QVR "$folder/"
    (cd "$folder" && "$qvconv" "$@" </dev/null >/dev/null 2>&1)
}
run csv CSV UNICODE SUP &
run db3 DB3 UNICODE &
run slk SLK UNICODE &
wait
for f in csv/UNICODE.CSV db3/UNICODE.DBF db3/UNICODE.CPG slk/UNICODE.SLK; do
    [ -s "$f" ] || { echo "qvconv wrote no $f"; exit 1; }
done

compare() { "$python" "$here/compare.py" UNICODE.JSON "$@"; }
compare csv unicode csv/UNICODE.CSV
if command -v ssconvert >/dev/null 2>&1; then
    for f in csv/UNICODE.CSV slk/UNICODE.SLK; do
        ssconvert -T Gnumeric_stf:stf_csv "$f" "$f.sheet.csv" >/dev/null 2>&1 || { echo "ssconvert cannot read $f"; exit 1; }
    done
    compare sheet unicode csv/UNICODE.CSV.sheet.csv
    compare sheet latin1 slk/UNICODE.SLK.sheet.csv
else
    echo "ssconvert not installed: its checks are left out"
fi
if command -v soffice >/dev/null 2>&1; then
    soffice --headless "-env:UserInstallation=file://$work/office" --infilter='CSV:44,34,76' \
        --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir csv/office csv/UNICODE.CSV \
        >/dev/null 2>&1 || { echo "LibreOffice cannot read csv/UNICODE.CSV"; exit 1; }
    compare sheet unicode csv/office/UNICODE.csv
else
    echo "LibreOffice not installed: its check is left out"
fi
if [ -n "$dbfpython" ]; then
    "$dbfpython" "$here/compare.py" UNICODE.JSON dbfread unicode db3/UNICODE.DBF
else
    echo "python3's dbfread not installed: its check is left out"
fi
if command -v ogr2ogr >/dev/null 2>&1; then
    ogr2ogr -f CSV db3/gdal.csv db3/UNICODE.DBF >/dev/null 2>&1 || { echo "GDAL cannot read db3/UNICODE.DBF"; exit 1; }
    compare gdal unicode db3/gdal.csv
else
    echo "GDAL not installed: its check is left out"
fi
