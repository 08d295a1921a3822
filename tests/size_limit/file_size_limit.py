#!/usr/bin/env python3
"""The programs under a file-size limit (ulimit -f): a write past it fails as
on a full disk. The run says so on standard error and ends with status 2, the
older file and nothing else is left; a batch log at the limit is skipped and
the run does its job.

    file_size_limit.py QVCARVE QVCONV QVSHEET SAMPLES
"""
import os
import resource
import struct
import subprocess
import sys
import tempfile


def record_file(records):
    fields = [("TEXT", b"C", 290), ("AMOUNT", b"N", 10)]
    length = sum(f[2] for f in fields)
    data = b"QVR\x01" + bytes(6) + struct.pack("<hhh", length, records, len(fields)) + b"Q&V" + bytes(13)
    start = 1
    for name, kind, size in fields:
        width = size if kind == b"N" else 0
        data += name.encode().ljust(11, b"\0") + kind + struct.pack("<hBBh", size, 0, width, start) + bytes(14)
        start += size
    return data + (b"x" * 290 + b"123456".rjust(10)) * records


def run(program, args, limit=None):
    def limited():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    # restore_signals (the default) gives the program SIGXFSZ as a shell would.
    return subprocess.run([program] + args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, preexec_fn=limited, timeout=60)


def files_in(folder):
    found = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as f:
            found[name] = f.read()
    return found


def in_fresh_folder(files, action):
    """The result of action and the files it leaves, in a folder holding files."""
    with tempfile.TemporaryDirectory() as folder:
        os.chdir(folder)
        for name, data in files.items():
            with open(name, "wb") as f:
                f.write(data)
        result = action()
        after = files_in(folder)
        os.chdir("/")
    return result, after


def main():
    qvcarve, qvconv, qvsheet = (os.path.abspath(p) for p in sys.argv[1:4])
    samples = os.path.abspath(sys.argv[4])

    def sample(name):
        with open(os.path.join(samples, name), "rb") as f:
            return f.read()

    full_log = b"a" * 100000
    cases = [
        # what, program, args, files before, limit, status, standard error, names whose bytes must stay
        ("a conversion larger than the limit", qvconv, ["CSV", "S"],
         {"S.QVR": record_file(1100), "S.CSV": b"an older output\r\n"}, 100000, 2,
         b"qvconv: Error writing file: S.CSV\n", ["S.QVR", "S.CSV"]),
        ("a record file larger than the limit", qvcarve, ["ORDERS.TXT", "ORDERS.DES"],
         {"ORDERS.TXT": sample("ORDERS.TXT"), "ORDERS.DES": sample("ORDERS.DES"), "ORDERS.QVR": b"older"}, 600, 2,
         b"qvcarve: Error writing file: ORDERS.QVR\n", ["ORDERS.TXT", "ORDERS.DES", "ORDERS.QVR"]),
        ("a command copy larger than the limit", qvsheet, ["BUDGET"],
         {"BUDGET.WK1": sample("BUDGET.WK1"), "SALES.QVR": sample("SALES.QVR")}, 300, 2,
         b"qvsheet: Cannot create file BUDGET.CMD\n", ["BUDGET.WK1"]),
        ("a batch log at the limit", qvconv, ["CSV", "SALES"],
         {"SALES.QVR": sample("SALES.QVR"), "QVRBATCH.MSG": full_log}, len(full_log), 0, b"",
         ["SALES.QVR", "QVRBATCH.MSG"]),
    ]
    failures = 0
    for what, program, args, before, limit, status, error, kept in cases:
        # What the same run leaves without a limit, when it is to do its job.
        expected = {}
        if status == 0:
            expected = in_fresh_folder({n: d for n, d in before.items() if n != "QVRBATCH.MSG"},
                                       lambda: run(program, args))[1]
        result, after = in_fresh_folder(before, lambda: run(program, args, limit))
        problems = []
        if result.returncode != status:
            problems.append("status %d, not %d" % (result.returncode, status))
        if result.stderr != error:
            problems.append("standard error %r, not %r" % (result.stderr, error))
        for name in kept:
            if after.get(name) != before[name]:
                problems.append(name + " changed")
        for name, data in expected.items():
            if name != "QVRBATCH.MSG" and after.get(name) != data:
                problems.append(name + " differs from the one of a run without a limit")
        stray = sorted(set(after) - set(before) - set(expected) - {"QVRBATCH.MSG"})
        if stray:
            problems.append("left behind: %s" % stray)
        for p in problems:
            print("FAIL: %s: %s" % (what, p))
        failures += len(problems)
    if failures == 0:
        print("all %d runs under a file-size limit ended as on a full disk" % len(cases))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
