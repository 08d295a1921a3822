#pragma once
#include <memory>
#include <string>
#include <vector>

#include "clock.h"
#include "console.h"
#include "dos_file_system.h"
#include "keyboard.h"
#include "text_screen.h"

// Everything a program needs from the machine, handed to it by main (or by a
// test). The references stay valid for the whole run.
struct Platform {
    TextScreen& screen;
    Keyboard& keyboard;
    Clock& clock;
    DosFileSystem& files;
    Console& console;
    // No terminal is attached (a run from a script, a pipe, /dev/null): no
    // one can see a pause or answer in it, so nothing waits for a person.
    bool nobodyWatches = false;
    // VELTRAMOND_NO_PAUSES is set: a batch run does not pause at a terminal
    // either; interactive runs are not affected.
    bool batchPausesSkipped = false;
};

// Owns the real implementations: the terminal (or a memory screen and an
// empty keyboard when stdin/stdout is no terminal), the system clock, the
// host file system, stdout. ESCDELAY (milliseconds) sets how long a lone
// Esc is waited on; without a UTF-8 locale, or with TERM=dumb, the screen
// uses ASCII stand-ins for its glyphs.
class RealPlatform {
public:
    // streamsCarryData: standard input or output carries the program's data
    // (a batch run's "-"): nothing is drawn on the terminal and no key is
    // read from it, and the console's text goes to standard error.
    explicit RealPlatform(const char* argv0, bool streamsCarryData = false);
    ~RealPlatform();
    Platform& platform() { return *platform_; }
    // For a console program: keys arrive one by one and are not echoed,
    // the screen stays as it is, until the program ends.
    void keysWithoutFullScreen();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    std::unique_ptr<Platform> platform_;
    bool keysOnly_ = false;
};

// Ends the program from deep inside: unwinds to the program's entry, which
// runs the exit hooks and returns the code.
struct ProgramExit {
    int code;
};
