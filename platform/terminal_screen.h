#pragma once
#include <string>

#include "platform/screen_renderer.h"
#include "platform/text_screen.h"

// The text screen on a real terminal. Cells reach the terminal when
// present() is called (the keyboard does so when the program waits or
// polls for a key), only while the full-screen mode lasts and only while
// the process holds the terminal (not stopped, not in the background). A
// terminal of 80 x 24 shows rows 1 to 24: the last row, which holds only the
// bottom line of the programs' frames, is left out. A smaller one shows a
// notice instead, which says how to leave; the cells are kept and shown
// again once it is large enough.
//
// A terminal that answers a write with EIO has hung up: the process ends
// as by SIGHUP (terminal_session::hangUp).
//
// A terminal that cannot place the cursor (TERM unset, dumb or unknown) is
// refused when full-screen mode begins: one line on standard error, and the
// program ends with status 1 before anything is drawn.
class TerminalScreen : public TextScreen {
public:
    struct Options {
        int inFd = 0;
        int outFd = 1;
        bool utf8 = true;
        bool linuxConsole = false;
        bool addressable = true;  // false: refuse full-screen mode
        bool mouse = true;        // ask for mouse reports
        std::string programName;  // for the refusal
        std::string terminalName;
    };

    explicit TerminalScreen(Options options);
    ~TerminalScreen() override;
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    void beep() override;
    void enterFullScreen() override;
    void leaveFullScreen() override;
    void present() override;

    bool inFullScreen() const { return fullScreen_; }
    // The notice stands where the program's screen should be.
    bool showsTooSmallNotice() const { return fullScreen_ && noticeShown_; }
    // A write found the terminal gone (hung up, or a broken pipe).
    bool terminalGone() const { return gone_; }

private:
    void send(const std::string& bytes);
    bool terminalLargeEnough();

    Options options_;
    ScreenRenderer renderer_;
    bool fullScreen_ = false;
    bool noticeShown_ = false;
    bool gone_ = false;
};

// The notice shown while the terminal is too small; below it stands
// terminalTooSmallWayOut, the keys that end the program then.
std::string terminalTooSmallNotice(int width, int height);
extern const char terminalTooSmallWayOut[];
// Is this a window of GNU screen (STY set, or TERM screen* outside tmux,
// whose default TERM is "screen" too)? Screen holds a lone Esc back while
// mouse reports are on, until the next key comes, so the programs ask for
// none there: in GNU screen the mouse is off.
bool insideGnuScreen(const char* sty, const char* term, const char* tmux);
// Can a terminal of this TERM place the cursor?
bool terminalCanAddressCursor(const char* term);
// The line a refused terminal gets on standard error.
std::string terminalRefusal(const std::string& programName, const std::string& terminalName);
