#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The character sets the text outputs are written in. Inside the suite text
// is code page 437; an output set says what each of its bytes becomes.
// Bytes below 0x80 stay as they are in every set.
enum class OutputCharset {
    Cp437,  // the bytes as stored
    Utf8,
    // ISO 8859-1, using only the bytes that Windows-1252 reads the same
    // (no 0x80-0x9F), so readers that take either read it right. A
    // character it lacks becomes a look-alike or "?".
    Latin1,
};

// Room a set needs for one code page 437 byte.
constexpr std::size_t maxOutputBytesPerChar = 3;

// One code page 437 byte as written in a set: size bytes, 1 to 3.
struct OutputChar {
    std::uint8_t size;
    std::uint8_t bytes[maxOutputBytesPerChar];
};

const std::array<OutputChar, 256>& outputTableOf(OutputCharset set);

// True when no byte of text[0, n) has its top bit set: the text is then
// written the same in every set. Eight bytes at a time, the last eight (or
// four) read overlapping the ones before, so no byte is looked at alone
// but in texts of one to three bytes.
inline bool isPlainAscii(const std::uint8_t* text, std::size_t n) {
    constexpr std::uint64_t topBits = 0x8080808080808080ull;
    const auto load8 = [text](std::size_t at) {
        std::uint64_t word;
        std::memcpy(&word, text + at, 8);
        return word;
    };
    const auto load4 = [text](std::size_t at) {
        std::uint32_t word;
        std::memcpy(&word, text + at, 4);
        return static_cast<std::uint64_t>(word);
    };
    std::uint64_t bits = 0;
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) bits |= load8(i);
        bits |= load8(n - 8);
    } else if (n >= 4) {
        bits = load4(0) | load4(n - 4);
    } else {
        for (std::size_t i = 0; i < n; ++i) bits |= text[i];
    }
    return (bits & topBits) == 0;
}

// Writes text[0, n) in the set into out, which has room for
// maxOutputBytesPerChar * n bytes; returns the bytes written.
std::size_t encodeCp437(const std::array<OutputChar, 256>& table, const std::uint8_t* text, std::size_t n,
                        std::uint8_t* out);
