/*
 * Moves bytes between a file and one block in memory, in one direction at a time. On input, fill
 * loads the block at the operating-system position, and an index beyond the loaded data asks for
 * the next block; on output, bytes gather in the block and writeWaiting sends them on when it is
 * full, before a seek and at close. A created output keeps a temporary name until closeOutput puts
 * it in place, while discardOutput and the exit hook remove it. Read and write failures leave by
 * throwing ProgramExit, with the buffer still held if they strike before release.
 */
#include "common/buffered_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "common/file_names.h"
#include "common/file_replacement.h"
#include "common/program_error.h"
#include "common/prompts.h"
#include "common/runtime.h"
#include "common/standard_streams.h"

namespace {

constexpr std::uint8_t ctrlZ = 26;
// Positions are 32-bit; whatever lies beyond is treated as the end.
constexpr std::int64_t largestPosition = std::numeric_limits<std::int32_t>::max();
// A read or write on a file that is not open.
constexpr int errorFileNotOpen = 103;

}  // namespace

bool BufferedFile::openInput(const ShortString& fileName, bool keepCtrlZ) {
    // An output open here is finished properly too, since closeInput hands it to closeOutput.
    if (isOpen()) closeInput();
    name = fileName;
    file = openForReading(rt_, fileName);
    if (!file) return false;
    this->keepCtrlZ = keepCtrlZ;
    writing_ = false;
    failed = false;
    atStart = false;
    buffer = std::make_unique_for_overwrite<char8_t[]>(blockSize);
    position = 0;
    filePosition_ = 0;
    // No end is known yet; dropTrailingCtrlZ may lower this later. A limit left from the previous
    // file would cut this one short.
    dataEnd_ = largestPosition;
    fill();
    return true;
}

// Reads the block at the operating-system position. A block that holds
// data starts at the read position, or the caller then sets the position
// inside it.
void BufferedFile::fill() {
    if (!buffer || writing_) programError(errorFileNotOpen);
    // Has to come before the read, which moves filePosition_ on to the start of the following
    // block.
    startBlockAt(filePosition_);
    long bytesRead = 0;
    if (bufferStart_ < dataEnd_) {
        bytesRead = file->read(buffer.get(), blockSize);
        if (bytesRead < 0) readFailure();
        filePosition_ += bytesRead;
    }
    // A block read again after the end was found is cut at dataEnd_: with dataEnd_ 65540 and a
    // block at 65536 that gave 6 bytes, 4 count.
    count_ = static_cast<int>(std::clamp<std::int64_t>(dataEnd_ - bufferStart_, 0, bytesRead));
    if (!keepCtrlZ) dropTrailingCtrlZ(bytesRead);
    atEnd = count_ == 0;
    readable_ = static_cast<std::uint32_t>(count_);
}

// Ctrl-Z bytes count as data unless nothing but Ctrl-Z bytes follow them up
// to the end of the file, even when that run starts in an earlier block.
void BufferedFile::dropTrailingCtrlZ(long bytesRead) {
    if (count_ == 0 || buffer[count_ - 1] != ctrlZ) return;
    // Only a full block can have more behind it; a short one, or one already cut at dataEnd_, ends
    // the data.
    if (bytesRead == blockSize && count_ == bytesRead) {
        std::uint8_t ahead[512];
        bool onlyCtrlZ = true;
        while (onlyCtrlZ) {
            long n = file->read(ahead, sizeof ahead);
            if (n < 0) readFailure();
            if (n == 0) break;
            onlyCtrlZ = std::all_of(ahead, ahead + n, [](std::uint8_t b) { return b == ctrlZ; });
        }
        // The look ahead moved the operating-system position, and the next fill must continue
        // right behind this block.
        if (!file->seek(filePosition_)) readFailure();
        if (!onlyCtrlZ) return;
    }
    while (count_ > 0 && buffer[count_ - 1] == ctrlZ) --count_;
    // Remembered for later blocks: "AB" and two Ctrl-Z give 2, and a fill that starts at 4 then
    // reads nothing.
    dataEnd_ = bufferStart_ + count_;
}

// At the end the position stays put, so repeated calls keep returning 0 with atEnd set.
std::uint8_t BufferedFile::readFromNextBlock() {
    fill();
    if (atEnd) return 0;
    return readByte();
}

namespace {
// How many of the n bytes come before the first CR or LF.
int bytesBeforeLineEnd(const std::uint8_t* from, int n) {
    const void* lf = std::memchr(from, '\n', static_cast<std::size_t>(n));
    const int beforeLf = lf ? static_cast<int>(static_cast<const std::uint8_t*>(lf) - from) : n;
    // Only the bytes ahead of the LF are searched: in "ab\r\ncd" the LF is at 3, the CR at 2, and
    // the result is 2.
    const void* cr = std::memchr(from, '\r', static_cast<std::size_t>(beforeLf));
    return cr ? static_cast<int>(static_cast<const std::uint8_t*>(cr) - from) : beforeLf;
}
}  // namespace

