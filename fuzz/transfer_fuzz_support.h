#pragma once
// The small world the transfer fuzz targets run commands and conditions
// in: a record file DATA.QVR of three fields and four records, and a
// worksheet BOOK.CMD of a few cells (one of them a command) as the input.
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "transfer/command.h"
#include "transfer/sources.h"
#include "transfer/test_sources.h"
#include "transfer/worksheet.h"

// Written once per process; lastRecord is the fourth record's 20 bytes.
inline void prepareTransferFiles(const std::filesystem::path& folder, const std::string& lastRecord) {
    static bool written = false;
    if (written) return;
    written = true;
    using namespace test_sources;
    const std::vector<std::string> records = {"AB    -20   Paris   ", "ab    12.50 Lyon    ", "      0     \x82vian   ",
                                              lastRecord};
    writeFile(folder / "DATA.QVR", recordFile({{"A", 'C', 6}, {"B", 'N', 6}, {"CITY", 'C', 8}}, records));
    writeFile(folder / "BOOK.CMD", worksheet(labelCell(0, 0, "Paris") + integerCell(1, 0, -20) +
                                             labelCell(0, 1, "QVR:DATA/F1") + labelCell(2, 2, "ab")));
}

// A batch run's transfer state with BOOK.CMD as the worksheet input.
struct TransferFuzzRun {
    FuzzRun run;
    WorksheetPass sheet{run.rt};
    SourceList sources{run.rt};
    TransferCounters counters;
    Transfer t{run.rt, sheet, sources, counters};

    TransferFuzzRun() {
        run.rt.batchMode = true;  // messages go on by themselves
        sheet.input = addWorksheetInput(sources, "BOOK.CMD");
        require(sheet.input != nullptr);
    }
};
