#!/bin/sh
# Times qvsheet-bench (one batch run of the transfer program, virtual clock,
# no terminal) beside cat of the same worksheet, as whole processes started
# without a shell, in turn, median of the per-round ratios:
#   - a command that writes N values (N/2 records of a text and a number
#     field, down column A), N = 1024 ... 8192;
#   - the same with a BLANK record formatting each of those cells, up to
#     65536 cells (8192 a column, one command a column);
#   - 50 repetitions of a command whose condition refers to a cell (a code
#     in row 1, shifted one column each time) over a 5000-record source,
#     each writing the sum of the records of its code;
#   - 1024 and 8191 repetitions of a command whose condition refers to the
#     cell the repetition before it wrote;
#   - 4096 commands, each writing one cell, in a folder beside 10,000
#     files and in a folder alone (each command opens its source again).
#   bench/qvsheet_bench.sh [BUILD_DIR] [ROUNDS]    (default: build beside this script's folder, 11 rounds)
# Needs python3 and the bench tools (cmake -DVM_BENCH=ON).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build"
rounds=11
for arg in "$@"; do
    case "$arg" in
        [0-9]*) rounds=$arg ;;
        *) build=$arg ;;
    esac
done
build=$(cd "$build" && pwd)
for t in ratio-timer qvsheet-bench; do
    [ -x "$build/bench/$t" ] || { echo "no $build/bench/$t: build the bench tools first" >&2; exit 1; }
done
command -v python3 >/dev/null || { echo "python3 is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - <<'PY'
import os, random, shutil, struct

def record(op, body):
    return struct.pack("<HH", op, len(body)) + body

def cell(col, row, fmt=0xFF):
    return struct.pack("<BHH", fmt, col, row)

def label(col, row, text):
    return record(15, cell(col, row) + b"'" + text.encode() + b"\0")

def worksheet(name, cells):
    with open(name, "wb") as out:
        out.write(record(0, struct.pack("<H", 0x0406)) + record(6, bytes(8)) + b"".join(cells) + record(1, b""))

def record_file(name, fields, rows):
    length = sum(f[2] for f in fields)
    with open(name, "wb") as out:
        out.write(b"QVR\x01" + bytes(6) + struct.pack("<hhh", length, len(rows), len(fields)) + b"Q&V" + bytes(13))
        start = 1
        for fname, ftype, flen, decimals, width in fields:
            out.write(fname.encode().ljust(11, b"\0") + ftype.encode() +
                      struct.pack("<hBBh", flen, decimals, width, start) + bytes(14))
            start += flen
        out.write(b"".join(r.encode() for r in rows))

random.seed(1)
words = ["NORTH", "SOUTH", "MILL", "OAK", "HILL", "FIELD", "STONE", "RIVER"]
for n in (1024, 2048, 4096, 8192):
    rows = [random.choice(words).ljust(8) + f"{random.randint(0, 99999)}.{random.randint(0, 99):02d}".rjust(10)
            for _ in range(n // 2)]
    record_file(f"S{n}.QVR", [("NAME", "C", 8, 0, 0), ("AMOUNT", "N", 10, 2, 7)], rows)
    worksheet(f"V{n}.CMD", [label(0, 0, f"QVR:S{n}/F1:2"), label(1, 0, "Amounts")])
for n in (1024, 2048, 4096, 8192, 16384, 65536):
    columns, per_column = (n + 8191) // 8192, min(n, 8192)
    worksheet(f"B{n}.CMD", [label(c, 0, f"QVR:S{per_column}/F1:2") for c in range(columns)] +
              [record(12, cell(c, r, 0x02)) for c in range(columns) for r in range(per_column)])
first_name = open("S1024.QVR", "rb").read()[32 + 2 * 32:][:8].decode().strip()
for n in (1024, 8191):
    worksheet(f"R{n}.CMD", [label(0, 0, first_name), label(0, 1, f"QVR:S1024/F1/H/R1:1/CF1=[A1]/D{n - 1}")])

codes = [f"K{i:02d}" for i in range(50)]
rows = [random.choice(codes).ljust(4) + f"{random.randint(0, 9999)}.{random.randint(0, 99):02d}".rjust(8) for _ in range(5000)]
record_file("CODES.QVR", [("CODE", "C", 4, 0, 0), ("AMOUNT", "N", 8, 2, 5)], rows)
worksheet("C50.CMD", [label(c, 0, code) for c, code in enumerate(codes)] + [label(0, 2, "QVR:CODES/F2/CF1=[A1]/D/SUM")])

os.makedirs("crowded/work")
os.makedirs("alone/work")
for i in range(10000):
    open(f"crowded/file{i:05d}.txt", "wb").close()
for folder in ("crowded/work", "alone/work"):
    shutil.copy("S1024.QVR", folder)
    worksheet(f"{folder}/M4096.CMD", [label(c, r, "QVR:S1024/F1/R1:1") for c in range(4) for r in range(1024)])
PY

# Each worksheet once, to see that it does its job.
check() {
    rm -f "$1.WK1" QVRBATCH.MSG
    "$build/bench/qvsheet-bench" "$1" >/dev/null
    grep -q "^$2 Cell(s) transferred" QVRBATCH.MSG || { echo "$1: not $2 cells" >&2; cat QVRBATCH.MSG >&2; exit 1; }
}
for n in 1024 2048 4096 8192; do check V$n $n; done
for n in 1024 2048 4096 8192 16384 65536; do check B$n $n; done
check C50 50
check R1024 1024
check R8191 8191
for folder in crowded/work alone/work; do (cd $folder && check M4096 4096); done

timer="$build/bench/ratio-timer"
tool="$build/bench/qvsheet-bench"
row() { "$timer" -n "$rounds" -f "$2.WK1" -f "$2.WK1~" -f QVRBATCH.MSG "$1" "$tool $2" "cat $2.CMD >CAT.OUT"; }

echo "| job | time ÷ cat of the worksheet, median | least-most | job | cat | peak memory |"
echo "|---|---|---|---|---|---|"
for n in 1024 2048 4096 8192; do row "$n values ($(wc -c <V$n.CMD)-byte worksheet, $(wc -c <S$n.QVR)-byte source)" V$n; done
for n in 1024 2048 4096 8192 16384 65536; do row "$n values, each cell formatted by a BLANK record ($(wc -c <B$n.CMD) bytes)" B$n; done
row "50 repetitions of a cell-reference condition over 5000 records" C50
for n in 1024 8191; do row "$n repetitions, each referring to the cell the one before wrote" R$n; done
for folder in crowded/work alone/work; do
    (cd $folder && row "4096 commands, one cell each, in $folder ($(ls .. | wc -l) names beside it)" M4096)
done
