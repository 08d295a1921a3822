#include "common/report_text.h"

#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "platform/cp437.h"
#include "platform/dos_file_system.h"

namespace {

constexpr std::uint8_t CR = 13;
constexpr std::uint8_t LF = 10;
constexpr std::uint8_t unknown = '?';
constexpr std::uint8_t ctrlZ = 26;

// Base letters of U+00C0..U+017F, for the ones code page 437 lacks.
constexpr char latinLetters[] =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUY?saaaaaaaceeeeiiiidnooooo/ouuuuy?y"  // U+00C0
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi??JjKkkLlLlLlL"  // U+0100
    "lLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";  // U+0140
constexpr char32_t firstLatinLetter = 0xC0;

// Look-alikes beyond those letters: punctuation that a text shows for
// ASCII, arrows and bullets that code page 437 has only as control bytes,
// and box drawing in weights and shapes code page 437 lacks.
constexpr std::pair<char32_t, std::uint8_t> lookAlikes[] = {
    {0x00A6, '|'},  {0x00A7, 'S'},  {0x00A8, '"'},  {0x00A9, 'c'},  {0x00AD, '-'},  {0x00AE, 'R'},
    {0x00AF, '-'},  {0x00B3, '3'},  {0x00B4, '\''}, {0x00B6, 'P'},  {0x00B8, ','},  {0x00B9, '1'},
    {0x00BE, '?'},  {0x02C6, '^'},  {0x02DC, '~'},  {0x2010, '-'},  {0x2011, '-'},  {0x2012, '-'},
    {0x2013, '-'},  {0x2014, '-'},  {0x2015, '-'},  {0x2018, '\''}, {0x2019, '\''}, {0x201A, ','},
    {0x201B, '\''}, {0x201C, '"'},  {0x201D, '"'},  {0x201E, '"'},  {0x201F, '"'},  {0x2022, 0xF9},
    {0x2024, '.'},  {0x2026, '.'},  {0x2030, '%'},  {0x2032, '\''}, {0x2033, '"'},  {0x2039, '<'},
    {0x203A, '>'},  {0x2044, '/'},  {0x20AC, 'E'},  {0x2122, 'T'},  {0x2190, '<'},  {0x2191, '^'},
    {0x2192, '>'},  {0x2193, 'v'},  {0x2194, '-'},  {0x2212, '-'},  {0x2215, '/'},  {0x2217, '*'},
    {0x2260, '#'},  {0x2501, 0xC4}, {0x2503, 0xB3}, {0x2504, 0xC4}, {0x2505, 0xC4}, {0x2506, 0xB3},
    {0x2507, 0xB3}, {0x2508, 0xC4}, {0x2509, 0xC4}, {0x250A, 0xB3}, {0x250B, 0xB3}, {0x250F, 0xDA},
    {0x2513, 0xBF}, {0x2517, 0xC0}, {0x251B, 0xD9}, {0x2523, 0xC3}, {0x252B, 0xB4}, {0x2533, 0xC2},
    {0x253B, 0xC1}, {0x254B, 0xC5}, {0x254C, 0xC4}, {0x254D, 0xC4}, {0x254E, 0xB3}, {0x254F, 0xB3},
    {0x256D, 0xDA}, {0x256E, 0xBF}, {0x256F, 0xD9}, {0x2570, 0xC0}, {0x25AA, 0xFE}, {0x25CF, 'o'},
    {0x25CB, 'o'},  {0x25E6, 'o'},  {0x2713, 'v'},  {0x2714, 'v'},  {0x2717, 'x'},  {0x2718, 'x'},
};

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
    std::array<std::uint16_t, lowEnd> low{};  // U+0000..U+25FF: every character code page 437 has
    std::array<std::uint64_t, 0x800> twoBytes{};  // counts() of the characters of two bytes
    // For the wide steps: the bytes of the characters of three ranges of 128,
    // and 0xFF for each that is replaced. Each takes a column.
    static constexpr char32_t wideRanges[3] = {0x0080, 0x0100, 0x2500};
    alignas(64) std::uint8_t wideBytes[3][128] = {};
    alignas(64) std::uint8_t wideReplaced[3][128] = {};
    std::vector<std::pair<char32_t, Cp437Choice>> high;  // sorted by code point

