#!/usr/bin/env python3
"""qvconv killed in the middle of a large conversion, by SIGKILL and by the
signals that end a run: the output that was there before is still there,
byte for byte, and so is the record file, and nothing else is left.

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


def output_written(pid):
    """Bytes of the new output so far: its temporary file, named or not, is
    open in the run."""
    try:
        fds = os.listdir("/proc/%d/fd" % pid)
    except OSError:
        return 0
    for fd in fds:
        try:
            target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
            if ".BIG.CSV." in target or (target.startswith(os.getcwd()) and "(deleted)" in target) or \
                    target.startswith(os.getcwd() + "/#"):
                return os.stat("/proc/%d/fd/%s" % (pid, fd)).st_size
        except OSError:
            pass
    return 0


def killed_run(qvconv, sig):
    run = subprocess.Popen([qvconv, "CSV", "BIG"], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Killed once the new output is well under way.
    deadline = time.monotonic() + 60
    while run.poll() is None and time.monotonic() < deadline:
        if output_written(run.pid) > 1 << 20:
            break
        time.sleep(0.001)
    if run.poll() is not None:
        return False
    os.kill(run.pid, sig)
    run.wait()
    return True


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

        for sig in (signal.SIGKILL, signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            if not killed_run(qvconv, sig):
                print("the conversion ended before it could be killed; nothing shown")
                return 77
            with open("BIG.CSV", "rb") as f:
                if f.read() != old_output:
                    print("FAIL: the old output was changed by", sig.name)
                    return 1
            with open("BIG.QVR", "rb") as f:
                if f.read() != record_file:
                    print("FAIL: the record file was changed by", sig.name)
                    return 1
            left = sorted(n for n in os.listdir(".") if n not in ("BIG.QVR", "BIG.CSV", "QVRBATCH.MSG"))
            if left:
                print("FAIL: left behind after", sig.name + ":", left)
                return 1
        print("killed mid-run: old output and record file intact, nothing left behind")
        return 0


if __name__ == "__main__":
    sys.exit(main())
