#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/batch_log.h"
#include "common/runtime.h"
#include "common/startup.h"
#include "tests/support/test_platform.h"

// One part of a key script: a text (each byte its character key) or a key code.
struct KeyScriptPart {
    KeyScriptPart(const char* text);
    KeyScriptPart(KeyCode key) : codes{key} {}
    std::vector<KeyCode> codes;
};

// keys("REPORT", Key::Enter, 'Y', Key::Esc)
std::vector<KeyCode> keys(std::initializer_list<KeyScriptPart> parts);

// The characters of a row from column col on, as UTF-8.
std::string screenText(const TextScreen& screen, int row, int col, int length);
// The characters of a column from row row on, as UTF-8.
std::string screenColumnText(const TextScreen& screen, int col, int row, int length);
// Characters (code points) in a UTF-8 text.
int glyphCount(const std::string& utf8);
// The attribute bytes of a row from column col on, two hex digits each.
std::string screenAttributes(const TextScreen& screen, int row, int col, int length);

// Start-up options for a program started by a test: no buffered-file hook.
StartupOptions startupOptionsFor(const char* programName);

// A program run on a TestPlatform: tp is the machine, rt the run's state.
class RuntimeTest : public ::testing::Test {
protected:
    TestPlatform tp;
    Runtime rt{tp.platform, {}};

    std::string textAt(int row, int col, int length) const { return screenText(tp.screen, row, col, length); }
    std::string attributesAt(int row, int col, int length) const {
        return screenAttributes(tp.screen, row, col, length);
    }
    // Messages then go to the batch log instead of waiting for a key; the
    // log is kept off the failing file system.
    void logMessages() {
        rt.batchMode = true;
        rt.batchLog.open(tp.realFiles);
    }
    std::string batchLogText() {
        rt.batchLog.close();
        return tp.readFile("QVRBATCH.MSG");
    }
};

// A RuntimeTest whose keys keep a copy of the screen at every key request.
class SnapshotRuntimeTest : public ::testing::Test {
protected:
    TestPlatform tp;
    ScriptKeyboard keys{&tp.clock, &tp.screen};
    Platform platform{tp.screen, keys, tp.clock, tp.files, tp.console};
    Runtime rt{platform, {}};
};
