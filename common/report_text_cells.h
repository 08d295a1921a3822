#pragma once
// The cell of each character a report may hold (its code page 437 byte,
// whether it takes a column, whether it counts as replaced), and the
// reading of one whole character of two or three bytes. Shared by the ways
// of reading a report in common/report_text*.cpp; no part of what
// common/report_text.h offers.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/report_text.h"

constexpr std::uint8_t unknownCharacter = '?';

// What a character of the table does when a report is decoded: its byte,
// whether code page 437 has it, whether it takes a column, and whether it
// counts among the characters replaced (a look-alike, or a combining
// accent that is lost).
constexpr std::uint16_t exactBit = 0x100;
constexpr std::uint16_t columnBit = 0x200;
constexpr int replacedShift = 10;  // the highest bit
constexpr std::uint16_t replacedBit = 1 << replacedShift;

// The code page 437 byte of every character that has one, and the
// look-alikes of the others, by code point.
struct Cp437Tables {
    static constexpr char32_t lowEnd = 0x2600;
    std::array<std::uint16_t, lowEnd> low{};      // U+0000..U+25FF: every character code page 437 has
    std::array<std::uint64_t, 0x800> twoBytes{};  // counts() of the characters of two bytes
    // For the wide steps: the bytes of the characters of three ranges of 128,
    // and 0xFF for each that is replaced. Each takes a column.
    static constexpr char32_t wideRanges[3] = {0x0080, 0x0100, 0x2500};
    alignas(64) std::uint8_t wideBytes[3][128] = {};
    alignas(64) std::uint8_t wideReplaced[3][128] = {};
    // For the count at opening: the characters of U+0380-U+03FF (Greek,
    // which code page 437 has only in part), 0xFF for each replaced; and by
    // first byte less 0xC0, 0xFF where every character it starts takes a
    // column and is replaced (Cyrillic, CJK, ...), so that only the first
    // bytes need counting.
    static constexpr char32_t greekRange = 0x0380;
    alignas(64) std::uint8_t greekReplaced[128] = {};
    alignas(64) std::uint8_t allReplaced[64] = {};
    std::vector<std::pair<char32_t, Cp437Choice>> high;  // sorted by code point

    Cp437Tables();
    // What a character of `bytes` bytes adds to the sums of the pass at
    // opening, all three in one number: the columns it takes fewer than its
    // bytes, one character, and one replaced when it is.
    // Each sum stays below 2^21 over a megabyte.
    static constexpr int charactersShift = 22, replacedCountShift = 43;
    static constexpr std::uint64_t fewerMask = (std::uint64_t{1} << charactersShift) - 1;
    static constexpr std::uint64_t charactersMask = (std::uint64_t{1} << (replacedCountShift - charactersShift)) - 1;
    static constexpr std::uint64_t counts(std::uint16_t cell, int bytes) {
        return static_cast<std::uint64_t>(bytes - 1 + ((cell & columnBit) == 0)) | std::uint64_t{1} << charactersShift |
               static_cast<std::uint64_t>((cell & replacedBit) != 0) << replacedCountShift;
    }
    static std::uint16_t cell(char32_t cp, Cp437Choice c) {
        if (Utf8ToCp437::zeroWidth(cp))
            return static_cast<std::uint16_t>(c.byte | (Utf8ToCp437::combining(cp) ? replacedBit : 0));
        return static_cast<std::uint16_t>(c.byte | columnBit | (c.exact ? exactBit : replacedBit));
    }
    void set(char32_t cp, Cp437Choice c) { low[cp] = cell(cp, c); }
    void put(char32_t cp, Cp437Choice c) {
        if (cp < lowEnd) {
            set(cp, c);
            return;
        }
        for (auto& entry : high) {
            if (entry.first == cp) {
                entry.second = c;
                return;
            }
        }
        high.emplace_back(cp, c);
    }
    Cp437Choice beyondLow(char32_t cp) const {
        const auto it = std::lower_bound(high.begin(), high.end(), cp,
                                         [](const auto& entry, char32_t c) { return entry.first < c; });
        if (it != high.end() && it->first == cp) return it->second;
        return {unknownCharacter, false};
    }
    // The cell of any character of three bytes or less.
    std::uint16_t cellOf(char32_t cp) const { return cp < lowEnd ? low[cp] : cell(cp, beyondLow(cp)); }
};

