#!/bin/sh
# Converts a record file with qvconv and reads the results back with other
# programs, each without any option: Gnumeric's ssconvert (dBASE III, DIF
# with and without field names, SYLK, CSV), python3's dbfread (dBASE III),
# python3's csv (CSV) and, when it is installed, LibreOffice (DIF). Every
# cell must hold the value stored in the record file, accented letters,
# quotes, commas and semicolons included; where the output's character set
# lacks a character, the look-alike written for it.
#   check_readers.sh QVCONV
# Exit 77 (skipped) when none of the readers is installed.
set -eu

qvconv=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)

. "$here/readers_lib.sh"
python=$(python_with json)
[ -n "$python" ] || { echo "skipped: no python3"; exit 77; }
dbfpython=$(python_with dbfread)
have_ssconvert=no
command -v ssconvert >/dev/null 2>&1 && have_ssconvert=yes
if [ "$have_ssconvert" = no ] && [ -z "$dbfpython" ]; then
    echo "skipped: neither ssconvert nor python3's dbfread is installed"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$python" "$here/make_fixture.py" .

# Each conversion is a batch run in a folder of its own; they run side by side.
convert db3 DB3 READERS &
convert dif DIF1 READERS &
convert dif2 DIF2 READERS &
convert slk SYLK READERS &
convert csv CSV READERS SUP &
convert texts CSV TEXTS SUP &
wait
for f in db3/READERS.DBF dif/READERS.DIF dif2/READERS.DIF slk/READERS.SLK csv/READERS.CSV texts/TEXTS.CSV; do
    [ -s "$f" ] || { echo "qvconv wrote no $f"; exit 1; }
done

# compare KIND SET FILE: SET is the character set the output was written in
# ("latin1": look-alikes for what Latin-1 lacks, "unicode": every character).
compare() { "$python" "$here/compare.py" READERS.JSON "$@"; }
if [ "$have_ssconvert" = yes ]; then
    for f in db3/READERS.DBF dif/READERS.DIF dif2/READERS.DIF slk/READERS.SLK texts/TEXTS.CSV; do
        ssconvert -T Gnumeric_stf:stf_csv "$f" "$f.sheet.csv" >/dev/null 2>&1 || { echo "ssconvert cannot read $f"; exit 1; }
    done
    compare sheet-dbase unicode db3/READERS.DBF.sheet.csv
    compare sheet latin1 dif/READERS.DIF.sheet.csv
    compare sheet latin1 dif2/READERS.DIF.sheet.csv
    compare sheet latin1 slk/READERS.SLK.sheet.csv
    # Gnumeric guesses a CSV file's layout, and loses it on a quoted text
    # followed by a negative number whatever is written: texts alone.
    "$python" "$here/compare.py" TEXTS.JSON sheet unicode texts/TEXTS.CSV.sheet.csv
else
    echo "ssconvert not installed: its checks are left out"
fi
if [ -n "$dbfpython" ]; then
    "$dbfpython" "$here/compare.py" READERS.JSON dbfread unicode db3/READERS.DBF
else
    echo "python3's dbfread not installed: its check is left out"
fi
compare csv unicode csv/READERS.CSV
if command -v soffice >/dev/null 2>&1; then
    for d in dif dif2; do
        soffice --headless "-env:UserInstallation=file://$work/office" \
            --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir "$d/office" "$d/READERS.DIF" \
            >/dev/null 2>&1 || { echo "LibreOffice cannot read $d/READERS.DIF"; exit 1; }
        compare sheet latin1 "$d/office/READERS.csv"
    done
else
    echo "LibreOffice not installed: its check is left out"
fi
