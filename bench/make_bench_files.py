#!/usr/bin/env python3
"""Writes the bench's input files into the current folder.

Record files (eight fields, character and numeric, 126 bytes a record):
LARGE.QVR 32767 records (about 4 MB), SMALL.QVR 400 (about 50 KB), ONE.QVR 1.

Reports of 80 columns (pages of 60 lines, a heading of 4 lines and 28
records of two lines each, eight fields, amounts with commas): LARGE.TXT
546 pages (2.7 MB, 15288 records, 546 headings), SMALL.TXT 10 pages (50 KB),
UTF8.TXT the large one in UTF-8 with accented letters and box lines (some
lacking in code page 437), ONE.TXT one record. NAMESU.TXT is a report of
the large one's layout with Polish, Greek and CJK names (read as Unicode,
wide characters in two columns), NAMESA.TXT the same report in ASCII, a
letter for each column. For each size a description
in mode 'A' (sizeA.DES) and one in mode 'T' (sizeT.DES) whose selection
file (sizeT.DEX) removes every heading; LARGEP.DES with LARGEP.LAY finds
the records of LARGE.TXT by their first line's look.

Report-like data, as printed reports hold it (names with commas and
quotes, negative amounts, blanks, "N/A", values of every width): RLIKE.QVR
32767 records of nine fields in 119 bytes, and RLIKE.TXT, a report of 546
pages of 28 such records in two lines each, with RLIKEA.DES, RLIKET.DES and
RLIKET.DEX as for LARGE.TXT.

With --huge as well: HUGE.QVR, 32767 records of 32 text fields of 1000
bytes (1 GB), and HUGE.TXT, 32767 records of 400 lines (1 GB) with
HUGEA.DES, for the memory of a run on a 1 GB input.
"""
import random
import struct
import sys
import unicodedata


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


NAME_WORDS = ["Łódź", "Wiśniewski", "Gdańsk", "Żółć", "Αθήνα", "Παπαδόπουλος", "Ελένη", "王小明", "東京都",
              "김민준", "SMITH", "1,234.56", "OAK"]


def columns(s):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 0 if unicodedata.combining(c) else 1 for c in s)


def ascii_twin(s):
    """A letter for each column the text takes."""
    out = ""
    for c in s:
        base = unicodedata.normalize("NFD", c)[0]
        letter = base if base.isascii() else "x"
        out += letter * columns(c)
    return out


def names_report(name, pages, twin):
    random.seed(pages + 11)
    words = [ascii_twin(w) for w in NAME_WORDS] if twin else NAME_WORDS

    def field(n, count=4):
        chosen = []
        for _ in range(count):
            word = words[random.randrange(len(words))]
            if columns(" ".join(chosen + [word])) > n:
                break
            chosen.append(word)
        text = " ".join(chosen)
        return text + " " * (n - columns(text))

    with open(name, "wb") as out:
        for p in range(pages):
            lines = [f"VELTRAMOND TRADING          MONTHLY SALES BY CUSTOMER             PAGE {p + 1:5d}",
                     "CUSTOMER / NOTE               CITY / DUE          CODE    PRICE QTY        AMOUNT",
                     "-" * 80, ""]
            for _ in range(RECORDS):
                lines.append(field(30) + field(20) + f"C{random.randint(0, 9999999):07d}" + number(8, 0) +
                             number(14, 2))
                lines.append(field(30) + f"{random.randint(1, 28):02d}.{random.randint(1, 12):02d}.1989" +
                             number(12, 2) + field(28))
            for line in lines:
                out.write((line + " " * (80 - columns(line))).encode() + b"\r\n")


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


def pattern_layout(name):
    """The layout as the program proposes it from a record's first line: a
    letter where each text begins, a digit at each number's last digit and
    the amount's decimal point."""
    signs = [" "] * 80
    for column, sign in ((1, "@"), (31, "@"), (51, "@"), (66, "#"), (78, "."), (80, "#")):
        signs[column - 1] = sign
    lines = ["QVCARVE layout 1", f"record {HEADING + 1} {HEADING + 2} 1 80"]
    lines += [f"field {f} {line} {line} {first} {last}" for f, line, first, last in REPORT_FIELDS]
    lines += ['find starts "' + "".join(signs).rstrip() + '"', "end height"]
    with open(name, "wb") as out:
        out.write("".join(line + "\r\n" for line in lines).encode())


def selection(name, pages):
    with open(name, "wb") as out:
        for p in range(pages):
            out.write(struct.pack("<hh", p * PAGE + 1, p * PAGE + HEADING))


# Report-like: name, type, length, decimals, integer width (119 bytes).
RLIKE_FIELDS = [
    ("NAME", "C", 28, 0, 0), ("CITY", "C", 16, 0, 0), ("CODE", "C", 6, 0, 0), ("QTY", "N", 6, 0, 6),
    ("PRICE", "N", 10, 2, 7), ("AMOUNT", "N", 12, 2, 9), ("DUE", "C", 10, 0, 0), ("NOTE", "C", 21, 0, 0),
    ("RATE", "N", 10, 3, 6),
]
SURNAMES = ["Smith", "O'Neill", "Dubois", "Meyer", "van Dijk", "Novak", "Garcia", "Kowalski", "Brown", "Rossi"]
FIRMS = ["Harbour Supplies", "Mill & Stone", "River Oak Farms", "North Bridge", "Hill Field"]
CITIES = ["Leeds", "Cork", "Lyon", "Bremen", "Utrecht", "Brno", "Porto", "Gdansk", "Bath", "Turin"]
NOTES = ["", "", "", "paid", "see letter, 3 May", 'marked "urgent"', "credit, returned", "N/A", "part, rest due"]


