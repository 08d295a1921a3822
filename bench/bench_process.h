#pragma once
#include <string>
#include <utility>
#include <vector>

#include "common/runtime.h"
#include "platform/end_of_input_keyboard.h"
#include "platform/platform.h"
#include "platform/testing/captured_console.h"
#include "platform/testing/virtual_clock.h"

// What a whole-process bench command runs on: the real file system, a
// memory screen, no keyboard and a virtual clock, so that only the engine's
// work is timed. As for the programs run without a terminal, nobody
// watches: no question waits for its time-out (on a clock that nothing
// moves on, it would wait for ever).
struct BenchProcess {
    explicit BenchProcess(std::vector<std::string> args = {}) : rt(platform, std::move(args)) {}

    MemoryScreen screen;
    EndOfInputKeyboard keyboard;
    VirtualClock clock;
    PosixFileSystem files;
    CapturedConsole console;
    Platform platform{screen, keyboard, clock, files, console, true};
    Runtime rt;
};
