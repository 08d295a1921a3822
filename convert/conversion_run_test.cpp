/*
 * Runs whole conversions through the ConversionTest fixture and checks three things together: the
 * state that comes back, the bytes of the output file and what the screen showed. Keys are queued
 * before a run starts, and the screens kept at each key read let a test look at messages that are
 * gone by the end. The cases cover the record counter, stopping with Esc, refused files, disk
 * failures and field lengths. Within one test the screen and settings carry over from one
 * conversion to the next.
 */
#include "convert/conversion_test_support.h"

#include "common/screen.h"
#include "platform/platform.h"

namespace {

const std::vector<FieldSpec> oneName = {{"NAME", 'C', 3}};
// Values are padded to the field's three columns, while the cells expected below hold the letter
// without its blanks.
const std::vector<std::vector<std::string>> threeNames = {{"A  "}, {"B  "}, {"C  "}};
const std::string header = "ID;A\r\n";
const std::string trailer = "E\r\n";
// One expected SYLK cell line: cell(2, "B") gives C;Y2;X1;K"B" and CR LF.
std::string cell(int row, const char* text) { return "C;Y" + std::to_string(row) + ";X1;K\"" + text + "\"\r\n"; }
const std::string allThree = header + cell(1, "A") + cell(2, "B") + cell(3, "C") + trailer;

// The counter sits in the middle of work-area row 17 (screen row 20).
constexpr int counterRow = 20;
constexpr int counterCol = 23;
// The label with its closing blank is 29 characters long, so the digits start at column 52.
constexpr int counterDigitsCol = counterCol + 29;

using RunTest = ConversionTest;

TEST_F(RunTest, ShowsTheStatusLineAndCountsTheRecords) {
    keys.add('x');  // read by the poll after the first record, and swallowed
    // Column 40 lies under the status text, which covers columns 3 to 43, so this odd cell shows
    // whether the row is really put back.
    tp.screen.setCell(40, 24, Cell{'#', 0x1F});
    EXPECT_EQ(convert(OutputFormat::SYLK, oneName, threeNames), stateOptions);
    EXPECT_EQ(output(), allThree);

    ASSERT_EQ(keys.shots.size(), 1u);
    const MemoryScreen& during = keys.shots[0];
    EXPECT_EQ(during.rowText(24).substr(0, 2 + 41), "  Press [ESC] at anytime to stop conversion");
    // Screen columns count from 1 and string positions from 0, hence the minus 1.
    EXPECT_EQ(during.rowText(counterRow).substr(counterCol - 1, 34), "Number of records processed: 1____");

    EXPECT_EQ(tp.row(counterRow).substr(counterCol - 1, 34), "Number of records processed: 3____");
    EXPECT_EQ(tp.screen.cell(counterCol, counterRow).attr, colourOf(rt, Palette::Label));
    EXPECT_EQ(tp.screen.cell(counterDigitsCol, counterRow).attr, colourOf(rt, Palette::Value));
    // One digit has been drawn, so the next place is still an underscore in the label's colour.
    EXPECT_EQ(tp.screen.cell(counterDigitsCol + 1, counterRow).attr, colourOf(rt, Palette::Label));
    // Row 24 comes back as it was.
    EXPECT_EQ(tp.screen.cell(40, 24), (Cell{'#', 0x1F}));
    EXPECT_EQ(tp.screen.cell(3, 24).ch, ' ');
}

TEST_F(RunTest, NoRecordsLeaveTheCounterAtUnderscores) {
    EXPECT_EQ(convert(OutputFormat::SYLK, oneName, {}), stateOptions);
    EXPECT_EQ(output(), header + trailer);
    EXPECT_EQ(tp.row(counterRow).substr(counterCol - 1, 34), "Number of records processed: _____");
}

// The counter redraws only the digits that change; the carries must not
// leave a digit behind.
TEST_F(RunTest, TheCounterCarries) {
    // Each count is a separate run that counts up from the start; the run to 1000 passes the
    // carries at 10, 100 and 1000.
    for (int count : {9, 10, 99, 100, 1000}) {
        SCOPED_TRACE(count);
        // With no fields and no rows, the count passed here alone decides how many records are
        // processed.
        EXPECT_EQ(convert(OutputFormat::CSV, recordFileBytes({}, {}, count)), stateOptions);
        std::string expected = std::to_string(count);
        expected.resize(5, '_');
        EXPECT_EQ(tp.row(counterRow).substr(counterCol + 28, 5), expected);
    }
}

struct AbandonCase {
    const char* what;
    bool batch;
    // Read in this order: the Esc that interrupts, the answer to the abandon question, then the
    // answer to the save question if it is asked.
    std::vector<KeyCode> keys;
    int result;
    std::string output;  // empty: no output file remains
};

class AbandonTest : public ConversionTest, public ::testing::WithParamInterface<AbandonCase> {};

TEST_P(AbandonTest, AsksAndKeepsOrDeletesTheOutput) {
    const AbandonCase& c = GetParam();
    rt.batchMode = c.batch;
    for (KeyCode k : c.keys) keys.add(k);
    EXPECT_EQ(convert(OutputFormat::SYLK, oneName, threeNames), c.result);
    EXPECT_TRUE(shown("Abandon processing file SALES.QVR (Y/N) ? "));
    // Empty can stand for a deleted file because a kept SYLK output has at least its header and
    // trailer.
    if (c.output.empty()) {
        EXPECT_FALSE(outputExists());
    } else {
        EXPECT_EQ(output(), c.output);
    }
    // Output that differs from the full three records means the run was given up; only then, and
    // only outside batch mode, is the save question expected.
    const bool abandoned = c.output != allThree;
    EXPECT_EQ(shown("Save records already processed (Y/N) ? "), abandoned && !c.batch);
}

// Esc is taken after the first record, so output that is kept holds just cell A between header and
// trailer. The descriptions become test names with every other character turned into an
// underscore, so they must still differ after that.
INSTANTIATE_TEST_SUITE_P(
    Keys, AbandonTest,
    ::testing::Values(
        AbandonCase{"N continues", false, {Key::Esc, 'N'}, stateOptions, allThree},
        AbandonCase{"Y then N deletes", false, {Key::Esc, 'Y', 'N'}, stateFormatSelection, ""},
        AbandonCase{"Y then Esc deletes", false, {Key::Esc, 'y', Key::Esc}, stateFormatSelection, ""},
        AbandonCase{"Y then Y keeps the records done and the trailer",
                    false,
                    {Key::Esc, 'Y', 'y'},
                    stateOptions,
                    header + cell(1, "A") + trailer},
        AbandonCase{"batch keeps by default", true, {Key::Esc, 'Y'}, stateOptions, header + cell(1, "A") + trailer}),
    [](const ::testing::TestParamInfo<AbandonCase>& info) { return testNameOf(info.param.what); });

TEST_F(RunTest, AnOutputThatCannotBeCreatedSendsBackToTheFileNames) {
    settings.outputFileName = "NODIR\\OUT.TXT";
    EXPECT_EQ(convert(OutputFormat::CSV, oneName, threeNames), stateFileNames);
    EXPECT_TRUE(shown("Cannot create file OUT.TXT, press any key"));
    // The only key read is the one that dismisses the message.
    EXPECT_EQ(keys.shots.size(), 1u);
    EXPECT_EQ(tp.screen.cell(3, 24).ch, ' ');  // no status line
}

TEST_F(RunTest, TheRecordFileIsNeverTheOutput) {
    // Differs from the input name only in case, so the comparison must ignore case.
    settings.outputFileName = "sales.qvr";
    const std::string recordFile = recordFileBytes(oneName, threeNames);
    EXPECT_EQ(convert(OutputFormat::CSV, recordFile), stateFileNames);
    EXPECT_TRUE(shown("Output file sales.qvr is the input file, press any key"));
    EXPECT_EQ(tp.readFile("SALES.QVR"), recordFile);
}

TEST_F(RunTest, AFullDiskEndsTheProgramAndLeavesNoOutput) {
    // 100 records of 200 characters make at least 20000 bytes, so the limit of 10000 is hit
    // partway through the output.
    std::vector<std::vector<std::string>> records(100, {std::string(200, 'X')});
    const std::string recordFile = recordFileBytes({{"TEXT", 'C', 200}}, records);
    tp.files.fullDiskAfterBytes(10000);
    EXPECT_THROW(convert(OutputFormat::ASCII, recordFile), ProgramExit);
    EXPECT_TRUE(shown("Error writing file: SALES.OUT, press any key"));
    EXPECT_FALSE(outputExists());
}

TEST_F(RunTest, AReadFailureEndsTheProgramAndLeavesNoOutput) {
    // More than one block of records.
    std::vector<std::vector<std::string>> records(BufferedFile::blockSize / 200 + 100, {std::string(200, 'X')});
    const std::string recordFile = recordFileBytes({{"TEXT", 'C', 200}}, records);
    tp.files.failNth(FailingFileSystem::Op::Read, 2);  // the second block of the record file
    EXPECT_THROW(convert(OutputFormat::ASCII, recordFile), ProgramExit);
    EXPECT_TRUE(shown("Error reading file: SALES.QVR, press any key"));
    EXPECT_FALSE(outputExists());
}

TEST_F(RunTest, ARecordFileCutShortIsRefusedBeforeAnyOutput) {
    const std::string recordFile = recordFileBytes({{"T", 'C', 2}, {"N", 'N', 2, 0, 2}}, {{"AB", "12"}}, 2);
    // The last byte is missing. The logic_error comes from the fixture when openRecordFile refuses
    // the file, so runConversion is never reached.
    EXPECT_THROW(convert(OutputFormat::ASCII, recordFile.substr(0, recordFile.size() - 1)), std::logic_error);
    EXPECT_FALSE(outputExists());
}

// Only the first 255 bytes of a long field count when blanks are deleted;
// the rest is read and dropped, so the next field is still in place.
TEST_F(RunTest, ALongFieldIsCutOnlyWhenBlanksAreDeleted) {
    // 1 + 253 + 1 + 45 = 300 characters, with B as the 255th. A cut one byte early would end in
    // blanks, and one byte late would let a D through.
    const std::string longValue = "A" + std::string(253, ' ') + "B" + std::string(45, 'D');
    const std::vector<FieldSpec> fields = {{"LONG", 'C', 300}, {"NEXT", 'C', 2}};
    settings.keepBlanks = false;
    EXPECT_EQ(convert(OutputFormat::CSV, fields, {{longValue, "OK"}}), stateOptions);
    EXPECT_EQ(output(), "\"" + longValue.substr(0, 255) + "\",\"OK\"\r\n");

    settings.keepBlanks = true;
    EXPECT_EQ(convert(OutputFormat::CSV, fields, {{longValue, "OK"}}), stateOptions);
    EXPECT_EQ(output(), "\"" + longValue + "\",\"OK\"\r\n");
}

// Records of several thousand bytes are not read in one go; every field
// still starts where it should, in the next record too.
TEST_F(RunTest, LongRecordsKeepTheirFieldsInPlace) {
    const std::vector<FieldSpec> fields = {{"LONG", 'C', 5000}, {"N", 'N', 6, 2, 3}, {"TAIL", 'C', 3000}};
    // The differing letters at the ends of neighbouring fields make a shift of a single byte
    // visible.
    const std::string long1 = std::string(4999, 'a') + "b";
    const std::string tail1 = "c" + std::string(2998, ' ') + "d";
    const std::string long2 = "e" + std::string(4999, 'f');
    const std::string tail2(3000, 'g');
    const std::vector<std::vector<std::string>> records = {{long1, "  12.5", tail1}, {long2, "-0.500", tail2}};
    settings.keepBlanks = true;
    EXPECT_EQ(convert(OutputFormat::CSV, fields, records), stateOptions);
    // Numbers are rewritten to two decimals in six columns: "  12.5" becomes " 12.50" and "-0.500"
    // becomes " -0.50".
    EXPECT_EQ(output(), "\"" + long1 + "\", 12.50,\"" + tail1 + "\"\r\n\"" + long2 + "\", -0.50,\"" + tail2 + "\"\r\n");

    settings.keepBlanks = false;
    EXPECT_EQ(convert(OutputFormat::CSV, fields, records), stateOptions);
    // The cut to 255 comes before the blanks are deleted: the first tail is cut to c and 254
    // blanks, which leaves "c". Numbers lose their padding and closing zeros, so 12.50 becomes
    // 12.5.
    EXPECT_EQ(output(), "\"" + std::string(255, 'a') + "\",12.5,\"c\"\r\n\"e" + std::string(254, 'f') + "\",-0.5,\"" +
                            std::string(255, 'g') + "\"\r\n");
}

// Needs no fixture, since the extension depends on the format alone; both dBASE formats share DBF.
TEST(DefaultExtension, FollowsTheFormat) {
    EXPECT_STREQ(defaultExtension(OutputFormat::ASCII), "TXT");
    EXPECT_STREQ(defaultExtension(OutputFormat::DBASE2), "DBF");
    EXPECT_STREQ(defaultExtension(OutputFormat::DBASE3), "DBF");
    EXPECT_STREQ(defaultExtension(OutputFormat::CSV), "CSV");
    EXPECT_STREQ(defaultExtension(OutputFormat::SYLK), "SLK");
    EXPECT_STREQ(defaultExtension(OutputFormat::SIF), "SIF");
    EXPECT_STREQ(defaultExtension(OutputFormat::DIF), "DIF");
}

}  // namespace
