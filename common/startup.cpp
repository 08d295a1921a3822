#include "common/startup.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "common/file_names.h"
#include "common/prompts.h"
#include "common/runtime.h"

// The identification of this copy of the product, given when it is built:
// -DVM_COPY_IDENTIFICATION="\"...\"". Empty when not given.
#ifndef VM_COPY_IDENTIFICATION
#define VM_COPY_IDENTIFICATION ""
#endif

namespace {

constexpr int bannerColour = 9;
constexpr int bannerRow = 24;

// The source file as "folder/file.cpp": the same on every machine that builds it.
std::string sourceName(const char* path) {
    std::string p = path;
    std::size_t last = p.find_last_of("/\\");
    if (last == std::string::npos || last == 0) return p;
    std::size_t before = p.find_last_of("/\\", last - 1);
    return before == std::string::npos ? p : p.substr(before + 1);
}

std::uint16_t hash16(const std::string& text) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<std::uint16_t>((h >> 16) ^ (h & 0xFFFF));
}

ProgramError unexpectedError(int number, const std::string& what) {
    ProgramError e = programErrorAt(number, SourcePlace::here());
    if (!what.empty()) e.where = what;
    return e;
}

// Keeps whatever ended the program: the first program error wins, an end
// request keeps its code.
void catchEnd(Runtime& rt, const std::function<void()>& step) {
    auto pend = [&rt](ProgramError e) {
        if (!rt.pendingError) rt.pendingError = std::move(e);
    };
    try {
        step();
    } catch (const ProgramExit& e) {
        if (!rt.pendingError) rt.exitCode = e.code;
    } catch (const ProgramError& e) {
        pend(e);
    } catch (const std::bad_alloc&) {
        pend(unexpectedError(errorHeapShortage, "heap shortage"));
    } catch (const std::exception& e) {
        pend(unexpectedError(errorUnexpected, e.what()));
    } catch (...) {
        pend(unexpectedError(errorUnexpected, "unknown exception"));
    }
}

void runExitHooks(Runtime& rt) {
    auto& hooks = rt.exitHooks.hooks;
    while (!hooks.empty()) {
        ExitHooks::Hook hook = std::move(hooks.back());
        hooks.pop_back();
        catchEnd(rt, hook.run);
    }
}

void reportProgramError(Runtime& rt) {
    if (!rt.pendingError) return;
    const ProgramError error = *rt.pendingError;
    rt.exitCode = 1;

    rt.display.currentWindow = &rt.display.defaultWindow;
    rt.display.left = 1;
    rt.display.top = 1;
    rt.display.right = TextScreen::columns;
    rt.display.bottom = TextScreen::rows;
    clearOutputArea(rt);

    Console& console = rt.platform.console;
    const std::vector<ShortString> report = programErrorReport(rt, error);
    for (const ShortString& line : report) console.write(line + "\n");
    if (!error.where.empty()) console.writeVisibleLines({"Source : " + error.where});
    if (rt.batchMode) {
        rt.batchLog.writeLines(report);
        rt.batchLog.close();
    }
    console.write("Program error, press any key.");
    readKey(rt);
    console.write("\n");
    closeFullScreenWindow(rt);
}

// Lines of a text file for the console help: CR LF (or a lone CR or LF)
// ends a line, a Ctrl-Z ends the file, a read error counts as its end.
class HelpTextReader {
public:
    explicit HelpTextReader(DosFile& file) : file_(file) {}

    bool atEnd() {
        int b = peek();
        return b < 0 || b == 0x1A;
    }

    // Up to 255 characters; the rest of a longer line is skipped. Past the
    // end: an empty line.
    ShortString readLine() {
        ShortString line;
        while (!atEnd()) {
            int b = take();
            if (b == '\r') {
                if (peek() == '\n') take();
                break;
            }
            if (b == '\n') break;
            if (line.size() < 255) line += static_cast<char>(b);
        }
        return line;
    }

private:
    int peek() {
        if (next_ >= filled_) {
            if (ended_) return -1;
            long n = file_.read(buffer_, sizeof buffer_);
            if (n <= 0) {
                ended_ = true;
                return -1;
            }
            filled_ = n;
            next_ = 0;
        }
        return static_cast<unsigned char>(buffer_[next_]);
    }
    int take() {
        int b = peek();
        if (b >= 0) ++next_;
        return b;
    }

    DosFile& file_;
    char buffer_[4096];
    long filled_ = 0;
    long next_ = 0;
    bool ended_ = false;
};

