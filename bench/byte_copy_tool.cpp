// byte-copy local|buffered IN OUT
// The floor under the engines: a file copied one byte at a time as a whole
// process. "local": a loop over 16 KB blocks read and written with
// read(2)/write(2), its state in local variables (registers). "buffered":
// the same bytes through the suite's BufferedFile, readByte and writeByte,
// its state in the objects the engines use, on the real file system.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "bench/bench_process.h"
#include "common/buffered_file.h"
#include "common/program_error.h"

namespace {

constexpr int block = BufferedFile::blockSize;

int copyLocal(const char* inName, const char* outName) {
    const int in = ::open(inName, O_RDONLY);
    const int out = ::open(outName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) return 1;
    static unsigned char from[block], to[block];
    int filled = 0;
    for (;;) {
        const ssize_t n = ::read(in, from, block);
        if (n < 0) return 1;
        if (n == 0) break;
        // Byte by byte on purpose: this is the loop the engines are weighed against.
        for (ssize_t i = 0; i < n; ++i) {
            if (filled == block) {
                if (::write(out, to, block) != block) return 1;
                filled = 0;
            }
            to[filled++] = from[i];
            asm volatile("" ::: "memory");  // keeps the compiler from making it a block copy
        }
    }
    if (filled > 0 && ::write(out, to, filled) != filled) return 1;
    return ::close(out) == 0 && ::close(in) == 0 ? 0 : 1;
}

int copyBuffered(const char* inName, const char* outName) {
    BenchProcess process;
    Runtime& rt = process.rt;
    bool done = false;
    const int code = runProgram(rt, [&] {
        registerBufferedFileHook(rt);
        BufferedFile& in = rt.bufferedInput;
        BufferedFile& out = rt.bufferedOutput;
        if (!in.openInput(inName, true) || !out.openOutput(outName, true)) return;
        for (;;) {
            const std::uint8_t b = in.readByte();
            if (in.atEnd) break;
            out.writeByte(b);
        }
        out.closeOutput();
        in.closeInput();
        done = true;
    });
    return done ? code : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "local") == 0) return copyLocal(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "buffered") == 0) return copyBuffered(argv[2], argv[3]);
    std::fprintf(stderr, "usage: byte-copy local|buffered IN OUT\n");
    return 2;
}
