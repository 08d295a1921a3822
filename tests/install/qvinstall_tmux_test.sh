#!/usr/bin/env bash
# The real installer in a tmux pane: laid out on the diskettes by the build,
# started in DISK1, it installs onto drive D: (a scratch folder) with real
# keys; an installed program then prints its /H text from there.
# Usage: qvinstall_tmux_test.sh BUILD_DIR
set -uo pipefail
build=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
source "$(dirname "$0")/../terminal/tmux_lib.sh"

cmake --build "$build" --target diskettes >/dev/null || { echo "FAIL: the diskettes target"; exit 1; }
cp -r "$build/diskettes" "$work/diskettes"
mkdir "$work/hd"

start_session "bash --norc --noprofile"
send "cd '$work/diskettes/DISK1' && VELTRAMOND_DRIVE_D='$work/hd' ./INSTALL.EXE; echo status=\$?" Enter
wait_for "What is the letter of your hard disk ? C"
send d
wait_for "Copy to directory : \\VELTRAM"
send Enter
wait_for "Do you want to copy all help files (Y/N) ? "
send y
wait_for "Do you want to copy all sample files (Y/N) ? "
send y
wait_for "Insert VELTRAMOND second diskette, then press any key"
send Space
wait_for "status=0"
pane | grep -qF "Installation complete" || fail "no 'Installation complete'"
pane | grep -qF "To start VELTRAMOND enter : CD \\VELTRAM" || fail "no final message"

target="$work/hd/VELTRAM"
for f in QVCARVE.EXE QVCONV.EXE QVCARVE.HLP QVCONV.HLP ORDERS.TXT SALES.QVR; do
    [ -f "$target/$f" ] || fail "$f was not installed"
done
[ -e "$target/INSTALL.EXE" ] && fail "the installer copied itself"
cmp -s "$work/diskettes/DISK2/QVCONV.EXE" "$target/QVCONV.EXE" || fail "QVCONV.EXE differs from the diskette's"

# The terminal is back in its normal mode: what is typed shows again.
send "echo typed-back" Enter
wait_for "typed-back"

# An installed program from its folder, with its help beside it.
help=$(cd "$target" && ./QVCARVE.EXE /H </dev/null)
grep -q "qvcarve report" <<<"$help" || grep -qi "QVCARVE - data preparation" <<<"$help" || fail "QVCARVE.EXE /H: $help"
grep -q "Sorry, no help" <<<"$help" && fail "QVCARVE.EXE /H found no help"

[ "$failures" -eq 0 ] && echo "qvinstall in tmux: all good"
exit $((failures > 0))
