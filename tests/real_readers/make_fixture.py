"""Writes READERS.QVR, the record file the reader check converts, and
READERS.JSON with its fields and, for each record, what each field holds:
the stored text of a character field, the number of a numeric one. Texts
are stored in code page 437, as the suite stores them. TEXTS.QVR and
TEXTS.JSON are the same with the character fields alone."""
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
    # Text that readers take apart unless it is quoted and encoded right.
    ('Caf\u00e9 "Le Q" ', "      3.00", "     1", "    1", "Z\u00fcrich, \u00a2 \u2554;  ", '";,\u00e9'),
    ("O'Brien, J. ", "        .5", "   -12", "0.001", "M\u00fcnchen \u2554\u2550\u2557   ", "\u00fc \u00a2;"),
]
# For the readers of typed cells (XLSX, SQLite, JSON Lines), which must
# keep a text that looks like a formula as text and a code with its zeros.
TYPED_RECORDS = [
    ("=1+2        ", "   -0.10  ", "    +0", "2    ", "=SUM(A1:A2)   ", "0070"),
]


# A blank number is an empty cell (None): no reader may see 0 there.
def number(text):
    cleaned = "".join(c for c in text if c not in " +,")
    return float(cleaned) if cleaned.strip(".-") else None


def write(folder, name, fields, records):
    record_length = sum(f[2] for f in fields)
    data = b"QVR\x01" + bytes(6) + struct.pack("<hhh", record_length, len(records), len(fields)) + b"Q&V" + bytes(13)
    start = 1
    for fname, kind, length, decimals, width in fields:
        data += fname.encode().ljust(11, b"\0") + kind.encode() + struct.pack("<hBBh", length, decimals, width, start)
        data += bytes(14)
        start += length
    for record in records:
        for (fname, _, length, _, _), value in zip(fields, record):
            assert len(value) == length, fname
            data += value.encode("cp437")
    with open(f"{folder}/{name}.QVR", "wb") as out:
        out.write(data)
    expected = {
        "fields": [{"name": f[0], "type": f[1], "decimals": f[3]} for f in fields],
        "records": [[v if f[1] == "C" else number(v) for f, v in zip(fields, r)] for r in records],
    }
    with open(f"{folder}/{name}.JSON", "w") as out:
        json.dump(expected, out, indent=1)


def main(folder, typed=""):
    records = RECORDS + (TYPED_RECORDS if typed == "typed" else [])
    write(folder, "READERS", FIELDS, records)
    # The character fields alone, for readers that guess a CSV file's
    # layout and lose it on a quoted text followed by a negative number.
    texts = [i for i, f in enumerate(FIELDS) if f[1] == "C"]
    write(folder, "TEXTS", [FIELDS[i] for i in texts], [[r[i] for i in texts] for r in records])


if __name__ == "__main__":
    main(*sys.argv[1:])
