/*
 * Checks description files against bytes built by hand, so that an error made alike in encoder and
 * decoder still shows. record builds the expected or given file contents, twoLineLayout gives a
 * layout to save, and the tests compare files, loaded layouts and logged messages. Failure cases
 * send their messages to the batch log, where the exact text can be read back.
 */
#include "prepare/description_file.h"
#include "prepare/test_fields.h"

#include <gtest/gtest.h>

#include "common/batch_log.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "tests/support/test_runtime.h"

namespace {

// One 32-byte record written out by hand, independently of the encoder.
std::string record(const std::string& name, char kind, int decimals, int integerWidth, int firstLine, int lastLine,
                   int firstColumn, int lastColumn, std::uint32_t link = 0) {
    // Starts with zeros, so the unused name bytes, the set type and the reserved bytes need no
    // further step.
    std::string b(32, '\0');
    b[0] = static_cast<char>(name.size());
    b.replace(1, name.size(), name);
    b[11] = kind;
    b[12] = static_cast<char>(decimals);
    b[13] = static_cast<char>(integerWidth);
    int words[] = {firstLine, lastLine, firstColumn, lastColumn};
    // The four words lie at offsets 14, 16, 18 and 20, low byte first; -1 is stored as FF FF.
    for (int i = 0; i < 4; ++i) {
        b[14 + 2 * i] = static_cast<char>(words[i] & 0xFF);
        b[15 + 2 * i] = static_cast<char>((words[i] >> 8) & 0xFF);
    }
    // The link takes the last four bytes, 28 to 31, which the decoder does not read.
    for (int i = 0; i < 4; ++i) b[28 + i] = static_cast<char>((link >> (8 * i)) & 0xFF);
    return b;
}

class DescriptionFileTest : public RuntimeTest {
protected:
    // The screen is set up before each test body, as loading and saving may show messages.
    DescriptionFileTest() { initScreen(rt); }


