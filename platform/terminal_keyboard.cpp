#include "platform/terminal_keyboard.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/terminal_screen.h"
#include "platform/terminal_session.h"

namespace {
// keyWaiting() is asked once per record by the engines: it looks at the
// terminal, and updates the screen, no more often than this.
constexpr std::int64_t lookIntervalMs = 30;
// One look reads at most this much; what is left is read at the next look
// (and holds back the time-out of a sequence cut at the end).
constexpr std::size_t maxBytesPerLook = 1 << 20;
constexpr KeyCode ctrlC = 3;
constexpr KeyCode ctrlL = 12;
constexpr KeyCode ctrlZ = 26;
constexpr int screenColumns = 80;
constexpr int screenRows = 25;
}  // namespace

// Meant for differences only: this clock doesn't jump when the time of day is set. 2 s and
// 345,678,901 ns give 2345.
std::int64_t monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// Half the minimum makes the first look due at once, while now - lastLook_ still cannot overflow.
TerminalKeyboard::TerminalKeyboard(int fd, TerminalScreen& screen, int escapeDelayMs)
    : fd_(fd), screen_(screen), decoder_(escapeDelayMs), lastLook_(std::numeric_limits<std::int64_t>::min() / 2) {}

void TerminalKeyboard::takeDecodedKeys() {
    if (!decoder_.hasInput()) return;
    // A resize may be waiting to be shown: whether the program can be seen
    // is known after this.
    screen_.present();
    while (decoder_.hasInput()) {
        const Input in = decoder_.popInput();
        if (in.isMouse) {
            if (screen_.inFullScreen() && !screen_.showsTooSmallNotice() && in.mouse.column <= screenColumns &&
                in.mouse.row <= screenRows)
                keys_.push_back(in);
            continue;
        }
        const KeyCode k = in.key;
        if (screen_.inFullScreen()) {
            if (k == ctrlZ && terminal_session::canSuspend()) {
                terminal_session::suspend();
                screen_.present();  // the resume asked for a full repaint
                continue;
            }
            if (k == ctrlL) {
                terminal_session::requestRepaint();
                screen_.present();
                continue;
            }
            if (screen_.showsTooSmallNotice()) {
                if (k == Key::Esc || k == ctrlC) throw ProgramExit{1};
                continue;
            }
        }
        keys_.push_back(in);
    }
}

bool TerminalKeyboard::readWaiting(std::int64_t now) {
    char buf[4096];
    std::size_t total = 0;
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        const int rc = ::poll(&p, 1, 0);
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) return true;
        if (p.revents & POLLNVAL) {
            endOfInput_ = true;
            return true;
        }
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // A terminal in raw mode reads 0 bytes only once it hung up.
        if ((n == 0 || (n < 0 && errno == EIO)) && terminal_session::active()) terminal_session::hangUp();
        if (n <= 0) {
            endOfInput_ = true;
            return true;
        }
        decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), now);
        total += static_cast<std::size_t>(n);
        if (total >= maxBytesPerLook) return false;
    }
}

void TerminalKeyboard::lookAtInput() {
    if (!endOfInput_ && screen_.terminalGone()) endOfInput_ = true;
    if (endOfInput_) {
        decoder_.expire(std::numeric_limits<std::int64_t>::max() / 2);  // what was begun is all there is
    } else if (terminal_session::holdsTerminal()) {
        const std::int64_t now = monotonicMs();
        if (readWaiting(now)) decoder_.expire(now);
        if (endOfInput_) decoder_.expire(std::numeric_limits<std::int64_t>::max() / 2);
    }
    if (!screen_.inFullScreen() && terminal_session::takeResume()) keys_.push_back(Input::ofKey(ctrlL));
    takeDecodedKeys();
}

void TerminalKeyboard::dropMouseAhead() {
    while (!keys_.empty() && keys_.front().isMouse) keys_.pop_front();
}

// With keysOnly, mouse events at the front are removed for good, so that a true result means the
// front is a key.
bool TerminalKeyboard::ready(bool keysOnly) {
    if (keysOnly) dropMouseAhead();
    return !keys_.empty();
}

