#!/usr/bin/env python3
"""Writes SALES.QVR, the sample record file of QVCONV, beside this script.

The records are laid out exactly as QVCARVE writes them: every field holds
the text as it stood in a printed report, numbers right-aligned with their
thousands separators.
"""
import os
import struct

# name, type, length
FIELDS = [
    ("INVOICE", "N", 6),
    ("DATE", "C", 8),
    ("CUSTOMER", "C", 22),
    ("REGION", "C", 6),
    ("QTY", "N", 5),
    ("NET_AMOUNT", "N", 12),
]

RECORDS = [
    ("10231", "03/01/89", "Hartley & Sons Ltd", "NORTH", "12", "1,234.50"),
    ("10232", "03/01/89", "O'Hara Garden Supplies", "WEST", "3", "89.95"),
    ("10233", "03/02/89", "Baxter, Lamb and Co", "EAST", "140", "12,875.00"),
    ("10234", "03/02/89", "Mendel Office Systems", "SOUTH", "1", "7.20"),
    ("10235", "03/03/89", "Quayside Imports", "NORTH", "25", "2,310.75"),
    ("10236", "03/06/89", "The \"Blue Door\" Cafe", "EAST", "6", "146.10"),
    ("10237", "03/06/89", "Northgate Builders", "NORTH", "1,200", "104,500.00"),
    ("10238", "03/07/89", "Hartley & Sons Ltd", "NORTH", "4", "411.60"),
    ("10239", "03/08/89", "Kessler Printing", "WEST", "18", "-96.40"),
    ("10240", "03/09/89", "Avon Valley Dairies", "SOUTH", "60", "3,402.00"),
]


def cell(text, ftype, length):
    if len(text) > length:
        raise ValueError(f"{text!r} does not fit in {length} characters")
    return text.rjust(length) if ftype == "N" else text.ljust(length)


def widths(values):
    """Positions before and after the decimal point, as QVCARVE counts them."""
    integer_width = decimals = 0
    for v in values:
        if "." in v:
            before, after = v.split(".", 1)
        else:
            before, after = v, ""
        integer_width = max(integer_width, len(before))
        decimals = max(decimals, len(after))
    return integer_width, decimals


def main():
    record_length = sum(length for _, _, length in FIELDS)
    out = bytearray()
    out += b"QVR" + bytes([1]) + bytes(6)
    out += struct.pack("<hhh", record_length, len(RECORDS), len(FIELDS))
    out += b"Q&V" + bytes(13)
    start = 1
    for index, (name, ftype, length) in enumerate(FIELDS):
        column = [cell(r[index], ftype, length) for r in RECORDS]
        integer_width, decimals = widths(column) if ftype == "N" else (0, 0)
        out += name.encode("cp437").ljust(11, b"\0") + ftype.encode()
        out += struct.pack("<hBBh", length, decimals, integer_width, start) + bytes(14)
        start += length
    for r in RECORDS:
        for value, (_, ftype, length) in zip(r, FIELDS):
            out += cell(value, ftype, length).encode("cp437")
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "SALES.QVR")
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
