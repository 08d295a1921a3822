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
#include <vector>

#include "common/runtime.h"
#include "common/screen.h"
#include "platform/platform.h"
#include "platform/testing/captured_console.h"
#include "platform/testing/script_keyboard.h"
#include "platform/testing/virtual_clock.h"

// A broken promise ends the fuzzer with a crash it reports.
inline void require(bool condition) {
    if (!condition) std::abort();
}

// The folder the fuzzer was started in, before any target changes into
// its scratch folder.
inline const std::filesystem::path& startFolder() {
    static const std::filesystem::path folder = std::filesystem::current_path();
    return folder;
}

// The process's own folder in the temporary directory, made on the first
// call and removed when the process ends normally; a fuzz target names it
// with one prefix.
inline const std::filesystem::path& scratchFolder(const char* prefix) {
    struct Scratch {
        std::filesystem::path path;
        ~Scratch() {
            std::error_code ec;
            std::filesystem::current_path(startFolder(), ec);
            std::filesystem::remove_all(path, ec);
        }
    };
    startFolder();
    static const Scratch folder{[prefix] {
        std::filesystem::path d = std::filesystem::temp_directory_path() /
                                  (prefix + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(d);
        return d;
    }()};
    return folder.path;
}

// Before libFuzzer reads its flags: crash files go to the folder it was
// started in unless -artifact_prefix says otherwise, and corpus folders
// given relative to it stay where they are when a target changes into its
// scratch folder.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<std::string> texts;
    static std::vector<char*> args;
    const std::filesystem::path& start = startFolder();
    bool hasPrefix = false;
    for (int i = 0; i < *argc; ++i) {
        std::string a = (*argv)[i];
        if (a.rfind("-artifact_prefix=", 0) == 0) hasPrefix = true;
        if (i > 0 && !a.empty() && a[0] != '-' && std::filesystem::path(a).is_relative()) a = (start / a).string();
        texts.push_back(a);
    }
    if (!hasPrefix) texts.push_back("-artifact_prefix=" + start.string() + "/");
    for (std::string& t : texts) args.push_back(t.data());
    args.push_back(nullptr);
    *argc = static_cast<int>(texts.size());
    *argv = args.data();
    return 0;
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
