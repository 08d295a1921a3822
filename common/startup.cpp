/*
 * Takes a program from its parameters to a ready screen. The error handler and the screen are set
 * up first, then the first parameter decides: help or version is printed and startProgram returns
 * false, while other parameters open the batch log. Interactive and batch runs both go on to the
 * full-screen window with title, clock, date and banner.
 */
#include "common/startup.h"

#include "common/batch_log.h"
#include "common/buffered_file.h"
#include "common/file_names.h"
#include "common/help_lookup.h"
#include "common/keyboard_clock.h"
#include "common/program_error.h"
#include "common/runtime.h"
#include "common/version.h"

namespace {

constexpr int bannerRow = 24;

}  // namespace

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
    // Must be set before the branches below, since the version line and the default log texts are
    // built from it.
    rt.programName = cutTo(options.programName, 12);
    rt.batchMode = !rt.args.empty();
    rt.batchRun = rt.batchMode;
    if (rt.batchMode) {
        // The first parameter alone is looked at, so "X --help" is a batch run.
        const std::string& first = rt.args[0];
        if (isHelpSwitch(first) || isVersionSwitch(first)) {
            // Both flags are taken back, so that the program does not end as a batch run that did
            // no job.
            rt.batchMode = false;
            rt.batchRun = false;
            if (isVersionSwitch(first))
                printVersion(rt);
            else
                printConsoleHelp(rt);
            return false;
        }
        if (rt.platform.batchPausesSkipped) rt.platform.nobodyWatches = true;
        openBatchLog(rt, options.logOpening.empty() ? defaultLogOpening(rt.programName) : options.logOpening,
                     options.logClosing.empty() ? defaultLogClosing(rt.programName) : options.logClosing);
    }
    // Opened before the cursor shape and the title change, so that closing it gives back the
    // screen as it was found.
    openFullScreenWindow(rt);
    setCursorShape(rt, 0);
    drawTemplate(rt, 1, 1, options.titleTemplate, Origin::Screen);
    startClock(rt);
    showDate(rt);
    writeCentred(rt, bannerRow, bannerLine(), Palette::Banner, Origin::Screen);
    return true;
}

void showBanner(Runtime& rt) {
    fillArea(rt, ' ', Palette::Banner, 2, bannerRow, 79, bannerRow, Origin::Screen);  // inside the frame
    writeCentred(rt, bannerRow, bannerLine(), Palette::Banner, Origin::Screen);
}

ShortString bannerLine() { return ShortString(suiteVersion) + "  -  from printed reports to your data"; }
