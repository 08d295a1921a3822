"""Checks what a reader made of a converted file against the JSON that
make_fixture.py wrote beside its record file.

    compare.py EXPECTED.JSON KIND SET FILE

KIND says what FILE is and how the conversion treated blanks:
  sheet-dbase   a spreadsheet's CSV (UTF-8) of a dBASE III file: a row of
                field names, then the records; text keeps its leading blanks
  sheet         a spreadsheet's CSV (UTF-8) of a DIF, SYLK or CSV file: the
                records alone, text without leading and trailing blanks
  csv           the converted CSV file itself (UTF-8), blanks deleted
  dbfread       the dBASE III file, read with dbfread: no option, or the
                encoding that a code page file (.CPG) beside it names
  gdal          GDAL's CSV of a dBASE III file (ogr2ogr): a row of field
                names, then the records, text without blanks around it
  named-sheet   a CSV (UTF-8, a byte-order mark allowed) whose first row
                holds the field names, then the records, blanks deleted:
                a spreadsheet's CSV of an XLSX file, or a CSV with NAMES
  openpyxl      the XLSX file, read with openpyxl: one sheet named after
                the record file, names bold and frozen, numbers as
                numbers in the field's decimals, texts as strings
  sqlite        the SQLite database, read with python3's sqlite3
  json-rows     a JSON array of records, each an object by field name
                (what jq -s and sqlite3 -json print)
  jsonl         the JSON Lines file, read with python3's json
SET is the character set the file was written in: "unicode" when it holds
every stored character (UTF-8, code page 437), "latin1" when the characters
Latin-1 lacks were written as look-alikes.
"""
import csv
import datetime
import json
import os
import sys


def fail(message):
    print(message)
    sys.exit(1)


def same_number(got, want):
    try:
        return abs(float(got) - want) < 1e-9
    except (TypeError, ValueError):
        return False


# What the conversion writes for the fixture's characters that Latin-1
# lacks; a character missing here is a fault of the fixture.
LATIN1_LOOK_ALIKES = {"\u2554": "+", "\u2557": "+", "\u2550": "-"}
# Those of the UTF-8 fixture: the letter without its marks, a spelled form,
# "?" where Latin-1 has no letter like it.
LATIN1_LOOK_ALIKES.update({"Ł": "L", "ź": "z", "Ș": "S", "İ": "I", "ř": "r", "Œ": "OE", "€": "EUR", "₺": "TL"})
LATIN1_LOOK_ALIKES.update({c: "?" for c in "ΑθήναМосква東京"})


def as_written(text, charset):
    if charset == "unicode":
        return text
    out = ""
    for c in text:
        if ord(c) < 0x80 or 0xA0 <= ord(c) <= 0xFF:
            out += c
        elif c in LATIN1_LOOK_ALIKES:
            out += LATIN1_LOOK_ALIKES[c]
        else:
            fail(f"no look-alike known for {c!r}")
    return out


# Gnumeric reads the blanks of a dBASE number as 0, dbfread as None.
def check_rows(rows, expected, keeps_leading_blanks, charset, blank_number=("", None)):
    fields = expected["fields"]
    records = expected["records"]
    if len(rows) != len(records):
        fail(f"{len(rows)} rows read, {len(records)} records converted")
    for r, (row, record) in enumerate(zip(rows, records), start=1):
        row = list(row) + [""] * (len(fields) - len(row))
        if len(row) != len(fields):
            fail(f"record {r}: {len(row)} cells, {len(fields)} fields")
        for field, got, want in zip(fields, row, record):
            if field["type"] == "N" and want is None:
                ok = got in blank_number
            elif field["type"] == "N":
                ok = same_number(got, want)
            else:
                want = as_written(want.rstrip() if keeps_leading_blanks else want.strip(), charset)
                ok = got == want
            if not ok:
                fail(f"record {r}, field {field['name']}: read {got!r}, stored {want!r}")


def check_typed(rows, expected, charset):
    """Values that keep their type: a text field's value is a string (a
    code with its zeros, a formula-like text as it is), a number a number."""
    fields = expected["fields"]
    for r, (row, record) in enumerate(zip(rows, expected["records"]), start=1):
        for field, got, want in zip(fields, row, record):
            if field["type"] == "N" and want is None:
                ok = got is None  # a blank number is an empty cell, null, NULL
            elif field["type"] == "N":
                ok = isinstance(got, (int, float)) and not isinstance(got, bool) and same_number(got, want)
            else:
                ok = isinstance(got, str) and got == as_written(want.strip(), charset)
            if not ok:
                fail(f"record {r}, field {field['name']}: read {got!r}, stored {want!r}")
    if len(rows) != len(expected["records"]):
        fail(f"{len(rows)} rows read, {len(expected['records'])} records converted")