def rlike_name():
    kind = random.randint(0, 5)
    if kind == 0:
        return f"{random.choice(SURNAMES)}, {random.choice('ABCDEFGHJKLMNPRSTW')}."
    if kind == 1:
        return f'"{random.choice(FIRMS)}" Ltd.'
    if kind == 2:
        return f"{random.choice(FIRMS)}, {random.choice(CITIES)}"
    return f"{random.choice(SURNAMES)} {random.choice(FIRMS)}"


def rlike_number(length, decimals, negative_share=0.15):
    """Mostly short amounts, some long ones, a share negative, a few blank or not available."""
    roll = random.random()
    if roll < 0.05:
        return " " * length
    if roll < 0.08:
        return "N/A".rjust(length)
    digits = random.choice([1, 2, 3, 3, 4, 4, 5, 6, 7])
    digits = min(digits, length - decimals - 3 if decimals else length - 2)
    whole = random.randint(0, 10 ** digits - 1)
    sign = "-" if random.random() < negative_share else ""
    if decimals == 0:
        body = f"{sign}{whole:,}" if len(f"{sign}{whole:,}") <= length else f"{sign}{whole}"
    else:
        fraction = random.randint(0, 10 ** decimals - 1)
        body = f"{sign}{whole:,}.{fraction:0{decimals}d}"
        if len(body) > length:
            body = f"{sign}{whole}.{fraction:0{decimals}d}"
    return body[-length:].rjust(length)


def rlike_values():
    due = "" if random.random() < 0.2 else f"{random.randint(1, 28):02d}.{random.randint(1, 12):02d}.1989"
    code = "" if random.random() < 0.1 else f"{random.choice('ABCKMX')}-{random.randint(0, 999)}"
    return {"NAME": rlike_name(), "CITY": random.choice(CITIES), "CODE": code, "QTY": rlike_number(6, 0, 0.05),
            "PRICE": rlike_number(10, 2, 0.02), "AMOUNT": rlike_number(12, 2), "DUE": due,
            "NOTE": random.choice(NOTES), "RATE": rlike_number(10, 3, 0.1)}


def rlike_qvr(name, count):
    random.seed(count + 7)

    def row(i):
        v = rlike_values()
        return "".join(v[f[0]][:f[2]].ljust(f[2]) if f[1] == "C" else v[f[0]] for f in RLIKE_FIELDS).encode()
    record_file(name, count, RLIKE_FIELDS, row)


# name, line, first column, last column (record-relative, 0-based), as rlike_lines lays them out
RLIKE_REPORT_FIELDS = [("NAME", 0, 0, 27), ("CITY", 0, 29, 44), ("CODE", 0, 46, 51), ("QTY", 0, 53, 58),
                       ("AMOUNT", 0, 60, 71), ("DUE", 1, 2, 11), ("NOTE", 1, 13, 33), ("PRICE", 1, 35, 44),
                       ("RATE", 1, 46, 55)]


def rlike_lines():
    v = rlike_values()
    return [v["NAME"][:28].ljust(28) + " " + v["CITY"].ljust(16) + " " + v["CODE"].ljust(6) + " " + v["QTY"] +
            " " + v["AMOUNT"],
            "  " + v["DUE"].ljust(10) + " " + v["NOTE"].ljust(21) + " " + v["PRICE"] + " " + v["RATE"]]


def rlike_report(name, pages, records=RECORDS):
    random.seed(pages + 7)
    with open(name, "wb") as out:
        for p in range(pages):
            lines = [f"VELTRAMOND TRADING          OPEN ITEMS BY CUSTOMER                PAGE {p + 1:5d}",
                     "CUSTOMER                     CITY             CODE    QTY       AMOUNT",
                     "  DUE        NOTE                       PRICE       RATE",
                     "-" * 80]
            for _ in range(records):
                lines += rlike_lines()
            for line in lines:
                out.write(line[:80].ljust(80).encode("ascii") + b"\r\n")


def rlike_description(name, mode):
    with open(name, "wb") as out:
        out.write(des_record("Q&Vescrip.", mode, HEADING + 1, HEADING + 2, 1, 80, False))
        for i, (fname, line, first, last) in enumerate(RLIKE_REPORT_FIELDS):
            out.write(des_record(fname, "N", line, line, first, last, i == len(RLIKE_REPORT_FIELDS) - 1))


qvr("LARGE.QVR", 32767)
qvr("SMALL.QVR", 400)
qvr("ONE.QVR", 1)
for size, pages in (("LARGE", 546), ("SMALL", 10)):
    report(f"{size}.TXT", pages)
    description(f"{size}A.DES", "A")
    description(f"{size}T.DES", "T")
    selection(f"{size}T.DEX", pages)
description("LARGEP.DES", "A")
pattern_layout("LARGEP.LAY")
report("UTF8.TXT", 546, "utf-8")
names_report("NAMESU.TXT", 546, twin=False)
names_report("NAMESA.TXT", 546, twin=True)
report("ONE.TXT", 1, records=1)
description("ONEA.DES", "A")
rlike_qvr("RLIKE.QVR", 32767)
rlike_report("RLIKE.TXT", 546)
rlike_description("RLIKEA.DES", "A")
rlike_description("RLIKET.DES", "T")
selection("RLIKET.DEX", 546)
if "--huge" in sys.argv:
    huge_qvr("HUGE.QVR")
    huge_report("HUGE.TXT")
    description("HUGEA.DES", "A", 1, 400)
