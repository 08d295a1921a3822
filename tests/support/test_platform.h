#pragma once
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/runtime.h"
#include "platform/platform.h"
#include "platform/testing/captured_console.h"
#include "platform/testing/captured_streams.h"
#include "platform/testing/failing_file_system.h"
#include "platform/testing/script_keyboard.h"
#include "platform/testing/virtual_clock.h"

// Everything a test needs to run the suite's code in-process: a memory
// screen, scripted keys, a virtual clock, the real file system on a fresh
// temporary directory that is the current directory while the fixture lives.
class TestPlatform {
public:
    TestPlatform();
    ~TestPlatform();

    MemoryScreen screen;
    VirtualClock clock;
    ScriptKeyboard keys{&clock};
    CapturingFileSystem realFiles;
    FailingFileSystem files{realFiles};
    // Standard input and output of the programs run here.
    CapturedStreams streams;
    CapturedConsole console;
    Platform platform{screen, keys, clock, files, console};

    const std::filesystem::path& dir() const { return dir_; }
    // Files in the temporary directory.
    void writeFile(const std::string& name, const std::string& bytes) const;
    std::string readFile(const std::string& name) const;
    bool exists(const std::string& name) const;

    // The 25 rows as UTF-8 text, trailing blanks kept.
    std::vector<std::string> screenRows() const;
    std::string row(int r) const { return screen.rowText(r); }
    // The screen, one row per line, for failure messages.
    std::string screenDump() const;

    void press(std::initializer_list<KeyCode> ks) {
        for (KeyCode k : ks) keys.add(k);
    }
    void type(const std::string& text) { keys.addText(text.c_str()); }

private:
    std::filesystem::path dir_;
    std::filesystem::path oldCwd_;
};

// Reads a file of the source tree (fixtures).
std::string readSourceFile(const std::string& relativePath);
// Contents of a file relative to the build directory (help files).
std::string binaryDir();
