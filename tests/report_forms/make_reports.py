#!/usr/bin/env python3
"""Writes three reports as other systems print them, a description of each
(one record a line, the fields' columns), and what every value must read as:
a trial balance (leading and trailing minus, parentheses, comma
thousands), a customer list in UTF-8 with "1 234,50 €", and a list of codes
with leading zeros and dates in three forms.

    make_reports.py FOLDER
"""
import datetime
import json
import struct
import sys

# name, report, fields (name, first column, last column), rows, expected
# values per row (float, str, ISO date text or None for an empty cell).
REPORTS = [
    ("TRIAL", [("ACCOUNT", 1, 12), ("DEBIT", 14, 27), ("CREDIT", 29, 42)], [
        ("Cash        ", "    1,234.50  ", "  (128,064.40)"),
        ("Receivables ", "   21,488.04- ", "        -12.00"),
        ("Stock       ", "       500.00 ", "              "),
        ("Equity      ", "  -100,000.00 ", "    3,000.75  "),
    ], [
        ["Cash", 1234.5, -128064.4], ["Receivables", -21488.04, -12.0],
        ["Stock", 500.0, None], ["Equity", -100000.0, 3000.75],
    ]),
    ("CLIENTS", [("CLIENT", 1, 10), ("BALANCE", 12, 23)], [
        ("Dupont    ", "1 234,50 €  "),
        ("Müller    ", "   12,00 €  "),
        ("Łukasz    ", "  -7,25 €   "),
        ("Martin    ", "            "),
    ], [
        ["Dupont", 1234.5], ["Müller", 12.0], ["Łukasz", -7.25], ["Martin", None],
    ]),
    ("CODES", [("CODE", 1, 5), ("DUE", 7, 16), ("SENT", 18, 27), ("PAID", 29, 39)], [
        ("00123", "2026-12-22", "22.12.2026", "22-DEC-26  "),
        ("007  ", "2027-01-05", "05.01.2027", "5-JAN-27   "),
        ("10400", "          ", "31.01.2027", "31-JAN-27  "),
    ], [
        ["00123", "2026-12-22", "2026-12-22", "2026-12-22"],
        ["007", "2027-01-05", "2027-01-05", "2027-01-05"],
        ["10400", None, "2027-01-31", "2027-01-31"],
    ]),
]


def description(fields, width):
    def record(name, kind, first_line, last_line, first_col, last_col):
        return (bytes([len(name)]) + name.encode().ljust(10, b" ") + kind.encode() + bytes(2) +
                struct.pack("<hhhh", first_line, last_line, first_col, last_col) + bytes(10))
    data = record("Q&Vescrip.", "A", 1, 1, 1, width)
    for name, first, last in fields:
        data += record(name, "N", 0, 0, first - 1, last - 1)
    return data


def main(folder):
    expected = {}
    for name, fields, rows, values in REPORTS:
        width = max(f[2] for f in fields)
        with open(f"{folder}/{name}.TXT", "w", encoding="utf-8", newline="") as out:
            for row in rows:
                out.write(" ".join(row) + "\r\n")
        with open(f"{folder}/{name}.DES", "wb") as out:
            out.write(description(fields, width))
        expected[name] = {"fields": [f[0] for f in fields], "records": values}
    with open(f"{folder}/EXPECTED.JSON", "w") as out:
        json.dump(expected, out, indent=1)


if __name__ == "__main__":
    main(sys.argv[1])
