/*
 * Builds, in the constructor of Cp437Tables, the tables that give each Unicode character its code
 * page 437 byte, and answers single look-ups from them. The entries in low come first; the tables
 * for two-byte characters, for the wide ranges and for replaced first bytes are then derived from
 * low, so any new mapping must be entered before them.
 */
#include "common/report_text_cells.h"

#include "common/unicode_text.h"
#include "platform/cp437.h"

namespace {

// Base letters of U+00C0..U+017F, for the ones code page 437 lacks.
constexpr char latinLetters[] =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUY?saaaaaaaceeeeiiiidnooooo/ouuuuy?y"   // U+00C0
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi??JjKkkLlLlLlL"   // U+0100
    "lLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";  // U+0140
// The code point of latinLetters[0]: U+0142 is at 0x142 - 0xC0 = 130, the third letter of the last
// row, 'l'.
constexpr char32_t firstLatinLetter = 0xC0;

// Look-alikes beyond those letters: punctuation that a text shows for
// ASCII, arrows and bullets that code page 437 has only as control bytes,
// and box drawing in weights and shapes code page 437 lacks.
constexpr std::pair<char32_t, std::uint8_t> lookAlikes[] = {
    {0x00A6, '|'},  {0x00A7, 'S'},  {0x00A8, '"'},  {0x00A9, 'c'},  {0x00AD, '-'},  {0x00AE, 'R'},  {0x00AF, '-'},
    {0x00B3, '3'},  {0x00B4, '\''}, {0x00B6, 'P'},  {0x00B8, ','},  {0x00B9, '1'},  {0x00BE, '?'},  {0x02C6, '^'},
    {0x02DC, '~'},  {0x2010, '-'},  {0x2011, '-'},  {0x2012, '-'},  {0x2013, '-'},  {0x2014, '-'},  {0x2015, '-'},
    {0x2018, '\''}, {0x2019, '\''}, {0x201A, ','},  {0x201B, '\''}, {0x201C, '"'},  {0x201D, '"'},  {0x201E, '"'},
    {0x201F, '"'},  {0x2022, 0xF9}, {0x2024, '.'},  {0x2026, '.'},  {0x2030, '%'},  {0x2032, '\''}, {0x2033, '"'},
    {0x2039, '<'},  {0x203A, '>'},  {0x2044, '/'},  {0x20AC, 'E'},  {0x2122, 'T'},  {0x2190, '<'},  {0x2191, '^'},
    {0x2192, '>'},  {0x2193, 'v'},  {0x2194, '-'},  {0x2212, '-'},  {0x2215, '/'},  {0x2217, '*'},  {0x2260, '#'},
    {0x2501, 0xC4}, {0x2503, 0xB3}, {0x2504, 0xC4}, {0x2505, 0xC4}, {0x2506, 0xB3}, {0x2507, 0xB3}, {0x2508, 0xC4},
    {0x2509, 0xC4}, {0x250A, 0xB3}, {0x250B, 0xB3}, {0x250F, 0xDA}, {0x2513, 0xBF}, {0x2517, 0xC0}, {0x251B, 0xD9},
    {0x2523, 0xC3}, {0x252B, 0xB4}, {0x2533, 0xC2}, {0x253B, 0xC1}, {0x254B, 0xC5}, {0x254C, 0xC4}, {0x254D, 0xC4},
    {0x254E, 0xB3}, {0x254F, 0xB3}, {0x256D, 0xDA}, {0x256E, 0xBF}, {0x256F, 0xD9}, {0x2570, 0xC0}, {0x25AA, 0xFE},
    {0x25CF, 'o'},  {0x25CB, 'o'},  {0x25E6, 'o'},  {0x2713, 'v'},  {0x2714, 'v'},  {0x2717, 'x'},  {0x2718, 'x'},
};

}  // namespace

