#pragma once
// The steps that read many bytes of a report at once, one set for each
// instruction set (common/report_text_scalar.cpp, _sse2.cpp, _avx512.cpp),
// chosen once, at first use, by what the processor has. Each set gives
// what the others give; only the speed differs.
#include <cstddef>
#include <cstdint>

#include "common/report_text_cells.h"

constexpr std::uint8_t reportCR = 13;
constexpr std::uint8_t reportLF = 10;

// A line's width after the character c; a line end starts the next one,
// and counts in `cut` a line that was longer than a report line may be.
inline std::int64_t advanceWidth(std::int64_t width, std::uint8_t c, std::int64_t& cut) {
    if (c == reportCR || c == reportLF) {
        if (width > longestReportLine) ++cut;
        return 0;
    }
    if (c == '\t') return (width / reportTabWidth + 1) * reportTabWidth;
    return width + 1;
}

// A byte below 0x0E of a report read byte by byte.
inline void countControl(ReportScan& result, std::int64_t& width, std::int64_t& cut, std::uint8_t b) {
    if (b == 0) result.binary = true;
    if (b == '\t') result.tabs = true;
    width = advanceWidth(width, b, cut);
}

// The pass at opening over the bytes p[0, n) of a piece, read byte by byte
// and as UTF-8 at once (ReportScanner::scanUtf8): what it has told so far.
struct Utf8Pass {
    const std::uint8_t* p;
    std::size_t n;
    Utf8ToCp437& decoder;     // its invalid counts the faults found
    ReportScan found;         // binary and tabs as found so far
    std::int64_t bytesWidth;  // the current line read byte by byte, and the lines cut
    std::int64_t bytesCut;
    std::int64_t utf8Width;  // the current line read as UTF-8, and the lines cut
    std::int64_t utf8Cut;
    std::size_t i = 0;            // the next byte
    std::size_t plain = 0;        // bytes [plain, i) are not yet in bytesWidth: each is one column
    std::int64_t characters = 0;  // of two bytes or more in this piece, and those replaced
    std::int64_t replaced = 0;
    const Cp437Tables* builtCells = nullptr;  // not built while the text is ASCII

    const Cp437Tables& cells() {
        if (builtCells == nullptr) builtCells = &cp437Tables();
        return *builtCells;
    }
    void control(std::uint8_t b) { countControl(found, bytesWidth, bytesCut, b); }
};

// One set of steps.
struct ReportSteps {
    // Utf8ToCp437::decodeRun.
    std::size_t (*decodeRun)(const std::uint8_t* p, std::size_t n, std::uint8_t* out, std::size_t& produced);
    // Tells the bytes from pass.i on, moving pass.i, until a byte that
    // shows the text is no UTF-8 (counted in pass.decoder.invalid), one
    // left to the byte-by-byte way, or too near the end; only when at
    // least blockReach bytes are left. Null where the set has none.
    void (*scanBlocks)(Utf8Pass& pass);
    std::size_t blockReach;
    // Utf8ToCp437::decodeWhole; null where the set has none.
    bool (*decodeWhole)(const std::uint8_t* p, std::size_t n, std::uint8_t* out, std::size_t& produced);
    // Whether p[0, n), whole lines, holds no NUL and no TAB, no line longer
    // than longestReportLine and only characters of one to three bytes,
    // whole and well formed past doubt; when so, how many characters of
    // two bytes or more it holds and how many of them are replaced. Null
    // where the set has none.
    bool (*countLines)(const std::uint8_t* p, std::size_t n, std::int64_t& characters, std::int64_t& replaced);
    // unicodeCellsStep(); null where the set has none.
    UnicodeCellsStep unicodeCells;
};

// Each set, where it is built and the processor has it.
const ReportSteps& scalarReportSteps();
const ReportSteps* sse2ReportSteps();
const ReportSteps* avx512ReportSteps();

// The set in use: the widest the processor has, unless the tests ask for
// another (null: the widest again).
extern const ReportSteps* reportStepsInUse;
const ReportSteps& chooseReportSteps();
inline const ReportSteps& reportSteps() {
    const ReportSteps* steps = reportStepsInUse;
    return steps != nullptr ? *steps : chooseReportSteps();
}
void useReportSteps(const ReportSteps* steps);
