#pragma once
#include <memory>
#include <string>

#include "platform/dos_file_system.h"

// Standard input and output for a test: input gives these bytes, output
// keeps what is written; its reader goes away, as `head` does, once
// readerLeavesAfter bytes were written (-1: never).
struct CapturedStreams {
    std::string input;
    std::string output;
    long readerLeavesAfter = -1;
};
std::unique_ptr<DosFile> openCapturedStream(CapturedStreams& streams, bool forWriting);

// The host file system whose standard streams are captured ones, once given.
class CapturingFileSystem : public PosixFileSystem {
public:
    using PosixFileSystem::PosixFileSystem;
    void captureStandardStreams(CapturedStreams* streams) { captured_ = streams; }
    std::unique_ptr<DosFile> openStandardInput() override;
    std::unique_ptr<DosFile> openStandardOutput() override;

private:
    CapturedStreams* captured_ = nullptr;
};
