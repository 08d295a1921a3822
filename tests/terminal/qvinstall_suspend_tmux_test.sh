#!/usr/bin/env bash
# The installer stopped with Ctrl+Z at its first question and brought back
# with fg: the question stands again below the shell's lines and takes its
# answer; Esc then ends the installation as always.
# Usage: qvinstall_suspend_tmux_test.sh QVINSTALL-BINARY
# Exit code 77 (skipped) when tmux is not installed.
set -u
qvinstall=$1
. "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"

fail() {
    echo "FAIL: $1"
    pane
    exit 1
}
question="What is the letter of your hard disk ? C"
times_shown() { pane | grep -cF -- "$question"; }

# A diskette to start on: the installer refuses any other folder.
mkdir -p "$work/DISK1"
echo program > "$work/DISK1/QVCARVE.EXE"
cd "$work/DISK1"
start_session "bash --norc --noprofile"
send "PS1='$ '; '$qvinstall'" Enter
wait_for "$question"
send C-z
wait_for "Stopped"
send "fg" Enter
deadline=$((SECONDS + 10))
until [ "$(times_shown)" -ge 2 ]; do
    ((SECONDS < deadline)) || fail "the question was not shown again after fg"
    sleep 0.05
done
pane | tail -n +"$(pane | grep -nF Stopped | cut -d: -f1)" | grep -qF -- "$question" ||
    fail "the question is not below the shell's lines"
send Escape
wait_for "Installation program interrupted"
send "echo status=\$?" Enter
wait_for "status=0"
echo "qvinstall stopped and brought back in tmux: all good"
