/*
 * Puts deliberate failures between a caller and another file system. An open asks shouldFail
 * first, so a failure chosen here never reaches the inner file system; a file that does open is
 * wrapped in a FailingFile that refers back to the same FailingFileSystem. The counters and the
 * byte limit are therefore shared by all files opened through it, and it must outlive them.
 */
#include "platform/testing/failing_file_system.h"

namespace {

// A file opened through a FailingFileSystem: fails where its file system says.
class FailingFile : public DosFile {
public:
    FailingFile(std::unique_ptr<DosFile> inner, FailingFileSystem& fs) : inner_(std::move(inner)), fs_(fs) {}

    long read(void* buffer, long n) override {
        // The null check comes first, so a read on a released file fails without being counted.
        if (!inner_ || fs_.shouldFail(FailingFileSystem::Op::Read)) return -1;
        return inner_->read(buffer, n);
    }
    bool write(const void* buffer, long n) override {
        // The order matters: a write failed by count uses up none of the disk limit. Bytes are
        // charged before the inner write and stay charged if that write fails.
        if (!inner_ || fs_.shouldFail(FailingFileSystem::Op::Write) || !fs_.chargeBytes(n)) return false;
        return inner_->write(buffer, n);
    }
    bool seek(std::int64_t position) override {
        if (!inner_ || fs_.shouldFail(FailingFileSystem::Op::Seek)) return false;
        return inner_->seek(position);
    }
    std::int64_t position() override { return inner_ ? inner_->position() : -1; }
    std::int64_t size() override { return inner_ ? inner_->size() : -1; }
    int linkCount() override { return inner_ ? inner_->linkCount() : -1; }
    bool identity(FileIdentity& id) override { return inner_ && inner_->identity(id); }
    std::unique_ptr<DosFile> reopen() override {
        if (!inner_ || fs_.shouldFail(FailingFileSystem::Op::Open)) return nullptr;
        std::unique_ptr<DosFile> again = inner_->reopen();
        if (!again) return nullptr;
        // The second handle is wrapped too, so its operations go on counting towards the same
        // failure.
        return std::make_unique<FailingFile>(std::move(again), fs_);
    }
    bool readerGone() override { return inner_ && inner_->readerGone(); }
    bool close() override {
        // After a failed close inner_ is null and every later call fails here. After an ordinary
        // close inner_ is kept, so a second close is counted again and passed on.
        if (!inner_) return false;
        if (fs_.shouldFail(FailingFileSystem::Op::Close)) {
            inner_.reset();  // the handle goes, and what was not closed takes no name
            return false;
        }
        return inner_->close();
    }

private:
    std::unique_ptr<DosFile> inner_;
    FailingFileSystem& fs_;
};

}  // namespace

bool FailingFileSystem::shouldFail(Op op) {
    // Counted even when no failure is set, so a trial run can show how many operations there are
    // to fail.
    ++anyCount_;
    if (failAt_ <= 0) return false;
    const auto reached = [this](int count) { return failOnwards_ ? count >= failAt_ : count == failAt_; };
    if (failOp_ == Op::Any) return reached(anyCount_);
    if (op != failOp_) return false;
    // Only a matching kind moves count_: with Write and 3, reads in between do not bring the
    // failure nearer.
    return reached(++count_);
}

bool FailingFileSystem::chargeBytes(long n) {
    // Empty and negative counts cost nothing and pass even when the disk is full.
    if (diskLimit_ < 0 || n <= 0) return true;
    // With a limit of 10 and 6 written, 6 more would make 12, so the write is refused and written_
    // jumps to 10; after that even one byte is too many.
    if (written_ + n > diskLimit_) {
        written_ = diskLimit_;  // full from now on
        return false;
    }
    written_ += n;
    return true;
}

std::unique_ptr<DosFile> FailingFileSystem::open(const std::string& dosPath, OpenMode mode) {
    const bool creates = mode == OpenMode::Create || mode == OpenMode::CreateNew || mode == OpenMode::CreateUnnamed;
    if (shouldFail(creates ? Op::Create : Op::Open)) return nullptr;
    std::unique_ptr<DosFile> inner = inner_.open(dosPath, mode);
    if (!inner) return nullptr;
    return std::make_unique<FailingFile>(std::move(inner), *this);
}

namespace {
std::unique_ptr<DosFile> wrapped(std::unique_ptr<DosFile> inner, FailingFileSystem& fs) {
    if (!inner) return nullptr;
    return std::make_unique<FailingFile>(std::move(inner), fs);
}
}  // namespace

std::unique_ptr<DosFile> FailingFileSystem::openStandardInput() {
    if (shouldFail(Op::Open)) return nullptr;
    return wrapped(inner_.openStandardInput(), *this);
}

std::unique_ptr<DosFile> FailingFileSystem::openStandardOutput() {
    if (shouldFail(Op::Open)) return nullptr;
    return wrapped(inner_.openStandardOutput(), *this);
}

std::unique_ptr<DosFile> FailingFileSystem::createScratch() {
    if (shouldFail(Op::Create)) return nullptr;
    return wrapped(inner_.createScratch(), *this);
}