// Built at first use: an ASCII report never needs them.
inline const Cp437Tables& cp437Tables() {
    static const Cp437Tables t;
    return t;
}

// The cells of whole, well-formed characters of two bytes (b from 0xC0 on)
// and of three.
inline std::uint16_t twoByteCell(const Cp437Tables& t, std::uint8_t b, std::uint8_t c) {
    return t.low[(b << 6) + c - ((0xC0u << 6) + 0x80u)];  // (b - 0xC0) << 6 | (c - 0x80)
}
inline std::uint16_t threeByteCell(const Cp437Tables& t, std::uint8_t b, std::uint8_t c1, std::uint8_t c2) {
    return t.cellOf((b & 0x0Fu) << 12 | (c1 & 0x3Fu) << 6 | (c2 & 0x3Fu));
}

// The cell of the character of two or three bytes at p.
inline std::uint16_t cellAt(const Cp437Tables& t, const std::uint8_t* p) {
    return p[0] < 0xE0 ? twoByteCell(t, p[0], p[1]) : threeByteCell(t, p[0], p[1], p[2]);
}

// The character of two or three bytes at p[i] when it is whole and well
// formed inside p[0, n): its cell, and i moved past it.
inline bool wholeCharacter(const Cp437Tables& t, const std::uint8_t* p, std::size_t& i, std::size_t n,
                           std::uint16_t& cell) {
    const std::uint8_t b = p[i];
    // Continuation bytes (0x80-0xBF) are those below -64 as signed bytes.
    if (b - 0xC2u <= 0xDFu - 0xC2u) {
        if (i + 1 >= n) return false;
        const std::uint8_t c = p[i + 1];
        if (static_cast<std::int8_t>(c) >= -64) return false;
        cell = twoByteCell(t, b, c);
        i += 2;
        return true;
    }
    if (b - 0xE0u > 0xEFu - 0xE0u || i + 2 >= n) return false;
    const std::uint8_t c1 = p[i + 1], c2 = p[i + 2];
    if (static_cast<std::int8_t>(c1) >= -64 || static_cast<std::int8_t>(c2) >= -64) return false;
    if ((b == 0xE0 && c1 < 0xA0) || (b == 0xED && c1 > 0x9F)) return false;  // overlong, surrogate
    cell = threeByteCell(t, b, c1, c2);
    i += 3;
    return true;
}

// The first bytes that the steps of many bytes at once leave to the careful ones:
// C0 and C1 start only overlong forms, E0 and ED may, F0 and above start
// characters of four bytes or none.
inline constexpr std::array<std::uint8_t, 64> carefulFirsts = [] {
    std::array<std::uint8_t, 64> a{};
    a[0] = a[1] = a[0x20] = a[0x2D] = 1;
    for (int b = 0x30; b < 0x40; ++b) a[b] = 1;
    return a;
}();

// Characters of two or three bytes one after another from p[i] on, as in a
// line of box drawing, their bytes to out[o] on (none for a mark of no
// width). Stops before the first byte below 0x80, true, or before the
// first character that is not whole and well formed, false. p[n] may be
// read: no character begun there is whole.
inline bool decodeCharacters(const Cp437Tables& t, const std::uint8_t* p, std::size_t& i, std::size_t n,
                             std::uint8_t* out, std::size_t& o) {
    do {
        std::uint16_t cell;
        if (!wholeCharacter(t, p, i, n, cell)) return false;
        out[o] = static_cast<std::uint8_t>(cell);
        o += (cell & columnBit) != 0;
    } while (p[i] >= 0x80);
    return true;
}
