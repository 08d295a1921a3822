#!/usr/bin/env bash
# Runs the terminal demo in a detached 80x25 tmux pane, types real keys and
# checks what a person sees, and that the terminal is given back as it was:
# after a normal end, after SIGTERM, SIGHUP and SIGSEGV, around Ctrl+Z / fg,
# and while the pane is too small.
# Usage: demo_in_tmux.sh path/to/terminal_demo
set -uo pipefail

demo=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
. "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"
[ -x "$demo" ] || { echo "no demo at $demo"; exit 1; }

failures=0
trap 'fail "script error at line $LINENO"' ERR
fail() { echo "FAIL: $*"; echo "--- pane:"; pane 2>/dev/null; failures=$((failures + 1)); }

wait_for_file() {
  local deadline=$((SECONDS + 10))
  while ((SECONDS < deadline)); do
    [ -s "$1" ] && return 0
    sleep 0.05
  done
  fail "never written: $1"
  return 1
}
# The processes whose parent is $1.
children_of() {
  local parent=$1 stat line pid
  local -a fields
  for stat in /proc/[0-9]*/stat; do
    { read -r line < "$stat"; } 2>/dev/null || continue
    read -r -a fields <<< "${line##*) }"   # state, parent, ...
    if [ "${fields[1]}" = "$parent" ]; then
      pid=${stat#/proc/}
      echo "${pid%/stat}"
    fi
  done
  return 0
}
# The alternate screen and mouse reporting go on and off together.
expect_alternate() {
  [ "$(alternate_screen)" = "$1" ] || fail "alternate screen should be $1 ($2)"
  [ "$(mouse_reporting)" = "$1$1" ] || fail "mouse reporting should be $1 ($2)"
}

# Waits until the shell reads commands: a cleared pane with the prompt on
# top. The shell may drop what is typed while it takes the terminal back from
# a job, so "clear" is typed again now and then.
shell_ready() {
  local deadline=$((SECONDS + 10)) next=0
  while ((SECONDS < deadline)); do
    if ((SECONDS >= next)); then
      send "clear" Enter
      next=$((SECONDS + 2))
    fi
    [ "$(pane | sed -n 1p)" = '$' ] && [ -z "$(pane | sed -n '2,$p' | tr -d ' \n')" ] && return 0
    sleep 0.05
  done
  fail "the shell does not answer"
  return 1
}

# Runs the demo as one job of the pane's shell, noting the terminal settings
# before and after it and its exit code.
start_demo() {
  rm -f "$work"/before "$work"/after "$work"/exit
  shell_ready || return 1
  send "bash -c 'ulimit -c 0; stty -g > $work/before; $demo; echo \$? > $work/exit; stty -g > $work/after'" Enter
  wait_for "[Terminal demo]" || return 1
}
expect_restored() {
  wait_for_file "$work/after" || return
  [ "$(cat "$work/exit")" = "$1" ] || fail "exit code $(cat "$work/exit"), expected $1"
  cmp -s "$work/before" "$work/after" || fail "terminal settings differ: $(cat "$work/before") / $(cat "$work/after")"
  expect_alternate 0 "after the end"
  [ "$(tm display -p -t "$session" '#{cursor_flag}')" = 1 ] || fail "cursor left hidden"
}
# Ends the demo as a person does: Esc, then Y.
end_demo() {
  send Escape
  wait_for "End the demo (Y/N) ?"
  send y
  expect_restored 0
}

export TERM=${TERM:-xterm-256color} LC_ALL=C.UTF-8
start_session "env -i PATH=/usr/bin:/bin HOME=$work HISTFILE= LANG=C.UTF-8 TERM=tmux-256color PS1='$ ' bash --norc --noprofile"
tm set-option -t "$session" -g window-size manual >/dev/null

echo "-- a session with menu and question"
start_demo && {
  wait_for "╔═[Terminal demo]═" && wait_for "╚═════" && wait_for "1. Say hello"
  wait_for "VELTRAMOND 3.01  -  from printed reports to your data"
  [ "$(pane | sed -n 1p)" = "╔$(printf '═%.0s' {1..78})╗" ] || fail "outer frame top row"
  expect_alternate 1 "while running"
  send Down Enter
  wait_for "Goodbye from the demo."
  send Up Enter
  wait_for "Hello from the demo."
  send 0
  wait_for "End the demo (Y/N) ?"
  send n
  wait_for "1. Say hello"
  end_demo
}

for sig in TERM HUP SEGV; do
  echo "-- SIG$sig"
  start_demo && {
    job=$(children_of "$(tm display -p -t "$session" '#{pane_pid}')")
    pid=$(children_of "$job")
    if [ -n "$pid" ]; then
      kill -"$sig" "$pid"
      expect_restored $((128 + $(kill -l "$sig")))
    else
      fail "no demo process found"
    fi
  }
done

echo "-- Ctrl+Z and fg"
start_demo && {
  send C-z
  wait_for "Stopped"
  expect_alternate 0 "while stopped"
  send "fg" Enter
  wait_for "[Terminal demo]"
  expect_alternate 1 "after fg"
  wait_for "2. Say goodbye"
  end_demo
}

echo "-- a pane smaller than 80x25"
start_demo && {
  tm resize-window -t "$session" -x 60 -y 20
  wait_for "needs 80x25, have 60x20"
  tm resize-window -t "$session" -x 80 -y 25
  wait_for "[Terminal demo]"
  wait_for "1. Say hello"
  end_demo
}

echo "-- keys pressed while the pane is too small are dropped"
start_demo && {
  pid=$(children_of "$(children_of "$(tm display -p -t "$session" '#{pane_pid}')")")
  tm resize-window -t "$session" -x 60 -y 20
  wait_for "needs 80x25, have 60x20"
  read_before=$(awk '/^rchar/ { print $2 }' "/proc/$pid/io")
  send Enter   # would take "1. Say hello" unseen
  deadline=$((SECONDS + 10))
  while (($(awk '/^rchar/ { print $2 }' "/proc/$pid/io") == read_before)) && ((SECONDS < deadline)); do sleep 0.05; done
  tm resize-window -t "$session" -x 80 -y 25
  wait_for "1. Say hello"   # the whole frame comes in one write
  if pane | grep -qF "Hello from the demo."; then fail "a key pressed under the notice was acted on"; fi
  end_demo
}

echo "-- Ctrl+L after another program wrote over the screen"
start_demo && {
  wait_for "1. Say hello"
  printf '\033[12;20HSCRIBBLED BY ANOTHER PROGRAM' > "$(tm display -p -t "$session" '#{pane_tty}')"
  wait_for "SCRIBBLED BY ANOTHER PROGRAM"
  send C-l
  deadline=$((SECONDS + 10))
  while pane | grep -qF "SCRIBBLED" && ((SECONDS < deadline)); do sleep 0.05; done
  if pane | grep -qF "SCRIBBLED"; then fail "Ctrl+L left the other program's text"; fi
  wait_for "1. Say hello"
  wait_for "╚═════"
  end_demo
}

echo "-- Ctrl+Z and bg: not a byte while in the background"
start_demo && {
  send C-z
  wait_for "Stopped"
  : > "$work/background.bytes"
  tm pipe-pane -t "$session" -o "cat >> $work/background.bytes"
  send "bg; sleep 2.5; echo IN-THE-BACKGROUND-DONE" Enter   # the live clock would have drawn twice
  wait_for "IN-THE-BACKGROUND-DONE"
  tm pipe-pane -t "$session"
  grep -qF "IN-THE-BACKGROUND-DONE" "$work/background.bytes" || fail "the pane's output was not captured"
  if grep -qaF $'\e[?2026h' "$work/background.bytes" || grep -qaF $'\e[2;' "$work/background.bytes"; then
    fail "the program wrote while in the background: $(od -c "$work/background.bytes" | head -20)"
  fi
  expect_alternate 0 "while in the background"
  send "fg" Enter
  wait_for "[Terminal demo]"
  expect_alternate 1 "after fg"
  wait_for "2. Say goodbye"
  end_demo
}

echo "-- TERM=dumb is refused before anything is drawn"
shell_ready && {
  send "TERM=dumb $demo; echo EXIT=\$?" Enter
  wait_for "EXIT=1"
  wait_for "TERM=dumb: this terminal cannot place the cursor"
  expect_alternate 0 "TERM=dumb"
  if pane | grep -qF "[Terminal demo]"; then fail "TERM=dumb drew the screen"; fi
}

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "terminal tests passed"