// "qvcarve" for QVCARVE: the program as a shell user names it.
ShortString commandName(Runtime& rt) {
    ShortString name = withoutExtension(rt.programName);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

bool isHelpMarker(ShortString line) {
    upperCase(line);
    trim(line);
    return line == "#H";
}

}  // namespace

ProgramError programErrorAt(int number, SourcePlace place) {
    ProgramError e;
    const std::string file = sourceName(place.file);
    e.number = number;
    e.segment = hash16(file);
    e.offset = static_cast<std::uint16_t>(place.line);
    e.where = file + ":" + std::to_string(place.line);
    return e;
}

void programError(int number, SourcePlace place) { throw programErrorAt(number, place); }

BatchLog::Opening BatchLog::open(DosFileSystem& fs) {
    close();
    file_ = fs.open(batchLogName(), OpenMode::Append);
    if (!file_) return Opening::NotOpened;
    if (file_->linkCount() != 1) {
        close();
        return Opening::LeftForItsLinks;
    }
    return Opening::Opened;
}

namespace {

// Appends text with its control characters as blanks, so that none of them
// can start a line of its own where a line is written.
void appendOnOneLine(std::string& to, const ShortString& text) {
    for (char c : text) to += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
}

}  // namespace

bool BatchLog::writeLines(const std::vector<ShortString>& lines) {
    if (!file_) return false;
    std::string entry;
    for (const ShortString& line : lines) {
        appendOnOneLine(entry, line);
        entry += "\r\n";
    }
    return file_->write(entry.data(), static_cast<long>(entry.size()));
}

void BatchLog::close() {
    if (!file_) return;
    file_->close();
    file_.reset();
}

ShortString batchLogName() { return ShortString("QVR") + "BATCH.MSG"; }

int registerExitHook(Runtime& rt, std::function<void()> hook) {
    int id = rt.exitHooks.nextId++;
    rt.exitHooks.hooks.push_back({id, std::move(hook)});
    return id;
}

void removeExitHook(Runtime& rt, int id) {
    auto& hooks = rt.exitHooks.hooks;
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [id](const ExitHooks::Hook& h) { return h.id == id; }),
                hooks.end());
}

void installErrorHandler(Runtime& rt) {
    if (rt.copyIdentification.empty()) rt.copyIdentification = VM_COPY_IDENTIFICATION;
    registerExitHook(rt, [&rt] { reportProgramError(rt); });
}

std::vector<ShortString> programErrorReport(Runtime& rt, const ProgramError& error) {
    std::vector<ShortString> lines = {
        "Program error; please note the following",
        "messages and contact technical support.",
        "Version: " + ShortString(suiteVersion) + " - program " + rt.programName,
    };
    if (!rt.copyIdentification.empty()) lines.push_back("Serial #: " + rt.copyIdentification);
    lines.push_back("Number : " + intText(error.number));
    lines.push_back("Address: " + hex4(error.segment) + ":" + hex4(error.offset));
    return lines;
}

void printConsoleHelp(Runtime& rt) {
    Console& out = rt.platform.console;
    std::unique_ptr<DosFile> file = rt.platform.files.open(locateHelpFile(rt), OpenMode::Read);
    if (!file) {
        out.write("Sorry, no help available\n");
        out.write("I cannot find file " + helpFileName(rt) + "\n");
        return;
    }
    HelpTextReader reader(*file);
    out.write("\n");
    while (!isHelpMarker(reader.readLine()) && !reader.atEnd()) {
    }
    const ShortString title = reader.readLine();
    out.setHighIntensity(true);
    out.writeVisible(title);
    out.setHighIntensity(false);
    // The rest in one write: the end of the title line, the banner, the text.
    std::vector<ShortString> lines = {"", bannerLine()};
    // A last line with nothing after it is not printed.
    for (ShortString line = reader.readLine(); !(line.size() > 0 && line[0] == '#') && !reader.atEnd();
         line = reader.readLine())
        lines.push_back(line);
    out.writeVisibleLines(lines);
    file->close();
}

ShortString defaultLogOpening(const ShortString& programName) {
    const ShortString name = withoutExtension(programName);
    return name == "QVCARVE" ? "********* " + name + " " : "*********  " + name + " ";
}

ShortString defaultLogClosing(const ShortString& programName) {
    return withoutExtension(programName) == "QVCARVE" ? "*********" : " *********";
}

