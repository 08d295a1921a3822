// Transfer commands of arbitrary text after "QVR:", executed in batch mode
// against a small record file and a worksheet of a few cells, then
// repeated twice from what the first execution saved. Every cell written
// must lie inside the worksheet and be counted; the saved command must say
// what the repetitions apply; splitting must use up the text.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/transfer_fuzz_support.h"

namespace {

namespace fs = std::filesystem;
using namespace test_sources;


int wordAt(const std::string& s, std::size_t p) {
    return static_cast<unsigned char>(s[p]) | (static_cast<unsigned char>(s[p + 1]) << 8);
}

// The cell records of the output; each inside the worksheet.
long cellRecords(const std::string& bytes) {
    long cells = 0;
    std::size_t p = 0;
    while (p + 4 <= bytes.size()) {
        const int op = wordAt(bytes, p);
        const std::size_t length = static_cast<std::size_t>(wordAt(bytes, p + 2));
        require(p + 4 + length <= bytes.size());
        if (op == opcode::integer || op == opcode::number || op == opcode::label || op == opcode::formula) {
            require(length >= 5);
            const auto column = static_cast<std::int16_t>(wordAt(bytes, p + 5));
            const auto row = static_cast<std::int16_t>(wordAt(bytes, p + 7));
            require(column >= 0 && column < worksheetColumns && row >= 0 && row < worksheetRows);
            ++cells;
        }
        p += 4 + length;
    }
    require(p == bytes.size());
    return cells;
}

// The parameters the saved command holds, split as a command is split.
std::vector<ShortString> savedCommandParameters(const ShortString& saved) {
    ShortString remaining = saved.substr(saved.find('/') + 1);
    std::vector<ShortString> parameters;
    while (!remaining.empty()) {
        ShortString p = takeParameter(remaining);
        trim(p);
        if (!p.empty()) parameters.push_back(p);
    }
    return parameters;
}

bool startsOrEndsWithSlash(const std::vector<ShortString>& parameters) {
    for (const ShortString& p : parameters)
        if (p.front() == '/' || p.back() == '/') return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 251) return 0;
    const fs::path folder = scratchFolder("qvcmd-fuzz-");
    fs::current_path(folder);
    prepareTransferFiles(folder, "A/B[  +7    AB      ");
    const ShortString text(reinterpret_cast<const char*>(data), size);

    // Splitting ends, and takes no more than it was given.
    ShortString remaining = text;
    std::size_t taken = 0;
    while (!remaining.empty()) {
        const std::size_t before = remaining.size();
        taken += takeParameter(remaining).size();
        require(remaining.size() < before);
    }
    require(taken <= text.size());
    const Span span = parseSpan(text);
    require(!span.fromIsName || span.fromName.size() >= 10);
    require(!span.toIsName || span.toName.size() >= 10);

    TransferFuzzRun fuzz;
    activateWindow(fuzz.run.rt, makeWindow(fuzz.run.rt, 2, 4, 79, 22, Origin::Screen));
    WorksheetPass& sheet = fuzz.sheet;
    SourceList& sources = fuzz.sources;
    TransferCounters& counters = fuzz.counters;
    Transfer& t = fuzz.t;
    writeFile(folder / "OUT.WK1", "");
    sheet.outputName = sheet.outputFile = "OUT.WK1";
    require(sheet.output.openOutput("OUT.WK1", false));
    sheet.outputOpen = true;
    sheet.commandColumn = 2;
    sheet.commandRow = 1;

    const bool succeeded = executeCommand(t, "QVR:" + text);
    if (succeeded) {
        const std::vector<ShortString> shown = savedCommandParameters(counters.savedCommand);
        if (!startsOrEndsWithSlash(counters.savedParameters)) require(shown == counters.savedParameters);
        const ShortString saved = counters.savedCommand;
        for (counters.repetition = 1; counters.repetition <= 2; ++counters.repetition) {
            executeCommand(t, "QVR:" + text);
            require(counters.savedCommand == saved);
        }
    }
    sheet.output.closeOutput();
    const long cells = cellRecords(readFile(folder / "OUT.WK1"));
    require(cells <= counters.totalCellsTransferred);
    require(counters.totalCellsTransferred - cells <= 3);  // one refused cell per execution at most
    releaseAllSources(sources);
    return 0;
}
