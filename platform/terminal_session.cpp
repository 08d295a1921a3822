#include "platform/terminal_session.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/unfinished_files.h"

namespace terminal_session {
namespace {

constexpr const char enterXterm[] =
    "\x1b[?1049h"    // alternate screen
    "\x1b[?1h\x1b="  // application cursor keys and keypad
    "\x1b[?1036h"    // Alt sends Esc
    "\x1b[>4;1m"     // modifyOtherKeys: Ctrl+Enter told from Enter
    "\x1b[?7l"       // no auto-wrap: the last cell cannot scroll
    "\x1b[?25l";
// Mouse: presses, releases and drags, reported in the SGR form. The form
// comes first, so no report is ever sent in the older one, whose bytes a
// terminal without SGR reports would mix into the keys.
constexpr const char enterMouse[] = "\x1b[?1006h\x1b[?1000h\x1b[?1002h";
constexpr const char leaveMouse[] = "\x1b[?1002l\x1b[?1000l\x1b[?1006l";
constexpr const char leaveXtermHead[] = "\x1b[0m\x1b[?7h\x1b[?1l\x1b>\x1b[?1036l\x1b[>4m";
constexpr const char leaveXtermTail[] = "\x1b[?25h\x1b[?1049l";
constexpr const char resetCursorShapeXterm[] = "\x1b[0 q";

constexpr const char enterLinux[] = "\x1b[?1h\x1b=\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J";
constexpr const char leaveLinuxHead[] = "\x1b[0m\x1b[?7h\x1b[?1l\x1b>";
constexpr const char leaveLinuxTail[] = "\x1b[?25h\x1b[2J\x1b[H";
constexpr const char resetCursorShapeLinux[] = "\x1b[?0c";

// Every signal whose default action ends the process, beside SIGPIPE and
// the real-time signals (below).
const int fatalSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGSEGV, SIGBUS,    SIGFPE,
                            SIGILL,  SIGABRT, SIGTRAP,   SIGSYS,  SIGXCPU, SIGXFSZ,   SIGALRM,
                            SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGIO,   SIGSTKFLT, SIGPWR};

// Everything the signal handlers read or change. Set up by begin() before
// any handler is installed; afterwards the handlers change only the
// sig_atomic_t flags.
struct State {
    int inFd = -1, outFd = -1;
    termios saved{};
    termios raw{};
    bool linuxConsole = false;
    bool keysOnly = false;
    bool mouse = true;
    bool handlersInstalled = false;
    bool jobControl = false;
    int wakeRead = -1, wakeWrite = -1;
    volatile std::sig_atomic_t fullScreen = 0;  // between begin() and end()
    volatile std::sig_atomic_t applied = 0;     // the terminal is in our modes right now
    volatile std::sig_atomic_t shapeChanged = 0;
    volatile std::sig_atomic_t repaint = 0;
    volatile std::sig_atomic_t resumed = 0;
    volatile std::sig_atomic_t stopping = 0;        // inside the SIGTSTP handler
    volatile std::sig_atomic_t continuedEarly = 0;  // SIGCONT came while stopping
    std::terminate_handler previousTerminate = nullptr;
};
State state;

void writeRaw(const char* s, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(state.outFd, s, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;  // a hung-up terminal (EIO) takes nothing more
        s += w;
        n -= static_cast<std::size_t>(w);
    }
}

template <std::size_t N>
void writeLiteral(const char (&s)[N]) {
    writeRaw(s, N - 1);
}

void wake() {
    if (state.wakeWrite < 0) return;
    const char b = 1;
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::write(state.wakeWrite, &b, 1);  // a full pipe is awake already
    errno = saved;
}

// Async-signal-safe: only write() and tcsetattr().
void restore() {
    if (!state.applied) return;
    state.applied = 0;
    if (state.keysOnly) {
    } else if (state.linuxConsole) {
        writeLiteral(leaveLinuxHead);
        if (state.shapeChanged) writeLiteral(resetCursorShapeLinux);
        writeLiteral(leaveLinuxTail);
    } else {
        if (state.mouse) writeLiteral(leaveMouse);
        writeLiteral(leaveXtermHead);
        if (state.shapeChanged) writeLiteral(resetCursorShapeXterm);
        writeLiteral(leaveXtermTail);
    }
    ::tcsetattr(state.inFd, TCSAFLUSH, &state.saved);
}

// Async-signal-safe as well.
void apply() {
    ::tcsetattr(state.inFd, TCSAFLUSH, &state.raw);
    if (state.keysOnly) {
    } else if (state.linuxConsole) {
        writeLiteral(enterLinux);
    } else {
        writeLiteral(enterXterm);
        if (state.mouse) writeLiteral(enterMouse);
    }
    state.applied = 1;
    state.repaint = 1;
    state.resumed = state.keysOnly;
    wake();
}

void onFatalSignal(int sig) {
    const int saved = errno;
    unfinished_files::removeAll();
    restore();
    std::signal(sig, SIG_DFL);
    std::raise(sig);  // delivered with the default action once this handler returns
    errno = saved;
}

// Is the process group in the terminal's foreground? A terminal that is
// not the controlling one of the process knows no job control: it is ours.
// A hung-up terminal answers EIO.
bool inForeground() {
    const int saved = errno;
    const pid_t group = ::tcgetpgrp(state.inFd);
    if (group < 0 && errno == EIO && state.fullScreen) hangUp();
    const bool ours = group < 0 ? errno == ENOTTY : group == ::getpgrp();
    errno = saved;
    return ours;
}

// A SIGPIPE raised by a write of this process makes that write fail with
// EPIPE, where the writer deals with it: on the terminal it is the terminal
// going away, like a hang-up; on a file, a failed write. Sent by another
// process it ends the process as by default, the terminal given back first.
void onPipe(int sig, siginfo_t* info, void*) {
    if (info && info->si_pid == ::getpid()) return;
    onFatalSignal(sig);
}

// The shell may say "Stopped" as soon as another process of the job (a
// script that started the program) stops, and a quick "fg" can then send
// SIGCONT before this handler stops the process. A SIGCONT that comes
// while the handler runs is noted, and the process then does not stop.
void onStop(int) {
    const int saved = errno;
    state.stopping = 1;
    state.continuedEarly = 0;
    restore();
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    if (!state.continuedEarly) std::raise(SIGTSTP);  // stops here until SIGCONT
    struct sigaction sa {};
    sa.sa_handler = onStop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTSTP, &sa, nullptr);
    state.stopping = 0;
    // In the background the terminal is not ours to take; the next SIGCONT
    // (from "fg") takes it.
    if (state.fullScreen && inForeground()) apply();
    errno = saved;
}