bool BufferedFile::lineInBlock(const std::uint8_t*& bytes, int& n, int most) const {
    const std::uint32_t index = indexInBlock();
    if (!buffer || writing_ || index >= readable_ || most <= 0) return false;
    bytes = reinterpret_cast<const std::uint8_t*>(buffer.get() + index);
    const int available = static_cast<int>(std::min<std::uint64_t>(readable_ - index, most));
    n = bytesBeforeLineEnd(bytes, available);
    // Without a line end, reaching the limit also settles the answer. A last line that simply
    // stops at the end of the file gives false, as the block alone cannot tell that nothing
    // follows.
    return n < available || available == most;
}

void BufferedFile::readUntilLineEnd(ShortString& s, int most) {
    while (most > 0) {
        const std::uint32_t index = indexInBlock();
        if (index >= readable_) {
            fill();
            if (atEnd) return;
            continue;
        }
        const auto* from = reinterpret_cast<const std::uint8_t*>(buffer.get() + index);
        const int available = static_cast<int>(std::min<std::uint64_t>(readable_ - index, most));
        const int k = bytesBeforeLineEnd(from, available);
        s.append(reinterpret_cast<const char*>(from), k);
        position += k;
        // Stopped by a line end, not by running out of bytes; the position now lies on that CR or
        // LF.
        if (k < available) return;
        most -= k;
    }
}

void BufferedFile::readBytes(void* destination, int n) {
    auto* out = static_cast<std::uint8_t*>(destination);
    while (n > 0) {
        std::uint32_t index = indexInBlock();
        if (index >= readable_) {
            fill();
            if (atEnd) {
                // The caller gets no count, so the part not read is zeroed instead of keeping its
                // old contents.
                std::memset(out, 0, n);
                return;
            }
            continue;
        }
        const int k = static_cast<int>(std::min<std::uint64_t>(readable_ - index, n));
        std::memcpy(out, buffer.get() + index, k);
        position += k;
        out += k;
        n -= k;
    }
}

void BufferedFile::seekInput(std::int32_t p) {
    if (!buffer || writing_) programError(errorFileNotOpen);
    p = std::max<std::int32_t>(p, 0);
    // Blocks loaded by a seek start at multiples of blockSize: position 70000 lies in the block at
    // 65536, at index 4464.
    std::int64_t blockStart = static_cast<std::int64_t>(p / blockSize) * blockSize;
    if (atEnd || blockStart != bufferStart_) {
        if (!file->seek(blockStart)) readFailure();
        filePosition_ = blockStart;
        fill();
    }
    position = p;
    // A position past the data is accepted; it only sets atEnd, and reads there give 0.
    atEnd = indexInBlock() >= readable_;
}

std::uint8_t BufferedFile::readPreviousByte() {
    if (!buffer || writing_) programError(errorFileNotOpen);
    // At position 0 nothing moves and the first byte is returned, so atStart is what tells the
    // caller to stop.
    atStart = position <= 0;
    if (!atStart) {
        --position;
        if (position < bufferStart_)
            seekInput(position);
        else
            atEnd = indexInBlock() >= readable_;
    }
    const std::uint32_t index = indexInBlock();
    // The position stays on the byte returned, so a following readByte gives the same byte again.
    return index < readable_ ? static_cast<std::uint8_t>(buffer[index]) : 0;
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
    // Opening anew completes the earlier file, even a created one, which takes its name here.
    if (isOpen()) closeOutput();
    name = fileName;
    position = 0;
    temporaryName_.clear();
    file = create ? createBeside(rt_, fileName, temporaryName_)
                  : rt_.platform.files.open(fileName, OpenMode::ReadWrite);
    if (!file) return false;
    startWriting();
    return true;
}

void BufferedFile::startWriting() {
    writing_ = true;
    failed = false;
    atEnd = false;
    count_ = 0;
    readable_ = 0;
    startBlockAt(0);
    buffer = std::make_unique_for_overwrite<char8_t[]>(blockSize);
    // From here on the inline writers may store into the block; until then their index test sends
    // them to flushBlock.
    writable_ = blockSize;
}

bool BufferedFile::openStandardOutput() {
    if (isOpen()) closeOutput();
    name = standardStreamName;
    position = 0;
    // With no temporary name, closing only flushes and does not try to put anything in place.
    temporaryName_.clear();
    file = rt_.platform.files.openStandardOutput();
    if (!file) return false;
    startWriting();
    return true;
}

void BufferedFile::flushBlock() {
    if (!buffer || !writing_) programError(errorFileNotOpen);
    writeWaiting();
}

void BufferedFile::writeWaiting() {
    const std::int64_t waiting = position - bufferStart_;
    // On failure the block start has not moved, so the waiting bytes still count as waiting; the
    // failed flag keeps closeQuietly from sending them again.
    if (waiting > 0 && !file->write(buffer.get(), static_cast<long>(waiting))) writeFailure();
    startBlockAt(position);
}

