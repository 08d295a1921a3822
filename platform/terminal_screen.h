#pragma once
#include <string>

#include "platform/screen_renderer.h"
#include "platform/text_screen.h"

// The text screen on a real terminal. Cells reach the terminal when
// present() is called (the keyboard does so when the program waits or
// polls for a key), and only while the full-screen mode lasts. A terminal
// smaller than 80 x 25 shows a notice instead; the cells are kept and shown
// again once it is large enough.
class TerminalScreen : public TextScreen {
public:
    struct Options {
        int inFd = 0;
        int outFd = 1;
        bool utf8 = true;
        bool linuxConsole = false;
    };

    explicit TerminalScreen(Options options);
    ~TerminalScreen() override;
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    void beep() override;
    void enterFullScreen() override;
    void leaveFullScreen() override;
    void present() override;

private:
    void send(const std::string& bytes);
    bool terminalLargeEnough();

    Options options_;
    ScreenRenderer renderer_;
    bool fullScreen_ = false;
    bool noticeShown_ = false;
};

// The notice shown while the terminal is too small.
std::string terminalTooSmallNotice(int width, int height);
