// The description loader on arbitrary bytes: what it accepts must be a
// layout the extraction can trust, and must come back unchanged through a
// save and a second load; the probe must agree with the first record.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "prepare/description_file.h"

namespace {

namespace fs = std::filesystem;

// Leaves out decimals and integerWidth, which requireTrustworthy has already held to 0 for the
// first load.
bool sameRecord(const DescriptionRecord& a, const DescriptionRecord& b) {
    return a.name == b.name && a.kind == b.kind && a.firstLine == b.firstLine && a.lastLine == b.lastLine &&
           a.firstColumn == b.firstColumn && a.lastColumn == b.lastColumn;
}

// The header counts lines and columns from 1, while a field counts them from 0 within the record.
// That is why a field's last line must stay below height() and its last column below width().
void requireTrustworthy(const RecordLayout& layout) {
    const DescriptionRecord& h = layout.header;
    require(isValidHeader(h));
    require(h.firstLine >= 1 && h.firstLine <= h.lastLine && h.firstColumn >= 1 && h.firstColumn <= h.lastColumn);
    require(layout.fieldCount == static_cast<std::int32_t>(layout.fields.size()));
    std::int32_t length = 0;
    for (const DescriptionRecord& f : layout.fields) {
        require(f.name.size() <= static_cast<std::size_t>(fieldNameMax));
        require(f.kind == 'N' && f.decimals == 0 && f.integerWidth == 0);
        require(0 <= f.firstLine && f.firstLine <= f.lastLine && f.lastLine < h.height());
        require(0 <= f.firstColumn && f.firstColumn <= f.lastColumn && f.lastColumn < h.width());
        length += f.length();
    }
    require(layout.recordLength == length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fs::current_path(scratchFolder("qvdes-fuzz-"));
    writeFile("F.DES", std::string_view(reinterpret_cast<const char*>(data), size));
    FuzzRun run;
    RecordLayout layout;
    const bool loaded = loadDescription(run.rt, "F.DES", layout);

    DescriptionRecord first;
    DescriptionBytes head{};
    // A file shorter than one record leaves head zeroed, and the && chain below then stops before
    // decoding it.
    const bool whole = size >= head.size();
    if (whole) std::copy(data, data + head.size(), head.begin());
    const bool validHeader = whole && decodeDescriptionRecord(head, first) && isValidHeader(first);
    require(probeDescription(run.rt, "F.DES", true) == validHeader);
    // This holds in one direction only: a file with a valid header may still be refused for what
    // follows it, and must then leave no fields behind.
    if (loaded) require(validHeader);
    if (!loaded) {
        require(layout.fields.empty());
        return 0;
    }

    requireTrustworthy(layout);
    // The save gets a copy, so the comparisons below use the layout as first loaded, whatever the
    // save does to its argument.
    RecordLayout again = layout;
    require(saveDescription(run.rt, again, "G.DES"));
    RecordLayout reloaded;
    require(loadDescription(run.rt, "G.DES", reloaded));
    require(reloaded.fields.size() == layout.fields.size());
    for (std::size_t i = 0; i < layout.fields.size(); ++i) require(sameRecord(reloaded.fields[i], layout.fields[i]));
    // The header's kind is not compared with the first load's, because a save writes the letter of
    // savedModeOf(mode), which may differ from the one read.
    require(reloaded.header.kind == modeLetter(savedModeOf(layout.mode)));
    return 0;
}
