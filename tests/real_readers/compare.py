"""Checks what a reader made of a converted file against the JSON that
make_fixture.py wrote beside its record file.

    compare.py EXPECTED.JSON KIND SET FILE

KIND says what FILE is and how the conversion treated blanks:
  sheet-dbase   a spreadsheet's CSV (UTF-8) of a dBASE III file: a row of
                field names, then the records; text keeps its leading blanks
  sheet         a spreadsheet's CSV (UTF-8) of a DIF, SYLK or CSV file: the
                records alone, text without leading and trailing blanks
  csv           the converted CSV file itself (UTF-8), blanks deleted
  dbfread       the dBASE III file, read with dbfread and no option
SET is the character set the file was written in: "unicode" when it holds
every stored character (UTF-8, code page 437), "latin1" when the characters
Latin-1 lacks were written as look-alikes.
"""
import csv
import datetime
import json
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
    elif kind in ("sheet", "csv"):
        check_rows(read_csv(path), expected, False, charset)
    elif kind == "dbfread":
        import dbfread

        table = dbfread.DBF(path)
        if abs((table.date - datetime.date.today()).days) > 1:
            fail(f"dated {table.date}, converted today")
        described = [(f.name, f.type, f.decimal_count) for f in table.fields]
        stored = [(f["name"], f["type"], f["decimals"]) for f in expected["fields"]]
        if described != stored:
            fail(f"fields read {described}, stored {stored}")
        rows = [[record[n] for n in names] for record in table]
        check_rows([["" if v is None else v for v in row] for row in rows], expected, True, charset)
    else:
        fail(f"unknown kind {kind}")
    print(f"{kind} {path}: every value as stored ({charset})")


if __name__ == "__main__":
    main(*sys.argv[1:])