    Cp437Tables() {
        for (char32_t cp = 0; cp < 0x80; ++cp) set(cp, {static_cast<std::uint8_t>(cp), true});
        for (char32_t cp = 0x80; cp < lowEnd; ++cp) {
            const bool latin = cp >= firstLatinLetter && cp < firstLatinLetter + sizeof latinLetters - 1;
            set(cp, {static_cast<std::uint8_t>(latin ? latinLetters[cp - firstLatinLetter] : unknown), false});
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
                const std::uint16_t c = low[wideRanges[r] + static_cast<char32_t>(i)];
                wideBytes[r][i] = static_cast<std::uint8_t>(c);
                wideReplaced[r][i] = (c & replacedBit) != 0 ? 0xFF : 0;
            }
        }
    }
    // What a character of `bytes` bytes adds to the sums of the pass at
    // opening, all three in one number: the columns it takes fewer than its
    // bytes, one character, and one replaced when it is.
    // Each sum stays below 2^21 over a megabyte.
    static constexpr int charactersShift = 22, replacedCountShift = 43;
    static constexpr std::uint64_t fewerMask = (std::uint64_t{1} << charactersShift) - 1;
    static constexpr std::uint64_t charactersMask = (std::uint64_t{1} << (replacedCountShift - charactersShift)) - 1;
    static constexpr std::uint64_t counts(std::uint16_t cell, int bytes) {
        return static_cast<std::uint64_t>(bytes - 1 + ((cell & columnBit) == 0)) |
               std::uint64_t{1} << charactersShift |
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
        return {unknown, false};
    }
    // The cell of any character of three bytes or less.
    std::uint16_t cellOf(char32_t cp) const { return cp < lowEnd ? low[cp] : cell(cp, beyondLow(cp)); }
};

const Cp437Tables& tables() {
    static const Cp437Tables t;
    return t;
}

std::int64_t advance(std::int64_t width, std::uint8_t c, std::int64_t& cut) {
    if (c == CR || c == LF) {
        if (width > longestReportLine) ++cut;
        return 0;
    }
    if (c == '\t') return (width / reportTabWidth + 1) * reportTabWidth;
    return width + 1;
}

}  // namespace

Cp437Choice cp437For(char32_t codePoint) {
    const Cp437Tables& t = tables();
    if (codePoint < Cp437Tables::lowEnd) [[likely]] {
        const std::uint16_t c = t.low[codePoint];
        return {static_cast<std::uint8_t>(c), (c & exactBit) != 0};
    }
    return t.beyondLow(codePoint);
}

namespace {
// How many bytes from p[i] on lie in 0x0E..0x7F (one column each, ending
// no line); sixteen or eight are looked at at once, and the lowest byte
// flagged is the first one outside.
inline std::size_t textRunEnd(const std::uint8_t* p, std::size_t i, std::size_t n) {
#if defined(__SSE2__)
    const __m128i least = _mm_set1_epi8(0x0E);
    for (; i + 16 <= n; i += 16) {
        // Signed: the bytes from 0x80 on are below 0x0E too.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned flagged = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, least)));
        if (flagged != 0) return i + static_cast<std::size_t>(std::countr_zero(flagged));
    }
#endif
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        const std::uint64_t flagged = (((w - ones * 0x0E) & ~w) | w) & highs;
        if (flagged != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return i + static_cast<std::size_t>(std::countr_zero(flagged)) / 8;
            break;
        }
    }
    while (i < n && p[i] >= 0x0E && p[i] < 0x80) ++i;
    return i;
}

#if defined(__SSE2__)
inline std::uint32_t bits(__m128i low, __m128i high) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(low)) |
           static_cast<std::uint32_t>(_mm_movemask_epi8(high)) << 16;
}
#endif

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

// The first bytes that the quick ways below leave to the careful ones:
// C0 and C1 start only overlong forms, E0 and ED may, F0 and above start
// characters of four bytes or none.
constexpr std::array<std::uint8_t, 64> carefulFirsts = [] {
    std::array<std::uint8_t, 64> a{};
    a[0] = a[1] = a[0x20] = a[0x2D] = 1;
    for (int b = 0x30; b < 0x40; ++b) a[b] = 1;
    return a;
}();

#if defined(__x86_64__) && defined(__GNUC__)
// Wide steps: 64 bytes at once, where the processor has AVX-512 with byte
// permutes and compression. The characters of the three ranges of
// Cp437Tables::wideRanges are looked up 64 at a time, others one by one.
#define VM_WIDE_STEPS 1
#define VM_WIDE __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt,bmi2")))

VM_WIDE inline __mmask64 firstBytes(std::size_t left) { return left >= 64 ? ~__mmask64{0} : _bzhi_u64(~0ull, left); }

// What the 64 bytes from p on are and hold, a bit each; those from
// p[left] on are read as 0.
struct WideBlock {
    __m512i bytes, next;  // the 64 bytes, and the byte after each
    __mmask64 firsts, threes, continuations, tabs, nuls, lfs;
    __mmask64 ranges[3];  // first bytes of characters in each wide range
    __mmask64 others;     // first bytes of other characters
    __m512i latin;        // the places in the ranges of two bytes
};

