#!/usr/bin/env bash
# The programs at the edges of real terminals: a pane of 80x24 and smaller
# ones, GNU screen, a hang-up while SIGHUP is ignored, and the help window
# (every word of a section shown, the wheel).
# Usage: edges_tmux_test.sh QVCONV-BINARY QVSHEET-BINARY HELP-FOLDER
# Exit code 77 (skipped) when tmux is not installed.
set -u
qvconv=$1
qvsheet=$2
help=$3
. "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"

failures=0
fail() { echo "FAIL: $*"; echo "--- pane:"; pane 2>/dev/null; failures=$((failures + 1)); }

# A fresh server, on a socket of its own (the last one may still be going
# down), with one session of the given size running a command.
servers=0
restart() {
    tm kill-server 2>/dev/null
    servers=$((servers + 1))
    socket="vm-$(basename "$0" .sh)-$$-$servers"
    tm new-session -d -x "$2" -y "$3" -s "$session" "$1"
    tm set-option -t "$session" -g window-size manual >/dev/null
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Waits at most $2 ms until the pane no longer shows the text $1.
wait_gone() {
    local deadline=$(($(now_ms) + $2))
    while (($(now_ms) < deadline)); do
        pane | grep -qF -- "$1" || return 0
        sleep 0.02
    done
    return 1
}
# The 12 text rows of the help window (columns 19-61 of rows 7-18).
help_rows() { pane | sed -n '7,18p' | awk -F'║' '{ print $3 }'; }
# Waits at most $2 ms until the help window's rows differ from $1.
wait_rows_change() {
    local deadline=$(($(now_ms) + $2))
    while (($(now_ms) < deadline)); do
        [ "$(help_rows)" != "$1" ] && return 0
        sleep 0.02
    done
    return 1
}
words() { tr -s ' \r' '\n\n' | sed '/^$/d'; }

run_in() { echo "printf 'before\n'; cd '$work'; $1; echo \"EXIT=\$?\"; sleep 60"; }

echo "-- 80x24: the program runs, all but the bottom row of its frame"
restart "$(run_in "'$qvconv'")" 80 24
wait_for "Output format selection:"
wait_for "VELTRAMOND 3.01  -  from printed reports to your data"
[ "$(pane | sed -n 2p | grep -c 'FORMAT CONVERSION')" = 1 ] || fail "row 2 is not the title row"
send F1
wait_for "[QVCONV.HLP]"
send Escape
wait_gone "[QVCONV.HLP]" 2000 || fail "Esc did not close the help at 80x24"
send 0
wait_for "EXIT=0"
expect_terminal_given_back "before" "FORMAT CONVERSION"

for key in Escape C-c; do
    echo "-- smaller than 80x24: the notice, and $key ends the program"
    restart "$(run_in "'$qvconv'")" 80 25
    wait_for "Output format selection:"
    tm resize-window -t "$session" -x 79 -y 24
    wait_for "needs 80x25, have 79x24"
    wait_for "Esc or Ctrl+C ends the program"
    send q Enter "$key"
    wait_for "EXIT=1"
    expect_terminal_given_back "before" "FORMAT CONVERSION"
done

echo "-- GNU screen inside tmux: a lone Esc closes the help at once"
if command -v screen >/dev/null; then
    # A screen that loses its terminal ends, with the program in it,
    # instead of living on detached.
    echo "autodetach off" > "$work/screenrc"
    screen_session="vm-edges-$$"
    restart "cd '$work'; SHELL=/bin/sh screen -S '$screen_session' -c '$work/screenrc' '$qvconv'" 80 25
    wait_for "Output format selection:"
    send F1
    wait_for "[QVCONV.HLP]"
    start=$(now_ms)
    send Escape
    if wait_gone "[QVCONV.HLP]" 500; then
        echo "closed after $(($(now_ms) - start)) ms"
    else
        fail "Esc did not close the help within 0.5 s in GNU screen"
    fi
    screen -S "$screen_session" -X quit >/dev/null 2>&1 || true
else
    echo "GNU screen is not installed: this case is skipped"
fi

echo "-- a hang-up with SIGHUP ignored ends the program"
restart "cd '$work'; exec bash -c 'trap \"\" HUP; exec \"$qvconv\"'" 80 25
wait_for "Output format selection:"
pid=$(tm display-message -p -t "$session" '#{pane_pid}')
[ "$(readlink "/proc/$pid/exe")" = "$(readlink -f "$qvconv")" ] || fail "the pane does not run qvconv itself"
grep -q '^SigIgn:.*[13579bdf]$' "/proc/$pid/status" || fail "SIGHUP is not ignored in the program"
tm kill-server
deadline=$(($(now_ms) + 2000))
while kill -0 "$pid" 2>/dev/null && (($(now_ms) < deadline)); do sleep 0.02; done
if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: the program still runs 2 s after the hang-up"
    failures=$((failures + 1))
    kill -9 "$pid"
fi

echo "-- QVSHEET's help: every word of its section shows, the wheel scrolls"
restart "$(run_in "'$qvsheet'")" 80 25
wait_for "Name of file to be updated:"
send F1
wait_for "[QVSHEET.HLP]"
wait_for "Quit: ESC"
help_rows > "$work/shown"
first_page=$(cat "$work/shown")
# One more row at each Down, until the text stops moving.
for _ in $(seq 1 100); do
    before=$(help_rows)
    send Down
    wait_rows_change "$before" 500 || break
    help_rows | tail -n 1 >> "$work/shown"
done
# The section as the file has it: from "#1" to the next marker or the end.
sed -n '/^#1\r\?$/,$p' "$help/QVSHEET.HLP" | sed '1d; /^#/,$d' | words > "$work/expected"
words < "$work/shown" > "$work/seen"
cmp -s "$work/expected" "$work/seen" || fail "the words shown differ from the section's: $(diff "$work/expected" "$work/seen" | head -20)"
send Home
wait_for "$(printf '%s' "$first_page" | head -n 1 | sed 's/ *$//')"
# A turn of the wheel moves three rows, as far as there are rows below.
total=$(wc -l < "$work/shown")
((total > 12)) || fail "QVSHEET's section fits one page: no wheel to try"
top=$(sed -n "$((1 + (total - 12 < 3 ? total - 12 : 3)))p" "$work/shown")
send -l $'\e[<65;40;12M'   # the wheel turned down once, over the window
deadline=$(($(now_ms) + 2000))
while [ "$(help_rows | head -n 1)" != "$top" ] && (($(now_ms) < deadline)); do sleep 0.02; done
[ "$(help_rows | head -n 1)" = "$top" ] || fail "the wheel did not move the help text"
send -l $'\e[<64;40;12M'
deadline=$(($(now_ms) + 2000))
while [ "$(help_rows)" != "$first_page" ] && (($(now_ms) < deadline)); do sleep 0.02; done
[ "$(help_rows)" = "$first_page" ] || fail "the wheel did not move the help text back"
send Escape
wait_gone "[QVSHEET.HLP]" 2000 || fail "Esc did not close QVSHEET's help"
send Escape
wait_for "EXIT="
expect_terminal_given_back "before" "D A T A   T R A N S F E R"

if ((failures)); then
    echo "$failures failed"
    exit 1
fi
echo "edges in tmux: ok"
