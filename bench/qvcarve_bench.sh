#!/bin/sh
# Times qvcarve-bench against cat on the same report, in mode 'T' (the page
# headings removed) and in mode 'A', and on the same report written as UTF-8
# with accented letters and box lines (some of them lacking in code page
# 437); reports the peak memory of a small and a large run.
#   bench/qvcarve_bench.sh [BUILD_DIR]     (default: build beside this script's folder)
# Needs hyperfine, python3 and /usr/bin/time.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/bench_lib.sh"
bench_start qvcarve-bench "${1:-}"

# A printed report of 80 columns: pages of 60 lines, a heading of 4 lines
# and 28 records of two lines each; eight fields, amounts with commas.
# 546 pages (32760 lines, about 2.7 MB, 15288 records, 546 headings) and
# 10 pages (about 50 KB). For each: a description in mode 'A', and one in
# mode 'T' whose selection file removes every heading.
python3 - <<'PY'
import random, struct

PAGE, HEADING, RECORDS = 60, 4, 28
ascii_words = ["NORTH", "SOUTH", "HARBOUR", "MILL", "STONE", "RIVER", "OAK", "HILL", "BRIDGE", "FIELD"]
utf8_words = ["NORD", "SÜD", "HAFEN", "MÜHLE", "STEIN", "ÉCLUSE", "ŁÓDŹ", "HÜGEL", "BRÜCKE", "FELD"]
words = ascii_words
# name, line, first column, last column (record-relative, 0-based)
fields = [("NAME", 0, 0, 29), ("CITY", 0, 30, 49), ("CODE", 0, 50, 57), ("QTY", 0, 58, 65),
          ("AMOUNT", 0, 66, 79), ("NOTE", 1, 0, 29), ("DUE", 1, 30, 39), ("PRICE", 1, 40, 51)]

def text(n):
    return " ".join(random.choice(words) for _ in range(5))[:n].ljust(n)

def amount(n, decimals):
    whole = random.randint(0, 10 ** (n - decimals - 4) - 1)
    s = f"{whole:,}" if decimals == 0 else f"{whole:,}.{random.randint(0, 10 ** decimals - 1):0{decimals}d}"
    return s.rjust(n)

def report(name, pages, encoding="ascii"):
    global words
    words = utf8_words if encoding == "utf-8" else ascii_words
    rule = "\u2500" * 80 if encoding == "utf-8" else "-" * 80
    random.seed(pages)
    with open(name, "wb") as out:
        for p in range(pages):
            lines = [f"VELTRAMOND TRADING          MONTHLY SALES BY CUSTOMER             PAGE {p + 1:5d}",
                     "CUSTOMER / NOTE               CITY / DUE          CODE    PRICE QTY        AMOUNT",
                     rule, ""]
            for _ in range(RECORDS):
                lines.append(text(30) + text(20) + f"C{random.randint(0, 9999999):07d}" + amount(8, 0) + amount(14, 2))
                lines.append(text(30) + f"{random.randint(1, 28):02d}.{random.randint(1, 12):02d}.1989" + amount(12, 2) + text(28))
            for line in lines:
                out.write(line[:80].ljust(80).encode(encoding) + b"\r\n")

def record(name, kind, first_line, last_line, first_column, last_column, last):
    n = name.encode()
    return (bytes([len(n)]) + n.ljust(10) + kind.encode() + bytes(2) +
            struct.pack("<hhhh", first_line, last_line, first_column, last_column) + bytes(6) +
            struct.pack("<I", 0 if last else 1))

def description(name, mode):
    with open(name, "wb") as out:
        out.write(record("Q&Vescrip.", mode, HEADING + 1, HEADING + 2, 1, 80, False))
        for i, (fname, line, first, last) in enumerate(fields):
            out.write(record(fname, "N", line, line, first, last, i == len(fields) - 1))

def selection(name, pages):
    with open(name, "wb") as out:
        for p in range(pages):
            out.write(struct.pack("<hh", p * PAGE + 1, p * PAGE + HEADING))

for size, pages in (("LARGE", 546), ("SMALL", 10)):
    report(f"{size}.TXT", pages)
    description(f"{size}A.DES", "A")
    description(f"{size}T.DES", "T")
    selection(f"{size}T.DEX", pages)
report("UTF8.TXT", 546, "utf-8")
PY
ls -l LARGE.TXT SMALL.TXT UTF8.TXT | awk '{ print $5, $NF }'

hyperfine --style basic --warmup 3 --min-runs 10 --export-json times.json \
    -n cat "cat LARGE.TXT > LARGE.CAT" \
    -n mode-T "$tool LARGE.TXT LARGET.DES LARGET.QVR" \
    -n mode-A "$tool LARGE.TXT LARGEA.DES LARGEA.QVR" \
    -n mode-T-utf8 "$tool UTF8.TXT LARGET.DES UTF8T.QVR" \
    -n mode-A-utf8 "$tool UTF8.TXT LARGEA.DES UTF8A.QVR"

report_times mode-T mode-A mode-T-utf8 mode-A-utf8
python3 - <<'PY'
import json
for r in json.load(open("times.json"))["results"]:
    print(f"median {r['command']}: {r['median'] * 1000:.1f} ms")
PY
for size in LARGE; do
    for mode in T A; do
        head -c 16 "$size$mode.QVR" | python3 -c "import sys, struct; h = sys.stdin.buffer.read(); print('$size mode $mode:', struct.unpack('<h', h[12:14])[0], 'records')"
    done
done

for size in SMALL LARGE; do
    echo "peak memory, $size: mode T $(peak "$tool" $size.TXT ${size}T.DES ${size}T.QVR)," \
        "mode A $(peak "$tool" $size.TXT ${size}A.DES ${size}A.QVR), cat $(peak cat $size.TXT)"
done
