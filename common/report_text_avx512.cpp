// The steps of AVX-512 with byte permutes and compression (VBMI2): 64
// bytes at once, used only where the processor has them. The characters
// of the three ranges of Cp437Tables::wideRanges (and, when counted,
// Greek and those of first bytes that start only replaced ones) are told
// 64 at a time, others one by one.
#include "common/report_text_steps.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>

#include <bit>

namespace {

// Only these functions may use the instructions: the rest of the file runs
// on any x86-64 processor.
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
    w.lfs = _mm512_cmpeq_epi8_mask(v, bytes(reportLF));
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
VM_WIDE bool decodeWide(const std::uint8_t* p, std::size_t n, std::uint8_t* out, std::size_t& produced) {
    const Cp437Tables& t = cp437Tables();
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

// ReportSteps::countLines. Only LF is taken for a line end: a line that a
// CR ends is never shorter than it seems.
VM_WIDE bool countWide(const std::uint8_t* p, std::size_t n, std::int64_t& characters, std::int64_t& replaced) {
    const Cp437Tables& t = cp437Tables();
    std::uint64_t carried = 0;
    std::size_t lineStart = 0;
    std::uint64_t wide = 0, lacking = 0;
    // Characters of three bytes told: their bytes, and whether replaced in
    // the highest bit. The few of a CJK report come again and again, and
    // finding them in the tables takes long.
    std::uint32_t told[512] = {};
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
        // Greek by a look-up as above; of a first byte whose characters are
        // all replaced, only the first bytes are counted.
        const __mmask64 greek = _mm512_cmpeq_epi8_mask(_mm512_and_si512(w.bytes, bytes(0xFE)), bytes(0xCE));
        lost |= greek & nonZero(wideLookUp(t.greekReplaced, w.latin));
        const __mmask64 allLost =
            w.others & nonZero(_mm512_maskz_permutexvar_epi8(w.others, w.bytes, _mm512_load_si512(t.allReplaced)));
        lacking += static_cast<std::uint64_t>(_mm_popcnt_u64(lost | allLost));
        wide += static_cast<std::uint64_t>(_mm_popcnt_u64(w.firsts));
        for (std::uint64_t m = w.others & ~greek & ~allLost; m != 0; m &= m - 1) {
            const int k = std::countr_zero(m);
            const std::uint8_t* c = p + i + k;
            if (carefulFirsts[c[0] - 0xC0u] != 0) return false;
            if (c[0] < 0xE0) {
                lacking += twoByteCell(t, c[0], c[1]) >> replacedShift;
                continue;
            }
            const std::uint32_t bytes = c[0] | std::uint32_t{c[1]} << 8 | std::uint32_t{c[2]} << 16;
            std::uint32_t& slot = told[(bytes ^ bytes >> 13) & 511];
            if ((slot & 0xFFFFFF) != bytes)
                slot = bytes | static_cast<std::uint32_t>(threeByteCell(t, c[0], c[1], c[2]) >> replacedShift) << 31;
            lacking += slot >> 31;
        }
    }
    if (carried != 0) return false;
    characters = static_cast<std::int64_t>(wide);
    replaced = static_cast<std::int64_t>(lacking);
    return true;
}

// The compiler takes the undefined upper lanes that the narrowing and
// widening intrinsics start from for values used uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The looks of up to 16 characters of two or three bytes whose bytes the
// lanes of lead, second and third hold: their entries of looks, each in
// the low half of its lane.
VM_WIDE inline __m512i looksOf(const std::uint16_t* looks, __mmask16 lanes, __m128i lead, __m128i second,
                                __m128i third) {
    const __m512i a = _mm512_cvtepu8_epi32(lead), b = _mm512_cvtepu8_epi32(second), c = _mm512_cvtepu8_epi32(third);
    const __m512i low6 = _mm512_set1_epi32(0x3F);
    const __m512i two = _mm512_or_si512(_mm512_slli_epi32(_mm512_and_si512(a, _mm512_set1_epi32(0x1F)), 6),
                                        _mm512_and_si512(b, low6));
    const __m512i three = _mm512_or_si512(
        _mm512_or_si512(_mm512_slli_epi32(_mm512_and_si512(a, _mm512_set1_epi32(0x0F)), 12),
                        _mm512_slli_epi32(_mm512_and_si512(b, low6), 6)),
        _mm512_and_si512(c, low6));
    const __m512i cp = _mm512_mask_blend_epi32(_mm512_cmpge_epu32_mask(a, _mm512_set1_epi32(0xE0)), two, three);
    return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lanes, cp, looks, 2);
}

