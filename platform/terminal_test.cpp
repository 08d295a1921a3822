/*
 * Runs the terminal code against a real pseudo terminal: a test types bytes and changes the size
 * on the emulator's side, then checks the escape sequences, keys and terminal modes that result. A
 * typical test enters full-screen mode, presents, and takes the output piece by piece with
 * readUntil(), so the order of these calls matters. terminal_session is state of the whole
 * process, so a test that enters full-screen mode leaves it again before the next one begins.
 * Where the process has to die, a forked child does it.
 */
#include <csignal>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/terminal_keyboard.h"
#include "platform/terminal_screen.h"

namespace {

// The program's side of a pseudo terminal is `terminal`; the test plays the
// terminal emulator on `emulator`.
class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        winsize ws{};
        ws.ws_col = 80;
        ws.ws_row = 25;
        ASSERT_EQ(openpty(&emulator, &terminal, nullptr, nullptr, &ws), 0);
        // Kept so that tests can compare the modes after leaving with those found at the start.
        ASSERT_EQ(tcgetattr(terminal, &original), 0);
    }
    void TearDown() override {
        // A test that closes the emulator itself sets it to -1, so that it is not closed twice.
        if (emulator >= 0) close(emulator);
        close(terminal);
    }

    // What the program wrote, up to and including `until` (the pty may hand
    // it over in pieces; a deadline guards against waiting forever).
    std::string readUntil(const std::string& until) {
        // Bytes left over from an earlier call are searched first; the pty is read only when they
        // do not hold the text.
        while (received.find(until) == std::string::npos) {
            pollfd p{emulator, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) break;
            char buf[8192];
            const ssize_t n = read(emulator, buf, sizeof buf);
            if (n <= 0) break;
            received.append(buf, static_cast<std::size_t>(n));
        }
        const std::size_t at = received.find(until);
        if (at == std::string::npos) return "<not seen: " + until + "> " + received;
        std::string head = received.substr(0, at + until.size());
        // What follows the match stays in received for the next call, so successive calls walk
        // through the output in order.
        received.erase(0, at + until.size());
        return head;
    }
    void type(const std::string& bytes) {
        ASSERT_EQ(write(emulator, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void resize(int cols, int rows) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        // The pty is not the controlling terminal of the test process, so the kernel sends it no
        // SIGWINCH for this; tests raise the signal themselves.
        ASSERT_EQ(ioctl(emulator, TIOCSWINSZ, &ws), 0);
    }

    TerminalScreen::Options options() const {
        TerminalScreen::Options o;
        o.inFd = terminal;
        o.outFd = terminal;
        return o;
    }
    // Nothing more came from the program.
    bool quiet() {
        // A zero timeout sees only what has already arrived on the pty. Bytes that readUntil() has
        // read but not returned do not count.
        pollfd p{emulator, POLLIN, 0};
        return poll(&p, 1, 0) == 0;
    }

    int emulator = -1, terminal = -1;
    termios original{};
    std::string received;
};

TEST_F(TerminalTest, FullScreenModeAndBack) {
    TerminalScreen screen(options());
    screen.enterFullScreen();
    termios raw{};
    ASSERT_EQ(tcgetattr(terminal, &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
    // With the mouse on, as by default, this is the last sequence begin() sends, so nothing of the
    // entry is left to disturb quiet() below.
    const std::string enter = readUntil("\x1b[?1002h");
    EXPECT_NE(enter.find("\x1b[?1049h\x1b[?1h\x1b=\x1b[?1036h"), std::string::npos);
    EXPECT_NE(enter.find("\x1b[?7l"), std::string::npos);
    EXPECT_NE(enter.find("\x1b[?1006h\x1b[?1000h\x1b[?1002h"), std::string::npos) << "SGR form before reporting";
    EXPECT_TRUE(quiet()) << "nothing is painted before the program's first screen";

    // The first screen in one paint.
    screen.setCell(3, 2, {0xC9, 0x1E});
    screen.present();
    const std::string first = readUntil("\x1b[?2026l");
    // The first and the last start mark are the same one: a single update, not several.
    EXPECT_EQ(first.find("\x1b[?2026h"), first.rfind("\x1b[?2026h"));
    EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
    // Attribute 0x1E is bright yellow (14) on blue (1), in terminal codes 93 and 44; character
    // 0xC9 is the double-line corner, here as three bytes of UTF-8.
    EXPECT_NE(first.find("\x1b[0;93;44m\xe2\x95\x94"), std::string::npos);
    screen.setCell(3, 2, {'x', 0x1E});
    screen.present();
    const std::string change = readUntil("\x1b[?2026l");
    // setCell() takes the column first, the terminal's cursor sequence the row first: cell (3, 2)
    // becomes "2;3". Without a clear in the output, only the change was sent.
    EXPECT_NE(change.find("\x1b[2;3H"), std::string::npos) << change;
    EXPECT_EQ(change.find("\x1b[2J"), std::string::npos) << change;

    screen.leaveFullScreen();
    const std::string leave = readUntil("\x1b[?1049l");
    // The order of restore(): mouse reports off, modes back, cursor shape reset, and the alternate
    // screen left last. The shape reset is there only because the renderer had changed the shape.
    EXPECT_NE(leave.find("\x1b[?1002l\x1b[?1000l\x1b[?1006l\x1b[0m\x1b[?7h\x1b[?1l\x1b>\x1b[?1036l\x1b[>4m\x1b[0 q"
                         "\x1b[?25h\x1b[?1049l"),
              std::string::npos)
        << leave;
    termios back{};
    ASSERT_EQ(tcgetattr(terminal, &back), 0);
    EXPECT_EQ(back.c_lflag, original.c_lflag);
    EXPECT_EQ(back.c_iflag, original.c_iflag);

    screen.setCell(1, 1, {'x', 0x07});
    screen.present();  // nothing is drawn outside full-screen mode
    EXPECT_TRUE(quiet());
    screen.enterFullScreen();  // a second time works as the first
    EXPECT_NE(readUntil("\x1b[?25l").find("\x1b[?1049h"), std::string::npos);
    screen.leaveFullScreen();
}

TEST_F(TerminalTest, KeysArriveDecoded) {
    TerminalScreen screen(options());
    // Before type(): taking the terminal discards input that is already waiting (TCSAFLUSH), and
    // only in raw mode does "\r" arrive unchanged.
    screen.enterFullScreen();
    TerminalKeyboard keys(terminal, screen);
    // Five keys in one write, so the decoder has to find the borders itself. In the last one the 5
    // stands for Ctrl, which makes End into Ctrl+End.
    type("\x1b[Aq\x1bOP\r\x1b[1;5F");
    EXPECT_EQ(keys.nextKey(), Key::Up);
    EXPECT_EQ(keys.nextKey(), 'q');
    EXPECT_EQ(keys.nextKey(), Key::F1);
    EXPECT_TRUE(keys.keyWaiting());
    EXPECT_EQ(keys.nextKey(), Key::Enter);
    EXPECT_TRUE(keys.waitForKey(100));
    EXPECT_EQ(keys.nextKey(), Key::CtrlEnd);
    EXPECT_FALSE(keys.waitForKey(0));
    screen.leaveFullScreen();
}

TEST_F(TerminalTest, MouseEventsComeWithTheKeysAndOnlyToThoseWhoAsk) {
    TerminalScreen screen(options());
    screen.enterFullScreen();
    TerminalKeyboard keys(terminal, screen);
    // Three events in a row: left button down at column 10, row 7 (final M), the key a, and the
    // button's release at column 12, row 9 (final m).
    type("\x1b[<0;10;7Ma\x1b[<0;12;9m");
    const Input press = keys.nextInput();
    ASSERT_TRUE(press.isMouse);
    EXPECT_EQ(press.mouse, (MouseEvent{MouseEvent::Action::press, MouseEvent::Button::left, 10, 7, 0}));
    EXPECT_EQ(keys.nextInput(), Input::ofKey('a'));
    EXPECT_TRUE(keys.inputWaiting());
    // keyWaiting() changes the queue: the release at its head is thrown away, so the
    // inputWaiting() after it finds nothing.
    EXPECT_FALSE(keys.keyWaiting()) << "a reader of keys drops the release";
    EXPECT_FALSE(keys.inputWaiting());
    // Beyond the 80x25 screen (a larger terminal): dropped.
    type("\x1b[<0;81;3M\x1b[<0;3;26Mz");
    // Column 81 and row 26 are each one past the edge, so both presses vanish and z comes first.
    EXPECT_EQ(keys.nextInput(), Input::ofKey('z'));
    // Button code 64 is the wheel. nextKey() passes over it to the q behind it.
    type("\x1b[<64;5;5Mq");
    EXPECT_EQ(keys.nextKey(), 'q');
    screen.leaveFullScreen();
}

TEST_F(TerminalTest, EndOfInputGivesEscAndNoWaitingKey) {
    // Full-screen mode is not entered here. In it, the closed emulator would end the test process
    // through hangUp() instead of giving Esc.
    TerminalScreen screen(options());
    TerminalKeyboard keys(terminal, screen);
    close(emulator);
    emulator = -1;
    // The end of input is found out by reading, so the keyboard does not know of it until
    // nextKey() has looked.
    EXPECT_FALSE(keys.noKeyWillCome());
    EXPECT_EQ(keys.nextKey(), Key::Esc);
    EXPECT_TRUE(keys.noKeyWillCome());
    EXPECT_FALSE(keys.keyWaiting());
    EXPECT_EQ(keys.nextKey(), Key::Esc);
}

TEST_F(TerminalTest, SmallTerminalShowsANoticeAndKeepsTheScreen) {
    resize(60, 20);
    TerminalScreen screen(options());
    // Set before full-screen mode begins and while the terminal is too small; the repaint below
    // must still show it.
    screen.setCell(1, 1, {'Q', 0x07});
    screen.enterFullScreen();
    screen.present();
    EXPECT_NE(readUntil("have 60x20").find(terminalTooSmallNotice(60, 20)), std::string::npos);

    resize(100, 30);
    raise(SIGWINCH);  // what the kernel sends the foreground program
    screen.present();
    const std::string repaint = readUntil("\x1b[?2026l");
    // The whole screen is painted anew: clear, home, then the first cell, whose attribute 0x07 is
    // light grey on black (37 and 40).
    EXPECT_NE(repaint.find("\x1b[2J\x1b[H\x1b[0;37;40mQ"), std::string::npos);
    screen.leaveFullScreen();
}

TEST_F(TerminalTest, KeysPressedWhileTheNoticeShowsAreDropped) {
    TerminalScreen screen(options());
    TerminalKeyboard keys(terminal, screen);
    screen.enterFullScreen();
    screen.present();
    // The signal handler only sets the repaint flag. The size is measured when the keyboard next
    // presents, and that happens before it looks at the keys.
    resize(60, 20);
    raise(SIGWINCH);
    type("\r1");                       // blind: nobody sees what they would do
    EXPECT_FALSE(keys.waitForKey(0));  // the bytes are already waiting
    EXPECT_NE(readUntil("have 60x20").find(terminalTooSmallNotice(60, 20)), std::string::npos);
    resize(80, 25);
    raise(SIGWINCH);
    type("2");
    // nextKey() brings the screen up to date first, which takes the notice away, so the 2 counts
    // although it was typed before that repaint.
    EXPECT_EQ(keys.nextKey(), '2');
    screen.leaveFullScreen();
}

TEST_F(TerminalTest, ATerminalOneRowShortShowsAllButTheLastRow) {
    resize(80, 24);
    TerminalScreen screen(options());
    screen.setCell(1, 24, {'Y', 0x07});
    screen.setCell(1, 25, {'Z', 0x07});
    screen.enterFullScreen();
    screen.present();
    const std::string first = readUntil("\x1b[?2026l");
    EXPECT_FALSE(screen.showsTooSmallNotice());
    EXPECT_NE(first.find("\x1b[24HY"), std::string::npos) << first;
    // The hide-cursor sequence of the entry has a question mark before its 25, so it does not
    // match here.
    EXPECT_EQ(first.find("\x1b[25"), std::string::npos) << "row 25 is beyond the terminal";
    resize(80, 25);
    raise(SIGWINCH);
    screen.present();
    EXPECT_NE(readUntil("\x1b[?2026l").find("\x1b[25HZ"), std::string::npos);
    screen.leaveFullScreen();
}

TEST_F(TerminalTest, UnderTheNoticeEscOrCtrlCEndsTheProgram) {
    for (const char* key : {"\x1b", "\x03"}) {
        resize(79, 24);
        TerminalScreen screen(options());
        TerminalKeyboard keys(terminal, screen);
        screen.enterFullScreen();
        screen.present();
        EXPECT_NE(readUntil(terminalTooSmallWayOut).find(terminalTooSmallNotice(79, 24)), std::string::npos);
        // The q and Enter ahead of the key must be dropped without ending the program.
        type(std::string("q\r") + key);
        int code = -1;
        try {
            keys.nextKey();
        } catch (const ProgramExit& e) {
            code = e.code;
        }
        EXPECT_EQ(code, 1) << int(key[0]);
        screen.leaveFullScreen();
        // Takes the rest of this turn's output, so that the second turn does not find the first
        // one's notice.
        readUntil("\x1b[?1049l");
        termios back{};
        ASSERT_EQ(tcgetattr(terminal, &back), 0);
        EXPECT_EQ(back.c_lflag, original.c_lflag);
    }
}

TEST_F(TerminalTest, WithoutTheMouseNoMouseModeIsSetOrReset) {
    TerminalScreen::Options o = options();
    o.mouse = false;
    TerminalScreen screen(o);
    screen.enterFullScreen();
    screen.present();
    const std::string enter = readUntil("\x1b[?2026l");
    EXPECT_NE(enter.find("\x1b[?1049h"), std::string::npos);
    // One prefix covers the three mouse modes 1000, 1002 and 1006; the other modes set on entry,
    // such as 1049 and 1036, do not match it.
    EXPECT_EQ(enter.find("\x1b[?100"), std::string::npos) << enter;
    screen.leaveFullScreen();
    const std::string leave = readUntil("\x1b[?1049l");
    EXPECT_NE(leave.find("\x1b[0m\x1b[?7h"), std::string::npos);
    EXPECT_EQ(leave.find("\x1b[?100"), std::string::npos) << leave;
}

TEST(GnuScreen, IsToldByStyOrByItsTermOutsideTmux) {
    const struct {
        const char *sty, *term, *tmux;
        bool screen;
    } cases[] = {
        {"1234.pts-0.host", "screen.xterm-256color", nullptr, true},
        {"1234.pts-0.host", "screen", "/tmp/tmux-0/default,1,0", true},  // screen inside tmux
        {nullptr, "screen-256color", nullptr, true},                     // over ssh: no STY
        {"", "screen", "/tmp/tmux-0/default,1,0", false},                // tmux's own default TERM
        {nullptr, "tmux-256color", "/tmp/tmux-0/default,1,0", false},
        {nullptr, "xterm-256color", nullptr, false},
        {nullptr, nullptr, nullptr, false},
    };
    // The second row shows that STY outweighs TMUX, the fourth that an empty STY counts as unset.
    for (const auto& c : cases)
        EXPECT_EQ(insideGnuScreen(c.sty, c.term, c.tmux), c.screen)
            << (c.sty ? c.sty : "-") << " " << (c.term ? c.term : "-");
}

// A child holds the terminal with SIGHUP ignored, waiting for a key or
// drawing; the terminal hangs up (its emulator closes). The child ends as
// by SIGHUP and does not sleep on.
TEST_F(TerminalTest, AHangUpEndsTheProgramAlsoWithSigHupIgnored) {
    for (const bool waitsForAKey : {true, false}) {
        int ptyEmulator = -1, ptyTerminal = -1;
        // No size is given, so the pty reports 0x0. terminalLargeEnough() takes that as unknown
        // and lets the child draw.
        ASSERT_EQ(openpty(&ptyEmulator, &ptyTerminal, nullptr, nullptr, nullptr), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Without this the child would itself keep the emulator's side open, and the parent's
            // close() would be no hang-up.
            close(ptyEmulator);
            signal(SIGHUP, SIG_IGN);
            alarm(10);  // a child that sleeps on dies of SIGALRM instead
            TerminalScreen::Options o;
            o.inFd = o.outFd = ptyTerminal;
            TerminalScreen screen(o);
            TerminalKeyboard keys(ptyTerminal, screen);
            screen.enterFullScreen();
            screen.present();
            for (int i = 0;; ++i) {
                if (waitsForAKey) {
                    keys.nextKey();
                } else {
                    // Each column gets a new letter on each round: i = 0 puts an a in column 1, i
                    // = 80 a c. So there is a change to write each time, and a write is what finds
                    // the hang-up.
                    screen.setCell(1 + i % 80, 1, {static_cast<std::uint8_t>('a' + i % 26), 0x07});
                    screen.present();
                }
            }
        }
        // Leaves the child as the only holder of this side: if it dies early, read() below fails
        // instead of waiting for its output.
        close(ptyTerminal);
        std::string shown;
        // The first paint proves that the child has taken the terminal, so the hang-up meets it in
        // full-screen mode.
        for (char buf[4096]; shown.find("\x1b[?2026l") == std::string::npos;) {
            pollfd p{ptyEmulator, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) break;
            const ssize_t n = read(ptyEmulator, buf, sizeof buf);
            if (n <= 0) break;
            shown.append(buf, static_cast<std::size_t>(n));
        }
        close(ptyEmulator);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP)
            << (waitsForAKey ? "waiting for a key" : "drawing") << ": status " << status;
    }
}

TEST_F(TerminalTest, CtrlLRepaintsEverythingAndIsNoKey) {
    TerminalScreen screen(options());
    TerminalKeyboard keys(terminal, screen);
    screen.setCell(5, 5, {'M', 0x07});
    screen.enterFullScreen();
    screen.present();
    readUntil("\x1b[?2026l");
    type("\x0c");
    EXPECT_FALSE(keys.waitForKey(0));  // the bytes are already waiting
    const std::string repaint = readUntil("\x1b[?2026l");
    EXPECT_NE(repaint.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(repaint.find("M"), std::string::npos);
    // A full repaint covers 80 x 25 = 2000 cells at a byte or more each, plus the sequences
    // between them; an update of a few cells stays far below that.
    EXPECT_GT(repaint.size(), 2000u);
    type("q");
    EXPECT_EQ(keys.nextKey(), 'q');
    screen.leaveFullScreen();
}

TEST_F(TerminalTest, ABrokenPipeIsTheTerminalGoingAway) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // With no reader left, each write to the pipe fails with EPIPE and raises SIGPIPE. Input stays
    // on the pty, so begin() still succeeds.
    close(pipeFds[0]);
    TerminalScreen::Options o = options();
    o.outFd = pipeFds[1];
    TerminalScreen screen(o);
    TerminalKeyboard keys(terminal, screen);
    screen.enterFullScreen();
    // nextKey() presents first; that write fails and sets the flag checked on the next line.
    EXPECT_EQ(keys.nextKey(), Key::Esc);  // no hang, no death by SIGPIPE
    EXPECT_TRUE(screen.terminalGone());
    EXPECT_TRUE(keys.noKeyWillCome());
    screen.leaveFullScreen();
    close(pipeFds[1]);
}

TEST_F(TerminalTest, ATerminalThatCannotPlaceTheCursorIsRefusedBeforeAnythingIsDrawn) {
    for (const char* term : {"", "dumb", "unknown", "emacs"}) EXPECT_FALSE(terminalCanAddressCursor(term)) << term;
    EXPECT_FALSE(terminalCanAddressCursor(nullptr));
    for (const char* term :
         {"xterm-256color", "tmux-256color", "screen", "linux", "rxvt-unicode", "st-256color", "vt100"})
        EXPECT_TRUE(terminalCanAddressCursor(term)) << term;
    TerminalScreen::Options o = options();
    o.addressable = false;
    o.programName = "qvdemo";
    o.terminalName = "dumb";
    TerminalScreen screen(o);
    int errPipe[2];
    ASSERT_EQ(pipe(errPipe), 0);
    // Standard error goes to a pipe for the length of the call. The refusal is one short line that
    // fits the pipe's buffer, so it can be read afterwards without a second thread.
    const int savedErr = dup(STDERR_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    int code = -1;
    try {
        screen.enterFullScreen();
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    dup2(savedErr, STDERR_FILENO);
    close(savedErr);
    // The last write end is closed before reading, so read() returns 0 instead of blocking if no
    // refusal was written.
    close(errPipe[1]);
    char buf[512];
    const ssize_t n = read(errPipe[0], buf, sizeof buf);
    close(errPipe[0]);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0u), terminalRefusal("qvdemo", "dumb"));
    // "qvdemo: " is eight characters long, so the reason starts at offset 8.
    EXPECT_EQ(terminalRefusal("qvdemo", "").find("TERM is not set"), 8u);
    EXPECT_EQ(terminalRefusal("qvdemo", "dumb").find('\n'), terminalRefusal("qvdemo", "dumb").size() - 1);
    EXPECT_TRUE(quiet());
    termios now{};
    ASSERT_EQ(tcgetattr(terminal, &now), 0);
    EXPECT_EQ(now.c_lflag, original.c_lflag);
}

// Each signal that ends a process by default, in a child process that holds
// the terminal: it dies of that signal, the terminal given back first.
TEST_F(TerminalTest, EverySignalThatEndsTheProcessGivesTheTerminalBack) {
    for (const int sig : {SIGXFSZ, SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGPIPE, SIGTERM, SIGSYS,
                          SIGTRAP, SIGIO, SIGPWR, SIGRTMIN, SIGRTMAX}) {
        // Drops what the previous child left, or its paint could pass for this one's.
        received.clear();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TerminalScreen screen(options());
            screen.enterFullScreen();
            screen.present();
            for (;;) pause();
        }
        // The handlers are in place once the first paint is out; a signal sent sooner could kill
        // the child before it has anything to give back.
        readUntil("\x1b[?2026l");
        // For SIGPIPE the sender matters: it comes from the parent here, so onPipe() treats it as
        // fatal, unlike one raised by the child's own write.
        kill(child, sig);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << strsignal(sig) << " status " << status;
        const std::string leave = readUntil("\x1b[?1049l");
        EXPECT_NE(leave.find("\x1b[?7h"), std::string::npos) << strsignal(sig);
        EXPECT_NE(leave.find("\x1b[?1002l\x1b[?1000l\x1b[?1006l"), std::string::npos) << strsignal(sig);
        termios back{};
        ASSERT_EQ(tcgetattr(terminal, &back), 0);
        EXPECT_EQ(back.c_lflag, original.c_lflag) << strsignal(sig);
        // Keeps a failure with one signal from spoiling the starting modes of the next child.
        tcsetattr(terminal, TCSANOW, &original);
    }
}

}  // namespace
