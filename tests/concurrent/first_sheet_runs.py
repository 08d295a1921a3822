#!/usr/bin/env python3
"""Eight first qvsheet runs on one worksheet started at once, round after
round: the commands always stay in the command copy, and every run either
transferred from them (exit 0, the cell count of a run alone) or failed
with status 2 and said why. None ends with 0 having done nothing.

    first_sheet_runs.py QVSHEET SAMPLES [ROUNDS]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

RUNS = 8
JOB_NOT_DONE = 2


def prepare(folder, samples):
    for name in ("BUDGET.WK1", "SALES.QVR", "REGIONS.DBF"):
        shutil.copyfile(os.path.join(samples, name), os.path.join(folder, name))


def read(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def counts_logged(folder):
    log = read(folder, "QVRBATCH.MSG").decode("latin-1")
    return [int(n) for n in re.findall(r"^(\d+) Cell\(s\) transferred\.\r$", log, re.M)]


def main():
    qvsheet, samples = os.path.abspath(sys.argv[1]), sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 30
    with tempfile.TemporaryDirectory() as work:
        alone = os.path.join(work, "alone")
        os.mkdir(alone)
        prepare(alone, samples)
        original = read(alone, "BUDGET.WK1")
        subprocess.run([qvsheet, "BUDGET"], cwd=alone, stdin=subprocess.DEVNULL, check=True,
                       stdout=subprocess.DEVNULL)
        filled = read(alone, "BUDGET.WK1")
        [cells] = counts_logged(alone)
        if cells == 0 or filled == original:
            print("FAIL: the sample worksheet transfers nothing; it shows no race")
            return 1

        failures = []
        for r in range(rounds):
            folder = os.path.join(work, f"round{r}")
            os.mkdir(folder)
            prepare(folder, samples)
            runs = [subprocess.Popen([qvsheet, "BUDGET"], cwd=folder, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE) for _ in range(RUNS)]
            ended = [(run.wait(), run.stderr.read().decode(errors="replace")) for run in runs]
            for run in runs:
                run.stderr.close()
            codes = [code for code, _ in ended]
            said = [text for code, text in ended if code != 0]

            def fail(what):
                failures.append(f"round {r}: {what} (exit codes {codes}, stderr {said})")

            if read(folder, "BUDGET.CMD") != original:
                fail("the command copy does not hold the commands")
            if any(code not in (0, JOB_NOT_DONE) for code in codes):
                fail("a run ended otherwise than with 0 or 2")
            if any(code == JOB_NOT_DONE and not text.startswith("qvsheet: ") for code, text in ended):
                fail("a failed run did not say why")
            logged = counts_logged(folder)
            if logged != [cells] * codes.count(0):
                fail(f"cells logged {logged}, each run that ended with 0 should log {cells}")
            sheet = read(folder, "BUDGET.WK1")
            if sheet != (filled if 0 in codes else original):
                fail("the worksheet is neither the transfer's result nor, when every run failed, the original")
            for name in os.listdir(folder):
                if name in ("BUDGET.CMD", "BUDGET.WK1", "SALES.QVR", "REGIONS.DBF", "QVRBATCH.MSG"):
                    continue
                if re.fullmatch(r"BUDGET\.WK1(~|\.~\d+~)", name):
                    if read(folder, name) not in (original, filled):
                        fail(f"the backup {name} holds neither the worksheet nor the result")
                    continue
                # What keeping one backup from several runs at once leaves is
                # no matter of the command copy, and checked where backups are.
                if re.fullmatch(r"BUDGET\.WK1~\.\d+-\d+\.new", name):
                    continue
                fail(f"{name} left behind")
            shutil.rmtree(folder)
        for line in failures:
            print("FAIL:", line)
        if failures:
            return 1
        print(f"{rounds} rounds of {RUNS} first runs at once: the commands always kept")
        return 0


if __name__ == "__main__":
    sys.exit(main())
