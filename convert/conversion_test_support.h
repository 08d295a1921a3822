#pragma once
// Shared by the conversion tests: record files built from field specs and a
// fixture that runs one conversion on the test platform, its keyboard
// keeping the screen at every read.
#include <cctype>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/buffered_file.h"
#include "common/record_file.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "convert/conversion.h"
#include "tests/support/record_file_bytes.h"
#include "tests/support/test_platform.h"

class ConversionTest : public ::testing::Test {
protected:
    ConversionTest() {
        initScreen(rt);
        Window* work = makeWindow(rt, 2, 4, 79, 22, Origin::Screen);
        activateWindow(rt, work);
        settings.inputFileName = "SALES.QVR";
        settings.outputFileName = "SALES.OUT";
    }

    // Writes the record file, opens it and runs the conversion; the result
    // is runConversion's.
    int convert(OutputFormat format, const std::string& recordFile) {
        settings.outputFormat = format;
        std::string hostName = settings.inputFileName;
        for (char& c : hostName)
            if (c == '\\') c = '/';
        tp.writeFile(hostName, recordFile);
        if (!openRecordFile(rt, settings.inputFileName, info)) throw std::logic_error("record file refused");
        int next = runConversion(rt, settings, info);
        rt.bufferedInput.closeInput();
        return next;
    }
    int convert(OutputFormat format, const std::vector<FieldSpec>& fields,
                const std::vector<std::vector<std::string>>& records) {
        return convert(format, recordFileBytes(fields, records));
    }

    std::string output() const { return tp.readFile(settings.outputFileName); }
    bool outputExists() const { return tp.exists(settings.outputFileName); }
    // Did a message or question starting with text show on row 22?
    bool shown(const std::string& text) const {
        for (const MemoryScreen& s : keys.shots)
            if (s.rowText(22).find("  " + text) == 0) return true;
        return false;
    }

    TestPlatform tp;
    ScriptKeyboard keys{&tp.clock, &tp.screen};
    Platform platform{tp.screen, keys, tp.clock, tp.files, tp.console};
    Runtime rt{platform, {}};
    ConversionSettings settings;
    RecordFileInfo info;
};

// The worked examples' two fields.
inline const std::vector<FieldSpec> nameAndAmount = {{"NAME", 'C', 6}, {"AMOUNT", 'N', 8, 2, 5}};

// A readable test case text as a test name.
inline std::string testNameOf(const char* what) {
    std::string name;
    for (const char* p = what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// Lines joined, each ended by CR LF.
inline std::string crlfLines(std::initializer_list<std::string> lines) {
    std::string s;
    for (const std::string& line : lines) s += line + "\r\n";
    return s;
}

// One record file and the output a format makes of it.
struct OutputCase {
    const char* what;
    std::vector<FieldSpec> fields;
    std::vector<std::vector<std::string>> records;
    std::string expected;
};
