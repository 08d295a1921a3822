#!/bin/sh
# Times qvconv-bench against cat on the same record file, for CSV,
# fixed-width ASCII and dBASE III, and reports the peak memory of a small
# and a large conversion.
#   bench/qvconv_bench.sh [BUILD_DIR]     (default: build beside this script's folder)
# Needs hyperfine, python3 and /usr/bin/time.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/bench_lib.sh"
bench_start qvconv-bench "${1:-}"

# A record file of eight fields, character and numeric, 126 bytes a record:
# 32767 records make about 4 MB, 400 records about 50 KB.
python3 - <<'PY'
import random, struct

fields = [  # name, type, length, decimals, integer width
    ("NAME", "C", 30, 0, 0), ("CITY", "C", 20, 0, 0), ("CODE", "C", 8, 0, 0),
    ("QTY", "N", 6, 0, 6), ("PRICE", "N", 10, 2, 7), ("AMOUNT", "N", 12, 2, 9),
    ("NOTE", "C", 30, 0, 0), ("DUE", "C", 10, 0, 0),
]
words = ["NORTH", "SOUTH", "HARBOUR", "MILL", "STONE", "RIVER", "OAK", "HILL", "BRIDGE", "FIELD"]

def text(n):
    return " ".join(random.choice(words) for _ in range(4))[:n].ljust(n)

def number(length, decimals):
    whole = random.randint(0, 10 ** (length - decimals - 4) - 1)
    if decimals == 0:
        return f"{whole:,}".rjust(length)
    return f"{whole:,}.{random.randint(0, 10 ** decimals - 1):0{decimals}d}".rjust(length)

def write(name, count):
    random.seed(count)
    record_length = sum(f[2] for f in fields)
    with open(name, "wb") as out:
        out.write(b"QVR\x01" + bytes(6) + struct.pack("<hhh", record_length, count, len(fields)) + b"Q&V" + bytes(13))
        start = 1
        for fname, ftype, length, decimals, width in fields:
            out.write(fname.encode().ljust(11, b"\0") + ftype.encode() + struct.pack("<hBBh", length, decimals, width, start) + bytes(14))
            start += length
        for _ in range(count):
            row = "".join(text(f[2]) if f[1] == "C" else number(f[2], f[3]) for f in fields)
            out.write(row.encode())

write("LARGE.QVR", 32767)
write("SMALL.QVR", 400)
PY
ls -l LARGE.QVR SMALL.QVR | awk '{ print $5, $NF }'

hyperfine --style basic --warmup 3 --min-runs 10 --export-json times.json \
    -n cat "cat LARGE.QVR > LARGE.CAT" \
    -n csv "$tool CSV LARGE.QVR LARGE.CSV" \
    -n fixed-ascii "$tool TXT LARGE.QVR LARGE.TXT NONE" \
    -n dbase3 "$tool DB3 LARGE.QVR LARGE.DBF"

report_times csv fixed-ascii dbase3

for size in SMALL LARGE; do
    echo "peak memory, $size: csv $(peak "$tool" CSV $size.QVR $size.CSV)," \
        "fixed-ascii $(peak "$tool" TXT $size.QVR $size.TXT NONE)," \
        "dbase3 $(peak "$tool" DB3 $size.QVR $size.DBF), cat $(peak cat $size.QVR)"
done
