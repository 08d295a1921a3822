#!/usr/bin/env python3
"""Writes the sample worksheet BUDGET.WK1 and the dBASE III file REGIONS.DBF
beside this script.

BUDGET.WK1 holds transfer commands over SALES.QVR (the sample record file)
and REGIONS.DBF; run `qvsheet BUDGET` in this folder to carry them out.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def record(op, body):
    return struct.pack("<HH", op, len(body)) + body


def label(col, row, text):
    return record(15, b"\xff" + struct.pack("<HH", col, row) + b"'" + text.encode("cp437") + b"\0")


def worksheet():
    cells = [
        label(0, 0, "March 1989 sales"),
        label(0, 2, "Customer"), label(1, 2, "Amount"), label(3, 2, "Region"), label(4, 2, "Manager"),
        label(5, 2, "Region total"),
        # Every customer and amount, down from row 4.
        label(0, 3, "QVR:SALES/F3/.the customers"),
        label(1, 3, "QVR:SALES/F6"),
        # The regions of REGIONS.DBF, their managers, and per region the total
        # of the amounts: one row lower for each region until column D is empty.
        label(3, 3, "QVR:REGIONS/F1"),
        label(4, 3, "QVR:REGIONS/F2"),
        label(5, 3, "QVR:SALES/F6/SUM/H/CF4=[D4]/D"),
        label(0, 15, "Total"),
        label(1, 15, "QVR:SALES/F'NET_AMOUNT'/SUM"),
    ]
    return (record(0, struct.pack("<H", 0x0406)) + record(6, struct.pack("<4H", 0, 0, 5, 15)) + b"".join(cells)
            + record(1, b""))


def dbase3():
    fields = [(b"REGION", b"C", 6), (b"MANAGER", b"C", 14)]
    rows = [("NORTH", "A. Lindqvist"), ("SOUTH", "R. Okafor"), ("EAST", "M. Dubois"), ("WEST", "J. Alvarez")]
    length = 1 + sum(f[2] for f in fields)
    header_length = 32 + 32 * len(fields) + 1
    h = struct.pack("<B3BIHH20x", 3, 89, 3, 31, len(rows), header_length, length)
    for name, kind, size in fields:
        h += name.ljust(11, b"\0") + kind + b"\0" * 4 + bytes([size, 0]) + b"\0" * 14
    h += b"\x0d"
    for region, manager in rows:
        h += b" " + region.ljust(6).encode() + manager.ljust(14).encode()
    return h + b"\x1a"


if __name__ == "__main__":
    with open(os.path.join(HERE, "BUDGET.WK1"), "wb") as f:
        f.write(worksheet())
    with open(os.path.join(HERE, "REGIONS.DBF"), "wb") as f:
        f.write(dbase3())