// Writes n bytes in pieces that fit the block, flushing full blocks;
// fill(destination, k, done) provides the next k bytes after the first done.
template <class Fill>
void BufferedFile::writeAcrossBlocks(int n, Fill fill) {
    int done = 0;
    while (done < n) {
        std::uint32_t index = indexInBlock();
        if (index >= writable_) {
            flushBlock();
            index = 0;
        }
        // With index 65535 and 131076 bytes to go, the pieces are 1, 65536, 65536 and 3.
        const int k = static_cast<int>(std::min<std::uint64_t>(writable_ - index, n - done));
        fill(buffer.get() + index, k, done);
        position += k;
        done += k;
    }
}

void BufferedFile::writeBytesAcrossBlocks(const void* source, int n) {
    const auto* in = static_cast<const std::uint8_t*>(source);
    writeAcrossBlocks(n, [in](auto* to, int k, int done) { std::memcpy(to, in + done, k); });
}

void BufferedFile::writeLine(const ShortString& s) {
    writeText(s);
    writeByte(13);
    writeByte(10);
}

void BufferedFile::writeRepeatedAcrossBlocks(int n, std::uint8_t v) {
    writeAcrossBlocks(n, [v](auto* to, int k, int) { std::memset(to, v, k); });
}

void BufferedFile::seekOutput(std::int32_t p) {
    if (!buffer || !writing_) programError(errorFileNotOpen);
    // The waiting bytes belong at the old offset, so they must go out before the file position
    // moves.
    writeWaiting();
    if (!file->seek(p)) writeFailure();
    position = p;
    startBlockAt(p);
}

void BufferedFile::closeOutput() {
    if (!buffer) return;
    if (!writing_) {
        closeInput();
        return;
    }
    // The file is closed and released before it is put in place, so a failure there finds nothing
    // open for the hook to touch.
    const ShortString temporaryName = flushAndClose();
    if (!temporaryName.empty() && !putInPlace(rt_, temporaryName, name)) {
        failed = true;
        writeFailure();
    }
}

ShortString BufferedFile::finishOutput() {
    // Only a created file qualifies: one written in place has no temporary name to hand back.
    if (!buffer || !writing_ || temporaryName_.empty()) programError(errorFileNotOpen);
    return flushAndClose();
}

ShortString BufferedFile::flushAndClose() {
    writeWaiting();
    if (!file->close()) writeFailure();
    // Taken only after a successful close; if the write or close throws, the name stays and the
    // hook can still remove the file.
    ShortString temporaryName = std::exchange(temporaryName_, ShortString());
    release();
    return temporaryName;
}

void BufferedFile::discardOutput() {
    if (!buffer) return;
    // A file written in place has no old version to go back to, so it is closed normally, waiting
    // bytes included.
    if (!writing_ || temporaryName_.empty()) {
        closeOutput();
        return;
    }
    file.reset();  // not closed: a file without a name yet takes none
    rt_.platform.files.remove(std::exchange(temporaryName_, ShortString()));
    release();
}

void BufferedFile::closeQuietly() {
    if (!buffer) return;
    if (writing_ && !temporaryName_.empty()) {
        discardOutput();
        return;
    }
    // After a failure neither the write nor the close is tried again; the results here are ignored
    // because nothing may be reported.
    if (!failed) {
        const std::int64_t waiting = position - bufferStart_;
        if (writing_ && waiting > 0) file->write(buffer.get(), static_cast<long>(waiting));
        file->close();
    }
    release();
}

// The position, name and flags survive, so callers can still look at them after closing.
void BufferedFile::release() {
    file.reset();
    buffer.reset();
    count_ = 0;
    readable_ = 0;
    writable_ = 0;
}

void BufferedFile::readFailure() {
    reportFailure(rt_, "Error reading file: " + fileBaseName(name));
    throw ProgramExit{0};
}

void BufferedFile::writeFailure() {
    // Set first: whatever happens while the message is up, the end-of-program
    // hook must not write this file again.
    failed = true;
    // The file is already gone when putting it in place failed, hence the null test.
    if (file && file->readerGone()) {
        // The reader of the pipe took what it wanted (as `| head` does):
        // nothing to tell, but the job was not done.
        logLine(rt_, "Output stopped: standard output closed by its reader");
        throw ProgramExit{exitJobNotDone};
    }
    reportFailure(rt_, "Error writing file: " + fileBaseName(name));
    throw ProgramExit{0};
}

void registerBufferedFileHook(Runtime& rt) {
    // The hook holds a reference, so rt must outlive it. A file that is not open is skipped by
    // closeQuietly.
    registerExitHook(rt, [&rt] {
        rt.bufferedOutput.closeQuietly();
        rt.bufferedInput.closeQuietly();
    });
}
