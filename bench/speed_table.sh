#!/bin/sh
# Every speed and memory figure of the suite as one table.
#   bench/speed_table.sh [BUILD_DIR] [--huge] [ROUNDS]
# BUILD_DIR defaults to the build beside this script's folder (a Release or
# RelWithDebInfo build with the bench tools: cmake -DVM_BENCH=ON, Google
# Benchmark installed). Each job is timed as a whole process started
# without a shell, writing a fresh file, in turn with its yardstick (cat of
# the same input, or /bin/true) for ROUNDS rounds (default 11); the table
# gives the median of the per-round ratios, their least and most, the
# median times and the job's peak memory. --huge adds runs on 1 GB inputs
# (about 2 GB of scratch space, a minute more).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build"
huge=""
rounds=11
for arg in "$@"; do
    case "$arg" in
        --huge) huge=--huge ;;
        [0-9]*) rounds=$arg ;;
        *) build=$arg ;;
    esac
done
build=$(cd "$build" && pwd)
for t in ratio-timer byte-copy qvconv-bench qvcarve-bench; do
    [ -x "$build/bench/$t" ] || { echo "no $build/bench/$t: build the bench tools first" >&2; exit 1; }
done
for p in qvconv qvcarve; do
    [ -x "$build/$p" ] || { echo "no $build/$p: build the programs first" >&2; exit 1; }
