#include <csignal>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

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
        ASSERT_EQ(tcgetattr(terminal, &original), 0);
    }
    void TearDown() override {
        if (emulator >= 0) close(emulator);
        close(terminal);
    }

    // What the program wrote, up to and including `until` (the pty may hand
    // it over in pieces; a deadline guards against waiting forever).
    std::string readUntil(const std::string& until) {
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
        received.erase(0, at + until.size());
        return head;
    }
    void type(const std::string& bytes) { ASSERT_EQ(write(emulator, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    void resize(int cols, int rows) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        ASSERT_EQ(ioctl(emulator, TIOCSWINSZ, &ws), 0);
    }

    int emulator = -1, terminal = -1;
    termios original{};
    std::string received;
};

TEST_F(TerminalTest, FullScreenModeAndBack) {
    TerminalScreen screen({terminal, terminal, true, false});
    screen.enterFullScreen();
    termios raw{};
    ASSERT_EQ(tcgetattr(terminal, &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
    const std::string enter = readUntil("\x1b[?2026l");
    EXPECT_NE(enter.find("\x1b[?1049h\x1b[?1h\x1b=\x1b[?1036h"), std::string::npos);
    EXPECT_NE(enter.find("\x1b[?7l"), std::string::npos);

    screen.setCell(3, 2, {0xC9, 0x1E});
    screen.present();
    EXPECT_NE(readUntil("\x1b[?2026l").find("\x1b[2;3H\x1b[0;93;44m\xe2\x95\x94"), std::string::npos);

    screen.leaveFullScreen();
    const std::string leave = readUntil("\x1b[?1049l");
    EXPECT_NE(leave.find("\x1b[0m\x1b[?7h\x1b[?1l\x1b>\x1b[?1036l\x1b[>4m\x1b[0 q\x1b[?25h\x1b[?1049l"),
              std::string::npos)
        << leave;
    termios back{};
    ASSERT_EQ(tcgetattr(terminal, &back), 0);
    EXPECT_EQ(back.c_lflag, original.c_lflag);
    EXPECT_EQ(back.c_iflag, original.c_iflag);

    screen.setCell(1, 1, {'x', 0x07});
    screen.present();  // nothing is drawn outside full-screen mode
    screen.enterFullScreen();  // a second time works as the first
    EXPECT_NE(readUntil("\x1b[?2026l").find("\x1b[?1049h"), std::string::npos);
    screen.leaveFullScreen();
}

TEST_F(TerminalTest, KeysArriveDecoded) {
    TerminalScreen screen({terminal, terminal, true, false});
    screen.enterFullScreen();
    TerminalKeyboard keys(terminal, screen);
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

TEST_F(TerminalTest, EndOfInputGivesEscAndNoWaitingKey) {
    TerminalScreen screen({terminal, terminal, true, false});
    TerminalKeyboard keys(terminal, screen);
    close(emulator);
    emulator = -1;
    EXPECT_FALSE(keys.noKeyWillCome());
    EXPECT_EQ(keys.nextKey(), Key::Esc);
    EXPECT_TRUE(keys.noKeyWillCome());
    EXPECT_FALSE(keys.keyWaiting());
    EXPECT_EQ(keys.nextKey(), Key::Esc);
}

TEST_F(TerminalTest, SmallTerminalShowsANoticeAndKeepsTheScreen) {
    resize(60, 20);
    TerminalScreen screen({terminal, terminal, true, false});
    screen.setCell(1, 1, {'Q', 0x07});
    screen.enterFullScreen();
    EXPECT_NE(readUntil("have 60x20").find(terminalTooSmallNotice(60, 20)), std::string::npos);

    resize(100, 30);
    raise(SIGWINCH);  // what the kernel sends the foreground program
    screen.present();
    const std::string repaint = readUntil("\x1b[?2026l");
    EXPECT_NE(repaint.find("\x1b[2J\x1b[1;1H\x1b[0;37;40mQ"), std::string::npos);
    screen.leaveFullScreen();
}

}  // namespace
