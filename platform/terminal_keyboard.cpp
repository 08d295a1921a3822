#include "platform/terminal_keyboard.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/terminal_session.h"

namespace {
// keyWaiting() is asked once per record by the engines: it looks at the
// terminal, and updates the screen, no more often than this.
constexpr std::int64_t lookIntervalMs = 30;
constexpr KeyCode ctrlZ = 26;
}  // namespace

std::int64_t monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

TerminalKeyboard::TerminalKeyboard(int fd, TextScreen& screen, int escapeDelayMs)
    : fd_(fd), screen_(screen), decoder_(escapeDelayMs), lastLook_(std::numeric_limits<std::int64_t>::min() / 2) {}

void TerminalKeyboard::takeDecodedKeys() {
    while (decoder_.hasKey()) {
        const KeyCode k = decoder_.popKey();
        if (k == ctrlZ && terminal_session::active() && terminal_session::canSuspend()) {
            terminal_session::suspend();
            screen_.present();  // the resume asked for a full repaint
            continue;
        }
        keys_.push_back(k);
    }
}

void TerminalKeyboard::readAvailable(std::int64_t now) {
    char buf[4096];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
        decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), now);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        endOfInput_ = true;
        decoder_.expire(std::numeric_limits<std::int64_t>::max() / 2);  // what was begun is all there is
    }
    takeDecodedKeys();
}

void TerminalKeyboard::waitMs(std::int64_t timeoutMs) {
    const std::int64_t start = monotonicMs();
    for (;;) {
        std::int64_t now = monotonicMs();
        decoder_.expire(now);
        takeDecodedKeys();
        if (!keys_.empty() || endOfInput_) return;
        screen_.present();
        int wait = -1;
        if (timeoutMs >= 0) {
            const std::int64_t left = timeoutMs - (now - start);
            if (left <= 0) return;
            wait = static_cast<int>(std::min<std::int64_t>(left, 1'000'000));
        }
        const int expiry = decoder_.msUntilExpiry(now);
        if (expiry >= 0 && (wait < 0 || expiry < wait)) wait = expiry;
        pollfd fds[2] = {{fd_, POLLIN, 0}, {terminal_session::wakeupFd(), POLLIN, 0}};
        const int rc = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, wait);
        if (rc < 0) continue;  // EINTR: a signal; the loop presents what it asked for
        now = monotonicMs();
        if (fds[1].fd >= 0 && (fds[1].revents & POLLIN)) terminal_session::drainWakeups();
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) readAvailable(now);
        if (fds[0].revents & POLLNVAL) endOfInput_ = true;
    }
}

bool TerminalKeyboard::keyWaiting() {
    if (!keys_.empty()) return true;
    if (endOfInput_) return false;
    const std::int64_t now = monotonicMs();
    if (now - lastLook_ < lookIntervalMs) return false;
    lastLook_ = now;
    screen_.present();
    decoder_.expire(now);
    pollfd fds[1] = {{fd_, POLLIN, 0}};
    if (::poll(fds, 1, 0) > 0) readAvailable(now);
    takeDecodedKeys();
    return !keys_.empty();
}

bool TerminalKeyboard::waitForKey(int timeoutHundredths) {
    const std::int64_t ms = std::max(timeoutHundredths, 0) * 10LL;
    const std::int64_t start = monotonicMs();
    waitMs(ms);
    if (!keys_.empty()) return true;
    if (endOfInput_) {
        // No key will ever come: take the time the caller meant to wait, without spinning.
        const std::int64_t left = ms - (monotonicMs() - start);
        if (left > 0) ::poll(nullptr, 0, static_cast<int>(std::min<std::int64_t>(left, 1'000'000)));
    }
    return false;
}

KeyCode TerminalKeyboard::nextKey() {
    while (keys_.empty() && !endOfInput_) waitMs(-1);
    if (keys_.empty()) return Key::Esc;
    const KeyCode k = keys_.front();
    keys_.pop_front();
    return k;
}

void TerminalKeyboard::flush() {
    ::tcflush(fd_, TCIFLUSH);
    decoder_.clear();
    keys_.clear();
}
