#!/usr/bin/env bash
# qvcarve in a real UTF-8 terminal showing a report of file names in CJK
# (as "ls -l" lists them): each wide character takes two columns on the
# screen as in the report, so the columns after the names line up and the
# frame stays in place, also once the window has scrolled so that its left
# edge cuts a wide character in half.
# Usage: qvcarve_wide_tmux_test.sh QVCARVE-BINARY
# Exit code 77 (skipped) when tmux is not installed, or when qvcarve does
# not read the report as Unicode (it then shows look-alikes).
set -u
qvcarve=$1
export LC_ALL=C.UTF-8
. "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"

fail() {
    echo "FAIL: $1"
    pane
    exit 1
}

# The rows of the pane with the text, each wide character of the report
# written twice: then every character is one column.
rows_in_columns() {
    pane | grep -F -- "$1" | sed 's/中/中中/g; s/文/文文/g; s/日/日日/g; s/本/本本/g; s/語/語語/g; s/한/한한/g; s/국/국국/g; s/어/어어/g'
}
# Every row of the listing is 80 columns between the frame's sides, with
# the text ($1) in the same column.
expect_lined_up() {
    local where="" row before
    while IFS= read -r row; do
        [ "${#row}" = 80 ] || fail "a row of ${#row} columns: $row"
        [ "${row: -1}" = "║" ] || fail "the frame moved: $row"
        before=${row%%"$1"*}
        [ -z "$where" ] && where=${#before}
        [ "${#before}" = "$where" ] || fail "$1 not in column $((where + 1)) on: $row"
    done < <(rows_in_columns "ann staff")
    [ -n "$where" ] || fail "no row of the listing"
}

cd "$work"
{
    printf -- '-rw-r--r-- 1 ann staff  120 中文.txt       12:00 a\n'
    printf -- '-rw-r--r-- 1 ann staff 4096 ab.txt         12:01 b\n'
    printf -- '-rw-r--r-- 1 ann staff   77 日本語.csv     12:02 c\n'
    printf -- '-rw-r--r-- 1 ann staff    5 한국어.txt     12:03 d\n'
    printf -- 'abcdefghi中z\n'
} >LIST.TXT

start_session "'$qvcarve'; echo \"EXIT=\$?\"; sleep 60"
wait_for "Name of file to prepare:"
send -l LIST.TXT
send Enter
# A notice about the report's characters may come first.
deadline=$((SECONDS + 10))
until pane | grep -qF "1. Create new description file"; do
    pane | grep -qF "press any key" && send Enter
    ((SECONDS < deadline)) || fail "the menu never came"
    sleep 0.05
done
send 1
wait_for "Name of description file:"
send Enter
wait_for "Name  of file to create :"
send Enter
wait_for "Move cursor to beginning of record, then press [INS]"
wait_for "ann staff"

if ! pane | grep -q "[中文日本語한국어]"; then
    echo "qvcarve shows the report's CJK characters as look-alikes (not read as Unicode): skipped"
    exit 77
fi
pane | grep -qF -- "-rw-r--r-- 1 ann staff   77 日本語.csv     12:02 c" || fail "the listing is not shown as it is"
expect_lined_up "12:0"

# Tab eight times: the cursor goes to column 81, the window then shows
# columns 11 on, and column 11 of the last line is the right half of 中.
send Tab Tab Tab Tab Tab Tab Tab Tab
wait_for "   15   20   25"
expect_lined_up "12:0"
row=$(pane | grep -F "z " | grep -vF "ann staff")
[ "${row:6:2}" = " z" ] || fail "the cut wide character is not a blank in the first column: $row"
echo "wide characters line up"
