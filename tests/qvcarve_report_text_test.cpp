// Whole runs of QVCARVE on reports as Linux writes them: UTF-8, TABs, long
// lines, and files that are no text report.
#include <gtest/gtest.h>

#include "common/program_error.h"
#include "common/runtime.h"
#include "prepare/qvcarve.h"
#include "tests/support/record_file_bytes.h"
#include "tests/support/test_platform.h"
#include "tests/support/test_runtime.h"

namespace {

std::string word(int v) { return wordBytes(v); }

// A description record as stored; lines and columns relative to the record.
std::string des(const std::string& name, int firstLine, int lastLine, int firstColumn, int lastColumn,
                char kind = 'N') {
    return descriptionRecordBytes(name, kind, firstLine, lastLine, firstColumn, lastColumn);
}

// One-line records from column 1 to 260.
std::string description(const std::string& fields) { return des("Q&Vescrip.", 1, 1, 1, 260, 'A') + fields; }

class ReportTextScenario : public ::testing::Test {
protected:
    // A batch run on report REPORT.TXT with description REPORT.DES.
    int carve(const std::string& report, const std::string& fields) {
        tp.writeFile("REPORT.TXT", report);
        tp.writeFile("REPORT.DES", description(fields));
        Runtime rt(platform, {"REPORT.TXT"});
        return runQvcarve(rt);
    }
    std::string log() const { return tp.readFile("QVRBATCH.MSG"); }
    bool logged(const std::string& line) const { return log().find(line + "\r\n") != std::string::npos; }