void openBatchLog(Runtime& rt, const ShortString& opening, const ShortString& closing) {
    BatchLog& log = rt.batchLog;
    if (log.open(rt.platform.files) == BatchLog::Opening::LeftForItsLinks)
        rt.platform.console.writeErrorLine(commandName(rt) + ": " + batchLogName() +
                                           " has other names (hard links); this run keeps no log");
    ShortString header = opening;
    for (const std::string& parameter : rt.args) header += cutTo(parameter, 255) + " ";
    log.writeLines({"", header + closing});
}

bool isHelpSwitch(const std::string& parameter) {
    return parameter == "/H" || parameter == "/h" || parameter == "--help" || parameter == "-h";
}

bool isVersionSwitch(const std::string& parameter) { return parameter == "--version"; }

void printVersion(Runtime& rt) {
    rt.platform.console.write(ShortString(suiteVersion) + " - program " + rt.programName + "\n");
}

bool startProgram(Runtime& rt, const StartupOptions& options) {
    installErrorHandler(rt);
    initScreen(rt, options.extendedPalette);
    if (options.usesBufferedFiles) registerBufferedFileHook(rt);
    if (options.setsProgramDirectory) setProgramDirectory(rt);
    rt.programName = cutTo(options.programName, 12);
    rt.batchMode = !rt.args.empty();
    rt.batchRun = rt.batchMode;
    if (rt.batchMode) {
        const std::string& first = rt.args[0];
        if (isHelpSwitch(first) || isVersionSwitch(first)) {
            rt.batchMode = false;
            rt.batchRun = false;
            if (isVersionSwitch(first))
                printVersion(rt);
            else
                printConsoleHelp(rt);
            return false;
        }
        openBatchLog(rt, options.logOpening.empty() ? defaultLogOpening(rt.programName) : options.logOpening,
                     options.logClosing.empty() ? defaultLogClosing(rt.programName) : options.logClosing);
    }
    openFullScreenWindow(rt);
    setCursorShape(rt, 0);
    drawTemplate(rt, 1, 1, options.titleTemplate, false);
    startClock(rt);
    showDate(rt);
    writeCentred(rt, bannerRow, bannerLine(), bannerColour, false);
    return true;
}

void showBanner(Runtime& rt) {
    fillArea(rt, ' ', bannerColour, 2, bannerRow, 79, bannerRow, false);  // inside the frame
    writeCentred(rt, bannerRow, bannerLine(), bannerColour, false);
}

ShortString bannerLine() { return ShortString(suiteVersion) + "  -  from printed reports to your data"; }

void noteFailure(Runtime& rt, const ShortString& message) {
    if (rt.failure.empty()) rt.failure = message.empty() ? ShortString("failed") : message;
}

void noteFailureShown(Runtime& rt) { noteFailure(rt, rt.lastMessage); }

void reportFailure(Runtime& rt, const ShortString& message) {
    noteFailure(rt, message);
    pressAnyKey(rt, message, ",");
}

namespace {

// "qvcarve: File REPORT.DES not found", one line whatever the message holds.
void tellFailure(Runtime& rt) { rt.platform.console.writeErrorLine(commandName(rt) + ": " + rt.failure); }

}  // namespace

int runProgram(Runtime& rt, const std::function<void()>& body) {
    catchEnd(rt, body);
    runExitHooks(rt);
    if (rt.pendingError) rt.exitCode = 1;
    if (rt.batchRun && !rt.jobDone) noteFailureShown(rt);
    if (rt.batchRun && !rt.failure.empty() && rt.exitCode == 0) {
        rt.exitCode = exitJobNotDone;
        tellFailure(rt);
    }
    return rt.exitCode;
}

void endProgram(int code) { throw ProgramExit{code}; }

ShortString helpFileName(Runtime& rt) { return withoutExtension(rt.programName) + ".HLP"; }

ShortString locateHelpFile(Runtime& rt) {
    const ShortString name = helpFileName(rt);
    if (fileExists(rt, name)) return name;
    const ShortString programFolder = directoryOf(rt.platform.files.programPath());
    const ShortString besideProgram = programFolder + name;
    if (fileExists(rt, besideProgram)) return besideProgram;
    const ShortString shared = programFolder + "..\\SHARE\\VELTRAMOND\\" + name;
    if (fileExists(rt, shared)) return shared;
    return name;
}

void logLine(Runtime& rt, const ShortString& text) {
    if (rt.batchMode) rt.batchLog.writeLine(text);
}
