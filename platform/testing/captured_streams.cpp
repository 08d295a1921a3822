/*
 * Serves standard input and output from the strings of a CapturedStreams. Reads copy from its
 * input at an offset that each opened file keeps for itself, and writes append to its output until
 * the byte limit is passed. Both kinds of file hold references into that struct, so it must
 * outlive them. CapturingFileSystem decides at each open between these files and the host's
 * streams, so a capture set later leaves streams already open as they were.
 */
#include "platform/testing/captured_streams.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

class CapturedInput : public DosFile {
public:
    explicit CapturedInput(const std::string& bytes) : bytes_(bytes) {}
    long read(void* buffer, long n) override {
        // A closed file or a negative count gives -1, while the end of the input gives 0, because
        // k shrinks to the bytes that are left.
        if (closed_ || n < 0) return -1;
        const long k = std::min<long>(n, static_cast<long>(bytes_.size() - at_));
        std::memcpy(buffer, bytes_.data() + at_, static_cast<std::size_t>(k));
        at_ += static_cast<std::size_t>(k);
        return k;
    }
    bool write(const void*, long) override { return false; }
    bool seek(std::int64_t) override { return false; }
    std::int64_t position() override { return static_cast<std::int64_t>(at_); }
    std::int64_t size() override { return -1; }
    int linkCount() override { return -1; }
    bool close() override { return !std::exchange(closed_, true); }

private:
    // The string may grow between reads but must not become shorter than at_, since the remaining
    // count is an unsigned subtraction.
    const std::string& bytes_;
    std::size_t at_ = 0;
    bool closed_ = false;
};

class CapturedOutput : public DosFile {
public:
    explicit CapturedOutput(CapturedStreams& s) : s_(s) {}
    long read(void*, long) override { return -1; }
    bool write(const void* buffer, long n) override {
        if (closed_ || n < 0 || gone_) return false;
        // With a limit of 5 and 3 bytes already kept, room is 2: a write of 3 stores 2, sets gone_
        // and returns false. A write that just fills the limit still succeeds, and the next
        // non-empty one fails.
        const long room = s_.readerLeavesAfter < 0
                              ? n
                              : std::max<long>(0, s_.readerLeavesAfter - static_cast<long>(s_.output.size()));
        s_.output.append(static_cast<const char*>(buffer), static_cast<std::size_t>(std::min(n, room)));
        gone_ = room < n;
        return !gone_;
    }
    bool seek(std::int64_t) override { return false; }
    std::int64_t position() override { return static_cast<std::int64_t>(s_.output.size()); }
    std::int64_t size() override { return -1; }
    int linkCount() override { return -1; }
    bool close() override { return !std::exchange(closed_, true); }
    bool readerGone() override { return gone_; }

private:
    CapturedStreams& s_;
    bool closed_ = false;
    bool gone_ = false;
};

}  // namespace

std::unique_ptr<DosFile> openCapturedStream(CapturedStreams& streams, bool forWriting) {
    if (forWriting) return std::make_unique<CapturedOutput>(streams);
    return std::make_unique<CapturedInput>(streams.input);
}

std::unique_ptr<DosFile> CapturingFileSystem::openStandardInput() {
    if (captured_) return openCapturedStream(*captured_, false);
    return PosixFileSystem::openStandardInput();
}

std::unique_ptr<DosFile> CapturingFileSystem::openStandardOutput() {
    if (captured_) return openCapturedStream(*captured_, true);
    return PosixFileSystem::openStandardOutput();
}