    // A record of 2 lines by 40 columns with one field on each line. The lengths are 20 and 12, so
    // recordLength is 32. The first name keeps its trailing blanks, to show that they are stored
    // and counted.
    RecordLayout twoLineLayout(PreparationMode mode) {
        RecordLayout layout;
        layout.header = newDescriptionHeader(mode);
        layout.header.firstLine = 3;
        layout.header.lastLine = 4;
        layout.header.firstColumn = 2;
        layout.header.lastColumn = 41;
        layout.fields = {field("NAME      ", 0, 0, 0, 19), field("AMOUNT", 1, 1, 28, 39)};
        layout.fields[1].kind = 'N';
        layout.fields[1].decimals = 2;
        layout.fields[1].integerWidth = 9;
        layout.fields[0].kind = 'C';
        layout.mode = mode;
        // The fields were assigned directly, so the totals have to be brought up to date.
        layout.recount();
        return layout;
    }
};

TEST_F(DescriptionFileTest, SavedFileHoldsHeaderAndFieldsByteForByte) {
    RecordLayout layout = twoLineLayout(PreparationMode::removeAndSave);
    ASSERT_TRUE(saveDescription(rt, layout, "REPORT.DES"));
    // Three records make 96 bytes. Comparing the whole file also covers the zero bytes and the
    // order of the fields.
    EXPECT_EQ(tp.readFile("REPORT.DES"), record("Q&Vescrip.", 'T', 0, 0, 3, 4, 2, 41) +
                                             record("NAME      ", 'C', 0, 0, 0, 0, 0, 19) +
                                             record("AMOUNT", 'N', 2, 9, 1, 1, 28, 39));
}

TEST_F(DescriptionFileTest, SavedHeaderLetterFollowsTheMode) {
    const std::pair<PreparationMode, char> cases[] = {
        {PreparationMode::automatic, 'A'},     {PreparationMode::selectRecords, 'A'},
        {PreparationMode::selectAndSave, 'S'}, {PreparationMode::removeLines, 'A'},
        {PreparationMode::removeAndSave, 'T'},
    };
    for (auto [mode, letter] : cases) {
        // The header is made with 'A' and the mode changed afterwards, so a saved 'S' or 'T' must
        // come from layout.mode.
        RecordLayout layout = twoLineLayout(PreparationMode::automatic);
        layout.mode = mode;
        ASSERT_TRUE(saveDescription(rt, layout, "R.DES"));
        // Byte 11 of the file is the letter of the header, its first record.
        EXPECT_EQ(tp.readFile("R.DES")[11], letter) << modeLetter(mode);
    }
}

TEST_F(DescriptionFileTest, LoadResetsTypesAndIgnoresLinks) {
    tp.writeFile("R.DES", record("Q&Vescrip.", 'M', 7, 7, 5, 6, 10, 49, 0xDEADBEEF) +
                              record("CUSTOMER", 'C', 3, 4, 0, 0, 0, 19, 0x12345678) +
                              record("TOTAL     ", 'N', 2, 9, 0, 1, 30, 39, 0));
    RecordLayout layout;
    ASSERT_TRUE(loadDescription(rt, "R.DES", layout));
    EXPECT_EQ(layout.mode, PreparationMode::selectRecords);
    EXPECT_EQ(layout.header.firstLine, 5);
    EXPECT_EQ(layout.header.lastColumn, 49);
    ASSERT_EQ(layout.fieldCount, 2);
    // CUSTOMER takes 1 line of 20 columns, TOTAL 2 lines of 10.
    EXPECT_EQ(layout.recordLength, 20 + 2 * 10);
    EXPECT_EQ(layout.fields[0].name, "CUSTOMER");
    EXPECT_EQ(layout.fields[1].name, "TOTAL     ");
    for (const DescriptionRecord& f : layout.fields) {
        EXPECT_EQ(f.kind, 'N');
        EXPECT_EQ(f.decimals, 0);
        EXPECT_EQ(f.integerWidth, 0);
    }
}

TEST_F(DescriptionFileTest, SaveThenLoadGivesTheSameLayout) {
    RecordLayout saved = twoLineLayout(PreparationMode::selectAndSave);
    ASSERT_TRUE(saveDescription(rt, saved, "R.DES"));
    // Loading into a fresh layout makes sure the values compared come from the file.
    RecordLayout loaded;
    ASSERT_TRUE(loadDescription(rt, "R.DES", loaded));
    EXPECT_EQ(loaded.mode, PreparationMode::selectAndSave);
    ASSERT_EQ(loaded.fields.size(), 2u);
    EXPECT_EQ(loaded.fields[1].name, "AMOUNT");
    EXPECT_EQ(loaded.fields[1].firstColumn, 28);
    EXPECT_EQ(loaded.recordLength, saved.recordLength);
}

// A file that ends right after its header is complete, with both totals at zero.
TEST_F(DescriptionFileTest, HeaderWithoutFieldsLoads) {
    tp.writeFile("R.DES", record("Q&Vescrip.", 'A', 0, 0, 1, 1, 1, 80));
    RecordLayout layout;
    ASSERT_TRUE(loadDescription(rt, "R.DES", layout));
    EXPECT_EQ(layout.fieldCount, 0);
    EXPECT_EQ(layout.recordLength, 0);
}

TEST_F(DescriptionFileTest, InvalidFilesAreRefusedWithTheFormatMessage) {
    const std::string header = record("Q&Vescrip.", 'A', 0, 0, 1, 2, 1, 40);
    const std::pair<const char*, std::string> cases[] = {
        {"tag in other case", record("q&vescrip.", 'A', 0, 0, 1, 2, 1, 40)},
        {"letter outside the set", record("Q&Vescrip.", 'X', 0, 0, 1, 2, 1, 40)},
        {"empty file", ""},
        {"record rectangle upside down", record("Q&Vescrip.", 'A', 0, 0, 2, 1, 1, 40)},
        {"field below the record", header + record("F1", 'N', 0, 0, 1, 2, 0, 9)},
        {"field right of the record", header + record("F1", 'N', 0, 0, 0, 0, 35, 40)},
        {"field with negative column", header + record("F1", 'N', 0, 0, 0, 0, -1, 4)},
        {"field name longer than ten", header + std::string(1, '\x0B') + record("F1", 'N', 0, 0, 0, 0, 0, 4).substr(1)},
        {"partial last record", header + record("F1", 'N', 0, 0, 0, 0, 0, 4).substr(0, 20)},
    };
    for (const auto& [what, bytes] : cases) {
        // A new platform for each case keeps the log down to the one message expected, as the
        // whole file is compared.
        TestPlatform fresh;
        Runtime run{fresh.platform, {}};
        initScreen(run);
        // In batch mode the message goes to the log, which must be open before the load.
        run.batchMode = true;
        run.batchLog.open(run.platform.files);
        fresh.writeFile("R.DES", bytes);
        RecordLayout layout;
        EXPECT_FALSE(loadDescription(run, "R.DES", layout)) << what;
        EXPECT_TRUE(layout.fields.empty()) << what;
        // The log is closed before its file is read back.
        run.batchLog.close();
        EXPECT_EQ(fresh.readFile("QVRBATCH.MSG"), "Error : wrong description file format, press any key\r\n") << what;
    }
}

TEST_F(DescriptionFileTest, ProbeLooksAtTheHeaderOnly) {
    // The four bytes after the header would make loadDescription fail on a partial record; the
    // probe stops after the first record and does not meet them.
    tp.writeFile("GOOD.DES", record("Q&Vescrip.", 'T', 0, 0, 1, 1, 1, 10) + "junk");
    // The tag differs in its last character alone, a space in place of the full stop.
    tp.writeFile("BAD.DES", record("Q&Vescrip ", 'A', 0, 0, 1, 1, 1, 10));
    // Ten bytes hold the tag's text but not a whole record, so no header can be decoded.
    tp.writeFile("SHORT.DES", "Q&Vescrip.");
    EXPECT_TRUE(probeDescription(rt, "GOOD.DES", true));
    // The name in lower case finds the same file, here opened for reading and writing.
    EXPECT_TRUE(probeDescription(rt, "good.des", false));
    EXPECT_FALSE(probeDescription(rt, "BAD.DES", true));
    EXPECT_FALSE(probeDescription(rt, "SHORT.DES", true));
    EXPECT_FALSE(probeDescription(rt, "NONE.DES", true));
}

TEST_F(DescriptionFileTest, WriteFailureReportsDiskWriteError) {
    logMessages();
    RecordLayout layout = twoLineLayout(PreparationMode::automatic);
    // Set after the log is started, and aimed at a write later than the first, so that a save that
    // began well must still report failure.
    tp.files.failNth(FailingFileSystem::Op::Write, 2);
    EXPECT_FALSE(saveDescription(rt, layout, "R.DES"));
    // Cutting from "Disk" on leaves out whatever was logged earlier and checks that nothing
    // follows the message.
    EXPECT_EQ(batchLogText().substr(batchLogText().find("Disk")), "Disk write error, press any key\r\n");
}

TEST_F(DescriptionFileTest, FullDiskReportsDiskWriteError) {
    logMessages();
    RecordLayout layout = twoLineLayout(PreparationMode::automatic);
    // The layout needs 96 bytes, so a limit of 40 lies past the 32 of the header and within the
    // first field.
    tp.files.fullDiskAfterBytes(40);
    EXPECT_FALSE(saveDescription(rt, layout, "R.DES"));
    EXPECT_NE(batchLogText().find("Disk write error, press any key\r\n"), std::string::npos);
}

}  // namespace