VM_WIDE inline __m512i bytes(int b) { return _mm512_set1_epi8(static_cast<char>(b)); }

// The permutes take the low 7 bits: the last bit of the byte before and
// the 6 of the last continuation byte. A 16-bit shift carries nothing into
// bit 6 of a byte.
VM_WIDE inline __m512i placesInRange(__m512i before, __m512i last) {
    return _mm512_or_si512(_mm512_and_si512(last, bytes(0x3F)),
                           _mm512_and_si512(_mm512_slli_epi16(before, 6), bytes(0x40)));
}

VM_WIDE inline WideBlock wideBlock(const std::uint8_t* p, std::size_t left) {
    const __mmask64 inside = firstBytes(left);
    const __m512i v = _mm512_maskz_loadu_epi8(inside, p);
    const __m512i v1 = _mm512_maskz_loadu_epi8(firstBytes(left - 1), p + 1);  // left is at least 1
    WideBlock w;
    w.bytes = v;
    w.next = v1;
    w.firsts = _mm512_cmpge_epu8_mask(v, bytes(0xC0));
    w.threes = _mm512_cmpge_epu8_mask(v, bytes(0xE0));
    w.continuations = _mm512_cmplt_epi8_mask(v, bytes(-64));  // signed: 0x80-0xBF
    w.tabs = _mm512_cmpeq_epi8_mask(v, bytes('\t'));
    w.nuls = _mm512_cmpeq_epi8_mask(v, _mm512_setzero_si512()) & inside;
    w.lfs = _mm512_cmpeq_epi8_mask(v, bytes(LF));
    // U+0080-U+00FF from C2 and C3, U+0100-U+017F from C4 and C5, U+2500-U+257F from E2 94 and E2 95.
    const __m512i pairs = _mm512_and_si512(v, bytes(0xFE));
    w.ranges[0] = _mm512_cmpeq_epi8_mask(pairs, bytes(0xC2));
    w.ranges[1] = _mm512_cmpeq_epi8_mask(pairs, bytes(0xC4));
    w.ranges[2] = _mm512_cmpeq_epi8_mask(v, bytes(0xE2)) &
                  _mm512_cmpeq_epi8_mask(_mm512_and_si512(v1, bytes(0xFE)), bytes(0x94));
    w.others = w.firsts & ~(w.ranges[0] | w.ranges[1] | w.ranges[2]);
    w.latin = placesInRange(v, v1);
    return w;
}

// The places in the range of U+2500 of the characters of three bytes that
// begin among the 64 bytes from p on; left as for wideBlock.
VM_WIDE inline __m512i boxPlaces(const std::uint8_t* p, std::size_t left, __m512i next) {
    const __m512i afterNext = _mm512_maskz_loadu_epi8(left < 2 ? 0 : firstBytes(left - 2), p + 2);
    return placesInRange(next, afterNext);
}

// Whether each continuation byte of the block is one that a first byte
// calls for, counting those the block before called for; carried takes
// those called for beyond it.
VM_WIDE inline bool continuationsCalledFor(const WideBlock& w, std::uint64_t& carried) {
    const std::uint64_t called = w.firsts << 1 | w.threes << 2 | carried;
    carried = w.firsts >> 63 | w.threes >> 62;
    return w.continuations == called;
}

VM_WIDE inline __mmask64 nonZero(__m512i v) { return _mm512_test_epi8_mask(v, v); }

VM_WIDE inline __m512i wideLookUp(const std::uint8_t (&table)[128], __m512i indices) {
    return _mm512_permutex2var_epi8(_mm512_load_si512(table), indices, _mm512_load_si512(table + 64));
}

