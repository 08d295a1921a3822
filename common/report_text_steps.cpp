/*
 * One shared pointer holds the steps in use; while null, the next reportSteps() call sets it to
 * the widest set available.
 */
#include "common/report_text_steps.h"

const ReportSteps* reportStepsInUse = nullptr;

const ReportSteps& chooseReportSteps() {
    // Probed once; later calls only restore the pointer.
    static const ReportSteps& widest = []() -> const ReportSteps& {
        if (const ReportSteps* wide = avx512ReportSteps()) return *wide;
        if (const ReportSteps* sse2 = sse2ReportSteps()) return *sse2;
        return scalarReportSteps();
    }();
    reportStepsInUse = &widest;
    return widest;
}

void useReportSteps(const ReportSteps* steps) { reportStepsInUse = steps; }

void allowWideReportSteps(bool allowed) {
    const ReportSteps* sse2 = sse2ReportSteps();
    // Null brings back the widest at next use.
    useReportSteps(allowed ? nullptr : sse2 ? sse2 : &scalarReportSteps());
}

// Null under the scalar and SSE2 sets.
UnicodeCellsStep unicodeCellsStep() { return reportSteps().unicodeCells; }
