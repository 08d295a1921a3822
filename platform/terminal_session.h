#pragma once

// The terminal's full-screen mode: raw input, the alternate screen, keypad
// and cursor-key application mode, Alt sending Esc, no auto-wrap, hidden
// cursor. The terminal found at start comes back on every way out: end(),
// exit(), std::terminate, SIGINT, SIGTERM, SIGHUP, SIGQUIT and the crash
// signals, and every other signal that ends a process by default (which
// then takes its default course; the unfinished files of unfinished_files
// go first). A SIGPIPE from a write of its own is no
// end: the write fails, and a failed write to the terminal means that the
// terminal went away. SIGTSTP (and Ctrl+Z,
// through suspend()) gives the terminal back before the process stops and
// takes it again on SIGCONT; a resume or a resize asks for a full repaint.
//
// There is one terminal per process, so this is process-wide state: the
// signal handlers need it.
namespace terminal_session {

struct Style {
    bool linuxConsole = false;  // no alternate screen: the screen is cleared instead
    // Keys one by one, not echoed, for a program that writes lines: the
    // screen, the cursor and Ctrl+C stay as they were.
    bool keysOnly = false;
    // Mouse reports (presses, releases, drags, the wheel).
    bool mouse = true;
};

// Takes the terminal on inFd/outFd; false when inFd is no terminal.
bool begin(int inFd, int outFd, Style style);
// Gives the terminal back as it was found. Safe to call more than once.
void end();
bool active();

// The renderer sent a cursor shape, so leaving resets it to the user's.
void noteCursorShapeChanged();

// True once after a resize, a resume or requestRepaint(): what the
// terminal shows is unknown.
bool takeRepaintRequest();
void requestRepaint();
// For a program that writes lines (keysOnly): true once after the process
// came back to the foreground, where the shell has written below what the
// program showed last.
bool takeResume();

// May the process read from and write to the terminal now? Not while it is
// stopped or runs in the background; true outside full-screen mode. Coming
// back to the foreground takes the terminal again (and asks for a repaint).
bool holdsTerminal();
// Readable whenever a signal asked for a repaint, so poll() wakes up; -1
// before begin().
int wakeupFd();
void drainWakeups();

// The terminal hung up (it answers with EIO): ends the process as SIGHUP
// does, also where SIGHUP is ignored, the terminal given back as far as it
// still takes anything. Nobody can see or answer the program any more.
[[noreturn]] void hangUp();

// Job control was available at start (SIGTSTP not ignored).
bool canSuspend();
// Stops the process as Ctrl+Z does in a cooked terminal.
void suspend();

}  // namespace terminal_session
