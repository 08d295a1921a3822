#!/usr/bin/env python3
"""Checks the CSV (Python's csv and Gnumeric's ssconvert) and dBASE III
(dbfread) files converted from make_reports.py's reports.

    check.py FOLDER NAME
"""
import csv
import datetime
import json
import os
import subprocess
import sys


def fail(message):
    print(message)
    sys.exit(1)


def is_date(want):
    return isinstance(want, str) and len(want) == 10 and want[4] == "-" and want[7] == "-"


def same(got, want, dates_as_objects, sheet):
    if want is None:
        return got in ("", None) or (sheet and got.strip() in ("", "0"))
    if sheet and is_date(want):
        return got.replace("/", "-") == want
    if isinstance(want, float):
        try:
            return abs(float(got) - want) < 1e-9
        except (TypeError, ValueError):
            return False
    if is_date(want) and dates_as_objects:
        return isinstance(got, datetime.date) and got.isoformat() == want
    return got == want


# sheet: Gnumeric's export of the dBASE file: a blank number as 0, a
# date as YYYY/MM/DD, a blank date as blanks.
def check(rows, expected, source, dates_as_objects=False, numbers_typed=False, sheet=False):
    records = expected["records"]
    if len(rows) != len(records):
        fail(f"{source}: {len(rows)} rows, {len(records)} records")
    for r, (row, want_row) in enumerate(zip(rows, records), start=1):
        for name, got, want in zip(expected["fields"], row, want_row):
            if numbers_typed and isinstance(want, float) and not isinstance(got, (int, float)):
                fail(f"{source}: record {r}, {name}: {got!r} is no number")
            if not same(got, want, dates_as_objects, sheet):
                fail(f"{source}: record {r}, {name}: read {got!r}, want {want!r}")


def main(folder, name):
    with open(os.path.join(folder, "EXPECTED.JSON")) as f:
        expected = json.load(f)[name]
    path = os.path.join(folder, name)
    with open(path + ".CSV", newline="", encoding="utf-8") as f:
        check(list(csv.reader(f)), expected, "csv")
    # Unquoted numbers are numbers to a reader that types by quoting.
    with open(path + ".CSV", newline="", encoding="utf-8") as f:
        typed = [[None if v == "" else v for v in row] for row in csv.reader(f, quoting=csv.QUOTE_NONNUMERIC)]
    check([[("" if v is None else v) for v in row] for row in typed], expected, "csv, typed", numbers_typed=True)
    try:
        import dbfread
    except ImportError:
        dbfread = None
    if dbfread:
        # A dBASE file of UTF-8 text names its set in the .CPG beside it,
        # which dbfread users pass on themselves.
        cpg = path + ".CPG"
        encoding = open(cpg).read().strip() if os.path.exists(cpg) else None
        table = dbfread.DBF(path + ".DBF", encoding=encoding)
        check([[rec[n] for n in expected["fields"]] for rec in table], expected, "dbfread", dates_as_objects=True,
              numbers_typed=True)
    # The typed formats: a number a number, a blank number empty, a date a
    # date cell in XLSX and ISO text in SQLite and JSON Lines.
    try:
        import openpyxl
    except ImportError:
        openpyxl = None
    if openpyxl:
        rows = list(openpyxl.load_workbook(path + ".XLSX").active.iter_rows(min_row=2, values_only=True))
        rows = [[v.date() if isinstance(v, datetime.datetime) else "" if v is None else v for v in row]
                for row in rows]
        check(rows, expected, "openpyxl", dates_as_objects=True, numbers_typed=True)
    import sqlite3
    with sqlite3.connect(path + ".DB") as db:
        rows = [["" if v is None else v for v in row] for row in db.execute(f'SELECT * FROM "{name}"')]
    check(rows, expected, "sqlite3", numbers_typed=True)
    with open(path + ".JSONL", encoding="utf-8") as f:
        rows = [["" if v is None else v for v in json.loads(line).values()] for line in f]
    check(rows, expected, "json", numbers_typed=True)
    # Gnumeric guesses a CSV file's separators and takes the "-" of a
    # negative number for one, whatever is written: it reads the dBASE
    # file, where it sees a blank number as 0. It reads no dBASE file of
    # UTF-8 text (one with a .CPG beside it), whatever its header says.
    utf8_dbase = os.path.exists(path + ".CPG")
    if not utf8_dbase and subprocess.call(["sh", "-c", "command -v ssconvert >/dev/null"]) == 0:
        out = path + ".SHEET.CSV"
        subprocess.check_call(["ssconvert", "-T", "Gnumeric_stf:stf_csv", path + ".DBF", out],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
        if rows[:1] != [expected["fields"]]:
            fail(f"ssconvert: field names {rows[:1]}")
        check(rows[1:], expected, "ssconvert", sheet=True)
    print(f"{name}: every value right")


if __name__ == "__main__":
    main(*sys.argv[1:])
