/*
 * Implements two kinds of DosFile over descriptors: one passes a stream straight through, the
 * other works on an unnamed file that several opens share. openStreamFile duplicates the caller's
 * descriptor, so its file has one of its own to close. createScratchFile puts its descriptor under
 * shared ownership, and the last open to let go closes it. A stream file counts the bytes moved to
 * know its position; a scratch file passes its own offset with each transfer.
 */
#include "platform/stream_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/whole_transfers.h"

namespace {

// A SIGPIPE raised by this write is taken back before it is unblocked, so
// that the write only fails with EPIPE. One that was already waiting stays.
class PipeSignalHeld {
public:
    PipeSignalHeld() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t waiting;
        sigpending(&waiting);
        // Asked before the write, because a pending SIGPIPE does not queue: one raised by the
        // write would merge with it, and taking that back would also take the earlier one.
        waitingBefore_ = sigismember(&waiting, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &old_);
    }
    ~PipeSignalHeld() {
        if (raised_ && !waitingBefore_) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec now{0, 0};
            // The zero time-out makes this a check without waiting; only an interruption by
            // another signal repeats it.
            while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    void noteRaised() { raised_ = true; }

private:
    sigset_t old_;
    bool waitingBefore_ = false;
    bool raised_ = false;
};

class StreamFile : public DosFile {
public:
    StreamFile(int fd, bool forWriting) : fd_(fd), writing_(forWriting) {}
    ~StreamFile() override {
        if (fd_ >= 0) ::close(fd_);
    }

    long read(void* buffer, long n) override {
        if (writing_) return -1;
        const long done = readWhole(fd_, buffer, n);
        if (done > 0) position_ += done;
        return done;
    }

    bool write(const void* buffer, long n) override {
        // Once the reader is gone, later writes stop here and raise no further SIGPIPE.
        if (fd_ < 0 || !writing_ || n < 0 || readerGone_) return false;
        // Lives until the function returns, so the signal stays blocked during the write and
        // noteRaised comes before the destructor that acts on it.
        PipeSignalHeld held;
        if (!writeWhole(fd_, buffer, n)) {
            if (errno == EPIPE) {
                held.noteRaised();
                readerGone_ = true;
            }
            return false;
        }
        position_ += n;
        return true;
    }

    bool seek(std::int64_t) override { return false; }
    std::int64_t position() override { return fd_ < 0 ? -1 : position_; }
    std::int64_t size() override { return -1; }
    int linkCount() override { return -1; }
    bool close() override {
        if (fd_ < 0) return false;
        const int rc = ::close(fd_);
        // Marks the file closed even if close reported an error, so the destructor does not close
        // the same number again.
        fd_ = -1;
        return rc == 0;
    }
    bool readerGone() override { return readerGone_; }

private:
    int fd_;
    bool writing_;
    std::int64_t position_ = 0;
    bool readerGone_ = false;
};

// The file is shared by its opens; each keeps its own position.
struct SharedFd {
    // Takes over the descriptor; copying is deleted so that it is closed only once.
    explicit SharedFd(int d) : fd(d) {}
    ~SharedFd() { ::close(fd); }
    SharedFd(const SharedFd&) = delete;
    SharedFd& operator=(const SharedFd&) = delete;
    int fd;
};

class ScratchFile : public DosFile {
public:
    explicit ScratchFile(std::shared_ptr<SharedFd> fd) : fd_(std::move(fd)) {}

    long read(void* buffer, long n) override {
        if (!fd_) return -1;
        // The offset goes with the call because all opens use one descriptor, whose own file
        // offset would be common to them.
        const long done = readWhole(fd_->fd, buffer, n, position_);
        if (done > 0) position_ += done;
        return done;
    }

    bool write(const void* buffer, long n) override {
        if (!fd_ || !writeWhole(fd_->fd, buffer, n, position_)) return false;
        position_ += n;
        return true;
    }

    bool seek(std::int64_t position) override {
        // Only a negative position is refused; one past the end is accepted.
        if (!fd_ || position < 0) return false;
        position_ = static_cast<off_t>(position);
        return true;
    }
    std::int64_t position() override { return fd_ ? position_ : -1; }
    std::int64_t size() override {
        struct stat st {};
        if (!fd_ || ::fstat(fd_->fd, &st) != 0) return -1;
        return st.st_size;
    }
    int linkCount() override { return 0; }
    bool close() override {
        if (!fd_) return false;
        // Gives up this open's share only; the null pointer then marks it as closed for the other
        // methods.
        fd_.reset();
        return true;
    }
    std::unique_ptr<DosFile> reopen() override {
        if (!fd_) return nullptr;
        // The new open starts at position 0, wherever this one stands.
        return std::make_unique<ScratchFile>(fd_);
    }
    bool identity(FileIdentity& id) override {
        // Opens made by reopen give the same device and inode, since they ask about the same
        // descriptor.
        struct stat st {};
        if (!fd_ || ::fstat(fd_->fd, &st) != 0) return false;
        id.device = static_cast<std::uint64_t>(st.st_dev);
        id.inode = static_cast<std::uint64_t>(st.st_ino);
        return true;
    }

private:
    std::shared_ptr<SharedFd> fd_;
    off_t position_ = 0;
};

// Where the file system knows no unnamed files: a fresh hidden name, taken
// away again at once.
int createdAndUnlinked(const std::string& folder) {
    std::string name = folder + "/.qvscratch-" + std::to_string(::getpid()) + "-XXXXXX";
    // mkostemp writes the chosen letters over the X's in place, so name must be writable and holds
    // the real name for unlink.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    if (::unlink(name.c_str()) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::unique_ptr<DosFile> openStreamFile(int fd, bool forWriting) {
    // Takes the lowest free number from 3 up, so the copy never lands on 0, 1 or 2, even if one of
    // those is closed.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (own < 0) return nullptr;
    return std::make_unique<StreamFile>(own, forWriting);
}

std::unique_ptr<DosFile> createScratchFile(const std::string& hostFolder) {
    int fd = ::open(hostFolder.c_str(), O_CLOEXEC | O_RDWR | O_TMPFILE, 0600);
    // Tried after any failure of the first open, whatever its cause.
    if (fd < 0) fd = createdAndUnlinked(hostFolder);
    if (fd < 0) return nullptr;
    return std::make_unique<ScratchFile>(std::make_shared<SharedFd>(fd));
}