// The whole of p[0, n) when it holds no TAB and only characters of one to
// three bytes, whole and well formed past doubt: their characters to out
// (which must hold n + 63 bytes), produced telling how many. False
// otherwise, out holding nothing of use.
VM_WIDE bool decodeWide(const Cp437Tables& t, const std::uint8_t* p, std::size_t n, std::uint8_t* out,
                        std::size_t& produced) {
    std::uint64_t carried = 0;  // continuation bytes called for beyond the block before
    std::size_t o = 0;
    for (std::size_t i = 0; i < n; i += 64) {
        const __mmask64 inside = firstBytes(n - i);
        const WideBlock w = wideBlock(p + i, n - i);
        // Bytes outside are 0: a character cut by the end calls for one.
        if (!continuationsCalledFor(w, carried) || w.tabs != 0) return false;
        __m512i cells = _mm512_mask_blend_epi8(w.ranges[0], w.bytes, wideLookUp(t.wideBytes[0], w.latin));
        cells = _mm512_mask_blend_epi8(w.ranges[1], cells, wideLookUp(t.wideBytes[1], w.latin));
        if (w.ranges[2] != 0)
            cells = _mm512_mask_blend_epi8(w.ranges[2], cells,
                                           wideLookUp(t.wideBytes[2], boxPlaces(p + i, n - i, w.next)));
        __mmask64 none = 0;  // first bytes of characters without a column
        if (w.others != 0) {
            std::uint8_t c[64];
            _mm512_storeu_si512(c, cells);
            for (std::uint64_t m = w.others; m != 0; m &= m - 1) {
                const int k = std::countr_zero(m);
                if (carefulFirsts[p[i + k] - 0xC0u] != 0) return false;
                const std::uint16_t cell = cellAt(t, p + i + k);
                c[k] = static_cast<std::uint8_t>(cell);
                if ((cell & columnBit) == 0) none |= __mmask64{1} << k;
            }
            cells = _mm512_loadu_si512(c);
        }
        const __mmask64 kept = inside & ~w.continuations & ~none;
        // Up to 64 bytes from out + o, which is at most i.
        _mm512_storeu_si512(out + o, _mm512_maskz_compress_epi8(kept, cells));
        o += static_cast<std::size_t>(_mm_popcnt_u64(kept));
    }
    if (carried != 0) return false;
    produced = o;
    return true;
}

// Whether p[0, n), whole lines, holds no NUL and no TAB, only lines of at
// most 254 bytes (without TAB, none is wider) and only characters of one
// to three bytes, whole and well formed past doubt; when so, how many
// characters of two bytes or more it holds and how many of them are
// replaced. Only LF is taken for a line end: a line that a CR ends is
// never shorter than it seems.
VM_WIDE bool countWide(const Cp437Tables& t, const std::uint8_t* p, std::size_t n, std::int64_t& characters,
                       std::int64_t& replaced) {
    std::uint64_t carried = 0;
    std::size_t lineStart = 0;
    std::uint64_t wide = 0, lacking = 0;
    for (std::size_t i = 0; i < n; i += 64) {
        const WideBlock w = wideBlock(p + i, n - i);
        if (!continuationsCalledFor(w, carried) || (w.tabs | w.nuls) != 0) return false;
        if (i + static_cast<std::size_t>(std::countr_zero(w.lfs)) - lineStart >
            static_cast<std::size_t>(longestReportLine))
            return false;
        if (w.lfs != 0) lineStart = i + 64 - static_cast<std::size_t>(std::countl_zero(w.lfs));
        __mmask64 lost = w.ranges[0] & nonZero(wideLookUp(t.wideReplaced[0], w.latin));
        lost |= w.ranges[1] & nonZero(wideLookUp(t.wideReplaced[1], w.latin));
        if (w.ranges[2] != 0)
            lost |= w.ranges[2] & nonZero(wideLookUp(t.wideReplaced[2], boxPlaces(p + i, n - i, w.next)));
        lacking += static_cast<std::uint64_t>(_mm_popcnt_u64(lost));
        wide += static_cast<std::uint64_t>(_mm_popcnt_u64(w.firsts));
        for (std::uint64_t m = w.others; m != 0; m &= m - 1) {
            const int k = std::countr_zero(m);
            if (carefulFirsts[p[i + k] - 0xC0u] != 0) return false;
            lacking += cellAt(t, p + i + k) >> replacedShift;
        }
    }
    if (carried != 0) return false;
    characters = static_cast<std::int64_t>(wide);
    replaced = static_cast<std::int64_t>(lacking);
    return true;
}

bool wideStepsAllowed = true;

// Asked only when a report is first read as UTF-8.
bool processorHasWideSteps() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool popcnt = (c & 1u << 23) != 0, systemSavesState = (c & 1u << 27) != 0;
    if (!popcnt || !systemSavesState) return false;
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    // The system keeps the SSE, AVX, mask and 512-bit registers of each task.
    if ((low & 0xE6u) != 0xE6u) return false;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    const bool avx512f = (b & 1u << 16) != 0, avx512bw = (b & 1u << 30) != 0, bmi2 = (b & 1u << 8) != 0;
    const bool vbmi = (c & 1u << 1) != 0, vbmi2 = (c & 1u << 6) != 0;
    return avx512f && avx512bw && bmi2 && vbmi && vbmi2;
}

bool wideSteps() {
    static const bool has = processorHasWideSteps();
    return has && wideStepsAllowed;
}
#endif
}  // namespace

