#!/usr/bin/env python3
"""qvconv and qvcarve at the ends of real pipes: "-" as qvconv's output
gives the bytes of the file it would write, and nothing else, also on a
terminal; a reader that leaves early ends the run quietly and leaves
nothing; "-" as qvcarve's report gives the record file of the report file.

    pipes.py QVCONV QVCARVE SAMPLES
"""
import os
import pty
import shutil
import struct
import subprocess
import sys
import tempfile
import tty

qvconv, qvcarve, samples = sys.argv[1:4]
failures = []
folders = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def fresh(*names):
    folder = tempfile.mkdtemp(prefix="qvpipes-")
    folders.append(folder)
    for name in names:
        shutil.copy(os.path.join(samples, name), folder)
    return folder


def shell(command, folder):
    return subprocess.run(["bash", "-c", command], cwd=folder, stdin=subprocess.DEVNULL,
                          capture_output=True)


def read(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def big_record_file(path, records=30000):
    fields = [("TEXT", b"C", 90), ("AMOUNT", b"N", 10)]
    with open(path, "wb") as out:
        length = sum(f[2] for f in fields)
        out.write(b"QVR\x01" + bytes(6) + struct.pack("<hhh", length, records, len(fields)) + b"Q&V" + bytes(13))
        start = 1
        for name, kind, size in fields:
            width = size if kind == b"N" else 0
            out.write(name.encode().ljust(11, b"\0") + kind + struct.pack("<hBBh", size, 0, width, start) + bytes(14))
            start += size
        out.write((b"x" * 90 + b"123456".rjust(10)) * records)


# The file the conversion writes, to compare with.
as_file = fresh("SALES.QVR")
check(shell(qvconv + " CSV SALES", as_file).returncode == 0, "qvconv CSV SALES")
csv = read(as_file, "SALES.CSV")

# qvconv CSV SALES - | sort
folder = fresh("SALES.QVR")
run = shell("set -o pipefail; '%s' CSV SALES - | LC_ALL=C sort" % qvconv, folder)
expected = b"".join(sorted(csv.splitlines(keepends=True)))
check(run.returncode == 0, "| sort ends with 0, not %d: %r" % (run.returncode, run.stderr))
check(run.stdout == expected, "| sort gives the sorted bytes of SALES.CSV")
check(run.stderr == b"", "nothing on standard error: %r" % run.stderr)
check(sorted(os.listdir(folder)) == ["QVRBATCH.MSG", "SALES.QVR"], "no file left: %s" % os.listdir(folder))

# | head -1: the reader leaves long before the end.
folder = fresh()
big_record_file(os.path.join(folder, "BIG.QVR"))
run = shell("'%s' CSV BIG - | head -1; echo \"status ${PIPESTATUS[0]}\" >&2" % qvconv, folder)
check(run.stdout.count(b"\n") == 1 and run.stdout.startswith(b'"xxxx'), "head gets one line: %r" % run.stdout[:80])
check(run.stderr == b"status 2\n", "quietly, with status 2: %r" % run.stderr)
check(sorted(os.listdir(folder)) == ["BIG.QVR", "QVRBATCH.MSG"], "nothing left behind: %s" % os.listdir(folder))

# Standard output a terminal: the conversion alone reaches it, no screen.
folder = fresh("SALES.QVR")
master, slave = pty.openpty()
tty.setraw(slave)  # bytes as they are, no CR added
proc = subprocess.Popen([qvconv, "CSV", "SALES", "-"], cwd=folder, stdin=slave, stdout=slave,
                        stderr=subprocess.PIPE, env=dict(os.environ, TERM="xterm"))
os.close(slave)
got = b""
while True:
    try:
        chunk = os.read(master, 65536)
    except OSError:
        break
    if not chunk:
        break
    got += chunk
os.close(master)
proc.wait(timeout=60)
check(proc.returncode == 0, "on a terminal: status %d" % proc.returncode)
check(got == csv, "on a terminal: only the bytes of SALES.CSV: %r" % got[:120])

# XLSX is refused with its message.
folder = fresh("SALES.QVR")
run = shell("'%s' XLSX SALES -" % qvconv, folder)
check(run.returncode == 2 and run.stdout == b"" and b"not to standard output" in run.stderr,
      "XLSX to - refused: %d %r" % (run.returncode, run.stderr))

# cat ORDERS.TXT | qvcarve - ORDERS
as_file = fresh("ORDERS.TXT", "ORDERS.DES")
check(shell("'%s' ORDERS.TXT ORDERS" % qvcarve, as_file).returncode == 0, "qvcarve ORDERS.TXT ORDERS")
folder = fresh("ORDERS.TXT", "ORDERS.DES")
os.rename(os.path.join(folder, "ORDERS.TXT"), os.path.join(folder, "REPORT.TXT"))
run = shell("cat REPORT.TXT | '%s' - ORDERS" % qvcarve, folder)
check(run.returncode == 0, "cat | qvcarve - ends with 0: %d %r" % (run.returncode, run.stderr))
check(run.stdout == b"" and run.stderr == b"", "cat | qvcarve -: nothing on the streams")
check(read(folder, "ORDERS.QVR") == read(as_file, "ORDERS.QVR"), "cat | qvcarve - gives the same record file")
check(sorted(os.listdir(folder)) == sorted(n if n != "ORDERS.TXT" else "REPORT.TXT" for n in os.listdir(as_file)) and
      not any(n.startswith(".") for n in os.listdir(folder)), "no other file: %s" % os.listdir(folder))

for folder in folders:
    shutil.rmtree(folder)
sys.exit(1 if failures else 0)
