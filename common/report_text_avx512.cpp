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
    static const ReportSteps wide{narrow->decodeRun, narrow->scanBlocks, narrow->blockReach, decodeWide, countWide};
    return has ? &wide : nullptr;
}

#else

const ReportSteps* avx512ReportSteps() { return nullptr; }

#endif