void onContinue(int) {
    const int saved = errno;
    if (state.stopping)
        state.continuedEarly = 1;  // onStop takes the terminal again
    else if (state.fullScreen && inForeground())
        apply();
    errno = saved;
}

void onResize(int) {
    const int saved = errno;
    state.repaint = 1;
    wake();
    errno = saved;
}

void onTerminate() {
    restore();
    if (state.previousTerminate) state.previousTerminate();
    std::abort();
}

void atExit() { restore(); }

void install(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

void installHandlers() {
    if (state.handlersInstalled) return;
    state.handlersInstalled = true;
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        state.wakeRead = fds[0];
        state.wakeWrite = fds[1];
    }
    const auto ignoredAtStart = [](int sig) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        // A signal ignored at start (nohup, a background job) stays ignored.
        return !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN;
    };
    for (int sig : fatalSignals)
        if (!ignoredAtStart(sig)) install(sig, onFatalSignal);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        if (!ignoredAtStart(sig)) install(sig, onFatalSignal);
    if (!ignoredAtStart(SIGPIPE)) {
        struct sigaction sa {};
        sa.sa_sigaction = onPipe;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART | SA_SIGINFO;
        sigaction(SIGPIPE, &sa, nullptr);
    }
    struct sigaction old {};
    sigaction(SIGTSTP, nullptr, &old);
    state.jobControl = old.sa_handler != SIG_IGN;
    if (state.jobControl) install(SIGTSTP, onStop);
    install(SIGCONT, onContinue);
    install(SIGWINCH, onResize);
    std::atexit(atExit);
    state.previousTerminate = std::set_terminate(onTerminate);
}

}  // namespace

bool begin(int inFd, int outFd, Style style) {
    if (state.fullScreen) return true;
    termios t{};
    if (::tcgetattr(inFd, &t) != 0) return false;
    state.saved = t;
    t.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK));
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    t.c_cflag = (t.c_cflag & static_cast<tcflag_t>(~CSIZE)) | CS8;
    if (style.keysOnly) t.c_lflag |= ISIG;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    state.raw = t;
    state.inFd = inFd;
    state.outFd = outFd;
    state.linuxConsole = style.linuxConsole;
    state.keysOnly = style.keysOnly;
    state.mouse = style.mouse;
    state.shapeChanged = 0;
    installHandlers();
    state.fullScreen = 1;
    apply();
    state.resumed = 0;
    return true;
}

void end() {
    state.fullScreen = 0;
    restore();
}

bool active() { return state.fullScreen != 0; }

void noteCursorShapeChanged() { state.shapeChanged = 1; }

void requestRepaint() { state.repaint = 1; }

bool holdsTerminal() {
    if (!state.fullScreen) return true;
    if (!inForeground()) return false;
    if (!state.applied) {
        // In the foreground again without a SIGCONT seen (or before its
        // handler ran): take the terminal back here.
        sigset_t set, old;
        sigemptyset(&set);
        sigaddset(&set, SIGTSTP);
        sigaddset(&set, SIGCONT);
        sigprocmask(SIG_BLOCK, &set, &old);
        if (!state.applied && !state.stopping && state.fullScreen) apply();
        sigprocmask(SIG_SETMASK, &old, nullptr);
    }
    return state.applied != 0;
}

bool takeRepaintRequest() {
    if (!state.repaint) return false;
    state.repaint = 0;
    return true;
}

bool takeResume() {
    if (!state.resumed) return false;
    state.resumed = 0;
    return true;
}

int wakeupFd() { return state.wakeRead; }

void drainWakeups() {
    if (state.wakeRead < 0) return;
    char buf[64];
    while (::read(state.wakeRead, buf, sizeof buf) > 0) {
    }
}

void hangUp() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGHUP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    onFatalSignal(SIGHUP);
    ::_exit(128 + SIGHUP);
}

bool canSuspend() { return state.handlersInstalled && state.jobControl; }

void suspend() {
    if (!canSuspend()) return;
    // The terminal first: the others of the process group stop at once, and
    // the shell's "Stopped" must reach the normal screen.
    restore();
    // To the whole process group, as the terminal sends it, so that a shell
    // script that started the program stops with it.
    ::kill(0, SIGTSTP);
}

}  // namespace terminal_session