// Returns when input is ready, at the end of input or when the time is up; callers find out which
// by asking ready(). A negative timeout means no limit, and even a timeout of 0 gets one look.
void TerminalKeyboard::waitMs(std::int64_t timeoutMs, bool keysOnly) {
    const std::int64_t start = monotonicMs();
    for (;;) {
        lookAtInput();
        if (ready(keysOnly) || endOfInput_) return;
        screen_.present();
        if (screen_.terminalGone()) {
            endOfInput_ = true;
            return;
        }
        const std::int64_t now = monotonicMs();
        int wait = -1;
        if (timeoutMs >= 0) {
            // Measured from the start each time round, so early wake-ups don't lengthen the wait.
            const std::int64_t left = timeoutMs - (now - start);
            if (left <= 0) return;
            // The cap keeps the value within an int; a longer wait simply goes round the loop
            // again.
            wait = static_cast<int>(std::min<std::int64_t>(left, 1'000'000));
        }
        const int expiry = decoder_.msUntilExpiry(now);
        // Wakes early for an unfinished sequence: with 500 ms left and an expiry in 40 ms, poll()
        // waits 40.
        if (expiry >= 0 && (wait < 0 || expiry < wait)) wait = expiry;
        // In the background the terminal's input is the shell's: only a
        // signal (the SIGCONT of "fg") wakes the wait.
        pollfd fds[2];
        nfds_t n = 0;
        const int wakeFd = terminal_session::wakeupFd();
        if (wakeFd >= 0) fds[n++] = {wakeFd, POLLIN, 0};
        if (terminal_session::holdsTerminal()) fds[n++] = {fd_, POLLIN, 0};
        // The wake-up descriptor, if there is one, is always entry 0. It has to be drained, or the
        // next poll() would return at once.
        if (::poll(fds, n, wait) > 0 && wakeFd >= 0 && (fds[0].revents & POLLIN)) terminal_session::drainWakeups();
    }
}

// Mouse events may still be queued; they don't count as keys.
bool TerminalKeyboard::noKeyWillCome() const {
    if (!endOfInput_) return false;
    for (const Input& in : keys_)
        if (!in.isMouse) return false;
    return true;
}

// Never blocks. Queued input is reported at once, but the terminal is looked at only every 30 ms:
// after a look at 1000, a call at 1020 returns false and one at 1030 looks again.
bool TerminalKeyboard::waiting(bool keysOnly) {
    if (ready(keysOnly)) return true;
    if (endOfInput_) return false;
    const std::int64_t now = monotonicMs();
    if (now - lastLook_ < lookIntervalMs) return false;
    lastLook_ = now;
    screen_.present();
    lookAtInput();
    return ready(keysOnly);
}

bool TerminalKeyboard::keyWaiting() { return waiting(true); }

bool TerminalKeyboard::inputWaiting() { return waiting(false); }

bool TerminalKeyboard::waitHundredths(int timeoutHundredths, bool keysOnly) {
    // Hundredths become milliseconds, 5 giving 50; the long long factor prevents overflow, and
    // negative values count as 0.
    const std::int64_t ms = std::max(timeoutHundredths, 0) * 10LL;
    const std::int64_t start = monotonicMs();
    waitMs(ms, keysOnly);
    if (ready(keysOnly)) return true;
    if (endOfInput_) {
        // No key will ever come: take the time the caller meant to wait, without spinning.
        const std::int64_t left = ms - (monotonicMs() - start);
        if (left > 0) ::poll(nullptr, 0, static_cast<int>(std::min<std::int64_t>(left, 1'000'000)));
    }
    return false;
}

bool TerminalKeyboard::waitForKey(int timeoutHundredths) { return waitHundredths(timeoutHundredths, true); }

bool TerminalKeyboard::waitForInput(int timeoutHundredths) { return waitHundredths(timeoutHundredths, false); }

Input TerminalKeyboard::next(bool keysOnly) {
    while (!ready(keysOnly) && !endOfInput_) waitMs(-1, keysOnly);
    // The queue can be empty here only at the end of input.
    if (keys_.empty()) return Input::ofKey(Key::Esc);
    const Input in = keys_.front();
    keys_.pop_front();
    return in;
}

// next(true) has dropped the mouse events in front, so the key field is the one that counts.
KeyCode TerminalKeyboard::nextKey() { return next(true).key; }

Input TerminalKeyboard::nextInput() { return next(false); }

// Input can sit in three places: the terminal's own queue, the decoder and keys_. The first is
// left alone while the terminal isn't held, because that input belongs to another program.
void TerminalKeyboard::flush() {
    if (terminal_session::holdsTerminal()) ::tcflush(fd_, TCIFLUSH);
    decoder_.clear();
    keys_.clear();
}
