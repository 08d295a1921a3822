#include "platform/terminal_screen.h"

#include <cerrno>

#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/terminal_session.h"

std::string terminalTooSmallNotice(int width, int height) {
    return "needs 80x25, have " + std::to_string(width) + "x" + std::to_string(height);
}

TerminalScreen::TerminalScreen(Options options)
    : options_(options), renderer_(ScreenRenderer::Options{options.utf8, options.linuxConsole}) {}

TerminalScreen::~TerminalScreen() { leaveFullScreen(); }

void TerminalScreen::send(const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(options_.outFd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the terminal is gone; nothing to be done
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void TerminalScreen::beep() { send("\a"); }

void TerminalScreen::enterFullScreen() {
    if (fullScreen_) return;
    terminal_session::Style style;
    style.linuxConsole = options_.linuxConsole;
    if (!terminal_session::begin(options_.inFd, options_.outFd, style)) return;
    fullScreen_ = true;
    noticeShown_ = false;
    renderer_.invalidate();
    present();
}

void TerminalScreen::leaveFullScreen() {
    if (!fullScreen_) return;
    if (renderer_.changedCursorShape()) terminal_session::noteCursorShapeChanged();
    terminal_session::end();
    fullScreen_ = false;
}

bool TerminalScreen::terminalLargeEnough() {
    winsize ws{};
    if (::ioctl(options_.outFd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        return true;  // size unknown: draw and hope
    if (ws.ws_col >= columns && ws.ws_row >= rows) return true;
    if (!noticeShown_)
        send("\x1b[0m\x1b[2J\x1b[H" + terminalTooSmallNotice(ws.ws_col, ws.ws_row));
    noticeShown_ = true;
    return false;
}

void TerminalScreen::present() {
    if (!fullScreen_) return;
    if (terminal_session::takeRepaintRequest()) {
        renderer_.invalidate();
        noticeShown_ = false;  // the size may have changed: the notice says the new one
        if (!terminalLargeEnough()) return;
    } else if (noticeShown_) {
        return;  // still too small; a resize brings a repaint request
    }
    const std::string bytes = renderer_.render(*this);
    if (!bytes.empty()) send(bytes);
    if (renderer_.changedCursorShape()) terminal_session::noteCursorShapeChanged();
}
