// Help files come from disk: any bytes must load and show without a crash,
// and what is loaded stays within 100 lines of 53 characters.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/help_viewer.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "platform/platform.h"

namespace {

bool enterScratchDirectory() {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("qvhelpfuzz-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    fs::current_path(dir);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool inScratchDirectory = enterScratchDirectory();
    (void)inScratchDirectory;
    {
        std::ofstream out("QVFUZZ.HLP", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    MemoryScreen screen;
    VirtualClock clock;
    ScriptKeyboard keys(&clock);
    PosixFileSystem files;
    CapturedConsole console;
    Platform platform{screen, keys, clock, files, console};
    Runtime rt(platform, {});
    initScreen(rt);
    rt.programName = "QVFUZZ";

    const int context = size > 0 ? data[0] % 10 : 0;
    std::vector<ShortString> lines;
    loadHelpSection(rt, "QVFUZZ.HLP", intText(context), lines);
    if (lines.size() > 100) __builtin_trap();
    for (const ShortString& line : lines)
        if (line.size() > 53) __builtin_trap();
    loadHelpSection(rt, "QVFUZZ.HLP", "H", lines);

    keys.add({Key::PgDn, Key::Down, Key::End, '8', Key::PgUp, '3', Key::Up, Key::Home, 'x', Key::Esc});
    showHelp(rt, context);
    return 0;
}
