// ratio-timer [-n ROUNDS] [-w WARMUP] [-f FILE]... NAME 'COMMAND A' 'COMMAND B'
// Times two commands as whole processes, started without a shell, in
// turn: each round runs both, the one going first changing from round to
// round, and takes the ratio of A's wall time to B's. Prints one table row:
//   | NAME | median ratio | least-most ratio | A's median | B's median | A's peak memory |
// A command is split at blanks; a last word ">FILE" sends its standard
// output to FILE (otherwise to /dev/null). Standard input is /dev/null.
// Each FILE named with -f, and each ">FILE", is removed before every run,
// so that every run writes a fresh file (on ext4 a rename over an existing
// file also waits for the new file's data to be written out).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Command {
    std::vector<std::string> words;
    std::string output = "/dev/null";
    std::vector<std::string> fresh;  // removed before each run
};

Command parse(const std::string& text) {
    Command c;
    std::istringstream in(text);
    for (std::string w; in >> w;) c.words.push_back(w);
    if (!c.words.empty() && c.words.back().size() > 1 && c.words.back()[0] == '>') {
        c.output = c.words.back().substr(1);
        c.words.pop_back();
        c.fresh.push_back(c.output);
    }
    if (c.words.empty()) {
        std::fprintf(stderr, "ratio-timer: empty command\n");
        std::exit(2);
    }
    return c;
}

struct Run {
    double seconds;
    long peakKb;
};

std::vector<std::string> freshFiles;

Run runOnce(const Command& c) {
    for (const auto& f : c.fresh) ::unlink(f.c_str());
    for (const auto& f : freshFiles) ::unlink(f.c_str());
    std::vector<char*> argv;
    for (const auto& w : c.words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, c.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    timespec start, end;
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "ratio-timer: cannot start %s\n", argv[0]);
        std::exit(2);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    ::clock_gettime(CLOCK_MONOTONIC, &end);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "ratio-timer: %s ended with status %d\n", argv[0], status);
        std::exit(1);
    }
    return {static_cast<double>(end.tv_sec - start.tv_sec) + 1e-9 * static_cast<double>(end.tv_nsec - start.tv_nsec),
            usage.ru_maxrss};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string duration(double s) {
    char text[32];
    if (s < 0.01)
        std::snprintf(text, sizeof text, "%.2f ms", s * 1000);
    else
        std::snprintf(text, sizeof text, "%.1f ms", s * 1000);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 11, warmup = 2;
    int i = 1;
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        if (std::strcmp(argv[i], "-n") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "-w") == 0)
            warmup = std::max(0, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "-f") == 0)
            freshFiles.emplace_back(argv[i + 1]);
        else
            break;
    }
    if (argc - i != 3) {
        std::fprintf(stderr, "usage: ratio-timer [-n ROUNDS] [-w WARMUP] [-f FILE]... NAME 'COMMAND A' 'COMMAND B'\n");
        return 2;
    }
    const std::string name = argv[i];
    const Command a = parse(argv[i + 1]);
    const Command b = parse(argv[i + 2]);
    for (int k = 0; k < warmup; ++k) {
        runOnce(a);
        runOnce(b);
    }
    std::vector<double> ratios, timesA, timesB;
    long peak = 0;
    for (int k = 0; k < rounds; ++k) {
        Run ra, rb;
        if (k % 2 == 0) {
            ra = runOnce(a);
            rb = runOnce(b);
        } else {
            rb = runOnce(b);
            ra = runOnce(a);
        }
        ratios.push_back(ra.seconds / rb.seconds);
        timesA.push_back(ra.seconds);
        timesB.push_back(rb.seconds);
        peak = std::max(peak, ra.peakKb);
    }
    const auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("| %s | %.2fx | %.2f-%.2fx | %s | %s | %.1f MB |\n", name.c_str(), median(ratios), *least, *most,
                duration(median(timesA)).c_str(), duration(median(timesB)).c_str(), static_cast<double>(peak) / 1024);
    return 0;
}
