#!/usr/bin/env bash
# qvconv in a real terminal: the sample record file converted to CSV with
# real keys, the output compared with a batch run's, and the terminal
# checked to be as it was before the program started.
# Usage: qvconv_tmux_test.sh QVCONV-BINARY SALES.QVR
# Exit code 77 (skipped) when tmux is not installed.
set -u
qvconv=$1
sample=$2
. "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"

fail() {
    echo "FAIL: $1"
    pane
    exit 1
}

mkdir "$work/keys" "$work/batch"
cp "$sample" "$work/keys/SALES.QVR"
cp "$sample" "$work/batch/SALES.QVR"

cd "$work/keys"
start_session "printf 'before qvconv\n'; '$qvconv'; echo \"EXIT=\$?\"; sleep 60"
wait_for "Output format selection:"
wait_for "4. CSV"
send 4
wait_for "Delete blanks (Y/N) ?"
send y
wait_for "Code page 437 characters (Y/N) ?"
send n
wait_for "Field names in the first row (Y/N) ?"
send n
wait_for "UTF-8 byte-order mark (Y/N) ?"
send n
wait_for "Input file :"
send -l SALES
send Enter
wait_for "Output file: SALES.CSV"
send Enter
wait_for "Options:"
wait_for "2. Display the converted file"
send 0
wait_for "EXIT=0"

expect_terminal_given_back "before qvconv" "FORMAT CONVERSION"

first=$(head -n 1 SALES.CSV)
[ "$first" = $'10231,"03/01/89","Hartley & Sons Ltd","NORTH",12,1234.5\r' ] || fail "first line: $first"

(cd "$work/batch" && "$qvconv" CSV SALES SUP </dev/null >/dev/null) || fail "the batch run failed"
cmp -s SALES.CSV "$work/batch/SALES.CSV" || fail "interactive and batch output differ"
[ ! -e QVRBATCH.MSG ] || fail "an interactive run wrote a batch log"
echo "qvconv in tmux: ok"
