/*
 * Turns code page 437 text into UTF-8 and writes it to standard output or standard error. The base
 * class does the conversion, and a derived class receives finished UTF-8 through toOutput and
 * toError.
 */
#include "platform/console.h"

#include <cerrno>
#include <unistd.h>

#include "platform/cp437.h"

namespace {

void writeAll(int fd, std::string_view s) {
    std::size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nowhere to report a broken standard output
        // A write may take only part of the text, so the next one continues behind it.
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

void Console::write(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (char c : cp437) {
        const auto b = static_cast<std::uint8_t>(c);
        // Control bytes pass unchanged here, which is why text from outside goes through
        // writeVisible instead.
        if (b < 0x20 || b == 0x7F)
            out += c;
        else
            out += cp437ToUtf8(b);
    }
    toOutput(out);
}

void Console::writeVisible(std::string_view cp437) { toOutput(cp437TextToUtf8(cp437)); }

void Console::writeVisibleLines(const std::vector<std::string>& cp437Lines) {
    std::string out;
    for (const std::string& line : cp437Lines) {
        out += cp437TextToUtf8(line);
        out += '\n';
    }
    toOutput(out);
}

void Console::writeErrorLine(std::string_view cp437) { toError(cp437TextToUtf8(cp437) + "\n"); }

StdoutConsole::StdoutConsole(bool outputToError)
    : outputFd_(outputToError ? STDERR_FILENO : STDOUT_FILENO), isTerminal_(isatty(outputFd_) == 1) {}

void StdoutConsole::toOutput(std::string_view utf8) { writeAll(outputFd_, utf8); }

void StdoutConsole::toError(std::string_view utf8) { writeAll(STDERR_FILENO, utf8); }

void StdoutConsole::setHighIntensity(bool on) {
    if (isTerminal_) writeAll(outputFd_, on ? "\x1b[1m" : "\x1b[0m");
}
