#!/usr/bin/env bash
# qvconv in a real terminal: the sample record file converted to CSV with
# real keys, the output compared with a batch run's, and the terminal
# checked to be as it was before the program started.
# Usage: qvconv_tmux_test.sh QVCONV-BINARY SALES.QVR
# Exit code 77 (skipped) when tmux is not installed.
set -u
qvconv=$1
sample=$2
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }

work=$(mktemp -d)
socket="qvconv-test-$$"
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

mkdir "$work/keys" "$work/batch"
cp "$sample" "$work/keys/SALES.QVR"
cp "$sample" "$work/batch/SALES.QVR"

cd "$work/keys"
t new-session -d -x 80 -y 25 -s qv "printf 'before qvconv\n'; '$qvconv'; echo \"EXIT=\$?\"; sleep 60"
waitFor "Output format selection:"
waitFor "4. CSV"
t send-keys -t qv 4
waitFor "Delete blanks (Y/N) ?"
t send-keys -t qv y
waitFor "Input file :"
t send-keys -t qv -l SALES
t send-keys -t qv Enter
waitFor "Output file: SALES.CSV"
t send-keys -t qv Enter
waitFor "Options:"
waitFor "2. Display the converted file"
t send-keys -t qv 0
waitFor "EXIT=0"

[ "$(t display-message -p -t qv '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
pane | grep -qF "before qvconv" || fail "the terminal's earlier contents did not come back"
pane | grep -qF "FORMAT CONVERSION" && fail "the program's frame is left on the terminal"

first=$(head -n 1 SALES.CSV)
[ "$first" = $'10231,"03/01/89","Hartley & Sons Ltd","NORTH",12,1234.5\r' ] || fail "first line: $first"

(cd "$work/batch" && "$qvconv" CSV SALES SUP </dev/null >/dev/null) || fail "the batch run failed"
cmp -s SALES.CSV "$work/batch/SALES.CSV" || fail "interactive and batch output differ"
[ ! -e QVRBATCH.MSG ] || fail "an interactive run wrote a batch log"
echo "qvconv in tmux: ok"
