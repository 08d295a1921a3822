# Sourced by the terminal tests: a tmux server of their own with one 80x25
# session, a scratch folder ($work) removed at the end, and waits on what the
# session's pane shows. The sourcing script defines fail MESSAGE, which may
# end the script or count the failure and go on.
# Exits with 77 (skipped) when tmux is not installed.

command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }

socket="vm-$(basename "$0" .sh)-$$"
session=vm
work=$(mktemp -d)
tm() { tmux -L "$socket" "$@"; }
cleanup() {
    trap - ERR
    tm kill-server 2>/dev/null || true
    rm -rf "$work" 2>/dev/null || true
}
trap cleanup EXIT

# Starts the session running a shell command.
start_session() { tm new-session -d -x 80 -y 25 -s "$session" "$1"; }
send() { tm send-keys -t "$session" "$@"; }
pane() { tm capture-pane -p -t "$session"; }
alternate_screen() { tm display-message -p -t "$session" '#{alternate_on}'; }
# "11" while the pane's program asks for mouse reports in the SGR form, "00" when it asks for none.
mouse_reporting() { tm display-message -p -t "$session" '#{mouse_any_flag}#{mouse_sgr_flag}'; }

# Waits until the pane shows the text (a fixed string), for at most ten seconds.
wait_for() {
    local deadline=$((SECONDS + 10))
    while ((SECONDS < deadline)); do
        pane | grep -qF -- "$1" && return 0
        sleep 0.05
    done
    fail "the screen never showed: $1"
    return 1
}

# After a program has ended: the terminal shows again what it showed before
# ($1) and nothing that only the program draws ($2).
expect_terminal_given_back() {
    [ "$(alternate_screen)" = 0 ] || fail "the alternate screen is still on"
    [ "$(mouse_reporting)" = 00 ] || fail "mouse reporting is still on"
    pane | grep -qF -- "$1" || fail "the terminal's earlier contents did not come back"
    if pane | grep -qF -- "$2"; then fail "the program's frame is left on the terminal"; fi
}
