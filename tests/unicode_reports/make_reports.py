#!/usr/bin/env python3
"""Writes two UTF-8 reports whose characters code page 437 lacks, a
description of each (one record a line, the fields' columns as a terminal
shows them) and what every field must read as:
a customer list with Polish, Czech, Romanian, Turkish, Greek, Cyrillic and
CJK names and amounts in euro and lira, and a package listing as `dpkg -l`
prints it in a wide terminal, its lines 300 columns long.

    make_reports.py FOLDER
"""
import json
import struct
import sys
import unicodedata


def columns(text):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 0 if unicodedata.combining(c) else 1
               for c in text)


def pad(text, width):
    return text + " " * (width - columns(text))


CUSTOMERS = [
    ("Łódź Zażółć", "Polska", "€", "1234.50"),
    ("Dvořák Růžena", "Česko", "€", "-12.00"),
    ("Ștefan Țară", "România", "€", "7.25"),
    ("Şükrü Ağaoğlu", "İstanbul", "₺", "100.00"),
    ("Σωκράτης", "Αθήνα", "€", "0.50"),
    ("Пётр Иванов", "Москва", "€", "3.10"),
    ("李小龍", "東京", "₺", "88.00"),
    ("김민준", "서울", "€", "-1.00"),
]
CUSTOMER_FIELDS = [("NAME", 16), ("COUNTRY", 10), ("CUR", 3), ("AMOUNT", 10)]

PACKAGES = [
    ("libfoo1", "1.2.3-1+b2", "amd64", "Библиотека для чтения отчётов и таблиц, с поддержкой всех символов"),
    ("bar-utils", "0.9.6-2", "all", "Nástroje pro převod textových sestav do tabulek, včetně českých znaků"),
    ("baz", "2.0+ds-1", "amd64", "報告書を表に変換するためのツール集、漢字と仮名を含む"),
    ("qux", "1:5.1.0-3", "arm64", "A plain ASCII description that is simply long enough to need the wide columns"),
]
PACKAGE_FIELDS = [("STATE", 4), ("NAME", 40), ("VERSION", 30), ("ARCH", 12), ("DESC", 214)]


def description(fields):
    def record(name, kind, first_line, last_line, first_col, last_col):
        return (bytes([len(name)]) + name.encode().ljust(10, b" ") + kind.encode() + bytes(2) +
                struct.pack("<hhhh", first_line, last_line, first_col, last_col) + bytes(10))
    width = sum(w for _, w in fields)
    data = record("Q&Vescrip.", "A", 1, 1, 1, width)
    first = 1
    for name, w in fields:
        data += record(name, "N", 0, 0, first - 1, first + w - 2)
        first += w
    return data


def main(folder):
    expected = {}
    customers = [(n, c, cur, a) for n, c, cur, a in CUSTOMERS]
    lines = ["".join(pad(v, w) for v, (_, w) in zip(row, CUSTOMER_FIELDS)) for row in customers]
    packages = [("ii", name, version, arch, desc) for name, version, arch, desc in PACKAGES]
    package_lines = ["".join(pad(v, w) for v, (_, w) in zip(row, PACKAGE_FIELDS)) for row in packages]
    for name, fields, report, rows in (("CUSTOMERS", CUSTOMER_FIELDS, lines, customers),
                                       ("PACKAGES", PACKAGE_FIELDS, package_lines, packages)):
        with open(f"{folder}/{name}.TXT", "w", encoding="utf-8", newline="") as out:
            for line in report:
                out.write(line + "\n")
        with open(f"{folder}/{name}.DES", "wb") as out:
            out.write(description(fields))
        numeric = {str(i): True for i, (f, _) in enumerate(fields) if f == "AMOUNT"}
        expected[name] = {"fields": [f for f, _ in fields], "records": [list(r) for r in rows], "numeric": numeric}
    with open(f"{folder}/EXPECTED.JSON", "w", encoding="utf-8") as out:
        json.dump(expected, out, indent=1, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