    TestPlatform tp;
    ScriptKeyboard keyboard{&tp.clock, &tp.screen};
    Platform platform{tp.screen, keyboard, tp.clock, tp.files, tp.console};
};

// Both ends are counted from 0 and included: OWNER is 8 wide, SIZE 6 and NAME 15, which makes
// records of 29 bytes. Column 14 belongs to no field.
const std::string ownerSizeName = des("OWNER", 0, 0, 0, 7) + des("SIZE", 0, 0, 8, 13) + des("NAME", 0, 0, 15, 29);

struct TwinCase {
    const char* what;
    std::string report;
    std::string twin;     // the same report in code page 437, TABs expanded
    std::string records;  // the data of the record file
};

TEST_F(ReportTextScenario, AReportCarvesLikeItsTwinInCodePage437WithoutTabs) {
    const TwinCase cases[] = {
        {"UTF-8",
         "jos\xC3\xA9     1,234 M\xC3\xBCller.txt\n"
         "ana        750 \xE2\x95\x94\xE2\x95\x90"
         "caf\xC3\xA9\xE2\x95\x90\xE2\x95\x97\n",
         "jos\x82     1,234 M\x81ller.txt\r\n"
         "ana        750 \xC9\xCD"
         "caf\x82\xCD\xBB\r\n",
         "jos\x82     1,234M\x81ller.txt     "
         "ana        750\xC9\xCD"
         "caf\x82\xCD\xBB       "},
        {"TAB", "root\t 4,096\tbin\nana\t   750\t\xC3\xA9t\xC3\xA9\n",
         "root     4,096  bin\r\nana        750  \x82t\x82\r\n",
         "root     4,096 bin" + std::string(11, ' ') + "ana        750 \x82t\x82" + std::string(11, ' ')},
    };
    for (const TwinCase& c : cases) {
        for (const std::string& report : {c.report, c.twin}) {
            TestPlatform fresh;
            Platform p{fresh.screen, fresh.keys, fresh.clock, fresh.files, fresh.console};
            fresh.writeFile("REPORT.TXT", report);
            fresh.writeFile("REPORT.DES", description(ownerSizeName));
            Runtime rt(p, {"REPORT.TXT"});
            EXPECT_EQ(runQvcarve(rt), 0) << c.what;
            const std::string qvr = fresh.readFile("REPORT.QVR");
            ASSERT_GT(qvr.size(), c.records.size()) << c.what;
            EXPECT_EQ(qvr.substr(qvr.size() - c.records.size()), c.records) << c.what;
            tp.writeFile(report == c.report ? "REPORT.QVR" : "TWIN.QVR", qvr);
            tp.writeFile(report == c.report ? "REPORT.DEF" : "TWIN.DEF", fresh.readFile("REPORT.DEF"));
        }
        EXPECT_EQ(tp.readFile("REPORT.QVR"), tp.readFile("TWIN.QVR")) << c.what;
        EXPECT_EQ(tp.readFile("REPORT.DEF"), tp.readFile("TWIN.DEF")) << c.what;
    }
}

// A report that is no UTF-8 is read as bytes, and its TABs are expanded
// even when the byte that shows it is no UTF-8 is cut short by the TAB at
// the very end, wherever that lies among the bytes the pass at opening
// looks at at once.
TEST_F(ReportTextScenario, ATabThatEndsTheReportAfterABrokenCharacterIsExpanded) {
    for (int before = 0; before < 40; ++before) {
        const std::string line = std::string(before, 'a') + "J\xC3\xBCrge\xECn";
        TestPlatform fresh;
        Platform p{fresh.screen, fresh.keys, fresh.clock, fresh.files, fresh.console};
        fresh.writeFile("REPORT.TXT", line + "\t");
        fresh.writeFile("REPORT.DES", description(des("LINE", 0, 0, 0, 79)));
        Runtime rt(p, {"REPORT.TXT"});
        ASSERT_EQ(runQvcarve(rt), 0) << before;
        const std::string qvr = fresh.readFile("REPORT.QVR");
        ASSERT_GT(qvr.size(), 80u) << before;
        EXPECT_EQ(qvr.substr(qvr.size() - 80), line + std::string(80 - line.size(), ' ')) << before;
    }
}

TEST_F(ReportTextScenario, ALineOf500CharactersIsReadWholeALongerOneIsCutAndTheRunGoesOn) {
    const std::string longLine = std::string(249, 'a') + "12345" + std::string(246, 'b');
    ASSERT_EQ(longLine.size(), 500u);
    const std::string fields = des("AT250", 0, 0, 249, 253) + des("AT255", 0, 0, 254, 258, 'N');
    EXPECT_EQ(carve(longLine + "\r\n" + std::string(40000, 'c') + "\r\n    7\r\n", fields), 0) << log();

    EXPECT_TRUE(logged("1 line cut to 32767 characters, press any key")) << log();
    const std::string qvr = tp.readFile("REPORT.QVR");
    const std::string records = "12345bbbbb" + std::string(10, 'c') + std::string(10, ' ');
    ASSERT_GT(qvr.size(), records.size());
    EXPECT_EQ(qvr.substr(qvr.size() - records.size()), records);
    EXPECT_EQ(qvr.substr(12, 2), word(3));  // three records in the header
    EXPECT_TRUE(tp.exists("REPORT.DEF"));
}

TEST_F(ReportTextScenario, CharactersCodePage437LacksAreCountedOnScreen) {
    tp.writeFile("REPORT.TXT",
                 "\xC5\x81\xC3\xB3"
                 "d\xC5\xBA \xE2\x82\xAC\n");
    keyboard.add(keys({"REPORT.TXT", Key::Enter, ' ', '0', Key::Esc}));
    Runtime rt(platform, {});
    runQvcarve(rt);
    bool shown = false;
    for (const MemoryScreen& s : keyboard.shots)
        shown |= s.rowText(22).find("3 characters beyond code page 437 kept as UTF-8") != std::string::npos;
    EXPECT_TRUE(shown);
}

TEST_F(ReportTextScenario, AFileWithNulBytesIsRefusedBeforeAnythingIsReplaced) {
    tp.writeFile("REPORT.QVR", "old records");
    // The length is given because the bytes include NULs, at which a plain literal would end.
    EXPECT_EQ(carve(std::string("PK\x03\x04\0\0\x14\0", 8), ownerSizeName), exitJobNotDone);
    EXPECT_TRUE(logged("REPORT.TXT is no text report: it holds NUL bytes, press any key")) << log();
    EXPECT_EQ(tp.readFile("REPORT.QVR"), "old records");
    EXPECT_FALSE(tp.exists("REPORT.DEF"));
}

}  // namespace
