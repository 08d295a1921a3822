// qvsheet-bench WORKSHEET
// One batch run of the transfer program on WORKSHEET as a whole process on
// the real file system, with a memory screen, no keyboard and a virtual
// clock, so that only the pass and its commands are timed. Fails unless the
// run did its job.
#include <cstdio>

#include "bench/bench_process.h"
#include "transfer/qvsheet.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qvsheet-bench WORKSHEET\n");
        return 2;
    }
    BenchProcess process({argv[1]});
    const int code = runQvsheet(process.rt);
    if (code != 0) std::fprintf(stderr, "qvsheet-bench: %s", process.console.errorText.c_str());
    return code;
}