VM_WIDE inline __mmask16 firstLanes(unsigned count) {
    return static_cast<__mmask16>(_bzhi_u32(0xFFFF, count > 16 ? 16 : count));
}

// UnicodeCellsStep. Each block of 64 bytes starts with a character; the
// step takes those of the block before the first it cannot take or that
// goes on beyond the block, and goes on with the next block from there.
VM_WIDE std::size_t unicodeCellsWide(const std::uint8_t* p, std::size_t n, const std::uint16_t* looks,
                                     std::size_t mostColumns, UnicodeCellsRoom& room) {
    alignas(64) static constexpr std::uint8_t counting[64] = {
        1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
        23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44,
        45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64};
    const __m512i afterEach = _mm512_load_si512(counting);
    const __m512i eachBefore = _mm512_sub_epi8(afterEach, bytes(2));
    std::size_t i = 0;
    while (i < n && room.columns + 64 <= mostColumns) {
        const std::size_t left = n - i;
        // Bytes from n on read as 0, a control: the step stops before them.
        const __m512i v = _mm512_maskz_loadu_epi8(firstBytes(left), p + i);
        const __m512i v1 = _mm512_maskz_loadu_epi8(firstBytes(left - 1), p + i + 1);
        const __m512i v2 = _mm512_maskz_loadu_epi8(left < 2 ? 0 : firstBytes(left - 2), p + i + 2);
        const __mmask64 ascii = _mm512_cmpge_epi8_mask(v, _mm512_setzero_si512());
        const __mmask64 controls = _mm512_cmplt_epu8_mask(v, bytes(0x20)) | _mm512_cmpeq_epi8_mask(v, bytes(0x7F));
        const __mmask64 continuations = _mm512_cmplt_epi8_mask(v, bytes(-64));  // signed: 0x80-0xBF
        const __mmask64 threes = _mm512_cmpge_epu8_mask(v, bytes(0xE0)) & _mm512_cmplt_epu8_mask(v, bytes(0xF0));
        const __mmask64 leads = (_mm512_cmpge_epu8_mask(v, bytes(0xC2)) & _mm512_cmplt_epu8_mask(v, bytes(0xE0))) | threes;
        // E0 starts overlong forms below A0, ED surrogates from A0 on.
        const __mmask64 misfits = (_mm512_cmpeq_epi8_mask(v, bytes(0xE0)) & _mm512_cmplt_epu8_mask(v1, bytes(0xA0))) |
                                  (_mm512_cmpeq_epi8_mask(v, bytes(0xED)) & _mm512_cmpge_epu8_mask(v1, bytes(0xA0)));
        const __mmask64 called = leads << 1 | threes << 2;
        const __mmask64 missing = called & ~continuations;
        // Each at the start of a character, but for continuations called for
        // by none: the step takes no character that holds a stop.
        __mmask64 stops = controls | misfits | ~(ascii | continuations | leads) | (continuations & ~called) |
                          (leads & missing >> 1) | (threes & missing >> 2) | (leads & 1ull << 63) |
                          (threes & 1ull << 62);
        const __mmask64 looked = leads & (stops == 0 ? ~0ull : _bzhi_u64(~0ull, std::countr_zero(stops)));
        __m512i cp437 = v;
        __mmask64 wide = 0;
        if (looked != 0) {
            // At most 32: each character before the first stop has its bytes.
            const auto count = static_cast<unsigned>(_mm_popcnt_u64(looked));
            const __m512i a = _mm512_maskz_compress_epi8(looked, v), b = _mm512_maskz_compress_epi8(looked, v1),
                          c = _mm512_maskz_compress_epi8(looked, v2);
            const __m512i first = looksOf(looks, firstLanes(count), _mm512_castsi512_si128(a),
                                          _mm512_castsi512_si128(b), _mm512_castsi512_si128(c));
            __m512i second = _mm512_setzero_si512();
            if (count > 16)
                second = looksOf(looks, firstLanes(count - 16), _mm512_extracti32x4_epi32(a, 1),
                                 _mm512_extracti32x4_epi32(b, 1), _mm512_extracti32x4_epi32(c, 1));
            // The bytes of the characters in their order, and their widths.
            const __m256i found = _mm256_set_m128i(_mm512_cvtepi32_epi8(second), _mm512_cvtepi32_epi8(first));
            const __m256i widths = _mm256_set_m128i(_mm512_cvtepi32_epi8(_mm512_srli_epi32(second, 8)),
                                                    _mm512_cvtepi32_epi8(_mm512_srli_epi32(first, 8)));
            const __m512i placed = _mm512_maskz_expand_epi8(looked, _mm512_castsi256_si512(found));
            const __m512i width = _mm512_maskz_expand_epi8(looked, _mm512_castsi256_si512(widths));
            const __mmask64 narrow = _mm512_cmpeq_epi8_mask(width, bytes(0x81));
            wide = _mm512_cmpeq_epi8_mask(width, bytes(0x82)) & threes;
            stops |= looked & ~(narrow | wide);
            cp437 = _mm512_mask_blend_epi8(looked, v, placed);
            // The second column of a wide character shows its look-alike too.
            cp437 = _mm512_mask_blend_epi8(wide << 1, cp437, _mm512_permutexvar_epi8(eachBefore, cp437));
        }
        std::size_t taken = 64;
        if (stops != 0) {
            const int stop = std::countr_zero(stops);
            const std::uint64_t starts = ~continuations & (stop == 63 ? ~0ull : (2ull << stop) - 1);
            if (starts == 0) break;
            taken = static_cast<std::size_t>(63 - std::countl_zero(starts));
            if (taken == 0) break;
        }
        const __mmask64 inside = _bzhi_u64(~0ull, static_cast<unsigned>(taken));
        wide &= inside;
        const __mmask64 columns = (~continuations & inside) | wide << 1;
        // Where the character of each column ends.
        __m512i end = _mm512_mask_add_epi8(afterEach, leads, afterEach, bytes(1));
        end = _mm512_mask_add_epi8(end, threes, end, bytes(1));
        end = _mm512_mask_add_epi8(end, wide << 1, end, bytes(1));
        const __m512i columnEnds = _mm512_maskz_compress_epi8(columns, end);
        const auto made = static_cast<unsigned>(_mm_popcnt_u64(columns));
        _mm512_mask_storeu_epi8(room.text + room.size, inside, v);
        _mm512_mask_storeu_epi8(room.cp437 + room.columns, _bzhi_u64(~0ull, made),
                                _mm512_maskz_compress_epi8(columns, cp437));
        const __m512i offset = _mm512_set1_epi32(static_cast<int>(room.size));
        std::uint32_t* const e = room.ends + room.columns;
        _mm512_mask_storeu_epi32(e, firstLanes(made),
                                 _mm512_add_epi32(_mm512_cvtepu8_epi32(_mm512_castsi512_si128(columnEnds)), offset));
        if (made > 16) {
            _mm512_mask_storeu_epi32(
                e + 16, firstLanes(made - 16),
                _mm512_add_epi32(_mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(columnEnds, 1)), offset));
            _mm512_mask_storeu_epi32(
                e + 32, firstLanes(made > 32 ? made - 32 : 0),
                _mm512_add_epi32(_mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(columnEnds, 2)), offset));
            _mm512_mask_storeu_epi32(
                e + 48, firstLanes(made > 48 ? made - 48 : 0),
                _mm512_add_epi32(_mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(columnEnds, 3)), offset));
        }
        room.size += taken;
        room.columns += made;
        i += taken;
    }
    return i;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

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

}  // namespace

// The whole lines beside the narrow steps of SSE2.
const ReportSteps* avx512ReportSteps() {
    static const bool has = processorHasWideSteps();
    static const ReportSteps* const narrow = sse2ReportSteps();
    static const ReportSteps wide{narrow->decodeRun, narrow->scanBlocks, narrow->blockReach, decodeWide, countWide,
                                   unicodeCellsWide};
    return has ? &wide : nullptr;
}

#else

const ReportSteps* avx512ReportSteps() { return nullptr; }

#endif