done
command -v python3 >/dev/null || { echo "python3 is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 "$here/make_bench_files.py" $huge

timer="$build/bench/ratio-timer"
conv="$build/bench/qvconv-bench"
carve="$build/bench/qvcarve-bench"
copy="$build/bench/byte-copy"
catq="cat LARGE.QVR >CAT.OUT"
catr="cat LARGE.TXT >CAT.OUT"

# row NAME 'COMMAND' 'YARDSTICK' ['OUTPUT...']: the outputs are removed before each run.
row() {
    fresh=""
    for f in ${4:-}; do fresh="$fresh -f $f"; done
    # shellcheck disable=SC2086
    "$timer" -n "$rounds" $fresh "$1" "$2" "$3"
}

echo "| job | time ÷ yardstick, median | least-most | job | yardstick | peak memory |"
echo "|---|---|---|---|---|---|"
echo "| **beside \`cat\` of the same input** (record file $(wc -c <LARGE.QVR) bytes, 32767 records; report $(wc -c <LARGE.TXT) bytes, 15288 records) | | | | | |"
row "carve, mode T (headings removed)" "$carve LARGE.TXT LARGET.DES T.QVR" "$catr" "T.QVR LARGET.DEF"
row "carve, mode A" "$carve LARGE.TXT LARGEA.DES A.QVR" "$catr" "A.QVR LARGEA.DEF"
row "carve, records found by their look" "$carve LARGE.TXT LARGEP.DES P.QVR" "$catr" "P.QVR LARGEP.DEF"
row "carve UTF-8 report ($(wc -c <UTF8.TXT) bytes), mode T" "$carve UTF8.TXT LARGET.DES U.QVR" "cat UTF8.TXT >CAT.OUT" "U.QVR LARGET.DEF"
row "carve UTF-8 report, mode A" "$carve UTF8.TXT LARGEA.DES U.QVR" "cat UTF8.TXT >CAT.OUT" "U.QVR LARGEA.DEF"
row "carve Polish, Greek and CJK names ($(wc -c <NAMESU.TXT) bytes) read as Unicode, mode A, beside the same report in ASCII" \
    "$carve NAMESU.TXT LARGEA.DES U.QVR" "$carve NAMESA.TXT LARGEA.DES N.QVR" "U.QVR N.QVR LARGEA.DEF"
row "CSV" "$conv CSV LARGE.QVR O.CSV" "$catq" O.CSV
row "CSV, blanks removed" "$conv CSV LARGE.QVR O.CSV SUP" "$catq" O.CSV
row "dBASE III" "$conv DB3 LARGE.QVR O.DBF" "$catq" O.DBF
row "dBASE II" "$conv DB2 LARGE.QVR O.DBF" "$catq" O.DBF
row "ASCII, \";\" between fields" "$conv TXT LARGE.QVR O.TXT ;" "$catq" O.TXT
row "SYLK" "$conv SLK LARGE.QVR O.SLK" "$catq" O.SLK
row "DIF" "$conv DIF LARGE.QVR O.DIF" "$catq" O.DIF
row "SIF" "$conv SIF LARGE.QVR O.SIF" "$catq" O.SIF
row "JSON Lines" "$conv JSONL LARGE.QVR O.JSONL" "$catq" O.JSONL
row "XLSX" "$conv XLSX LARGE.QVR O.XLSX" "$catq" O.XLSX
row "SQLite, new database" "$conv SQLITE LARGE.QVR O.DB" "$catq" O.DB
# The same jobs as the nearest other programs do them, from the CSV (the
# timer splits a command at blanks, so each is a script of its own).
"$conv" CSV LARGE.QVR PEER.CSV
if command -v sqlite3 >/dev/null; then
    echo "rm -f P.DB; sqlite3 P.DB '.import --csv PEER.CSV t'" >peer-sqlite.sh
    row "SQLite, beside sqlite3's .import of the CSV" "$conv SQLITE LARGE.QVR O.DB" "sh peer-sqlite.sh" O.DB
fi
if command -v soffice >/dev/null; then
    echo "soffice -env:UserInstallation=file://$work/lo --headless --convert-to xlsx PEER.CSV >/dev/null 2>&1" \
        >peer-xlsx.sh
    row "XLSX, beside LibreOffice's --convert-to xlsx of the CSV" "$conv XLSX LARGE.QVR O.XLSX" "sh peer-xlsx.sh" O.XLSX
fi
row "byte-at-a-time copy, state in registers" "$copy local LARGE.QVR O.BIN" "$catq" O.BIN
row "byte-at-a-time copy through BufferedFile" "$copy buffered LARGE.QVR O.BIN" "$catq" O.BIN
echo "| **report-like data beside \`cat\`** (record file $(wc -c <RLIKE.QVR) bytes, 32767 records of 9 fields; report $(wc -c <RLIKE.TXT) bytes, 15288 records) | | | | | |"
catl="cat RLIKE.QVR >CAT.OUT"
catt="cat RLIKE.TXT >CAT.OUT"
row "carve, mode T (headings removed)" "$carve RLIKE.TXT RLIKET.DES T.QVR" "$catt" "T.QVR RLIKET.DEF"
row "carve, mode A" "$carve RLIKE.TXT RLIKEA.DES A.QVR" "$catt" "A.QVR RLIKEA.DEF"
row "CSV" "$conv CSV RLIKE.QVR O.CSV" "$catl" O.CSV
row "CSV, blanks removed" "$conv CSV RLIKE.QVR O.CSV SUP" "$catl" O.CSV
row "dBASE III" "$conv DB3 RLIKE.QVR O.DBF" "$catl" O.DBF
row "dBASE II" "$conv DB2 RLIKE.QVR O.DBF" "$catl" O.DBF
row "ASCII, \";\" between fields" "$conv TXT RLIKE.QVR O.TXT ;" "$catl" O.TXT
row "SYLK" "$conv SLK RLIKE.QVR O.SLK" "$catl" O.SLK
row "DIF" "$conv DIF RLIKE.QVR O.DIF" "$catl" O.DIF
row "SIF" "$conv SIF RLIKE.QVR O.SIF" "$catl" O.SIF
echo "| **start-up, beside \`/bin/true\`** | | | | | |"
row "\`qvconv /H\`" "$build/qvconv /H" /bin/true
row "\`qvcarve /H\`" "$build/qvcarve /H" /bin/true
row "\`qvconv CSV ONE\` (1 record, batch log)" "$build/qvconv CSV ONE" /bin/true ONE.CSV
row "\`qvcarve ONE.TXT ONEA\` (1 record, batch log)" "$build/qvcarve ONE.TXT ONEA" /bin/true "ONEA.QVR ONEA.DEF"
echo "| **memory: small and large inputs** | | | | | |"
row "CSV, 50 KB record file" "$conv CSV SMALL.QVR S.CSV" "cat SMALL.QVR >CAT.OUT" S.CSV
row "carve mode T, 50 KB report" "$carve SMALL.TXT SMALLT.DES S.QVR" "cat SMALL.TXT >CAT.OUT" "S.QVR SMALLT.DEF"
if [ -n "$huge" ]; then
    "$timer" -n 3 -w 1 -f H.CSV "CSV, 1 GB record file" "$conv CSV HUGE.QVR H.CSV" "cat HUGE.QVR >CAT.OUT"
    "$timer" -n 3 -w 1 -f H.QVR -f HUGEA.DEF "carve mode A, 1 GB report" "$carve HUGE.TXT HUGEA.DES H.QVR" "cat HUGE.TXT >CAT.OUT"
fi
