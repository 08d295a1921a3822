#!/usr/bin/env bash
# qvsheet in a real terminal: the sample worksheet, with one more command
# whose parameter holds "?", chosen by name with real keys; while the
# replacement is asked for, the counters of the commands before it show;
# then the run ends, the worksheet is compared with a batch run's, and the
# terminal is checked to be as it was before the program started.
# Usage: qvsheet_tmux_test.sh QVSHEET-BINARY SAMPLES-FOLDER
# Exit code 77 (skipped) when tmux or python3 is not installed.
set -u
qvsheet=$1
samples=$2
. "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"
command -v python3 >/dev/null || { echo "python3 is not installed: skipped"; exit 77; }

fail() {
    echo "FAIL: $1"
    pane
    exit 1
}

mkdir "$work/keys" "$work/batch" "$work/sample"
# The count of cells the sample's own commands write.
cp "$samples/SALES.QVR" "$samples/REGIONS.DBF" "$samples/BUDGET.WK1" "$work/sample/"
(cd "$work/sample" && "$qvsheet" BUDGET </dev/null >/dev/null 2>&1) || fail "the batch run of the sample failed"
before=$(sed -n 's/^\([0-9]*\) Cell(s) transferred.*/\1/p' "$work/sample/QVRBATCH.MSG")
[ -n "$before" ] && [ "$before" -gt 0 ] || fail "the sample's batch log: $(cat "$work/sample/QVRBATCH.MSG")"
for d in keys batch; do
    cp "$samples/SALES.QVR" "$samples/REGIONS.DBF" "$work/$d/"
    # The sample with a last command, at H20, that asks for its record range.
    python3 - "$samples/BUDGET.WK1" "$work/$d/BUDGET.WK1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[-4:] == b"\x01\x00\x00\x00"
text = b"'QVR:SALES/F3/R?\x00"
label = struct.pack("<HHBHH", 15, len(text) + 5, 0xFF, 7, 19) + text
open(sys.argv[2], "wb").write(data[:-4] + label + data[-4:])
PY
done

cd "$work/keys"
start_session "printf 'before qvsheet\n'; '$qvsheet'; echo \"EXIT=\$?\"; sleep 60"
wait_for "Name of file to be updated:"
send -l BUDGET
send Enter
wait_for "Replacement of ? : R?"
wait_for "Updating : "
wait_for "BUDGET.WK1"
wait_for "Command: QVR:SALES/F3/R?"
wait_for "Press [ESC] at any time to stop processing"
pane | grep -qE "Number of cells transferred: +$before( |\$)" || fail "the count of cells before the last command"
send Enter
wait_for "EXIT=0"

expect_terminal_given_back "before qvsheet" "D A T A   T R A N S F E R"

(cd "$work/batch" && "$qvsheet" BUDGET </dev/null >/dev/null 2>&1) || fail "the batch run failed"
cmp -s BUDGET.WK1 "$work/batch/BUDGET.WK1" || fail "interactive and batch worksheets differ"
cmp -s BUDGET.CMD "$work/batch/BUDGET.CMD" || fail "interactive and batch command copies differ"
[ ! -e QVRBATCH.MSG ] || fail "an interactive run wrote a batch log"
records=$(python3 -c 'import struct, sys; print(struct.unpack("<h", open(sys.argv[1], "rb").read()[12:14])[0])' SALES.QVR)
grep -q "^$((before + records)) Cell(s) transferred" "$work/batch/QVRBATCH.MSG" || fail "the batch run's count: $(cat "$work/batch/QVRBATCH.MSG")"
echo "qvsheet in tmux: ok"
