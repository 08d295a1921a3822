/*
 * Converts code page 437 text to UTF-8 and writes it straight to the standard output and error
 * descriptors. Whether standard output is a terminal is asked once, at construction, and decides
 * if the intensity codes are sent at all.
 */
#include "platform/console.h"

#include <cerrno>
#include <unistd.h>

#include "platform/cp437.h"

namespace {

void writeAll(int fd, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        // write may take only part of the data, so each round goes on from done; a call
        // interrupted by a signal is repeated.
        const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nowhere to report a broken standard output
        done += static_cast<std::size_t>(n);
    }
}

// Line ends, tabs and the bell keep their meaning on a console.
std::string consoleText(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (char c : cp437) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x20 || b == 0x7F)
            out += c;
        else
            out += cp437ToUtf8(b);
    }
    return out;
}

}  // namespace

StdoutConsole::StdoutConsole() : isTerminal_(isatty(STDOUT_FILENO) == 1) {}

void StdoutConsole::write(std::string_view cp437) { writeAll(STDOUT_FILENO, consoleText(cp437)); }

void StdoutConsole::writeError(std::string_view cp437) { writeAll(STDERR_FILENO, consoleText(cp437)); }

void StdoutConsole::setHighIntensity(bool on) {
    if (isTerminal_) writeAll(STDOUT_FILENO, on ? "\x1b[1m" : "\x1b[0m");
}
