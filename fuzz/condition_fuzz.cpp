// The condition parser on arbitrary texts, against a small source and a
// worksheet of a few cells: the first byte sets repetition, direction, step,
// D and U, the rest is the condition. What parses must name fields of the
// source and test every record; the comparison must be an order: each
// operator agrees with its opposite and with the operands swapped.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/transfer_fuzz_support.h"
#include "transfer/conditions.h"

namespace {

namespace fs = std::filesystem;
using namespace test_sources;


void checkOrder(const ShortString& a, const ShortString& b, bool upper) {
    const bool greater = compareTexts(a, Comparison::greater, b, upper);
    const bool less = compareTexts(a, Comparison::less, b, upper);
    const bool equal = compareTexts(a, Comparison::equal, b, upper);
    require(greater + less + equal == 1);
    require(compareTexts(a, Comparison::greaterOrEqual, b, upper) == !less);
    require(compareTexts(a, Comparison::lessOrEqual, b, upper) == !greater);
    require(compareTexts(a, Comparison::notEqual, b, upper) == !equal);
    require(compareTexts(b, Comparison::less, a, upper) == greater);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 256) return 0;
    const fs::path folder = scratchFolder("qvcond-fuzz-");
    fs::current_path(folder);
    prepareTransferFiles(folder, "A\"B[  +7    AB      ");
    TransferFuzzRun fuzz;
    WorksheetPass& sheet = fuzz.sheet;
    SourceList& sources = fuzz.sources;
    TransferCounters& counters = fuzz.counters;
    Transfer& t = fuzz.t;
    require(openSource(sources, "DATA"));

    const std::uint8_t flags = data[0];
    counters.repetition = flags & 3;
    sheet.direction = flags & 4 ? 'H' : 'V';
    counters.step = flags & 8 ? 2 : 1;
    counters.upperCaseCompare = flags & 16;
    CommandState state;
    state.repeatMode = flags & 32;
    const ShortString text(reinterpret_cast<const char*>(data + 1), size - 1);

    const bool parsed = parseCondition(t, state, text);
    require(parsed == state.ok);
    require(state.conditions.size() == (parsed ? 1u : 0u));
    if (parsed) {
        const Condition& c = state.conditions.front();
        const int fields = static_cast<int>(currentTable(sources).fields.size());
        require(c.leftField >= 1 && c.leftField <= fields);
        require(!c.fieldToField || (c.rightField >= 1 && c.rightField <= fields));
        SourceEntry& e = currentSource(sources);
        for (int n = 1; n <= e.table.recordCount; ++n) {
            e.recordPosition = e.table.dataStart + (n - 1) * e.table.recordLength;
            state.newRecord = true;
            recordMeetsConditions(t, state);
            ShortString value = readSourceField(sources, e.table.fields[c.leftField - 1], true);
            ShortString operand = c.fieldToField ? readSourceField(sources, e.table.fields[c.rightField - 1], true)
                                                 : c.operand;
            alignForComparison(value, operand);
            require(value.size() == operand.size());
            checkOrder(value, operand, counters.upperCaseCompare);
        }
    }
    checkOrder(text, text.substr(0, text.size() / 2), counters.upperCaseCompare);
    closeSource(sources);
    releaseAllSources(sources);
    return 0;
}
