/*
 * Runs a program body so that every way of ending it leads to one exit code. runProgram calls the
 * body through catchEnd, which turns whatever is thrown into either rt.exitCode or
 * rt.pendingError, and then runs the exit hooks through catchEnd as well. The hook added by
 * installErrorHandler prints the pending error, so it should be registered before hooks that may
 * fail: they then run first. Batch failures take a second path, where rt.failure keeps the first
 * reason and runProgram writes it to standard error.
 */
#include "common/program_error.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <new>

#include "common/batch_log.h"
#include "common/file_names.h"
#include "common/keyboard_clock.h"
#include "common/prompts.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/version.h"

// The identification of this copy of the product, given when it is built:
// -DVM_COPY_IDENTIFICATION="\"...\"". Empty when not given.
#ifndef VM_COPY_IDENTIFICATION
#define VM_COPY_IDENTIFICATION ""
#endif

namespace {

// The source file as "folder/file.cpp": the same on every machine that builds it.
std::string sourceName(const char* path) {
    std::string p = path;
    std::size_t last = p.find_last_of("/\\");
    // A path with no folder, or with its only separator in front, is returned whole; with last at
    // 0, last - 1 would wrap round and search the whole path again. "/src/common/a.cpp" gives
    // "common/a.cpp".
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
    // Both halves are folded together so that all 32 bits count: 0x12345678 gives 0x1234 ^ 0x5678
    // = 0x444C.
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
    // An error raised later, for instance in a hook, must not hide the one that started the
    // ending.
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
        // The hook leaves the list before it runs, so one that throws is not run again, and one
        // that registers another hook gets that run too.
        ExitHooks::Hook hook = std::move(hooks.back());
        hooks.pop_back();
        catchEnd(rt, hook.run);
    }
}

void reportProgramError(Runtime& rt) {
    if (!rt.pendingError) return;
    const ProgramError error = *rt.pendingError;
    rt.exitCode = 1;

    // The program may have ended inside any window, so output goes back to the full default one
    // before clearing.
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

// "qvcarve: File REPORT.DES not found", one line whatever the message holds.
void tellFailure(Runtime& rt) { rt.platform.console.writeErrorLine(commandName(rt) + ": " + rt.failure); }

}  // namespace

ProgramError programErrorAt(int number, SourcePlace place) {
    ProgramError e;
    const std::string file = sourceName(place.file);
    e.number = number;
    e.segment = hash16(file);
    // Only the low 16 bits of the line fit here; the text in where keeps the full number.
    e.offset = static_cast<std::uint16_t>(place.line);
    e.where = file + ":" + std::to_string(place.line);
    return e;
}

void programError(int number, SourcePlace place) { throw programErrorAt(number, place); }

void noteFailure(Runtime& rt, const ShortString& message) {
    if (rt.failure.empty()) rt.failure = message.empty() ? ShortString("failed") : message;
}

void noteFailureShown(Runtime& rt) { noteFailure(rt, rt.lastMessage); }

void reportFailure(Runtime& rt, const ShortString& message) {
    noteFailure(rt, message);
    pressAnyKey(rt, message, ",");
}

ShortString commandName(Runtime& rt) {
    ShortString name = withoutExtension(rt.programName);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

int registerExitHook(Runtime& rt, std::function<void()> hook) {
    int id = rt.exitHooks.nextId++;
    rt.exitHooks.hooks.push_back({id, std::move(hook)});
    return id;
}

void removeExitHook(Runtime& rt, int id) {
    auto& hooks = rt.exitHooks.hooks;
    // An id that is no longer registered matches nothing, and the list stays as it was.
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

int runProgram(Runtime& rt, const std::function<void()>& body) {
    catchEnd(rt, body);
    runExitHooks(rt);
    // Sets the code even when no reporting hook was registered.
    if (rt.pendingError) rt.exitCode = 1;
    // After a failure already noted this changes nothing, and jobDone does not clear one noted
    // earlier.
    if (rt.batchRun && !rt.jobDone) noteFailureShown(rt);
    // A code other than 0, from a program error or endProgram, is kept and no failure line is
    // written.
    if (rt.batchRun && !rt.failure.empty() && rt.exitCode == 0) {
        rt.exitCode = exitJobNotDone;
        tellFailure(rt);
    }
    return rt.exitCode;
}

void endProgram(int code) { throw ProgramExit{code}; }
