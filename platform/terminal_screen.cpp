/*
 * Draws a program's cells on a terminal and decides when drawing is allowed. enterFullScreen()
 * takes the terminal through terminal_session, present() checks the flags and the foreground and
 * then sends what the renderer returns, and leaveFullScreen() gives the terminal back.
 * noticeShown_ holds painting back until a repaint request comes; gone_, once set, stops all
 * writing for the life of the object.
 */
#include "platform/terminal_screen.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/terminal_session.h"

std::string terminalTooSmallNotice(int width, int height) {
    return "needs 80x25, have " + std::to_string(width) + "x" + std::to_string(height);
}

const char terminalTooSmallWayOut[] = "Esc or Ctrl+C ends the program";

bool insideGnuScreen(const char* sty, const char* term, const char* tmux) {
    if (sty && *sty) return true;
    // An empty tmux counts as unset. With sty null and term "screen-256color" the first six
    // characters match, so the answer hangs on tmux alone: true when it is null or empty, false
    // otherwise.
    return term && std::strncmp(term, "screen", 6) == 0 && !(tmux && *tmux);
}

bool terminalCanAddressCursor(const char* term) {
    if (!term || !*term) return false;
    for (const char* none : {"dumb", "unknown", "emacs", "cons25-dumb"})
        if (std::strcmp(term, none) == 0) return false;
    return std::strncmp(term, "dumb-", 5) != 0;
}

std::string terminalRefusal(const std::string& programName, const std::string& terminalName) {
    const std::string term = terminalName.empty() ? "TERM is not set" : "TERM=" + terminalName;
    return programName + ": " + term + ": this terminal cannot place the cursor\n";
}

TerminalScreen::TerminalScreen(Options options)
    : options_(std::move(options)), renderer_(ScreenRenderer::Options{options_.utf8, options_.linuxConsole}) {}

TerminalScreen::~TerminalScreen() { leaveFullScreen(); }

void TerminalScreen::send(const std::string& bytes) {
    if (gone_) return;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(options_.outFd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // hangUp() does not return, so EIO reaches the line below only outside full-screen
            // mode.
            if (n < 0 && errno == EIO && terminal_session::active()) terminal_session::hangUp();
            // A broken pipe: nobody sees this terminal any more.
            if (n == 0 || errno == EIO || errno == EPIPE || errno == ENXIO) gone_ = true;
            return;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void TerminalScreen::beep() {
    if (fullScreen_ && !terminal_session::holdsTerminal()) return;
    send("\a");
}

void TerminalScreen::enterFullScreen() {
    if (fullScreen_) return;
    if (!options_.addressable) {
        const std::string line = terminalRefusal(options_.programName, options_.terminalName);
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
        throw ProgramExit{1};
    }
    terminal_session::Style style;
    style.linuxConsole = options_.linuxConsole;
    style.mouse = options_.mouse;
    // begin() fails when inFd is no terminal; fullScreen_ then stays false and present() draws
    // nothing. On success it leaves a repaint request pending, so the first present() checks the
    // size before it paints.
    if (!terminal_session::begin(options_.inFd, options_.outFd, style)) return;
    fullScreen_ = true;
    noticeShown_ = false;
    renderer_.invalidate();
    // Nothing is painted yet: the first present() paints the program's first screen.
}

void TerminalScreen::leaveFullScreen() {
    if (!fullScreen_) return;
    // Has to come before end(), which reads this note to decide whether to reset the cursor shape.
    if (renderer_.changedCursorShape()) terminal_session::noteCursorShapeChanged();
    terminal_session::end();
    fullScreen_ = false;
}

bool TerminalScreen::terminalLargeEnough() {
    winsize ws{};
    if (::ioctl(options_.outFd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        return true;  // size unknown: draw and hope
    // 80x24 passes with 24 rows shown and 100x30 with 25; 79x24 is one column short and gets the
    // notice.
    if (ws.ws_col >= columns && ws.ws_row >= rows - 1) {
        renderer_.showRows(std::min<int>(ws.ws_row, rows));
        return true;
    }
    if (!noticeShown_)
        send("\x1b[0m\x1b[2J\x1b[H" + terminalTooSmallNotice(ws.ws_col, ws.ws_row) + "\r\n" + terminalTooSmallWayOut);
    noticeShown_ = true;
    return false;
}

void TerminalScreen::present() {
    if (!fullScreen_ || gone_) return;
    if (!terminal_session::holdsTerminal()) return;
    if (terminal_session::takeRepaintRequest()) {
        renderer_.invalidate();
        noticeShown_ = false;  // the size may have changed: the notice says the new one
        if (!terminalLargeEnough()) return;
    } else if (noticeShown_) {
        return;  // still too small; a resize brings a repaint request
    }
    const std::string bytes = renderer_.render(*this);
    if (!bytes.empty()) send(bytes);
    // Noted after a paint and not just on leaving: a signal handler may give the terminal back in
    // between and needs to know.
    if (renderer_.changedCursorShape()) terminal_session::noteCursorShapeChanged();
}
