#!/usr/bin/env bash
# qvcarve in a real terminal: a small report, a record and two fields marked
# with real keys, the record file checked byte for byte, and the terminal
# checked to be as it was before the program started.
# Usage: qvcarve_tmux_test.sh QVCARVE-BINARY
# Exit code 77 (skipped) when tmux is not installed.
set -u
qvcarve=$1
. "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"

fail() {
    echo "FAIL: $1"
    pane
    exit 1
}
# Sends a key n times.
keyTimes() {
    local key=$1 n=$2 keys=()
    for _ in $(seq "$n"); do keys+=("$key"); done
    send "${keys[@]}"
}

cd "$work"
printf 'ACME LTD        1,234.50\r\n  NORTH\r\nBOLT CO           750.00\r\n  SOUTH\r\n' >REPORT.TXT

start_session "printf 'before qvcarve\n'; '$qvcarve'; echo \"EXIT=\$?\"; sleep 60"
wait_for "Name of file to prepare:"
send -l REPORT.TXT
send Enter
wait_for "1. Create new description file"
send 1
wait_for "Name of description file:"
send Enter
wait_for "Name  of file to create :"
send Enter

# The record: lines 1-2, columns 1-24.
wait_for "Move cursor to beginning of record, then press [INS]"
wait_for "ACME LTD"
send IC
wait_for "Move cursor to end of record, then press [ENTER]"
send Down
keyTimes Right 23
send Enter

# NAME: columns 1-8 of the first line.
wait_for "Name of field to be defined:"
send -l NAME
send Enter
wait_for "Defining field: NAME"
send Home IC
keyTimes Right 7
send Enter

# AMOUNT: columns 17-24 of the first line.
wait_for "Name of field to be defined:"
send -l AMOUNT
send Enter
wait_for "Defining field: AMOUNT"
send Home
keyTimes Right 16
send IC
keyTimes Right 7
send Enter

wait_for "Name of field to be defined:"
send Escape
wait_for "2. Process the whole file automatically"
send 2
wait_for "2 records written to REPORT.QVR, press any key"
send Enter
wait_for "EXIT=0"

expect_terminal_given_back "before qvcarve" "DATA PREPARATION"

# Header, two field descriptors, two records of 16 bytes.
[ "$(stat -c %s REPORT.QVR)" = 128 ] || fail "REPORT.QVR has $(stat -c %s REPORT.QVR) bytes"
[ "$(head -c 3 REPORT.QVR)" = QVR ] || fail "no record file tag"
[ "$(tail -c 32 REPORT.QVR)" = "ACME LTD1,234.50BOLT CO   750.00" ] || fail "records: $(tail -c 32 REPORT.QVR)"
[ "$(head -c 44 REPORT.QVR | tail -c 12 | tr -d '\0')" = NAMEC ] || fail "first field is not NAME, character"
[ "$(head -c 76 REPORT.QVR | tail -c 12 | tr -d '\0')" = AMOUNTN ] || fail "second field is not AMOUNT, numeric"
[ -s REPORT.DES ] || fail "no description file"
[ ! -e QVRBATCH.MSG ] || fail "an interactive run wrote a batch log"
echo "qvcarve in tmux: ok"
