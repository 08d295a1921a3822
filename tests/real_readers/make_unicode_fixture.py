"""Writes UNICODE.QVR, a record file of kind 2 (UTF-8 texts in byte
widths, each field's report columns in descriptor bytes 21-22), and
UNICODE.JSON with what each field holds, in the form compare.py reads."""
import json
import struct
import sys
import unicodedata

# name, type, length in bytes, decimals, integer width
FIELDS = [
    ("NAME", "C", 24, 0, 0),
    ("CITY", "C", 24, 0, 0),
    ("AMOUNT", "N", 10, 2, 7),
    ("SIGN", "C", 8, 0, 0),
]
RECORDS = [
    ("Łódź Ștefan", "İstanbul", "1,234.50", "€ ₺"),
    ("Αθήνα", "Москва", "7.25", "\"q\";,"),
    ("  Dvořák", "東京 ", "", "₺"),
    ("Þór, Œuvre", "Zürich", ".5", ""),
]


def columns(text):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def number(text):
    cleaned = "".join(c for c in text if c not in " +,")
    return float(cleaned) if cleaned.strip(".-") else None


def main(folder):
    record_length = sum(f[2] for f in FIELDS)
    data = b"QVR\x02" + bytes(6) + struct.pack("<hhh", record_length, len(RECORDS), len(FIELDS)) + b"Q&V" + bytes(13)
    start = 1
    for i, (name, kind, length, decimals, width) in enumerate(FIELDS):
        wide = max(columns(r[i]) for r in RECORDS)
        data += name.encode().ljust(11, b"\0") + kind.encode() + struct.pack("<hBBh", length, decimals, width, start)
        data += bytes(3) + struct.pack("<h", wide) + bytes(9)
        start += length
    for record in RECORDS:
        for (name, kind, length, _, _), value in zip(FIELDS, record):
            stored = value.encode()
            assert len(stored) <= length, name
            data += stored.rjust(length) if kind == "N" else stored.ljust(length)
    with open(f"{folder}/UNICODE.QVR", "wb") as out:
        out.write(data)
    expected = {
        "fields": [{"name": f[0], "type": f[1], "decimals": f[3]} for f in FIELDS],
        "records": [[v if f[1] == "C" else number(v) for f, v in zip(FIELDS, r)] for r in RECORDS],
    }
    with open(f"{folder}/UNICODE.JSON", "w") as out:
        json.dump(expected, out, indent=1)


if __name__ == "__main__":
    main(*sys.argv[1:])
