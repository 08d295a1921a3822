#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/text_utils.h"

struct Runtime;

// A run-time error that ends the program through the program-error report.
struct ProgramError {
    int number = 0;
    std::uint16_t segment = 0;  // derived from the source file
    std::uint16_t offset = 0;   // the source line
    std::string where;          // file:line, for a developer
};
// Where in the source a program error arose; filled in at the call site.
struct SourcePlace {
    const char* file = "";
    unsigned line = 0;
    static constexpr SourcePlace here(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
        return SourcePlace{file, line};
    }
};
[[noreturn]] void programError(int number, SourcePlace place = SourcePlace::here());
ProgramError programErrorAt(int number, SourcePlace place);

// Error numbers used for errors that do not carry their own.
constexpr int errorHeapShortage = 203;
constexpr int errorRange = 201;
constexpr int errorUnexpected = 255;

// Exit codes: 0 the job was done (or an interactive user gave up), 1 a
// program error, 2 a batch run that ended without doing its job.
constexpr int exitJobNotDone = 2;

// A batch run is ending without doing its job: the first message noted is
// the one the run ends with, on standard error, with exit code
// exitJobNotDone. Interactive runs are not affected.
void noteFailure(Runtime& rt, const ShortString& message);
// pressAnyKey(message, ",") and noteFailure(message).
void reportFailure(Runtime& rt, const ShortString& message);
// noteFailure with the message last shown: for a run that gives up after
// the message that told why.
void noteFailureShown(Runtime& rt);

// "qvcarve" for QVCARVE: the program as a shell user names it, and so the
// start of its lines on standard error.
ShortString commandName(Runtime& rt);

struct ExitHooks {
    struct Hook {
        int id;
        std::function<void()> run;
    };
    std::vector<Hook> hooks;
    int nextId = 1;
};
int registerExitHook(Runtime& rt, std::function<void()> hook);  // returns its id
void removeExitHook(Runtime& rt, int id);

// Registers the exit hook that reports a pending program error.
void installErrorHandler(Runtime& rt);
// The report lines of a program error, as the batch log gets them.
std::vector<ShortString> programErrorReport(Runtime& rt, const ProgramError& error);

// Runs body as the program: catches the end-of-program unwinding and every
// unexpected error, runs the exit hooks last registered first, returns the
// exit code. A batch run that ends without rt.jobDone has failed, for the
// reason noted or else the message last shown.
int runProgram(Runtime& rt, const std::function<void()>& body);
[[noreturn]] void endProgram(int code);
