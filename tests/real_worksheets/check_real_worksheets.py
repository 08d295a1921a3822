#!/usr/bin/env python3
"""Runs qvsheet over worksheets that real spreadsheet programs wrote.

  check_real_worksheets.py QVSHEET FIXTURES SALES.QVR

1. Without commands, every worksheet comes out record for record as it went
   in, but for the body of its RANGE record; the command copy is the
   worksheet as it was.
2. With a command label added to a copy of one (QVR:SALES/F3/R1:4 and
   QVR:SALES/F6/R1:4 below its last row), Gnumeric's ssconvert and, when it
   is installed, LibreOffice read the result, and the cells hold the
   customer names and amounts of SALES.QVR (one of them with an accented
   letter written into the record file).
Exit 77 (skipped) when the fixtures are missing; the second part is skipped
when ssconvert is not installed.
"""
import csv
import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile


def records(data):
    out, at = [], 0
    while at + 4 <= len(data):
        op, length = struct.unpack_from("<HH", data, at)
        out.append((op, data[at + 4:at + 4 + length]))
        at += 4 + length
    return out


def record(op, body):
    return struct.pack("<HH", op, len(body)) + body


def label(col, row, text):
    return record(15, b"\xff" + struct.pack("<HH", col, row) + b"'" + text + b"\0")


def run(qvsheet, folder, name):
    result = subprocess.run([qvsheet, name], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    if result.returncode != 0:
        sys.exit(f"{name}: exit {result.returncode}: {result.stderr.decode(errors='replace')}")


def main():
    qvsheet, fixtures, sales = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    sheets = sorted(glob.glob(os.path.join(fixtures, "*.wk[s1]")) + glob.glob(os.path.join(fixtures, "*.WK[S1]")))
    if not sheets:
        print("skipped: no worksheets in", fixtures)
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for path in sheets:
            base, ext = os.path.splitext(os.path.basename(path))
            folder = os.path.join(work, base + ext)
            os.mkdir(folder)
            original = open(path, "rb").read()
            shutil.copy(path, os.path.join(folder, "SHEET" + ext.upper()))
            run(qvsheet, folder, "SHEET")
            copy = open(os.path.join(folder, "SHEET.CMD"), "rb").read()
            result = open(os.path.join(folder, "SHEET" + ext.upper()), "rb").read()
            if copy != original:
                failures.append(f"{base}: the command copy differs from the worksheet")
            a, b = records(original), records(result)
            if [op for op, _ in a] != [op for op, _ in b]:
                failures.append(f"{base}: the records differ")
            for (op, x), (_, y) in zip(a, b):
                if op != 6 and x != y:
                    failures.append(f"{base}: record {op} changed")
            print(base, "copied:", len(a), "records")

        if shutil.which("ssconvert") is None:
            print("ssconvert not installed: the worksheets with commands are not read back")
        else:
            for path in sheets:
                base, ext = os.path.splitext(os.path.basename(path))
                folder = os.path.join(work, base + ext + "-cmd")
                os.mkdir(folder)
                data = open(path, "rb").read()
                parts = records(data)
                last_row = max((struct.unpack_from("<H", b, 3)[0] for op, b in parts if op in (12, 13, 14, 15, 16) and len(b) >= 5), default=0)
                commands = label(0, last_row + 2, b"QVR:SALES/F3/R1:4") + label(1, last_row + 2, b"QVR:SALES/F6/R1:4")
                eof_at = len(data) - 4 if parts and parts[-1][0] == 1 else len(data)
                open(os.path.join(folder, "SHEET" + ext.upper()), "wb").write(data[:eof_at] + commands + data[eof_at:])
                # Record 4's customer in code page 437: Caf\x82 M\x81ller.
                qvr = bytearray(open(sales, "rb").read())
                qvr[32 * 7 + 3 * 59 + 14:32 * 7 + 3 * 59 + 36] = b"Caf\x82 M\x81ller".ljust(22)
                open(os.path.join(folder, "SALES.QVR"), "wb").write(qvr)
                run(qvsheet, folder, "SHEET")
                out = os.path.join(folder, "out.csv")
                subprocess.run(["ssconvert", os.path.join(folder, "SHEET" + ext.upper()), out],
                               capture_output=True, timeout=120, check=True)
                rows = list(csv.reader(open(out, encoding="utf-8")))
                got = [(r[0], float(r[1]) if r[1] else None) for r in rows[last_row + 2:last_row + 6]]
                want = [("Hartley & Sons Ltd", 1234.5), ("O'Hara Garden Supplies", 89.95),
                        ("Baxter, Lamb and Co", 12875.0), ("Caf\u00e9 M\u00fcller", 7.2)]
                if got != want:
                    failures.append(f"{base}: ssconvert reads {got}")
                else:
                    print(base, "read back by ssconvert")
                if shutil.which("soffice") is None:
                    continue
                office = os.path.join(folder, "office")
                subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + office, "--convert-to",
                                "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", office,
                                os.path.join(folder, "SHEET" + ext.upper())],
                               capture_output=True, timeout=180, check=True)
                rows = list(csv.reader(open(os.path.join(office, "SHEET.csv"), encoding="utf-8")))
                got = [(r[0], float(r[1]) if r[1] else None) for r in rows[last_row + 2:last_row + 6]]
                if got != want:
                    failures.append(f"{base}: LibreOffice reads {got}")
                else:
                    print(base, "read back by LibreOffice")
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
