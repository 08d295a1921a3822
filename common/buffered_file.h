#pragma once
#include <cstdint>
#include <memory>

#include "common/text_utils.h"
#include "platform/dos_file_system.h"

struct Runtime;

// A file read or written byte by byte through one 16384-byte block.
// Read and write failures end the program with their message; reading or
// writing a file that is not open is a program error.
class BufferedFile {
public:
    static constexpr int blockSize = 16384;

    explicit BufferedFile(Runtime& rt) : rt_(rt) {}
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;

    ShortString name;
    std::int32_t position = 0;
    bool atEnd = false;
    bool atStart = false;
    bool failed = false;
    // While closed, index is a full block, so that a stray write lands in
    // the block flush, which reports it instead of touching a null buffer.
    int index = blockSize;
    int count = 0;
    std::unique_ptr<std::uint8_t[]> buffer;  // null while closed
    bool keepCtrlZ = false;
    std::unique_ptr<DosFile> file;

    bool isOpen() const { return buffer != nullptr; }

    bool openInput(const ShortString& fileName, bool keepCtrlZ);
    std::uint8_t readByte() {
        if (index >= count) [[unlikely]] fill();
        if (atEnd) [[unlikely]] return 0;
        ++position;
        return buffer[index++];
    }
    void readBytes(void* destination, int n);
    std::uint8_t readPreviousByte();
    void seekInput(std::int32_t p);
    // Either close suits either direction: an output is always flushed.
    void closeInput();

    bool openOutput(const ShortString& fileName, bool create);
    void writeByte(std::uint8_t v) {
        if (index > blockSize - 1) [[unlikely]] flushBlock();
        buffer[index++] = v;
        ++position;
    }
    void writeWord(std::uint16_t w) {
        writeByte(static_cast<std::uint8_t>(w & 0xFF));
        writeByte(static_cast<std::uint8_t>(w >> 8));
    }
    void writeBytes(const void* source, int n);
    void writeText(const ShortString& s) { writeBytes(s.data(), static_cast<int>(s.size())); }
    void writeLine(const ShortString& s);
    void writeRepeated(int n, std::uint8_t v);
    void seekOutput(std::int32_t p);
    void closeOutput();

    // The end-of-program hook's part: close without reporting anything.
    void closeQuietly();

private:
    void fill();
    void dropTrailingCtrlZ(long bytesRead);
    void flushBlock();
    void writeWaiting();
    void release();
    [[noreturn]] void readFailure();
    [[noreturn]] void writeFailure();

    Runtime& rt_;
    bool writing_ = false;
    // Reading: file offset of buffer[0], the operating-system position, and
    // the end of the data (trailing Ctrl-Z bytes of a text file excluded,
    // positions kept within 32 bits).
    std::int64_t bufferStart_ = 0;
    std::int64_t filePosition_ = 0;
    std::int64_t dataEnd_ = 0;
};

// Registers the hook that closes rt.bufferedInput and rt.bufferedOutput at
// the end of the program.
void registerBufferedFileHook(Runtime& rt);