bool Utf8ToCp437::decodesWhole() {
#if defined(VM_WIDE_STEPS)
    return wideSteps();
#else
    return false;
#endif
}

bool Utf8ToCp437::decodeWhole(const std::uint8_t* p, std::size_t n, std::uint8_t* out, std::size_t& produced) {
#if defined(VM_WIDE_STEPS)
    return wideSteps() && decodeWide(tables(), p, n, out, produced);
#else
    (void)p;
    (void)n;
    (void)out;
    (void)produced;
    return false;
#endif
}

std::size_t Utf8ToCp437::decodeRun(const std::uint8_t* p, std::size_t n, std::uint8_t* out, std::size_t& produced) {
    // Only text read as UTF-8 comes here: the pass at opening has built the tables.
    const Cp437Tables* const t = &tables();
    std::size_t i = 0, o = 0;
    for (;;) {
        // Plain bytes are copied sixteen at a time, more than the run: the
        // next character overwrites the rest. A character takes a byte or
        // more and gives one or none, so o never passes i.
#if defined(__SSE2__)
        const __m128i lastControl = _mm_set1_epi8(0x0D);
        for (;;) {
            if (i >= n) break;
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), v);
            // Signed: the bytes from 0x80 on are below 0x0D too. The
            // bytes from n on may pass for text: the end is set right
            // below.
            const unsigned plain = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, lastControl)));
            if (plain != 0xFFFF) {
                // ~plain is never 0.
                const std::size_t k = static_cast<std::size_t>(__builtin_ctz(~plain));
                i += k;
                o += k;
                break;
            }
            i += 16;
            o += 16;
        }
        if (i >= n) {
            o -= i - n;
            i = n;
            break;
        }
#else
        while (i < n && p[i] - 0x0Eu < 0x80u - 0x0Eu) out[o++] = p[i++];
#endif
        if (i >= n || p[i] < 0x80) break;
        // Characters one after another, as in a line of box drawing.
        bool whole = true;
        do {
            std::uint16_t cell;
            whole = wholeCharacter(*t, p, i, n, cell);
            if (!whole) break;
            out[o] = static_cast<std::uint8_t>(cell);
            o += (cell & columnBit) != 0;
            // p[n] may be read: no character begun there is whole.
        } while (p[i] >= 0x80);
        if (!whole) break;
    }
    produced = o;
    return i;
}

bool Utf8ToCp437::zeroWidth(char32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x200B && cp <= 0x200F) || cp == 0x2060 || cp == 0xFEFF;
}

namespace {
constexpr std::size_t chunk = 128;

// Whether the bytes are all ASCII without NUL and TAB, and whether each
// whole chunk of 128 of them (from the first) holds a line end. The loop is
// plain so that the compiler does it 16 bytes at a time; a byte is found
// where the least of (byte XOR it) is 0.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
bool plainWithLineEnds(const std::uint8_t* data, std::size_t n) {
    if (std::memchr(data, 0, n) || std::memchr(data, '\t', n)) return false;
    std::uint8_t all = 0;
    bool everyChunkEnds = true;
    const std::size_t whole = n / chunk * chunk;
    for (std::size_t c = 0; c < whole; c += chunk) {
        std::uint8_t leastLf = 0xFF, leastCr = 0xFF;
        for (std::size_t k = 0; k < chunk; ++k) {
            const std::uint8_t b = data[c + k];
            all |= b;
            leastLf = std::min<std::uint8_t>(leastLf, b ^ LF);
            leastCr = std::min<std::uint8_t>(leastCr, b ^ CR);
        }
        everyChunkEnds &= leastLf == 0 || leastCr == 0;
    }
    for (std::size_t k = whole; k < n; ++k) all |= data[k];
    return (all & 0x80) == 0 && everyChunkEnds;
}

bool isLineEnd(std::uint8_t b) { return b == CR || b == LF; }
}  // namespace

// Most reports are ASCII with short lines: in a piece whose every 128
// bytes hold a line end, only the first and the last line may be long,
// since a line of 255 bytes or more would hold 128 bytes without one.
// Without TAB no line is wider than its bytes, so such a piece needs a look
// only at those two lines.
void ReportScanner::plainPiece(const std::uint8_t* data, std::size_t n) {
    std::size_t first = 0;
    while (!isLineEnd(data[first])) ++first;
    std::size_t last = n;
    while (!isLineEnd(data[last - 1])) --last;
    bytesWidth_ = advance(bytesWidth_ + static_cast<std::int64_t>(first), LF, bytesCut_);
    utf8Width_ = advance(utf8Width_ + static_cast<std::int64_t>(first), LF, utf8Cut_);
    bytesWidth_ = utf8Width_ = static_cast<std::int64_t>(n - last);
}