def check_openpyxl(path, expected, names, charset):
    import openpyxl

    book = openpyxl.load_workbook(path)
    table = os.path.splitext(os.path.basename(path))[0]
    if book.sheetnames != [table]:
        fail(f"sheets {book.sheetnames}, one named {table} expected")
    sheet = book[table]
    rows = list(sheet.iter_rows())
    if [c.value for c in rows[0]] != names or not all(c.font.b for c in rows[0]):
        fail(f"first row {[c.value for c in rows[0]]}, the names in bold expected")
    if sheet.freeze_panes != "A2":
        fail(f"frozen at {sheet.freeze_panes}, the first row expected")
    for i, f in enumerate(expected["fields"]):
        if f["type"] == "N":
            want = "0" if f["decimals"] == 0 else "0." + "0" * f["decimals"]
            got = rows[1][i].number_format
            if got != want:
                fail(f"field {f['name']}: number format {got!r}, {want!r} expected")
    # An empty text is an empty cell.
    values = [["" if c.value is None and f["type"] == "C" else c.value for c, f in zip(row, expected["fields"])]
              for row in rows[1:]]
    check_typed(values, expected, charset)


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return [row for row in csv.reader(f)]


def main(expected_path, kind, charset, path):
    with open(expected_path) as f:
        expected = json.load(f)
    names = [f["name"] for f in expected["fields"]]
    if kind == "sheet-dbase":
        rows = read_csv(path)
        if not rows or rows[0] != names:
            fail(f"field names read {rows[:1]}, stored {names}")
        check_rows(rows[1:], expected, True, charset, ("0",))
    elif kind == "gdal":
        rows = read_csv(path)
        if not rows or rows[0] != names:
            fail(f"field names read {rows[:1]}, stored {names}")
        check_rows(rows[1:], expected, False, charset)
    elif kind in ("sheet", "csv"):
        check_rows(read_csv(path), expected, False, charset)
    elif kind == "dbfread":
        import dbfread

        code_page_file = os.path.splitext(path)[0] + ".CPG"
        encoding = open(code_page_file).read().strip() if os.path.exists(code_page_file) else None
        table = dbfread.DBF(path, encoding=encoding)
        if abs((table.date - datetime.date.today()).days) > 1:
            fail(f"dated {table.date}, converted today")
        described = [(f.name, f.type, f.decimal_count) for f in table.fields]
        stored = [(f["name"], f["type"], f["decimals"]) for f in expected["fields"]]
        if described != stored:
            fail(f"fields read {described}, stored {stored}")
        rows = [[record[n] for n in names] for record in table]
        check_rows([["" if v is None else v for v in row] for row in rows], expected, True, charset)
    elif kind == "named-sheet":
        with open(path, newline="", encoding="utf-8-sig") as f:
            rows = list(csv.reader(f))
        if not rows or rows[0] != names:
            fail(f"field names read {rows[:1]}, stored {names}")
        check_rows(rows[1:], expected, False, charset)
    elif kind == "openpyxl":
        check_openpyxl(path, expected, names, charset)
    elif kind == "sqlite":
        import sqlite3

        table = os.path.splitext(os.path.basename(expected_path))[0]
        with sqlite3.connect(path) as db:
            columns = [(c[1], c[2]) for c in db.execute(f'PRAGMA table_info("{table}")')]
            types = [("TEXT" if f["type"] == "C" else "REAL" if f["decimals"] else "INTEGER") for f in expected["fields"]]
            if columns != list(zip(names, types)):
                fail(f"columns read {columns}, stored {list(zip(names, types))}")
            rows = db.execute(f'SELECT * FROM "{table}"').fetchall()
        check_typed(rows, expected, charset)
    elif kind in ("json-rows", "jsonl", "sheetjs"):
        with open(path, encoding="utf-8") as f:
            objects = [json.loads(line) for line in f] if kind == "jsonl" else json.load(f)
        for o in objects:
            if list(o) != names:
                fail(f"keys read {list(o)}, stored {names}")
        rows = [[o[n] for n in names] for o in objects]
        if kind == "sheetjs":  # a workbook has no empty text cell: an empty text is no cell
            rows = [["" if v is None and f["type"] == "C" else v for v, f in zip(row, expected["fields"])]
                    for row in rows]
        check_typed(rows, expected, charset)
    else:
        fail(f"unknown kind {kind}")
    print(f"{kind} {path}: every value as stored ({charset})")


if __name__ == "__main__":
    main(*sys.argv[1:])
