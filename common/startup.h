#pragma once
#include <string>

#include "common/screen.h"
#include "common/text_utils.h"

struct Runtime;

// What a program passes to the common start-up sequence.
struct StartupOptions {
    ShortString programName;  // "QVCARVE", "QVCONV", "QVSHEET"
    ScreenTemplate titleTemplate;
    bool usesBufferedFiles = true;      // QVCARVE, QVCONV
    bool extendedPalette = false;       // QVSHEET
    bool setsProgramDirectory = false;  // QVSHEET, INSTALL
    ShortString logOpening;             // e.g. "*********  QVCONV "; empty: the default
    ShortString logClosing;             // e.g. " *********"; empty: the default
};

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
