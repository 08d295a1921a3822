#pragma once
#include <cstdint>
#include <cstring>
#include <memory>

#include "common/text_utils.h"
#include "platform/dos_file_system.h"

struct Runtime;

// A file read or written byte by byte through one 65536-byte block.
// Read and write failures end the program with their message; reading or
// writing a file that is not open is a program error.
class BufferedFile {
public:
    static constexpr int blockSize = 65536;

    explicit BufferedFile(Runtime& rt) : rt_(rt) {}
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;

    ShortString name;
    std::int32_t position = 0;
    bool atEnd = false;
    bool atStart = false;
    bool failed = false;
    // char8_t rather than a byte type: stores into the block then cannot
    // alias the fields, which keeps writeByte from reloading them.
    std::unique_ptr<char8_t[]> buffer;  // null while closed
    bool keepCtrlZ = false;
    std::unique_ptr<DosFile> file;

    bool isOpen() const { return buffer != nullptr; }

    bool openInput(const ShortString& fileName, bool keepCtrlZ);
    std::uint8_t readByte() {
        const std::uint32_t index = indexInBlock();
        if (index >= readable_) [[unlikely]]
            return readFromNextBlock();
        ++position;
        return static_cast<std::uint8_t>(buffer[index]);
    }
    // Appends the bytes from the read position up to the next CR or LF, at
    // most `most` of them, and moves past them; the line end stays unread.
    // Stops early at the end of the file.
    void readUntilLineEnd(ShortString& s, int most);
    // The bytes that readUntilLineEnd would append, when they lie in the
    // block read; the read position stays. False when they go on into the
    // next block.
    bool lineInBlock(const std::uint8_t*& bytes, int& n, int most) const;
    void readBytes(void* destination, int n);
    std::uint8_t readPreviousByte();
    void seekInput(std::int32_t p);
    // The whole of an input file shorter than a block, as read into the
    // first block (trailing Ctrl-Z bytes included); false for a longer one
    // or once another block was read.
    bool wholeFileInBlock(const std::uint8_t*& data, std::size_t& n) const {
        if (!buffer || writing_ || bufferStart_ != 0 || filePosition_ >= blockSize) return false;
        data = reinterpret_cast<const std::uint8_t*>(buffer.get());
        n = static_cast<std::size_t>(filePosition_);
        return true;
    }
    // Either close suits either direction: an output is always flushed.
    void closeInput();

    // create: the file is written under a temporary name beside it and
    // takes its name when closeOutput succeeds; otherwise an existing file
    // is written in place.
    bool openOutput(const ShortString& fileName, bool create);
    // Standard output, named "-": written straight through, no seek.
    bool openStandardOutput();
    void writeByte(std::uint8_t v) {
        std::uint32_t index = indexInBlock();
        if (index >= writable_) [[unlikely]] {
            flushBlock();
            index = 0;
        }
        ++position;
        buffer[index] = static_cast<char8_t>(v);
    }
    void writeWord(std::uint16_t w) {
        writeByte(static_cast<std::uint8_t>(w & 0xFF));
        writeByte(static_cast<std::uint8_t>(w >> 8));
    }
    void writeBytes(const void* source, int n) {
        const std::uint32_t index = indexInBlock();
        if (fitsInBlock(index, n)) [[likely]] {
            std::memcpy(buffer.get() + index, source, static_cast<std::size_t>(n));
            position += n;
        } else {
            writeBytesAcrossBlocks(source, n);
        }
    }
    // Room for n bytes (0 <= n <= blockSize) at the write position, the
    // block flushed first when it lacks them; the caller puts k <= n bytes
    // there and then calls wrote(k).
    char* room(int n) {
        std::uint32_t index = indexInBlock();
        if (!fitsInBlock(index, n)) [[unlikely]] {
            flushBlock();
            index = 0;
        }
        return reinterpret_cast<char*>(buffer.get() + index);
    }
    void wrote(int k) { position += k; }
    void writeText(const ShortString& s) { writeBytes(s.data(), static_cast<int>(s.size())); }
    void writeLine(const ShortString& s);
    void writeRepeated(int n, std::uint8_t v) {
        if (n <= 0) return;
        const std::uint32_t index = indexInBlock();
        if (fitsInBlock(index, n)) [[likely]] {
            std::memset(buffer.get() + index, v, static_cast<std::size_t>(n));
            position += n;
        } else {
            writeRepeatedAcrossBlocks(n, v);
        }
    }
    void seekOutput(std::int32_t p);
    // Flushes, closes and puts a created file in place; a failure ends the
    // program with its message, the old file untouched.
    void closeOutput();
    // Closes a created file and throws it away: the old file stays.
    void discardOutput();
    // Flushes and closes a created file without putting it in place; its
    // temporary name, for the caller to put in place. A failure ends the
    // program with its message.
    ShortString finishOutput();

    // The end-of-program hook's part: close without reporting anything. A
    // created file that was not closed is thrown away.
    void closeQuietly();

private:
    // Where the position lies in the block; huge when it lies before it.
    // 32-bit on purpose: position is then loaded just as it was stored,
    // which lets the processor forward the store at once, byte after byte.
    std::uint32_t indexInBlock() const { return static_cast<std::uint32_t>(position) - blockBase_; }
    void startBlockAt(std::int64_t offset) {
        bufferStart_ = offset;
        blockBase_ = static_cast<std::uint32_t>(offset);
    }
    // n bytes (n >= 0) go into the block as it is, without a flush first.
    bool fitsInBlock(std::uint32_t index, int n) const {
        return index < writable_ && n >= 0 && static_cast<std::uint32_t>(n) <= writable_ - index;
    }
    std::uint8_t readFromNextBlock();
    template <class Fill>
    void writeAcrossBlocks(int n, Fill fill);
    void writeBytesAcrossBlocks(const void* source, int n);
    void writeRepeatedAcrossBlocks(int n, std::uint8_t v);
    void startWriting();
    void fill();
    void dropTrailingCtrlZ(long bytesRead);
    void flushBlock();
    void writeWaiting();
    // Writes what waits and closes the output; its temporary name, empty
    // for a file written in place.
    ShortString flushAndClose();
    void release();
    [[noreturn]] void readFailure();
    [[noreturn]] void writeFailure();

    Runtime& rt_;
    bool writing_ = false;
    ShortString temporaryName_;  // the created file's name until it is put in place
    // Reading: file offset of buffer[0], the operating-system position, and
    // the end of the data (trailing Ctrl-Z bytes of a text file excluded,
    // positions kept within 32 bits). Writing: the file offset that
    // buffer[0] goes to.
    std::int64_t bufferStart_ = 0;
    std::int64_t filePosition_ = 0;
    std::int64_t dataEnd_ = 0;
    std::uint32_t blockBase_ = 0;  // bufferStart_, in the arithmetic of indexInBlock
    // Reading: the data bytes in the block.
    int count_ = 0;
    // The indexes below these are served from the block without a call:
    // readable_ is count_ while reading, writable_ the block size while
    // writing, and both are 0 otherwise, so that a stray read or write
    // reaches fill() or flushBlock(), which report it.
    std::uint32_t readable_ = 0;
    std::uint32_t writable_ = 0;
};

// Registers the hook that closes rt.bufferedInput and rt.bufferedOutput at
// the end of the program.
void registerBufferedFileHook(Runtime& rt);
