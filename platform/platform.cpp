/*
 * Builds the services a program runs on and keeps them alive as long as the RealPlatform. The
 * constructor makes clock, file system and console first, then either a terminal screen with its
 * keyboard or a memory screen with an end-of-input keyboard, and last binds references to them
 * into the Platform it hands out.
 */
#include "platform/platform.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include <unistd.h>

#include "platform/end_of_input_keyboard.h"
#include "platform/key_decoder.h"
#include "platform/terminal_keyboard.h"
#include "platform/terminal_screen.h"
#include "platform/terminal_session.h"

namespace {

// Without /proc, argv0 is resolved against the current directory, or else returned as given.
// readlink writes no terminating null, so the length it returns is used.
std::string programFile(const char* argv0) {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) return std::string(buf, static_cast<std::size_t>(n));
    if (argv0 && ::realpath(argv0, buf)) return buf;
    return argv0 ? argv0 : "";
}

// Only text is lowered, so part must be given in lower case.
bool containsIgnoringCase(std::string text, const char* part) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text.find(part) != std::string::npos;
}

// The character set of the locale, read from the environment as setlocale
// would, without changing the process's locale.
bool localeIsUtf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(name);
        // The first variable that is set and not empty decides: LC_ALL=C with LANG=en_US.UTF-8
        // gives false.
        if (v && *v) return containsIgnoringCase(v, "utf-8") || containsIgnoringCase(v, "utf8");
    }
    return false;
}

}  // namespace

// The Platform refers to these members, so they must stay where they are while it is in use.
struct RealPlatform::Parts {
    Parts(const char* argv0, bool streamsCarryData) : files(programFile(argv0)), console(streamsCarryData) {
        files.mapDrivesFromEnvironment();
    }
    SystemClock clock;
    PosixFileSystem files;
    StdoutConsole console;
    std::unique_ptr<TextScreen> screen;
    std::unique_ptr<Keyboard> keyboard;
};

RealPlatform::RealPlatform(const char* argv0, bool streamsCarryData)
    : parts_(std::make_unique<Parts>(argv0, streamsCarryData)) {
    // A write past the file-size limit (ulimit -f) then fails with EFBIG and
    // is reported like one on a full disk, instead of ending the process.
    // First, so that the terminal session finds it ignored and leaves it so.
    std::signal(SIGXFSZ, SIG_IGN);
    const bool terminal = !streamsCarryData && ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
    if (terminal) {
        const char* term = std::getenv("TERM");
        const std::string termName = term ? term : "";
        TerminalScreen::Options o;
        o.inFd = STDIN_FILENO;
        o.outFd = STDOUT_FILENO;
        o.linuxConsole = termName == "linux";
        o.utf8 = localeIsUtf8();
        o.addressable = terminalCanAddressCursor(term);
        o.mouse = !insideGnuScreen(std::getenv("STY"), term, std::getenv("TMUX"));
        o.terminalName = termName;
        const std::string file = programFile(argv0);
        // Without a slash, npos + 1 wraps to 0 and the whole name is kept.
        o.programName = file.substr(file.find_last_of('/') + 1);
        auto screen = std::make_unique<TerminalScreen>(o);
        // Made before screen is moved from; the move passes on ownership only, so the reference
        // stays good.
        parts_->keyboard = std::make_unique<TerminalKeyboard>(STDIN_FILENO, *screen,
                                                              escapeDelayFromSetting(std::getenv("ESCDELAY")));
        parts_->screen = std::move(screen);
    } else {
        parts_->screen = std::make_unique<MemoryScreen>();
        parts_->keyboard = std::make_unique<EndOfInputKeyboard>();
    }
    platform_ = std::unique_ptr<Platform>(
        new Platform{*parts_->screen, *parts_->keyboard, parts_->clock, parts_->files, parts_->console, !terminal});
    const char* noPauses = std::getenv("VELTRAMOND_NO_PAUSES");
    // Unset, empty and "0" all leave the pauses on.
    platform_->batchPausesSkipped = noPauses && *noPauses && std::string_view(noPauses) != "0";
}

void RealPlatform::keysWithoutFullScreen() {
    if (!::isatty(STDIN_FILENO)) return;
    terminal_session::Style style;
    style.keysOnly = true;
    keysOnly_ = terminal_session::begin(STDIN_FILENO, STDOUT_FILENO, style);
}

RealPlatform::~RealPlatform() {
    // keysOnly_ holds what begin returned, so a session that did not start is not ended.
    if (keysOnly_) terminal_session::end();
}
