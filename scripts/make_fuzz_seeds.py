#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/seeds/<target>/ from
the samples and the help files, each seed shaped as its target reads its
input. Seeds of other names in those folders are left as they are. Run it again when a sample changes: python3 scripts/make_fuzz_seeds.py"""
import pathlib

top = pathlib.Path(__file__).resolve().parent.parent
samples = top / "samples"
seeds = top / "fuzz" / "seeds"


def sample(name):
    return (samples / name).read_bytes()


def put(target, name, data):
    folder = seeds / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


sales = sample("SALES.QVR")
orders = sample("ORDERS.TXT")

# The record file as it is; the conversion target also reads its settings
# from the last byte, so a few variants of that byte.
put("record_file_fuzz", "SALES.QVR", sales)
put("record_file_fuzz", "SALES-HEADER-ONLY.QVR", sales[:32 * (1 + sales[14])])
for choice in (0x00, 0x03, 0x0C, 0x13):
    put("conversion_fuzz", f"SALES-{choice:02X}.QVR", sales[:-1] + bytes([choice]))

for name in ("ORDERS.DES", "PAGES.DES"):
    put("description_file_fuzz", name, sample(name))

# First byte: sorted or not; then the selection file.
for sorted_flag in (0, 1):
    put("selection_file_fuzz", f"ORDERS-{sorted_flag}.DEX", bytes([sorted_flag]) + sample("ORDERS.DEX"))

for help_file in sorted((top / "help").glob("*.HLP")):
    put("help_file_fuzz", help_file.name, help_file.read_bytes())

# Pieces of terminal input: one byte (length in the low four bits, the time
# since the last piece in steps of 8 ms in the high four) and the bytes.
def pieces(*parts):
    out = bytearray()
    for gap, data in parts:
        out.append(len(data) | (gap << 4))
        out += data
    return bytes(out)

keys = {
    "cursor-keys": pieces((0, b"\x1b[A"), (1, b"\x1b[B"), (1, b"\x1bOC"), (1, b"\x1bOD")),
    "function-keys": pieces((0, b"\x1bOP"), (1, b"\x1b[15~"), (1, b"\x1b[24~"), (1, b"\x1b[[A")),
    "modifiers": pieces((0, b"\x1b[1;5C"), (1, b"\x1b[1;2P"), (1, b"\x1b[27;5;13~"), (1, b"\x1bx")),
    "lone-esc-then-text": pieces((0, b"\x1b"), (15, b"abc\r"), (1, b"\x7f\x08\t")),
    "utf8": pieces((0, "é€ü".encode()), (1, "│".encode())),
    "split-sequence": pieces((0, b"\x1b["), (1, b"1;5"), (1, b"D")),
}
for name, data in keys.items():
    put("key_decoder_fuzz", name, data)

# Layout bytes (36), window visits, selection bytes, then the report:
# automatic mode, records of 2 lines from column 0, three fields.
layout = bytes([0, 2, 0, 3,
                0, 0, 2, 10,
                0, 0, 14, 20,
                1, 0, 2, 30]) + bytes(20)
visits = bytes([5, 0, 3, 9, 30, 1])
no_selection = bytes([0])
put("report_engine_fuzz", "ORDERS", layout + visits + no_selection + orders)
# Mode 3 (remove lines) with one removed block, lines 2 to 4.
removed_block = bytes([8, 2, 0, 4, 0, 9, 0, 12, 0])
put("report_engine_fuzz", "ORDERS-REMOVED-LINES", bytes([3]) + layout[1:] + visits + removed_block + orders)
utf8 = "Name\tCity\r\nJürgen\tZürich\r\n│ box │\r\n".encode()
put("report_engine_fuzz", "UTF8-TABS", layout + visits + no_selection + utf8)

# Transfer commands: the text after "QVR:", run against the target's own
# small record file DATA.
commands = {
    "fields-and-records": 'DATA/F1:2/R1:2',
    "repeated-constant": 'DATA/CF1=[A1]/F2/D/T"x//y"',
    "sum-across": 'DATA/F2/SUM/G3/H',
    "named-field-condition": "DATA/F'CITY'/CF2>=-5/U/L2",
    "remark-unknown": 'DATA/F*/. remark/R2:*/V/X',
}
for name, text in commands.items():
    put("command_parser_fuzz", name, text.encode())

# A worksheet after its opening record, which the target writes itself.
budget = sample("BUDGET.WK1")
assert budget[:6] == b"\0\0\x02\0\x06\x04"
put("worksheet_pass_fuzz", "BUDGET", budget[6:])
