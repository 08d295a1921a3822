#include "common/report_text.h"

#include <bit>
#include <cstring>
#include <memory>

#include "common/report_text_steps.h"
#include "platform/dos_file_system.h"

namespace {
constexpr std::uint8_t ctrlZ = 26;
}  // namespace

bool Utf8ToCp437::decodesWhole() { return reportSteps().decodeWhole != nullptr; }

bool Utf8ToCp437::decodeWhole(const std::uint8_t* p, std::size_t n, std::uint8_t* out, std::size_t& produced) {
    const auto decode = reportSteps().decodeWhole;
    return decode != nullptr && decode(p, n, out, produced);
}

std::size_t Utf8ToCp437::decodeRun(const std::uint8_t* p, std::size_t n, std::uint8_t* out, std::size_t& produced) {
    return reportSteps().decodeRun(p, n, out, produced);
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
            leastLf = std::min<std::uint8_t>(leastLf, b ^ reportLF);
            leastCr = std::min<std::uint8_t>(leastCr, b ^ reportCR);
        }
        everyChunkEnds &= leastLf == 0 || leastCr == 0;
    }
    for (std::size_t k = whole; k < n; ++k) all |= data[k];
    return (all & 0x80) == 0 && everyChunkEnds;
}

bool isLineEnd(std::uint8_t b) { return b == reportCR || b == reportLF; }
}  // namespace

// Most reports are ASCII with short lines: in a piece whose every 128
// bytes hold a line end, only the first and the last line may be long,
// since a line longer than longestReportLine would hold 128 bytes without one.
// Without TAB no line is wider than its bytes, so such a piece needs a look
// only at those two lines.
void ReportScanner::plainPiece(const std::uint8_t* data, std::size_t n) {
    std::size_t first = 0;
    while (!isLineEnd(data[first])) ++first;
    std::size_t last = n;
    while (!isLineEnd(data[last - 1])) --last;
    bytesWidth_ = advanceWidth(bytesWidth_ + static_cast<std::int64_t>(first), reportLF, bytesCut_);
    utf8Width_ = advanceWidth(utf8Width_ + static_cast<std::int64_t>(first), reportLF, utf8Cut_);
    bytesWidth_ = utf8Width_ = static_cast<std::int64_t>(n - last);
}

// A piece that may hold UTF-8: the lines between its first and its last
// are counted the quick way when they can be.
void ReportScanner::utf8Piece(const std::uint8_t* data, std::size_t n) {
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(data, reportLF, n));
    const auto* cr = static_cast<const std::uint8_t*>(std::memchr(data, reportCR, end ? end - data : n));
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
    const auto countLines = reportSteps().countLines;
    std::int64_t characters = 0, replaced = 0;
    if (countLines == nullptr || !countLines(p, n, characters, replaced)) return false;
    decoder_.nonAscii += characters;
    decoder_.replaced += replaced;
    return true;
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
    // Small pieces are taken apart byte by byte. A report whose first
    // pieces hold UTF-8 has it throughout, mostly; a piece that goes on with
    // a character has its first line taken apart so.
    const bool whole = n >= 2 * chunk;
    const bool utf8SoFar = decoder_.nonAscii > 0 && decoder_.invalid == 0;
    if (whole && !decoder_.pending() && !utf8SoFar && plainWithLineEnds(data, n))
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

// Bytes from 0x0E up are one column and end no line.
void ReportScanner::scanBytes(const std::uint8_t* data, std::size_t n) {
    for (std::size_t i = 0; i < n;) {
        const std::size_t j = runOf(data, i, n, 0x0E, true);
        bytesWidth_ += static_cast<std::int64_t>(j - i);
        if (j == n) break;
        countControl(result_, bytesWidth_, bytesCut_, data[j]);
        i = j + 1;
    }
}

namespace {

// One byte below 0x0E or from 0x80 on at pass.p[pass.i] while nothing is
// pending: false when it is left to the decoder.
inline bool tellOne(Utf8Pass& pass) {
    const std::uint8_t b = pass.p[pass.i];
    if (b < 0x80) {
        pass.bytesWidth += static_cast<std::int64_t>(pass.i - pass.plain);
        pass.control(b);
        pass.utf8Width = advanceWidth(pass.utf8Width, b, pass.utf8Cut);
        pass.plain = ++pass.i;
        return true;
    }
    std::uint16_t cell;
    if (!wholeCharacter(pass.cells(), pass.p, pass.i, pass.n, cell)) return false;
    ++pass.characters;
    pass.replaced += (cell & replacedBit) != 0;
    pass.utf8Width += (cell & columnBit) != 0;
    return true;
}

// The byte at pass.p[pass.i] through the decoder.
inline void feedOne(Utf8Pass& pass) {
    const std::uint8_t b = pass.p[pass.i];
    if (b < 0x0E) {
        pass.bytesWidth += static_cast<std::int64_t>(pass.i - pass.plain);
        pass.control(b);
        pass.plain = pass.i + 1;
    }
    pass.decoder.feed(b, [&pass](std::uint8_t c) { pass.utf8Width = advanceWidth(pass.utf8Width, c, pass.utf8Cut); });
    ++pass.i;
}

}  // namespace

// Both readings up to the byte that shows the text is no UTF-8, or to the
// end; returns the bytes read. The characters of two and three bytes and
// the bytes of one are told here (many at once where the steps in use
// can), the rest by the decoder.
std::size_t ReportScanner::scanUtf8(const std::uint8_t* p, std::size_t n) {
    const ReportSteps& steps = reportSteps();
    Utf8Pass pass{p, n, decoder_, result_, bytesWidth_, bytesCut_, utf8Width_, utf8Cut_};
    while (pass.i < n) {
        if (!decoder_.pending()) {
            if (steps.scanBlocks != nullptr && pass.i + steps.blockReach <= n) {
                steps.scanBlocks(pass);
                if (decoder_.invalid != 0 || pass.i == n) break;
            }
            const std::size_t j = runOf(p, pass.i, n, 0x0E, false);
            pass.utf8Width += static_cast<std::int64_t>(j - pass.i);
            pass.i = j;
            if (j == n) break;
            if (tellOne(pass)) continue;
        }
        feedOne(pass);
        if (decoder_.invalid != 0) break;
    }
    result_ = pass.found;
    bytesWidth_ = pass.bytesWidth + static_cast<std::int64_t>(pass.i - pass.plain);
    bytesCut_ = pass.bytesCut;
    utf8Width_ = pass.utf8Width;
    utf8Cut_ = pass.utf8Cut;
    decoder_.nonAscii += pass.characters;
    decoder_.replaced += pass.replaced;
    return pass.i;
}

ReportScan ReportScanner::finish() {
    // The trailing Ctrl-Z bytes all lie on the last line.
    bytesWidth_ -= ctrlZ_;
    utf8Width_ -= ctrlZ_;
    decoder_.finish([this](std::uint8_t c) { utf8Width_ = advanceWidth(utf8Width_, c, utf8Cut_); });
    advanceWidth(bytesWidth_, reportLF, bytesCut_);
    advanceWidth(utf8Width_, reportLF, utf8Cut_);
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