// A piece that may hold UTF-8: the lines between its first and its last
// are counted the quick way when they can be.
void ReportScanner::utf8Piece(const std::uint8_t* data, std::size_t n) {
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(data, LF, n));
    const auto* cr = static_cast<const std::uint8_t*>(std::memchr(data, CR, end ? end - data : n));
    if (cr) end = cr;
    if (end == nullptr) {
        scanCarefully(data, n);
        return;
    }
    const std::size_t first = static_cast<std::size_t>(end - data) + 1;
    std::size_t last = n;
    while (!isLineEnd(data[last - 1])) --last;
    scanCarefully(data, first);
    // Both widths are 0 after a line end, and stay so.
    if (decoder_.invalid == 0 && countQuickly(data + first, last - first)) {
        scanCarefully(data + last, n - last);
        return;
    }
    scanCarefully(data + first, n - first);
}

// Counts whole lines p[0, n) the quick way, when it can tell them.
bool ReportScanner::countQuickly(const std::uint8_t* p, std::size_t n) {
#if defined(VM_WIDE_STEPS)
    std::int64_t characters = 0, replaced = 0;
    if (!wideSteps() || !countWide(tables(), p, n, characters, replaced)) return false;
    decoder_.nonAscii += characters;
    decoder_.replaced += replaced;
    return true;
#else
    (void)p;
    (void)n;
    return false;
#endif
}

namespace {
constexpr std::uint64_t ones = 0x0101010101010101ull;
constexpr std::uint64_t highs = 0x8080808080808080ull;

// The bytes from `from` on that are at least `least` and, unless high bytes
// pass too, below 0x80; eight are told at once.
std::size_t runOf(const std::uint8_t* data, std::size_t from, std::size_t n, std::uint8_t least, bool highPasses) {
    std::size_t j = from;
    for (; j + 8 <= n; j += 8) {
        std::uint64_t w;
        std::memcpy(&w, data + j, 8);
        const std::uint64_t below = (w - ones * least) & ~w & highs;  // some byte below least
        const std::uint64_t flagged = below | (highPasses ? 0 : w & highs);
        // The lowest byte flagged is the first that stops the run.
        if (flagged != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return j + static_cast<std::size_t>(std::countr_zero(flagged)) / 8;
            break;
        }
    }
    while (j < n && data[j] >= least && (highPasses || data[j] < 0x80)) ++j;
    return j;
}
}  // namespace

void ReportScanner::scan(const std::uint8_t* data, std::size_t n) {
    // Small pieces, and one that goes on with a character, are taken apart
    // byte by byte. A report whose first pieces hold UTF-8 has it
    // throughout, mostly.
    const bool whole = !decoder_.pending() && n >= 2 * chunk;
    const bool utf8SoFar = decoder_.nonAscii > 0 && decoder_.invalid == 0;
    if (whole && !utf8SoFar && plainWithLineEnds(data, n))
        plainPiece(data, n);
    else if (whole && decoder_.invalid == 0)
        utf8Piece(data, n);
    else
        scanCarefully(data, n);
    std::size_t k = n;
    while (k > 0 && data[k - 1] == ctrlZ) --k;
    ctrlZ_ = (k == 0 ? ctrlZ_ : 0) + static_cast<std::int64_t>(n - k);
}

// Each piece is taken apart byte by byte and, while the bytes so far are
// UTF-8, as UTF-8 in the same pass.
void ReportScanner::scanCarefully(const std::uint8_t* data, std::size_t n) {
    const std::size_t asUtf8 = decoder_.invalid == 0 ? scanUtf8(data, n) : 0;
    scanBytes(data + asUtf8, n - asUtf8);
}

// A byte below 0x0E read byte by byte.
void ReportScanner::control(std::uint8_t b) {
    if (b == 0) result_.binary = true;
    if (b == '\t') result_.tabs = true;
    bytesWidth_ = advance(bytesWidth_, b, bytesCut_);
}

// Bytes from 0x0E up are one column and end no line.
void ReportScanner::scanBytes(const std::uint8_t* data, std::size_t n) {
    for (std::size_t i = 0; i < n;) {
        const std::size_t j = runOf(data, i, n, 0x0E, true);
        bytesWidth_ += static_cast<std::int64_t>(j - i);
        if (j == n) break;
        control(data[j]);
        i = j + 1;
    }
}

