#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos_file_system.h"

// Wraps another file system and fails the Nth operation of a kind on demand
// (counted from 1 across all files opened through it); only that one fails.
// Create counts opens in Create, CreateNew and CreateUnnamed mode, Open opens
// in the other modes; Change counts removing, renaming, replacing, keeping
// backups and sharing modification times; Clean counts removing stale
// temporaries (whose failure leaves them);
// Any counts every operation that can fail. A failed close still releases
// the file; an unnamed one then takes no name.
class FailingFileSystem : public DosFileSystem {
public:
    enum class Op { Create, Open, Read, Write, Close, Seek, Change, Clean, Any };
    explicit FailingFileSystem(DosFileSystem& inner) : inner_(inner) {}
    void failNth(Op op, int n) {
        failOp_ = op;
        failAt_ = n;
        count_ = 0;
        anyCount_ = 0;
        failOnwards_ = false;
    }
    // The nth operation of the kind and every later one fail, as when a
    // folder takes no new file.
    void failFrom(Op op, int n) {
        failNth(op, n);
        failOnwards_ = true;
    }
    // A write that would take the bytes written through this file system
    // past the limit fails and writes nothing, and so does every later one,
    // as on a full disk.
    void fullDiskAfterBytes(std::int64_t bytes) {
        diskLimit_ = bytes;
        written_ = 0;
    }
    bool shouldFail(Op op);    // used by the wrapped files
    bool chargeBytes(long n);  // false once the disk is "full"

    std::unique_ptr<DosFile> open(const std::string& dosPath, OpenMode mode) override;
    std::vector<DirEntry> search(const std::string& p, std::uint8_t a) override { return inner_.search(p, a); }
    bool setAttributes(const std::string& p, std::uint8_t a) override { return inner_.setAttributes(p, a); }
    bool remove(const std::string& p) override { return !shouldFail(Op::Change) && inner_.remove(p); }
    bool rename(const std::string& f, const std::string& t) override {
        return !shouldFail(Op::Change) && inner_.rename(f, t);
    }
    bool replace(const std::string& f, const std::string& t) override {
        return !shouldFail(Op::Change) && inner_.replace(f, t);
    }
    bool keepBackup(const std::string& p, const std::string& b) override {
        return !shouldFail(Op::Change) && inner_.keepBackup(p, b);
    }
    std::string temporaryNameBeside(const std::string& t) override { return inner_.temporaryNameBeside(t); }
    void removeStaleTemporaries(const std::string& t) override {
        if (!shouldFail(Op::Clean)) inner_.removeStaleTemporaries(t);
    }
    bool shareModificationTime(const std::string& f, const std::string& t) override {
        return !shouldFail(Op::Change) && inner_.shareModificationTime(f, t);
    }
    bool identity(const std::string& p, FileIdentity& id) override { return inner_.identity(p, id); }
    bool isFile(const std::string& p) override { return inner_.isFile(p); }
    void holdLookups() override { inner_.holdLookups(); }
    void releaseLookups() override { inner_.releaseLookups(); }
    void forgetLookups() override { inner_.forgetLookups(); }
    bool canCreateIn(const std::string& f) override { return inner_.canCreateIn(f); }
    // Operations counted so far under Any (to find how many a run makes).
    int operationsCounted() const { return anyCount_; }
    bool makeDirectory(const std::string& p) override { return inner_.makeDirectory(p); }
    std::int64_t freeSpace(char d) override { return inner_.freeSpace(d); }
    // Opening a standard stream counts as Open, a scratch file as Create.
    std::unique_ptr<DosFile> openStandardInput() override;
    std::unique_ptr<DosFile> openStandardOutput() override;
    std::unique_ptr<DosFile> createScratch() override;
    std::string currentDirectory() override { return inner_.currentDirectory(); }
    bool setCurrentDirectory(const std::string& p) override { return inner_.setCurrentDirectory(p); }
    char currentDrive() override { return inner_.currentDrive(); }
    std::string fullPath(const std::string& p) override { return inner_.fullPath(p); }
    std::string hostPath(const std::string& p) override { return inner_.hostPath(p); }
    std::string programPath() override { return inner_.programPath(); }

private:
    DosFileSystem& inner_;
    Op failOp_ = Op::Create;
    int failAt_ = 0;
    int count_ = 0;
    int anyCount_ = 0;
    bool failOnwards_ = false;
    std::int64_t diskLimit_ = -1;
    std::int64_t written_ = 0;
};
