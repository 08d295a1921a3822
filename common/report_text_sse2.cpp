// The steps of SSE2 (every x86-64 processor has it): 16 or 32 bytes at once.
#include "common/report_text_steps.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <algorithm>
#include <bit>

namespace {

// Plain bytes from p[i] on are copied sixteen at a time, more than the run:
// the next character overwrites the rest. Stops at the first byte below
// 0x0E or from 0x80 on, or at n or beyond it (the bytes from n on may pass
// for text).
inline void copyPlain(const std::uint8_t* p, std::size_t n, std::uint8_t* out, std::size_t& i, std::size_t& o) {
    const __m128i lastControl = _mm_set1_epi8(0x0D);
    while (i < n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), v);
        // Signed: the bytes from 0x80 on are below 0x0D too.
        const unsigned plain = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, lastControl)));
        if (plain != 0xFFFF) {
            // ~plain is never 0.
            const auto k = static_cast<std::size_t>(__builtin_ctz(~plain));
            i += k;
            o += k;
            return;
        }
        i += 16;
        o += 16;
    }
}

// A character takes a byte or more and gives one or none, so o never
// passes i.
std::size_t decodeRun(const std::uint8_t* p, std::size_t n, std::uint8_t* out, std::size_t& produced) {
    const Cp437Tables& t = cp437Tables();
    std::size_t i = 0, o = 0;
    for (;;) {
        copyPlain(p, n, out, i, o);
        if (i >= n) {
            o -= i - n;
            i = n;
            break;
        }
        if (p[i] < 0x80 || !decodeCharacters(t, p, i, n, out, o)) break;
    }
    produced = o;
    return i;
}

inline std::uint32_t bits(__m128i low, __m128i high) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(low)) | static_cast<std::uint32_t>(_mm_movemask_epi8(high))
                                                                    << 16;
}

// A block is 32 bytes; the byte after its last is looked at too, and a
// character begun at its end may go on into the next.
constexpr std::size_t blockBytes = 32;
constexpr std::size_t blockReach = blockBytes + 2;

// What the blocks read so far have told.
struct BlockSums {
    std::size_t seg;               // the bytes before are in both widths
    std::uint64_t sums = 0;        // Cp437Tables::counts() of the characters told
    std::uint64_t fewerAtSeg = 0;  // the columns fewer among them before seg
    std::uint32_t lastThree = 0;   // the bytes of the last character of three told, and its counts
    std::uint64_t lastThreeCounts = 0;
    std::uint64_t carried = 0;  // continuation bytes called for by the block before
};

// Whether the bytes 0x80-0xBF among v0 and v1 (high marks those from 0x80
// on) are the very continuation bytes that the first bytes call for, with
// those the block before called for; firsts takes the first bytes of the
// characters.
inline bool continuationsCalledFor(__m128i v0, __m128i v1, std::uint32_t high, std::uint64_t& carried,
                                   std::uint32_t& firsts) {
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
    if ((high & ~static_cast<std::uint32_t>(two)) != static_cast<std::uint32_t>(called)) return false;
    carried = called >> 32;
    firsts = static_cast<std::uint32_t>(two);
    return true;
}

// The control byte at p[k], the events of its block from `base` on: the
// bytes before it are in both widths.
inline void tellControl(Utf8Pass& pass, BlockSums& s, std::size_t k, std::size_t base, std::uint32_t& events) {
    const std::uint8_t b = pass.p[k];
    const auto bytes = static_cast<std::int64_t>(k - s.seg);
    pass.bytesWidth += bytes;
    pass.control(b);
    const std::uint64_t fewer = (s.sums & Cp437Tables::fewerMask) - s.fewerAtSeg;
    pass.utf8Width = advanceWidth(pass.utf8Width + bytes - static_cast<std::int64_t>(fewer), b, pass.utf8Cut);
    s.fewerAtSeg += fewer;
    s.seg = k + 1;
    // The LF of a CR LF ends no line that is not empty.
    if (b == reportCR && (events & (2u << (k - base))) != 0 && pass.p[k + 1] == reportLF) {
        events &= events - 1;
        s.seg = k + 2;
    }
}

// The character of three bytes at p[k] (first byte E1-EF, not ED). A rule
// of box drawing repeats one character: its counts are looked up once.
inline void tellThree(const Cp437Tables& t, BlockSums& s, const std::uint8_t* p) {
    const std::uint32_t bytes = p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
    if (bytes != s.lastThree) {
        s.lastThree = bytes;
        s.lastThreeCounts = Cp437Tables::counts(threeByteCell(t, p[0], p[1], p[2]), 3);
    }
    s.sums += s.lastThreeCounts;
}