// Goes from the general to the particular: U+00E9 first gets 'e' as a base letter, then its exact
// byte 0x82 from the code page loop. With the loops swapped, the look-alike would win.
Cp437Tables::Cp437Tables() {
    for (char32_t cp = 0; cp < 0x80; ++cp) set(cp, {static_cast<std::uint8_t>(cp), true});
    for (char32_t cp = 0x80; cp < lowEnd; ++cp) {
        // The - 1 leaves out the terminating zero, so the 192 letters end at U+017F.
        const bool latin = cp >= firstLatinLetter && cp < firstLatinLetter + sizeof latinLetters - 1;
        set(cp, {static_cast<std::uint8_t>(latin ? latinLetters[cp - firstLatinLetter] : unknownCharacter), false});
    }
    for (char32_t cp = 0x2000; cp <= 0x200A; ++cp) set(cp, {' ', false});  // spaces of other widths
    set(0x202F, {' ', false});
    set(0x205F, {' ', false});
    for (const auto& [cp, byte] : lookAlikes) put(cp, {byte, false});
    // Bytes below 0x20 and 0x7F draw glyphs on screen but are controls in a report.
    for (int byte = 0x80; byte < 0x100; ++byte)
        put(cp437CodePoint(static_cast<std::uint8_t>(byte)), {static_cast<std::uint8_t>(byte), true});
    std::sort(high.begin(), high.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (char32_t cp = 0x80; cp < twoBytes.size(); ++cp) twoBytes[cp] = counts(low[cp], 2);
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; i < 128; ++i) {
            // The cast below keeps the byte and drops the flag bits. U+2501 gives 0xC4 in
            // wideBytes[2][1] and, being a look-alike, 0xFF in wideReplaced[2][1].
            const std::uint16_t c = low[wideRanges[r] + static_cast<char32_t>(i)];
            wideBytes[r][i] = static_cast<std::uint8_t>(c);
            wideReplaced[r][i] = (c & replacedBit) != 0 ? 0xFF : 0;
        }
    }
    for (int i = 0; i < 128; ++i)
        greekReplaced[i] = (low[greekRange + static_cast<char32_t>(i)] & replacedBit) != 0 ? 0xFF : 0;
    // Not for the first bytes whose characters need a closer look.
    for (unsigned lead = 0xC2; lead <= 0xEF; ++lead) {
        // countWide skips the characters of a first byte marked in allReplaced, so marking a
        // careful one would bypass its check that gives the text up.
        if (carefulFirsts[lead - 0xC0] != 0) continue;
        // The lowest code point the lead's bits can give: 0xCE starts at U+0380 and spans 64, 0xE4
        // starts at U+4000 and spans 4096.
        const char32_t first = lead < 0xE0 ? (lead & 0x1Fu) << 6 : (lead & 0x0Fu) << 12;
        const char32_t count = lead < 0xE0 ? 0x40 : 0x1000;
        bool all = true;
        for (char32_t cp = first; cp < first + count && all; ++cp) {
            const std::uint16_t c = cellOf(cp);
            // Characters without a column rule the first byte out, even when they count as
            // replaced, as combining accents do.
            all = (c & replacedBit) != 0 && (c & columnBit) != 0;
        }
        allReplaced[lead - 0xC0] = all ? 0xFF : 0;
    }
}

// The low eight bits of an entry are the byte. Any value from lowEnd on, however large, goes to
// beyondLow and never indexes low.
Cp437Choice cp437For(char32_t codePoint) {
    const Cp437Tables& t = cp437Tables();
    if (codePoint < Cp437Tables::lowEnd) [[likely]] {
        const std::uint16_t c = t.low[codePoint];
        return {static_cast<std::uint8_t>(c), (c & exactBit) != 0};
    }
    return t.beyondLow(codePoint);
}

// Must cover the whole range of combining(), since character() asks for accents only once this
// returned true.
bool Utf8ToCp437::zeroWidth(char32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x200B && cp <= 0x200F) || cp == 0x2060 || cp == 0xFEFF;
}

// An inexact composed form is passed over: n + U+0301 composes to U+0144, which code page 437
// lacks, so the byte of n is given. Empty text gives a space.
std::uint8_t cp437ForCombined(std::string_view utf8) {
    if (utf8.empty()) return ' ';
    const ColumnCharacter c = columnCharacter(utf8);
    const Cp437Choice composed = cp437For(c.composed);
    return composed.exact ? composed.byte : cp437For(c.letter).byte;
}
