#!/usr/bin/env bash
# qvcarve in a real terminal: a small report, a record and two fields marked
# with real keys, the record file checked byte for byte, and the terminal
# checked to be as it was before the program started.
# Usage: qvcarve_tmux_test.sh QVCARVE-BINARY
# Exit code 77 (skipped) when tmux is not installed.
set -u
qvcarve=$1
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }

work=$(mktemp -d)
socket="qvcarve-test-$$"
cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

t() { tmux -L "$socket" "$@"; }
pane() { t capture-pane -p -t qv; }
fail() {
    echo "FAIL: $1"
    pane
    exit 1
}
# Waits until the pane shows the text, for at most ten seconds.
waitFor() {
    for _ in $(seq 100); do
        pane | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "the screen never showed: $1"
}
# Sends a key n times.
keyTimes() {
    local key=$1 n=$2 keys=()
    for _ in $(seq "$n"); do keys+=("$key"); done
    t send-keys -t qv "${keys[@]}"
}

cd "$work"
printf 'ACME LTD        1,234.50\r\n  NORTH\r\nBOLT CO           750.00\r\n  SOUTH\r\n' >REPORT.TXT

t new-session -d -x 80 -y 25 -s qv "printf 'before qvcarve\n'; '$qvcarve'; echo \"EXIT=\$?\"; sleep 60"
waitFor "Name of file to prepare:"
t send-keys -t qv -l REPORT.TXT
t send-keys -t qv Enter
waitFor "1. Create new description file"
t send-keys -t qv 1
waitFor "Name of description file:"
t send-keys -t qv Enter
waitFor "Name  of file to create :"
t send-keys -t qv Enter

# The record: lines 1-2, columns 1-24.
waitFor "Move cursor to beginning of record, then press [INS]"
waitFor "ACME LTD"
t send-keys -t qv IC
waitFor "Move cursor to end of record, then press [ENTER]"
t send-keys -t qv Down
keyTimes Right 23
t send-keys -t qv Enter

# NAME: columns 1-8 of the first line.
waitFor "Name of field to be defined:"
t send-keys -t qv -l NAME
t send-keys -t qv Enter
waitFor "Defining field: NAME"
t send-keys -t qv Home IC
keyTimes Right 7
t send-keys -t qv Enter

# AMOUNT: columns 17-24 of the first line.
waitFor "Name of field to be defined:"
t send-keys -t qv -l AMOUNT
t send-keys -t qv Enter
waitFor "Defining field: AMOUNT"
t send-keys -t qv Home
keyTimes Right 16
t send-keys -t qv IC
keyTimes Right 7
t send-keys -t qv Enter

waitFor "Name of field to be defined:"
t send-keys -t qv Escape
waitFor "2. Process the whole file automatically"
t send-keys -t qv 2
waitFor "EXIT=0"

[ "$(t display-message -p -t qv '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
pane | grep -qF "before qvcarve" || fail "the terminal's earlier contents did not come back"
pane | grep -qF "DATA PREPARATION" && fail "the program's frame is left on the terminal"

# Header, two field descriptors, two records of 16 bytes.
[ "$(stat -c %s REPORT.QVR)" = 128 ] || fail "REPORT.QVR has $(stat -c %s REPORT.QVR) bytes"
[ "$(head -c 3 REPORT.QVR)" = QVR ] || fail "no record file tag"
[ "$(tail -c 32 REPORT.QVR)" = "ACME LTD1,234.50BOLT CO   750.00" ] || fail "records: $(tail -c 32 REPORT.QVR)"
[ "$(head -c 44 REPORT.QVR | tail -c 12 | tr -d '\0')" = NAMEC ] || fail "first field is not NAME, character"
[ "$(head -c 76 REPORT.QVR | tail -c 12 | tr -d '\0')" = AMOUNTN ] || fail "second field is not AMOUNT, numeric"
[ -s REPORT.DES ] || fail "no description file"
[ ! -e QVRBATCH.MSG ] || fail "an interactive run wrote a batch log"
echo "qvcarve in tmux: ok"
