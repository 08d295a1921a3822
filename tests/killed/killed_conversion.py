#!/usr/bin/env python3
"""qvconv killed with SIGKILL in the middle of a large conversion: the output
that was there before is still there, byte for byte, and so is the record file.

    killed_conversion.py QVCONV
"""
import os
import signal
import struct
import subprocess
import sys
import tempfile
import time

RECORDS = 32767
FIELDS = [("TEXT", b"C", 2990), ("AMOUNT", b"N", 10)]  # 3000 bytes a record, about 98 MB


def write_record_file(path):
    with open(path, "wb") as out:
        length = sum(f[2] for f in FIELDS)
        out.write(b"QVR\x01" + bytes(6) + struct.pack("<hhh", length, RECORDS, len(FIELDS)) + b"Q&V" + bytes(13))
        start = 1
        for name, kind, size in FIELDS:
            width = size if kind == b"N" else 0
            out.write(name.encode().ljust(11, b"\0") + kind + struct.pack("<hBBh", size, 0, width, start) + bytes(14))
            start += size
        record = b"x" * FIELDS[0][2] + b"123456".rjust(FIELDS[1][2])
        out.write(record * RECORDS)


def main():
    qvconv = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as folder:
        os.chdir(folder)
        write_record_file("BIG.QVR")
        old_output = b"the output of an earlier run\r\n"
        with open("BIG.CSV", "wb") as f:
            f.write(old_output)
        with open("BIG.QVR", "rb") as f:
            record_file = f.read()

        run = subprocess.Popen([qvconv, "CSV", "BIG"], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Killed once the new output is well under way.
        deadline = time.monotonic() + 60
        while run.poll() is None and time.monotonic() < deadline:
            written = [os.path.getsize(n) for n in os.listdir(".") if n.startswith(".BIG.CSV.")]
            if written and written[0] > 1 << 20:
                break
            time.sleep(0.001)
        if run.poll() is not None:
            print("the conversion ended before it could be killed; nothing shown")
            return 77
        os.kill(run.pid, signal.SIGKILL)
        run.wait()

        with open("BIG.CSV", "rb") as f:
            if f.read() != old_output:
                print("FAIL: the old output was changed")
                return 1
        with open("BIG.QVR", "rb") as f:
            if f.read() != record_file:
                print("FAIL: the record file was changed")
                return 1
        left = sorted(n for n in os.listdir(".") if n not in ("BIG.QVR", "BIG.CSV", "QVRBATCH.MSG"))
        print("killed mid-run: old output and record file intact; left behind:", left or "nothing")
        return 0


if __name__ == "__main__":
    sys.exit(main())
