#!/usr/bin/env bash
# qvcarve in a real terminal: a small report, a record and two fields marked
# with real keys, the record file checked byte for byte, and the terminal
# checked to be as it was before the program started; then the same marked
# with the mouse, giving the same record file.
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

# The same with the mouse, as the terminal reports it (SGR form): menu items
# clicked, the record and the fields dragged. Report line l, column c is
# the screen cell column 6 + c, row 6 + l.
mouse() { send -l $'\e[<'"$1;$2;$3$4"; }
click() { mouse 0 "$1" "$2" M; mouse 0 "$1" "$2" m; }
drag() {
    mouse 0 "$1" "$2" M
    mouse 32 $((($1 + $3) / 2)) "$2" M
    mouse 32 "$3" "$4" M
    mouse 0 "$3" "$4" m
}
tm kill-session -t "$session"
mkdir "$work/mouse" && cd "$work/mouse"
cp ../REPORT.TXT .
start_session "'$qvcarve'; echo \"EXIT=\$?\"; sleep 60"
wait_for "Name of file to prepare:"
[ "$(mouse_reporting)" = 11 ] || fail "no mouse reports asked for while the program runs"
send -l REPORT.TXT
send Enter
wait_for "1. Create new description file"
pane | sed -n 11p | grep -qF "║                 1. Create new description file" || fail "menu item 1 is not where it is clicked"
click 19 11
wait_for "Name of description file:"
send Enter
wait_for "Name  of file to create :"
send Enter
wait_for "Move cursor to beginning of record, then press [INS]"
drag 7 7 30 8
wait_for "Name of field to be defined:"
send -l NAME
send Enter
wait_for "Defining field: NAME"
drag 7 7 14 7
wait_for "Name of field to be defined:"
send -l AMOUNT
send Enter
wait_for "Defining field: AMOUNT"
drag 23 7 30 7
wait_for "Name of field to be defined:"
send Escape
wait_for "2. Process the whole file automatically"
pane | sed -n 12p | grep -qF "║                  2. Process the whole file" || fail "menu item 2 is not where it is clicked"
click 20 12
wait_for "2 records written to REPORT.QVR, press any key"
send Enter
wait_for "EXIT=0"
expect_terminal_given_back "EXIT=0" "DATA PREPARATION"
cmp -s REPORT.QVR ../REPORT.QVR || fail "the record file marked with the mouse differs from the one marked with keys"
echo "qvcarve in tmux: ok"
