// Help files come from disk: any bytes must load and show without a crash,
// and what is loaded stays within 100 lines of 53 characters.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "common/help_viewer.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::filesystem::current_path(scratchFolder("qvhelpfuzz-"));
    writeFile("QVFUZZ.HLP", std::string_view(reinterpret_cast<const char*>(data), size));

    FuzzRun run;
    Runtime& rt = run.rt;
    rt.programName = "QVFUZZ";

    const int context = size > 0 ? data[0] % 10 : 0;
    std::vector<ShortString> lines;
    loadHelpSection(rt, "QVFUZZ.HLP", intText(context), lines);
    if (lines.size() > 100) __builtin_trap();
    for (const ShortString& line : lines)
        if (line.size() > 53) __builtin_trap();
    loadHelpSection(rt, "QVFUZZ.HLP", "H", lines);

    run.keys.add({Key::PgDn, Key::Down, Key::End, '8', Key::PgUp, '3', Key::Up, Key::Home, 'x', Key::Esc});
    showHelp(rt, context);
    return 0;
}
