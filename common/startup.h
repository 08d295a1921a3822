#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "common/screen.h"
#include "common/text_utils.h"
#include "platform/dos_file_system.h"

struct Runtime;

constexpr const char* suiteVersion = "VELTRAMOND 3.01";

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

// Error numbers used for errors that do not carry their own.
constexpr int errorHeapShortage = 203;
constexpr int errorRange = 201;
constexpr int errorUnexpected = 255;

// The batch log, QVRBATCH.MSG in the current directory, shared by runs
// that may go on at the same time: it is only ever appended to, and each
// entry reaches it in one write, so entries of two runs never mix.
class BatchLog {
public:
    bool isOpen() const { return file_ != nullptr; }
    enum class Opening { Opened, NotOpened, LeftForItsLinks };
    // Opens the log for appending, creating it when missing. A log that is
    // read-only, a symbolic link, or cannot be opened otherwise stays closed
    // and untouched, and so does a file with more names than the log's (hard
    // links): what a run appends would show in another file.
    Opening open(DosFileSystem& fs);
    // Each line + CR LF, all in one write. Control characters in a line
    // become blanks, so data never starts a line of its own. false when the
    // text did not reach the file; callers may ignore it.
    bool writeLines(const std::vector<ShortString>& lines);
    bool writeLine(const ShortString& text) { return writeLines({text}); }
    void close();

private:
    std::unique_ptr<DosFile> file_;
};
ShortString batchLogName();  // "QVR" + "BATCH.MSG"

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

// Memory that may be short: false instead of ending the program.
template <class T>
bool allocateLarge(std::vector<T>& block, std::size_t count) {
    try {
        block.assign(count, T{});
        return true;
    } catch (const std::bad_alloc&) {
        block.clear();
        return false;
    }
}
template <class T>
void freeLarge(std::vector<T>& block) {
    std::vector<T>().swap(block);
}

// What a program passes to the common start-up sequence.
struct StartupOptions {
    ShortString programName;            // "QVCARVE", "QVCONV", "QVSHEET"
    ScreenTemplate titleTemplate;
    bool usesBufferedFiles = true;      // QVCARVE, QVCONV
    bool extendedPalette = false;       // QVSHEET
    bool setsProgramDirectory = false;  // QVSHEET, INSTALL
    ShortString logOpening;             // e.g. "*********  QVCONV "; empty: the default
    ShortString logClosing;             // e.g. " *********"; empty: the default
};

void installErrorHandler(Runtime& rt);
void printConsoleHelp(Runtime& rt);
void openBatchLog(Runtime& rt, const ShortString& opening, const ShortString& closing);
// The header texts a program uses unless it gives its own.
ShortString defaultLogOpening(const ShortString& programName);
ShortString defaultLogClosing(const ShortString& programName);
// The report lines of a program error, as the batch log gets them.
std::vector<ShortString> programErrorReport(Runtime& rt, const ProgramError& error);
// The parameters that ask for the help text and for the version.
bool isHelpSwitch(const std::string& parameter);     // "/H", "/h", "--help", "-h"
bool isVersionSwitch(const std::string& parameter);  // "--version"
// The version line, "VELTRAMOND 3.01 - program QVCONV", on standard output.
void printVersion(Runtime& rt);

// The common start-up. False when the first parameter asked for the help
// ("/H", "/h", "--help", "-h") or the version ("--version"), which is then
// printed on standard output, and the program is to end with 0; no batch
// run starts and no log is touched.
bool startProgram(Runtime& rt, const StartupOptions& options);
// The product banner of row 24 and of the console help.
ShortString bannerLine();
// Row 24 as the start-up leaves it, the banner alone: when no instruction
// stands there any more.
void showBanner(Runtime& rt);

// Runs body as the program: catches the end-of-program unwinding and every
// unexpected error, runs the exit hooks last registered first, returns the
// exit code. A batch run that ends without rt.jobDone has failed, for the
// reason noted or else the message last shown.
int runProgram(Runtime& rt, const std::function<void()>& body);
[[noreturn]] void endProgram(int code);

// programName without extension + ".HLP"
ShortString helpFileName(Runtime& rt);
// The help file to read: in the current directory, or else beside the
// running program (a program is seldom started from its own folder here),
// or else in the share folder of an installation (PREFIX/share/veltramond
// for PREFIX/bin/qvconv). The plain name when none exists.
ShortString locateHelpFile(Runtime& rt);

// Writes text + CR LF to the batch log when in batch mode.
void logLine(Runtime& rt, const ShortString& text);
