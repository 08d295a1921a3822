/*
 * Repeats system calls until the count is reached, with `done` as both the progress and the offset
 * into the buffer. Reading and writing share the same loop shape; reading may also stop early at
 * the end of the file.
 */
#include "platform/whole_transfers.h"

#include <cerrno>
#include <cstddef>

#include <unistd.h>

long readWhole(int fd, void* buffer, long n, std::int64_t at) {
    if (fd < 0 || n < 0) return -1;
    auto* p = static_cast<char*>(buffer);
    long done = 0;
    while (done < n) {
        const auto rest = static_cast<std::size_t>(n - done);
        // With a position given, pread leaves the descriptor's own position alone, so `done` must
        // be added for each further part.
        const ssize_t r = at < 0 ? ::read(fd, p + done, rest) : ::pread(fd, p + done, rest, at + done);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        done += r;
    }
    return done;
}

bool writeWhole(int fd, const void* buffer, long n, std::int64_t at) {
    if (fd < 0 || n < 0) return false;
    const auto* p = static_cast<const char*>(buffer);
    long done = 0;
    while (done < n) {
        const auto rest = static_cast<std::size_t>(n - done);
        const ssize_t w = at < 0 ? ::write(fd, p + done, rest) : ::pwrite(fd, p + done, rest, at + done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += w;
    }
    return true;
}
