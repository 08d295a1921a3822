// The layout file reader on arbitrary text: what it accepts is written back
// as text that reads to the same layout and is written the same again, and
// every pattern of it can be asked about any line.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "prepare/layout_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::filesystem::current_path(scratchFolder("qvlay-fuzz-"));
    const std::string text(reinterpret_cast<const char*>(data), size);
    writeFile("L.LAY", text);
    FuzzRun run;
    RecordLayout layout;
    LayoutPatterns patterns;
    if (!loadLayoutFile(run.rt, "L.LAY", layout, patterns)) return 0;
    const ShortString written = layoutText(layout, patterns);
    RecordLayout again;
    LayoutPatterns patternsAgain;
    ShortString error;
    require(parseLayoutText(written, again, patternsAgain, error));
    require(layoutText(again, patternsAgain) == written);
    require(again.recordLength == layout.recordLength);
    for (const DescriptionRecord& f : layout.fields)
        require(f.lastLine < layout.header.height() && f.lastColumn < layout.header.width());
    const ShortString line = text.substr(0, 254);
    (void)patterns.recordStart.matches(line);
    (void)patterns.endLine.matches(line);
    for (const LinePattern& p : patterns.removed) (void)p.matches(line);
    for (const HeadingField& h : patterns.headings) require(h.firstColumn <= h.lastColumn);
    return 0;
}
