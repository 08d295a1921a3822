// What the fuzz targets share: a run of the suite's code on a memory screen
// and the real file system, a scratch folder, and reading and writing its
// files.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/runtime.h"
#include "common/screen.h"
#include "platform/platform.h"

// A broken promise ends the fuzzer with a crash it reports.
inline void require(bool condition) {
    if (!condition) std::abort();
}

// The process's own folder in the temporary directory, made on the first
// call; a fuzz target names it with one prefix.
inline const std::filesystem::path& scratchFolder(const char* prefix) {
    static const std::filesystem::path folder = [prefix] {
        std::filesystem::path d =
            std::filesystem::temp_directory_path() / (prefix + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return folder;
}

inline void writeFile(const std::filesystem::path& name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::filesystem::path& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A scripted keyboard runs on the run's virtual clock.
template <class Keys>
Keys keyboardOn(VirtualClock& clock) {
    if constexpr (std::is_constructible_v<Keys, VirtualClock*>)
        return Keys{&clock};
    else
        return Keys{};
}

// One run, its screen set up.
template <class Keys>
struct BasicFuzzRun {
    MemoryScreen screen;
    VirtualClock clock;
    Keys keys = keyboardOn<Keys>(clock);
    PosixFileSystem files;
    CapturedConsole console;
    Platform platform{screen, keys, clock, files, console};
    Runtime rt{platform, {}};
    BasicFuzzRun() { initScreen(rt); }
};
using FuzzRun = BasicFuzzRun<ScriptKeyboard>;
