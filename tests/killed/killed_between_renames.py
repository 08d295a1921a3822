#!/usr/bin/env python3
"""qvcarve killed (SIGKILL, injected by strace) at each rename it makes while
putting a record file and its information file in place: the pair is old
or new, or, killed between the two, the files' times differ, so the pair is
told for what it is; a complete pair shares one time. The next run leaves
nothing of the killed one behind.

    killed_between_renames.py QVCARVE SAMPLES_FOLDER
"""
import os
import shutil
import subprocess
import sys
import tempfile

OLD_RECORDS = b"an older record file"
OLD_INFORMATION = b"an older information file"


def prepare(samples):
    for name in ("ORDERS.TXT", "ORDERS.DES"):
        shutil.copy(os.path.join(samples, name), name)
    with open("ORDERS.QVR", "wb") as f:
        f.write(OLD_RECORDS)
    with open("ORDERS.DEF", "wb") as f:
        f.write(OLD_INFORMATION)


def read(name):
    with open(name, "rb") as f:
        return f.read()


def carve(qvcarve, *strace):
    # The leak checker of a sanitizer build cannot work under a tracer.
    env = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    return subprocess.run(list(strace) + [qvcarve, "ORDERS.TXT"], stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)


def main():
    qvcarve = os.path.abspath(sys.argv[1])
    samples = os.path.abspath(sys.argv[2])
    if not shutil.which("strace"):
        print("no strace")
        return 77
    with tempfile.TemporaryDirectory() as folder:
        os.chdir(folder)
        prepare(samples)
        counted = carve(qvcarve, "strace", "-f", "-qq", "-e", "trace=rename", "-o", "renames.txt")
        if counted.returncode != 0:
            print("FAIL: the whole run:", counted.returncode, counted.stderr)
            return 1
        renames = sum(1 for line in open("renames.txt") if "rename(" in line)
        new_records, new_information = read("ORDERS.QVR"), read("ORDERS.DEF")
        if os.stat("ORDERS.QVR").st_mtime_ns != os.stat("ORDERS.DEF").st_mtime_ns:
            print("FAIL: a complete pair does not share one time")
            return 1
        shutil.rmtree(folder + "/", ignore_errors=True)
    if renames < 2:
        print("FAIL: only", renames, "renames seen")
        return 1
    halves = 0
    for when in range(1, renames + 1):
        with tempfile.TemporaryDirectory() as folder:
            os.chdir(folder)
            prepare(samples)
            carve(qvcarve, "strace", "-qq", "-o", "/dev/null", "-e", "trace=rename",
                  "-e", "inject=rename:signal=KILL:when=%d" % when)
            records, information = read("ORDERS.QVR"), read("ORDERS.DEF")
            pair = (records == new_records, information == new_information)
            if records not in (OLD_RECORDS, new_records) or information not in (OLD_INFORMATION, new_information):
                print("FAIL: killed at rename", when, "a file is neither old nor new")
                return 1
            if pair[0] != pair[1]:
                halves += 1
                if os.stat("ORDERS.QVR").st_mtime_ns == os.stat("ORDERS.DEF").st_mtime_ns:
                    print("FAIL: killed at rename", when, "a half-replaced pair looks whole")
                    return 1
            again = carve(qvcarve)
            if again.returncode != 0:
                print("FAIL: the run after the kill at rename", when, again.stderr)
                return 1
            left = sorted(n for n in os.listdir(".") if n.startswith("."))
            if left:
                print("FAIL: killed at rename", when, "and run again, left behind:", left)
                return 1
    print(renames, "renames, each killed in turn;", halves, "kills between the pair's own, each told by its times")
    return 0


if __name__ == "__main__":
    sys.exit(main())