// The line ends, TABs, other controls and first bytes of characters of the
// block at base, one by one; false at one left to the byte-by-byte way,
// `end` telling where. t is null while the text is ASCII.
inline bool tellEvents(Utf8Pass& pass, BlockSums& s, const Cp437Tables* t, std::size_t base, std::uint32_t events,
                       std::size_t& end) {
    for (; events != 0; events &= events - 1) {
        const std::size_t k = base + static_cast<std::size_t>(std::countr_zero(events));
        const std::uint8_t* c = pass.p + k;
        if (c[0] - 0xC2u <= 0xDFu - 0xC2u) {
            // Its continuation byte is checked already, or with the next
            // block when it is the last: the mask keeps the index in the
            // table meanwhile.
            s.sums += t->twoBytes[((c[0] << 6) + c[1] - ((0xC0u << 6) + 0x80u)) & 0x7FFu];
        } else if (c[0] < 0x80) {
            tellControl(pass, s, k, base, events);
        } else if (c[0] - 0xE1u <= 0xEFu - 0xE1u && c[0] != 0xED) {
            tellThree(*t, s, c);  // k + 2 < base + blockReach <= n
        } else {
            end = k;
            return false;
        }
    }
    return true;
}

// Where the blocks end, at base, too near the end of what they may read:
// after the continuation bytes of a character begun before, up to one that
// is none (a fault, left to the byte-by-byte way that tells it as a byte).
inline std::size_t endOfCarried(Utf8Pass& pass, std::uint64_t carried, std::size_t base) {
    std::size_t k = base;
    for (; (carried & 1) != 0; carried >>= 1, ++k) {
        if ((pass.p[k] & 0xC0) != 0x80) {
            ++pass.decoder.invalid;
            break;
        }
    }
    return k;
}

// Only line ends, TABs, other controls and the first bytes of characters
// are looked at one by one: every other byte below 0x80 is one column,
// and a character of k bytes takes k - 1 columns fewer than its bytes, k
// when it has no width. The continuation bytes must be the very ones that
// the first bytes call for, or the text is no UTF-8.
void scanBlocks(Utf8Pass& pass) {
    BlockSums s{pass.i};
    pass.bytesWidth += static_cast<std::int64_t>(pass.i - pass.plain);
    const Cp437Tables* t = nullptr;
    const __m128i least = _mm_set1_epi8(0x0E);
    // Each sum of Cp437Tables::counts() stays below 2^21 over a megabyte.
    const std::size_t last = std::min(pass.n, pass.i + (std::size_t{1} << 20));
    std::size_t end = pass.i;
    for (std::size_t base = pass.i;; base += blockBytes) {
        if (base + blockReach > last) {
            end = endOfCarried(pass, s.carried, base);
            break;
        }
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pass.p + base));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pass.p + base + 16));
        // Signed: the bytes from 0x80 on are below 0x0E too.
        const std::uint32_t below = bits(_mm_cmplt_epi8(v0, least), _mm_cmplt_epi8(v1, least));
        if ((below | s.carried) == 0) continue;
        const std::uint32_t high = bits(v0, v1);
        std::uint32_t firsts = 0;
        if ((high | s.carried) != 0) {
            if (!continuationsCalledFor(v0, v1, high, s.carried, firsts)) {
                ++pass.decoder.invalid;
                end = base;
                break;
            }
            t = &pass.cells();
        }
        if (!tellEvents(pass, s, t, base, firsts | (below & ~high), end)) break;
    }
    pass.utf8Width += static_cast<std::int64_t>(end - s.seg) -
                      static_cast<std::int64_t>((s.sums & Cp437Tables::fewerMask) - s.fewerAtSeg);
    pass.characters += static_cast<std::int64_t>((s.sums >> Cp437Tables::charactersShift) &
                                                 Cp437Tables::charactersMask);
    pass.replaced += static_cast<std::int64_t>(s.sums >> Cp437Tables::replacedCountShift);
    pass.plain = s.seg;
    pass.i = end;
}

}  // namespace

const ReportSteps* sse2ReportSteps() {
    static constexpr ReportSteps steps{decodeRun, scanBlocks, blockReach, nullptr, nullptr, nullptr};
    return &steps;
}

#else

const ReportSteps* sse2ReportSteps() { return nullptr; }

#endif
