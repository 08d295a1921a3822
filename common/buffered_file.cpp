#include "common/buffered_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/file_names.h"
#include "common/prompts.h"
#include "common/runtime.h"

namespace {

constexpr std::uint8_t ctrlZ = 26;
// Positions are 32-bit; whatever lies beyond is treated as the end.
constexpr std::int64_t largestPosition = std::numeric_limits<std::int32_t>::max();
// A read or write on a file that is not open.
constexpr int errorFileNotOpen = 103;

}  // namespace

bool BufferedFile::openInput(const ShortString& fileName, bool keepCtrlZ) {
    if (isOpen()) closeInput();
    name = fileName;
    file = rt_.platform.files.open(fileName, OpenMode::Read);
    if (!file) return false;
    this->keepCtrlZ = keepCtrlZ;
    writing_ = false;
    failed = false;
    atStart = false;
    buffer = std::make_unique_for_overwrite<std::uint8_t[]>(blockSize);
    position = 0;
    filePosition_ = 0;
    dataEnd_ = largestPosition;
    fill();
    return true;
}

void BufferedFile::fill() {
    if (!buffer || writing_) programError(errorFileNotOpen);
    bufferStart_ = filePosition_;
    long bytesRead = 0;
    if (bufferStart_ < dataEnd_) {
        bytesRead = file->read(buffer.get(), blockSize);
        if (bytesRead < 0) readFailure();
        filePosition_ += bytesRead;
    }
    count = static_cast<int>(std::clamp<std::int64_t>(dataEnd_ - bufferStart_, 0, bytesRead));
    if (!keepCtrlZ) dropTrailingCtrlZ(bytesRead);
    atEnd = count == 0;
    index = 0;
}

// Ctrl-Z bytes count as data unless nothing but Ctrl-Z bytes follow them up
// to the end of the file, even when that run starts in an earlier block.
void BufferedFile::dropTrailingCtrlZ(long bytesRead) {
    if (count == 0 || buffer[count - 1] != ctrlZ) return;
    if (bytesRead == blockSize && count == bytesRead) {
        std::uint8_t ahead[512];
        bool onlyCtrlZ = true;
        while (onlyCtrlZ) {
            long n = file->read(ahead, sizeof ahead);
            if (n < 0) readFailure();
            if (n == 0) break;
            onlyCtrlZ = std::all_of(ahead, ahead + n, [](std::uint8_t b) { return b == ctrlZ; });
        }
        if (!file->seek(filePosition_)) readFailure();
        if (!onlyCtrlZ) return;
    }
    while (count > 0 && buffer[count - 1] == ctrlZ) --count;
    dataEnd_ = bufferStart_ + count;
}

void BufferedFile::readBytes(void* destination, int n) {
    auto* out = static_cast<std::uint8_t*>(destination);
    while (n > 0) {
        if (index >= count) fill();
        if (atEnd) {
            std::memset(out, 0, n);
            return;
        }
        int k = std::min(n, count - index);
        std::memcpy(out, buffer.get() + index, k);
        index += k;
        position += k;
        out += k;
        n -= k;
    }
}

void BufferedFile::seekInput(std::int32_t p) {
    if (!buffer || writing_) programError(errorFileNotOpen);
    p = std::max<std::int32_t>(p, 0);
    std::int64_t blockStart = static_cast<std::int64_t>(p / blockSize) * blockSize;
    if (atEnd || blockStart != bufferStart_) {
        if (!file->seek(blockStart)) readFailure();
        filePosition_ = blockStart;
        fill();
    }
    index = p % blockSize;
    atEnd = index >= count;
    position = p;
}

std::uint8_t BufferedFile::readPreviousByte() {
    if (!buffer || writing_) programError(errorFileNotOpen);
    atStart = position <= 0;
    if (!atStart) {
        --position;
        --index;
        if (index < 0)
            seekInput(position);
        else
            atEnd = index >= count;
    }
    return index < count ? buffer[index] : 0;
}

void BufferedFile::closeInput() {
    if (!buffer) return;
    if (writing_) {
        closeOutput();
        return;
    }
    file->close();  // nothing to lose on an input; the result does not matter
    release();
}

bool BufferedFile::openOutput(const ShortString& fileName, bool create) {
    if (isOpen()) closeOutput();
    name = fileName;
    position = 0;
    file = rt_.platform.files.open(fileName, create ? OpenMode::Create : OpenMode::ReadWrite);
    if (!file) return false;
    writing_ = true;
    failed = false;
    atEnd = false;
    count = 0;
    index = 0;
    buffer = std::make_unique_for_overwrite<std::uint8_t[]>(blockSize);
    return true;
}

void BufferedFile::flushBlock() {
    if (!buffer || !writing_) programError(errorFileNotOpen);
    writeWaiting();
}

void BufferedFile::writeWaiting() {
    if (index > 0 && !file->write(buffer.get(), index)) writeFailure();
    index = 0;
}

void BufferedFile::writeBytes(const void* source, int n) {
    const auto* in = static_cast<const std::uint8_t*>(source);
    while (n > 0) {
        if (index > blockSize - 1) flushBlock();
        int k = std::min(n, blockSize - index);
        std::memcpy(buffer.get() + index, in, k);
        index += k;
        position += k;
        in += k;
        n -= k;
    }
}

void BufferedFile::writeLine(const ShortString& s) {
    writeText(s);
    writeByte(13);
    writeByte(10);
}

void BufferedFile::writeRepeated(int n, std::uint8_t v) {
    while (n > 0) {
        if (index > blockSize - 1) flushBlock();
        int k = std::min(n, blockSize - index);
        std::memset(buffer.get() + index, v, k);
        index += k;
        position += k;
        n -= k;
    }
}

void BufferedFile::seekOutput(std::int32_t p) {
    if (!buffer || !writing_) programError(errorFileNotOpen);
    writeWaiting();
    if (!file->seek(p)) writeFailure();
    position = p;
}

void BufferedFile::closeOutput() {
    if (!buffer) return;
    if (!writing_) {
        closeInput();
        return;
    }
    writeWaiting();
    if (!file->close()) writeFailure();
    release();
}

void BufferedFile::closeQuietly() {
    if (!buffer) return;
    if (!failed) {
        if (writing_ && index > 0) file->write(buffer.get(), index);
        file->close();
    }
    release();
}

void BufferedFile::release() {
    file.reset();
    buffer.reset();
    index = blockSize;
    count = 0;
}

void BufferedFile::readFailure() {
    rt_.batchMode = false;
    pressAnyKey(rt_, "Error reading file: " + fileBaseName(name), ",");
    throw ProgramExit{0};
}

void BufferedFile::writeFailure() {
    // Set first: whatever happens while the message is up, the end-of-program
    // hook must not write this file again.
    failed = true;
    rt_.batchMode = false;
    pressAnyKey(rt_, "Error writing file: " + fileBaseName(name), ",");
    throw ProgramExit{0};
}

void registerBufferedFileHook(Runtime& rt) {
    registerExitHook(rt, [&rt] {
        rt.bufferedOutput.closeQuietly();
        rt.bufferedInput.closeQuietly();
    });
}