// Both readings up to the byte that shows the text is no UTF-8, or to the
// end; returns the bytes read. The characters of two and three bytes and
// the bytes of one are told here, the rest by the decoder.
std::size_t ReportScanner::scanUtf8(const std::uint8_t* p, std::size_t n) {
    const Cp437Tables* t = nullptr;  // not built while the text is ASCII
    std::int64_t width = utf8Width_;
    std::int64_t wide = 0, lacking = 0;  // nonAscii and replaced of this piece
    auto put = [this, &width](std::uint8_t c) { width = advance(width, c, utf8Cut_); };
    // Bytes [plain, i) are not yet in bytesWidth_: each is one column.
    std::size_t i = 0, plain = 0;
    // One byte below 0x0E or from 0x80 on at p[i]: false when it is left
    // to the decoder.
    auto told = [&]() {
        const std::uint8_t b = p[i];
        if (b < 0x80) {
            bytesWidth_ += static_cast<std::int64_t>(i - plain);
            control(b);
            width = advance(width, b, utf8Cut_);
            plain = ++i;
            return true;
        }
        if (t == nullptr) t = &tables();
        std::uint16_t cell;
        if (!wholeCharacter(*t, p, i, n, cell)) return false;
        ++wide;
        lacking += (cell & replacedBit) != 0;
        width += (cell & columnBit) != 0;
        return true;
    };
#if defined(__SSE2__)
    // From p[i] on, 32 bytes at a time while the characters begun among
    // them end before n; returns where the byte-by-byte way goes on. Only
    // line ends, TABs, other controls and the first bytes of characters are
    // looked at one by one: every other byte below 0x80 is one column, and
    // a character of k bytes takes k - 1 columns fewer than its bytes, k
    // when it has no width. The continuation bytes must be the very ones
    // that the first bytes call for, or the text is no UTF-8.
    auto blocks = [&]() {
        std::size_t seg = i;            // the bytes before are in both widths
        std::uint64_t sums = 0;         // Cp437Tables::counts() of the characters told
        std::uint64_t fewerAtSeg = 0;   // the columns fewer among them before seg
        std::uint32_t lastThree = 0;    // the bytes of the last character of three told, and its counts
        std::uint64_t lastThreeCounts = 0;
        bytesWidth_ += static_cast<std::int64_t>(i - plain);
        std::uint64_t carried = 0;   // continuation bytes called for by the 32 before
        std::size_t base = i, end = i;
        const __m128i least = _mm_set1_epi8(0x0E);
        const std::size_t last = std::min(n, i + (std::size_t{1} << 20));
        for (;; base += 32) {
            if (base + 34 > last) {
                // A character begun before goes on here. A byte that does
                // not go on with it is left to the byte-by-byte way, which
                // tells it as a byte (a TAB, a line end, a NUL).
                std::size_t k = base;
                for (; (carried & 1) != 0; carried >>= 1, ++k) {
                    if ((p[k] & 0xC0) != 0x80) {
                        ++decoder_.invalid;
                        break;
                    }
                }
                end = k;
                break;
            }
            const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + base));
            const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + base + 16));
            // Signed: the bytes from 0x80 on are below 0x0E too.
            const std::uint32_t below = bits(_mm_cmplt_epi8(v0, least), _mm_cmplt_epi8(v1, least));
            if ((below | carried) == 0) continue;
            const std::uint32_t high = bits(v0, v1);
            std::uint32_t firsts = 0;
            if ((high | carried) != 0) {
                auto atLeast = [&](std::uint8_t b) {
                    const __m128i m = _mm_set1_epi8(static_cast<char>(b));
                    return static_cast<std::uint64_t>(
                        bits(_mm_cmpeq_epi8(_mm_max_epu8(v0, m), v0), _mm_cmpeq_epi8(_mm_max_epu8(v1, m), v1)));
                };
                const std::uint64_t two = atLeast(0xC0);
                std::uint64_t called = two << 1 | carried;
                // Characters of three bytes or more, if any byte is 0xE0 or above.
                const __m128i most = _mm_max_epu8(v0, v1);
                if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(most, _mm_set1_epi8(static_cast<char>(0xE0))), most)) != 0)
                    called |= atLeast(0xE0) << 2 | atLeast(0xF0) << 3;
                if ((high & ~static_cast<std::uint32_t>(two)) != static_cast<std::uint32_t>(called)) {
                    ++decoder_.invalid;
                    end = base;
                    break;
                }
                carried = called >> 32;
                firsts = static_cast<std::uint32_t>(two);
                if (t == nullptr) t = &tables();
            }
            bool left = false;
            for (std::uint32_t events = firsts | (below & ~high); events != 0; events &= events - 1) {
                const std::size_t k = base + static_cast<std::size_t>(std::countr_zero(events));
                const std::uint8_t b = p[k];
                if (b - 0xC2u <= 0xDFu - 0xC2u) {
                    // Its continuation byte is checked above, or with the
                    // next 32 when it is the last: the mask keeps the index
                    // in the table meanwhile.
                    sums += t->twoBytes[((b << 6) + p[k + 1] - ((0xC0u << 6) + 0x80u)) & 0x7FFu];
                    continue;
                }
                if (b < 0x80) {
                    const std::int64_t bytes = static_cast<std::int64_t>(k - seg);
                    bytesWidth_ += bytes;
                    control(b);
                    const std::uint64_t fewer = (sums & Cp437Tables::fewerMask) - fewerAtSeg;
                    width = advance(width + bytes - static_cast<std::int64_t>(fewer), b, utf8Cut_);
                    fewerAtSeg += fewer;
                    seg = k + 1;
                    // The LF of a CR LF ends no line that is not empty.
                    if (b == CR && (events & (2u << (k - base))) != 0 && p[k + 1] == LF) {
                        events &= events - 1;
                        seg = k + 2;
                    }
                    continue;
                }
                if (b - 0xE1u <= 0xEFu - 0xE1u && b != 0xED) {
                    // A rule of box drawing repeats one character: its
                    // counts are looked up once. k + 2 < base + 34 <= n.
                    const std::uint32_t bytes = b | std::uint32_t{p[k + 1]} << 8 | std::uint32_t{p[k + 2]} << 16;
                    if (bytes != lastThree) {
                        lastThree = bytes;
                        lastThreeCounts = Cp437Tables::counts(threeByteCell(*t, b, p[k + 1], p[k + 2]), 3);
                    }
                    sums += lastThreeCounts;
                } else {
                    end = k;  // left to the byte-by-byte way
                    left = true;
                    break;
                }
            }
            if (left) break;
        }
        width += static_cast<std::int64_t>(end - seg) -
                 static_cast<std::int64_t>((sums & Cp437Tables::fewerMask) - fewerAtSeg);
        wide += static_cast<std::int64_t>((sums >> Cp437Tables::charactersShift) & Cp437Tables::charactersMask);
        lacking += static_cast<std::int64_t>(sums >> Cp437Tables::replacedCountShift);
        plain = seg;
        return end;
    };
