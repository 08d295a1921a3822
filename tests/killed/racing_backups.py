#!/usr/bin/env python3
"""Eight batch conversions at once, each replacing the output the others
write: every run does its job, every replaced output is kept as a backup of
its own that the log names, and nothing else is left.

    racing_backups.py QVCONV SALES.QVR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

RUNS = 8
ROUNDS = 10
BACKUP = re.compile(r"SALES\.CSV(~|\.~[0-9]+~)$")


def main():
    qvconv = os.path.abspath(sys.argv[1])
    sample = os.path.abspath(sys.argv[2])
    for round_ in range(ROUNDS):
        with tempfile.TemporaryDirectory() as folder:
            os.chdir(folder)
            shutil.copy(sample, "SALES.QVR")
            first = subprocess.run([qvconv, "CSV", "SALES"], stdin=subprocess.DEVNULL, capture_output=True)
            if first.returncode != 0:
                print("FAIL: the first run:", first.returncode, first.stderr)
                return 1
            runs = [subprocess.Popen([qvconv, "CSV", "SALES"], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE) for _ in range(RUNS)]
            for run in runs:
                _, err = run.communicate()
                if run.returncode != 0:
                    print("FAIL: a run ended with", run.returncode, err)
                    return 1
            names = sorted(os.listdir("."))
            backups = [n for n in names if BACKUP.match(n)]
            others = [n for n in names if n not in backups and n not in ("SALES.QVR", "SALES.CSV", "QVRBATCH.MSG")]
            if others:
                print("FAIL: left behind in round", round_, others)
                return 1
            with open("QVRBATCH.MSG", "rb") as f:
                named = re.findall(rb"Old file SALES\.CSV kept as (\S+)\r\n", f.read())
            if sorted(n.decode() for n in named) != backups or len(backups) != RUNS:
                print("FAIL: backups", backups, "logged", named)
                return 1
    print(ROUNDS, "rounds of", RUNS, "runs at once: one backup each, nothing left behind")
    return 0


if __name__ == "__main__":
    sys.exit(main())
