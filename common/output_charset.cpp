/*
 * Converts code page 437 text to an output character set by table lookup. Each set has a 256-entry
 * table, built once, giving the one to three bytes that replace each input byte; the encoder then
 * only copies entries. The Latin-1 table goes through the Unicode value of each character, with
 * look-alikes for those it cannot write.
 */
#include "common/output_charset.h"

#include "platform/cp437.h"

namespace {

// Handles sequences of one to three bytes and does not check them. E2 94 80 gives 0x2000 + 0x500 +
// 0 = 0x2500.
char32_t decodeUtf8(const char* s) {
    const auto b = [s](int i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
    if (b(0) < 0x80) return b(0);
    if (b(0) < 0xE0) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
}

// The byte standing for a character that the Latin-1 set lacks.
std::uint8_t latin1LookAlike(char32_t cp) {
    switch (cp) {
    case 0x0192: return 'f';   // f with hook
    case 0x20A7: return 'P';   // peseta sign
    case 0x2310: return 0xAC;  // reversed not sign
    case 0x2219: return 0xB7;  // bullet operator
    case 0x207F: return 'n';   // superscript n
    case 0x2261: return '=';
    case 0x2264: return '<';
    case 0x2265: return '>';
    case 0x2248: return '~';
    case 0x2500:
    case 0x2550: return '-';
    case 0x2502:
    case 0x2551: return '|';
    default: break;
    }
    // The plain horizontal and vertical lines have already returned above.
    if (cp >= 0x2500 && cp <= 0x257F) return '+';                    // corners and junctions
    if ((cp >= 0x2580 && cp <= 0x259F) || cp == 0x25A0) return '#';  // blocks and shades
    return '?';
}

OutputChar single(std::uint8_t b) { return {1, {b, 0, 0}}; }

std::array<OutputChar, 256> makeTable(OutputCharset set) {
    std::array<OutputChar, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<std::uint8_t>(c);
        if (c < 0x80 || set == OutputCharset::Cp437) {
            t[b] = single(b);
            continue;
        }
        const char* utf8 = cp437ToUtf8(b);
        if (set == OutputCharset::Utf8) {
            OutputChar o{0, {}};
            while (o.size < maxOutputBytesPerChar && utf8[o.size] != 0) {
                o.bytes[o.size] = static_cast<std::uint8_t>(utf8[o.size]);
                ++o.size;
            }
            t[b] = o;
            continue;
        }
        const char32_t cp = decodeUtf8(utf8);
        t[b] = single(cp >= 0xA0 && cp <= 0xFF ? static_cast<std::uint8_t>(cp) : latin1LookAlike(cp));
    }
    return t;
}

}  // namespace

// The tables are built on the first call and live until the program ends, so callers may keep the
// reference.
const std::array<OutputChar, 256>& outputTableOf(OutputCharset set) {
    static const std::array<OutputChar, 256> cp437 = makeTable(OutputCharset::Cp437);
    static const std::array<OutputChar, 256> utf8 = makeTable(OutputCharset::Utf8);
    static const std::array<OutputChar, 256> latin1 = makeTable(OutputCharset::Latin1);
    switch (set) {
    case OutputCharset::Utf8: return utf8;
    case OutputCharset::Latin1: return latin1;
    case OutputCharset::Cp437: break;
    }
    return cp437;
}

std::size_t encodeCp437(const std::array<OutputChar, 256>& table, const std::uint8_t* text, std::size_t n,
                        std::uint8_t* out) {
    std::uint8_t* p = out;
    for (std::size_t i = 0; i < n; ++i) {
        // The output must not overlap the input, as it can run ahead of the bytes still to be
        // read.
        const OutputChar& o = table[text[i]];
        // Always three bytes copied, size kept: no branch on the size.
        p[0] = o.bytes[0];
        p[1] = o.bytes[1];
        p[2] = o.bytes[2];
        // The next character overwrites the surplus bytes. The last one starts at most 3 * (n - 1)
        // bytes in, so its three still fit the room required.
        p += o.size;
    }
    return static_cast<std::size_t>(p - out);
}
