"""Writes READERS.QVR, the record file the reader check converts, and
READERS.JSON with its fields and, for each record, what each field holds:
the stored text of a character field, the number of a numeric one."""
import json
import struct
import sys

# name, type, length, decimals, integer width
FIELDS = [
    ("NAME", "C", 12, 0, 0),
    ("NET_AMT", "N", 10, 2, 7),
    ("QTY", "N", 6, 0, 6),
    ("RATE", "N", 5, 3, 1),
    ("CITY", "C", 14, 0, 0),
    ("CODE", "C", 4, 0, 0),
]
RECORDS = [
    ("SMITH       ", "  1,234.50", " 1,200", "0.125", "NEW HAVEN; CT ", "A-12"),
    ("  JONES     ", "     -7.25", "    -7", " .5  ", " PORT  ROYAL  ", "B 3 "),
    ("O HARA & CO ", "          ", "      ", "     ", "              ", "    "),
    ("LEE         ", "+12,345.6 ", "000042", "1.000", "ST. ALBANS    ", "Z9z9"),
]


def number(text):
    cleaned = "".join(c for c in text if c not in " +,")
    return float(cleaned) if cleaned.strip(".-") else 0.0


def main(folder):
    record_length = sum(f[2] for f in FIELDS)
    data = b"QVR\x01" + bytes(6) + struct.pack("<hhh", record_length, len(RECORDS), len(FIELDS)) + b"Q&V" + bytes(13)
    start = 1
    for name, kind, length, decimals, width in FIELDS:
        data += name.encode().ljust(11, b"\0") + kind.encode() + struct.pack("<hBBh", length, decimals, width, start)
        data += bytes(14)
        start += length
    for record in RECORDS:
        for (name, _, length, _, _), value in zip(FIELDS, record):
            assert len(value) == length, name
            data += value.encode()
    with open(f"{folder}/READERS.QVR", "wb") as out:
        out.write(data)
    expected = {
        "fields": [{"name": f[0], "type": f[1], "decimals": f[3]} for f in FIELDS],
        "records": [[v if f[1] == "C" else number(v) for f, v in zip(FIELDS, r)] for r in RECORDS],
    }
    with open(f"{folder}/READERS.JSON", "w") as out:
        json.dump(expected, out, indent=1)


if __name__ == "__main__":
    main(sys.argv[1])
