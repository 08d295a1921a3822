#pragma once
#include <cstdint>

// Reads and writes on a file descriptor that go on until the whole count is
// done (a call the system cut short or a signal interrupted is taken up
// again). `at` is the file position to use, or -1 for the descriptor's own.

// Bytes read: n, or fewer at the end; -1 on an error.
long readWhole(int fd, void* buffer, long n, std::int64_t at = -1);
// True once all n bytes are written; false on an error, errno telling which.
bool writeWhole(int fd, const void* buffer, long n, std::int64_t at = -1);
