#include "platform/unfinished_files.h"

#include <csignal>
#include <cstring>

#include <limits.h>
#include <unistd.h>

namespace unfinished_files {
namespace {

// A run holds few files at once: its output, a command copy, a pair of
// old files kept while a pair is put in place.
constexpr int places = 16;

struct Place {
    // 0 free, 1 being filled or emptied (the signal path passes it by), 2 noted.
    volatile std::sig_atomic_t state = 0;
    char path[PATH_MAX];
};
Place noted[places];
bool handlersPlaced = false;

const int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void onEndingSignal(int sig) {
    removeAll();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void placeHandlers() {
    handlersPlaced = true;
    for (int sig : endingSignals) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0) continue;
        if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
        struct sigaction sa {};
        sa.sa_handler = onEndingSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(sig, &sa, nullptr);
    }
}

}  // namespace

bool note(const char* hostPath) {
    const std::size_t length = std::strlen(hostPath);
    if (hostPath[0] != '/' || length >= PATH_MAX) return false;
    if (!handlersPlaced) placeHandlers();
    for (Place& p : noted) {
        if (p.state != 0) continue;
        p.state = 1;
        std::memcpy(p.path, hostPath, length + 1);
        p.state = 2;
        return true;
    }
    return false;
}

void forget(const char* hostPath) {
    for (Place& p : noted) {
        if (p.state != 2 || std::strcmp(p.path, hostPath) != 0) continue;
        p.state = 1;
        p.state = 0;
    }
}

void removeAll() {
    for (Place& p : noted) {
        if (p.state != 2) continue;
        p.state = 1;
        ::unlink(p.path);
        p.state = 0;
    }
}

}  // namespace unfinished_files
