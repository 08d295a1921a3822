#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/batch_log.h"
#include "common/buffered_file.h"
#include "common/keyboard_clock.h"
#include "common/program_error.h"
#include "common/screen.h"
#include "common/text_utils.h"
#include "platform/platform.h"

// All process-wide state of one program run. A test may run a program many
// times in one process, each time with a fresh Runtime.
struct Runtime {
    Runtime(Platform& p, std::vector<std::string> arguments) : platform(p), args(std::move(arguments)) {}
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    Platform& platform;
    std::vector<std::string> args;  // command-line parameters, without the program

    ShortString programName;
    bool batchMode = false;
    bool batchRun = false;    // started with parameters; stays set when batchMode is dropped
    ShortString failure;      // why a batch run did not do its job; empty while it may
    ShortString lastMessage;  // the last message shown with pressAnyKey
    bool jobDone = false;     // set by the program once its job is done
    // Full names, upper case, of files a batch run replaces without having
    // asked anybody: they are kept as NAME~ first.
    std::vector<ShortString> backupBeforeReplacing;
    BatchLog batchLog;
    ShortString copyIdentification;
    ShortString programDirectory;
    bool stackGuardEnabled = true;

    DisplayState display;
    KeyboardState keyboard;
    LiveClockState liveClock;
    ExitHooks exitHooks;
    std::optional<ProgramError> pendingError;
    int exitCode = 0;

    // A batch run's standard input, copied to be read as a file ("-").
    std::unique_ptr<DosFile> standardInputCopy;
    BufferedFile bufferedInput{*this};
    BufferedFile bufferedOutput{*this};
};