#endif
    while (i < n) {
        if (!decoder_.pending()) {
#if defined(__SSE2__)
            if (i + 34 <= n) {
                i = blocks();
                if (decoder_.invalid != 0 || i == n) break;
            }
#endif
            const std::size_t j = textRunEnd(p, i, n);
            width += static_cast<std::int64_t>(j - i);
            i = j;
            if (i == n) break;
            if (told()) continue;
        }
        const std::uint8_t b = p[i];
        if (b < 0x0E) {
            bytesWidth_ += static_cast<std::int64_t>(i - plain);
            control(b);
            plain = i + 1;
        }
        decoder_.feed(b, put);
        ++i;
        if (decoder_.invalid != 0) break;
    }
    bytesWidth_ += static_cast<std::int64_t>(i - plain);
    utf8Width_ = width;
    decoder_.nonAscii += wide;
    decoder_.replaced += lacking;
    return i;
}

ReportScan ReportScanner::finish() {
    // The trailing Ctrl-Z bytes all lie on the last line.
    bytesWidth_ -= ctrlZ_;
    utf8Width_ -= ctrlZ_;
    decoder_.finish([this](std::uint8_t c) { utf8Width_ = advance(utf8Width_, c, utf8Cut_); });
    advance(bytesWidth_, LF, bytesCut_);
    advance(utf8Width_, LF, utf8Cut_);
    bytesWidth_ = utf8Width_ = 0;
    result_.utf8 = decoder_.invalid == 0 && decoder_.nonAscii > 0;
    result_.replaced = result_.utf8 ? decoder_.replaced : 0;
    result_.cutLines = result_.utf8 ? utf8Cut_ : bytesCut_;
    return result_;
}

bool scanReport(DosFile& file, ReportScan& scan) {
    constexpr long piece = 1 << 16;
    const auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(piece);
    ReportScanner scanner;
    for (;;) {
        const long n = file.read(bytes.get(), piece);
        if (n < 0) return false;
        if (n == 0) break;
        scanner.scan(bytes.get(), static_cast<std::size_t>(n));
    }
    scan = scanner.finish();
    return true;
}

void allowWideReportSteps(bool allowed) {
#if defined(VM_WIDE_STEPS)
    wideStepsAllowed = allowed;
#else
    (void)allowed;
#endif
}
