#!/usr/bin/env python3
"""Reads what qvconv made of one report made by make_reports.py and checks
every value: the CSV with Python's csv and with Gnumeric's ssconvert, the
dBASE III file with dbfread and with GDAL (each told the encoding the way
its users tell it: dbfread by the .cpg beside the file, GDAL by itself),
and SYLK and DIF, which hold Latin-1, with a look-alike only where Latin-1
lacks the letter.

    check.py FOLDER NAME
"""
import csv
import io
import json
import os
import shutil
import subprocess
import sys
import unicodedata

# Letters without a decomposition, as the single-byte outputs spell them.
SPELLED = {"Ł": "L", "ł": "l", "Đ": "D", "đ": "d", "ı": "i", "€": "EUR", "₺": "TL"}


def latin1_look_alike(text):
    out = ""
    for c in unicodedata.normalize("NFC", text):
        if ord(c) < 0x80 or 0xA0 <= ord(c) <= 0xFF:
            out += c
        elif c in SPELLED:
            out += SPELLED[c]
        else:
            base = "".join(b for b in unicodedata.normalize("NFKD", c) if not unicodedata.combining(b))
            out += base if base and all(ord(b) < 0x80 or 0xA0 <= ord(b) <= 0xFF for b in base) else "?"
    return out


def same(got, want, where):
    if isinstance(want, str):
        ok = got == want
    else:
        try:
            ok = abs(float(got) - float(want)) < 1e-9
        except (TypeError, ValueError):
            ok = False
    if not ok:
        print(f"{where}: {got!r} instead of {want!r}")
    return ok


def expected_rows(expected, name, look_alike=False):
    rows = []
    for record in expected[name]["records"]:
        row = []
        for v in record:
            v = v.strip()
            if expected[name]["numeric"].get(str(len(row))):
                row.append(float(v))
            else:
                row.append(latin1_look_alike(v) if look_alike else v)
        rows.append(row)
    return rows


def check_rows(rows, want, what):
    ok = len(rows) == len(want)
    if not ok:
        print(f"{what}: {len(rows)} records instead of {len(want)}")
    for i, (got, exp) in enumerate(zip(rows, want)):
        if len(got) != len(exp):
            print(f"{what} record {i + 1}: {len(got)} fields instead of {len(exp)}")
            ok = False
            continue
        for j, (g, e) in enumerate(zip(got, exp)):
            ok &= same(g.strip() if isinstance(g, str) else g, e, f"{what} record {i + 1} field {j + 1}")
    return ok


def read_csv(text):
    return [row for row in csv.reader(io.StringIO(text))]


def sylk_rows(data):
    cells = {}
    y = 0
    for line in data.decode("latin-1").split("\r\n"):
        if not line.startswith("C;"):
            continue
        parts, value, x = line[2:], None, None
        k = parts.find(";K")
        head, value = (parts[:k], parts[k + 2:]) if k >= 0 else (parts, None)
        if parts.startswith("K"):
            head, value = "", parts[1:]
        for item in head.split(";"):
            if item.startswith("Y"):
                y = int(item[1:])
            elif item.startswith("X"):
                x = int(item[1:])
        if value is not None:
            cells[(y, x)] = value[1:-1].replace(";;", ";") if value.startswith('"') else value
    rows = max(r for r, _ in cells) if cells else 0
    cols = max(c for _, c in cells) if cells else 0
    return [[cells.get((r, c), "") for c in range(1, cols + 1)] for r in range(1, rows + 1)]


def dif_rows(data):
    lines = data.decode("latin-1").split("\r\n")
    start = lines.index("BOT")
    rows, row, i = [], None, start - 1
    while i + 1 < len(lines):
        kind, value = lines[i].split(",", 1) if "," in lines[i] else (lines[i], "")
        text = lines[i + 1]
        if kind == "-1" and text == "BOT":
            row = []
            rows.append(row)
        elif kind == "-1" and text == "EOD":
            break
        elif kind == "0" and row is not None:
            row.append(value)
        elif kind == "1" and row is not None:
            row.append(text[1:-1].replace('""', '"'))
        i += 2
    return rows


def main(folder, name):
    with open(os.path.join(folder, "EXPECTED.JSON"), encoding="utf-8") as f:
        expected = json.load(f)
    exact = expected_rows(expected, name)
    ok = True
    base = os.path.join(folder, name)

    with open(base + ".CSV", encoding="utf-8", newline="") as f:
        ok &= check_rows(read_csv(f.read()), exact, "CSV (Python)")
    if shutil.which("ssconvert"):
        sheet = base + ".SHEET.CSV"
        subprocess.run(["ssconvert", "--import-encoding=UTF-8", "-T", "Gnumeric_stf:stf_csv", base + ".CSV", sheet],
                       capture_output=True, check=True)
        with open(sheet, encoding="utf-8", newline="") as f:
            ok &= check_rows(read_csv(f.read()), exact, "CSV (Gnumeric)")

    import dbfread
    cpg = base + ".CPG"
    encoding = open(cpg).read().strip() if os.path.exists(cpg) else None
    table = dbfread.DBF(base + ".DBF", encoding=encoding, char_decode_errors="strict")
    ok &= check_rows([list(r.values()) for r in table], exact, "dBASE III (dbfread)")
    if shutil.which("ogr2ogr"):
        out = subprocess.run(["ogr2ogr", "-f", "CSV", "/vsistdout/", base + ".DBF"], capture_output=True,
                             check=True).stdout
        ok &= check_rows(read_csv(out.decode("utf-8"))[1:], exact, "dBASE III (GDAL)")

    look_alike = expected_rows(expected, name, look_alike=True)
    with open(base + ".SLK", "rb") as f:
        ok &= check_rows(sylk_rows(f.read()), look_alike, "SYLK")
    with open(base + ".DIF", "rb") as f:
        ok &= check_rows(dif_rows(f.read()), look_alike, "DIF")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
