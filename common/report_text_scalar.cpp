// The steps of plain C++, for any processor: a byte at a time.
#include "common/report_text_steps.h"

namespace {

std::size_t decodeRun(const std::uint8_t* p, std::size_t n, std::uint8_t* out, std::size_t& produced) {
    const Cp437Tables& t = cp437Tables();
    std::size_t i = 0, o = 0;
    for (;;) {
        while (i < n && p[i] - 0x0Eu < 0x80u - 0x0Eu) out[o++] = p[i++];
        if (i >= n || p[i] < 0x80 || !decodeCharacters(t, p, i, n, out, o)) break;
    }
    produced = o;
    return i;
}

}  // namespace

const ReportSteps& scalarReportSteps() {
    static constexpr ReportSteps steps{decodeRun, nullptr, 0, nullptr, nullptr, nullptr};
    return steps;
}
