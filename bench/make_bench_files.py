#!/usr/bin/env python3
"""Writes the bench's input files into the current folder.

Record files (eight fields, character and numeric, 126 bytes a record):
LARGE.QVR 32767 records (about 4 MB), SMALL.QVR 400 (about 50 KB), ONE.QVR 1.

Reports of 80 columns (pages of 60 lines, a heading of 4 lines and 28
records of two lines each, eight fields, amounts with commas): LARGE.TXT
546 pages (2.7 MB, 15288 records, 546 headings), SMALL.TXT 10 pages (50 KB),
UTF8.TXT the large one in UTF-8 with accented letters and box lines (some
lacking in code page 437), ONE.TXT one record. For each size a description
in mode 'A' (sizeA.DES) and one in mode 'T' (sizeT.DES) whose selection
file (sizeT.DEX) removes every heading.

With --huge as well: HUGE.QVR, 32767 records of 32 text fields of 1000
bytes (1 GB), and HUGE.TXT, 32767 records of 400 lines (1 GB) with
HUGEA.DES, for the memory of a run on a 1 GB input.
"""
import random
import struct
import sys


def record_file(name, count, fields, row_maker):
    record_length = sum(f[2] for f in fields)
    with open(name, "wb") as out:
        out.write(b"QVR\x01" + bytes(6) + struct.pack("<hhh", record_length, count, len(fields)) + b"Q&V" + bytes(13))
        start = 1
        for fname, ftype, length, decimals, width in fields:
            out.write(fname.encode().ljust(11, b"\0") + ftype.encode() +
                      struct.pack("<hBBh", length, decimals, width, start) + bytes(14))
            start += length
        for i in range(count):
            out.write(row_maker(i))


QVR_FIELDS = [  # name, type, length, decimals, integer width
    ("NAME", "C", 30, 0, 0), ("CITY", "C", 20, 0, 0), ("CODE", "C", 8, 0, 0),
    ("QTY", "N", 6, 0, 6), ("PRICE", "N", 10, 2, 7), ("AMOUNT", "N", 12, 2, 9),
    ("NOTE", "C", 30, 0, 0), ("DUE", "C", 10, 0, 0),
]
WORDS = ["NORTH", "SOUTH", "HARBOUR", "MILL", "STONE", "RIVER", "OAK", "HILL", "BRIDGE", "FIELD"]
UTF8_WORDS = ["NORD", "SÜD", "HAFEN", "MÜHLE", "STEIN", "ÉCLUSE", "ŁÓDŹ", "HÜGEL", "BRÜCKE", "FELD"]


def text(n, words=WORDS, count=4):
    return " ".join(random.choice(words) for _ in range(count))[:n].ljust(n)


def number(length, decimals):
    whole = random.randint(0, 10 ** (length - decimals - 4) - 1)
    if decimals == 0:
        return f"{whole:,}".rjust(length)
    return f"{whole:,}.{random.randint(0, 10 ** decimals - 1):0{decimals}d}".rjust(length)


def qvr(name, count):
    random.seed(count)
    record_file(name, count, QVR_FIELDS, lambda i: "".join(
        text(f[2]) if f[1] == "C" else number(f[2], f[3]) for f in QVR_FIELDS).encode())


def huge_qvr(name):
    fields = [(f"TEXT{k}", "C", 1000, 0, 0) for k in range(32)]
    random.seed(1)
    rows = [" ".join(random.choice(WORDS) for _ in range(6000))[:32000].encode() for _ in range(64)]
    record_file(name, 32767, fields, lambda i: rows[i % 64])


PAGE, HEADING, RECORDS = 60, 4, 28
# name, line, first column, last column (record-relative, 0-based)
REPORT_FIELDS = [("NAME", 0, 0, 29), ("CITY", 0, 30, 49), ("CODE", 0, 50, 57), ("QTY", 0, 58, 65),
                 ("AMOUNT", 0, 66, 79), ("NOTE", 1, 0, 29), ("DUE", 1, 30, 39), ("PRICE", 1, 40, 51)]


def record_lines(words):
    return [text(30, words, 5) + text(20, words, 5) + f"C{random.randint(0, 9999999):07d}" + number(8, 0) +
            number(14, 2),
            text(30, words, 5) + f"{random.randint(1, 28):02d}.{random.randint(1, 12):02d}.1989" + number(12, 2) +
            text(28, words, 5)]


def report(name, pages, encoding="ascii", records=RECORDS):
    words = UTF8_WORDS if encoding == "utf-8" else WORDS
    rule = "\u2500" * 80 if encoding == "utf-8" else "-" * 80
    random.seed(pages)
    with open(name, "wb") as out:
        for p in range(pages):
            lines = [f"VELTRAMOND TRADING          MONTHLY SALES BY CUSTOMER             PAGE {p + 1:5d}",
                     "CUSTOMER / NOTE               CITY / DUE          CODE    PRICE QTY        AMOUNT",
                     rule, ""]
            for _ in range(records):
                lines += record_lines(words)
            for line in lines:
                out.write(line[:80].ljust(80).encode(encoding) + b"\r\n")


def huge_report(name, records=32767, height=400):
    random.seed(2)
    filler = [(text(80, WORDS, 14)[:80].ljust(80) + "\r\n").encode() for _ in range(height - 2)]
    blocks = []
    for _ in range(16):
        blocks.append(b"".join((line[:80].ljust(80) + "\r\n").encode() for line in record_lines(WORDS)) +
                      b"".join(filler))
    with open(name, "wb") as out:
        for i in range(records):
            out.write(blocks[i % 16])


def des_record(name, kind, first_line, last_line, first_column, last_column, last):
    n = name.encode()
    return (bytes([len(n)]) + n.ljust(10) + kind.encode() + bytes(2) +
            struct.pack("<hhhh", first_line, last_line, first_column, last_column) + bytes(6) +
            struct.pack("<I", 0 if last else 1))


def description(name, mode, first_line=HEADING + 1, last_line=HEADING + 2):
    with open(name, "wb") as out:
        out.write(des_record("Q&Vescrip.", mode, first_line, last_line, 1, 80, False))
        for i, (fname, line, first, last) in enumerate(REPORT_FIELDS):
            out.write(des_record(fname, "N", line, line, first, last, i == len(REPORT_FIELDS) - 1))


def selection(name, pages):
    with open(name, "wb") as out:
        for p in range(pages):
            out.write(struct.pack("<hh", p * PAGE + 1, p * PAGE + HEADING))


qvr("LARGE.QVR", 32767)
qvr("SMALL.QVR", 400)
qvr("ONE.QVR", 1)
for size, pages in (("LARGE", 546), ("SMALL", 10)):
    report(f"{size}.TXT", pages)
    description(f"{size}A.DES", "A")
    description(f"{size}T.DES", "T")
    selection(f"{size}T.DEX", pages)
report("UTF8.TXT", 546, "utf-8")
report("ONE.TXT", 1, records=1)
description("ONEA.DES", "A")
if "--huge" in sys.argv:
    huge_qvr("HUGE.QVR")
    huge_report("HUGE.TXT")
    description("HUGEA.DES", "A", 1, 400)
