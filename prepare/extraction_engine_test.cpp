/*
 * Runs runPreparation on small made-up reports and compares what comes out, down to single bytes,
 * with record files, information files, screen text and log text written out by hand. A typical
 * test calls report() to write the input and open both streams, then layoutOf() to describe the
 * record, queues keys or writes a selection file, and calls run(). That order matters, because the
 * run expects its streams open, its layout filled and its keys waiting. Program ends surface as
 * exceptions, so a test can look at the files afterwards. The last two suites drive the engine
 * through a ReportReader with no window.
 */
#include "prepare/extraction_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/runtime.h"
#include "common/screen.h"
#include "common/startup.h"
#include "platform/platform.h"
#include "prepare/description_file.h"
#include "prepare/test_fields.h"
#include "prepare/report_reader.h"
#include "prepare/report_window.h"
#include "prepare/selection.h"
#include "tests/support/test_runtime.h"
#include "tests/support/param_names.h"

namespace {

// Thrown by the end callbacks the tests hand over, so that ending the program unwinds out of the
// run and EXPECT_THROW can catch it.
struct Ended {};

// Two bytes, low byte first, as the record file and the selection file store numbers: 300 gives 2C
// 01. The masks let negative values through as two's complement, so -3 gives FD FF.
std::string word(int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
// Built by count, since a literal of zero bytes would end at its first one. A negative count would
// turn into a huge size and throw, so callers must keep n at 0 or more.
std::string zeros(int n) { return std::string(static_cast<std::size_t>(n), '\0'); }

// The record file written out by hand.
std::string recordFileHeader(int recordLength, int recordCount, int fieldCount) {
    // Adds up to 32 bytes: 4 for the mark and kind, 6 zeros, three words, 3 letters, 13 zeros. The
    // record count therefore lies at offset 12, where recordCount() reads it.
    return "QVR\x01" + zeros(6) + word(recordLength) + word(recordCount) + word(fieldCount) + "Q&V" + zeros(13);
}
// Also 32 bytes: the name padded to 11, type at offset 11, length at 12, decimals at 14, integer
// width at 15, start at 16, then zeros from 18. `start` is the field's place in the record counted
// from 1, so fields of 6, 9 and 3 characters start at 1, 7 and 16. A name beyond 11 characters
// would make the padding count negative.
std::string descriptor(const std::string& name, char type, int length, int decimals, int integerWidth, int start) {
    return name + zeros(11 - static_cast<int>(name.size())) + type + word(length) + static_cast<char>(decimals) +
           static_cast<char>(integerWidth) + word(start) + zeros(14);
}

// Gives a report whose lines carry their own numbers, "r1", "r2" and so on, so that the cut data
// shows which lines it came from. The last line gets a line end too.
std::string numberedLines(int count, const std::string& lineEnd) {
    std::string s;
    for (int i = 1; i <= count; ++i) s += "r" + std::to_string(i) + lineEnd;
    return s;
}

// Holds the objects of one run as members, so a test can change the layout or the files between
// the helpers and look at them after the run.
class ExtractionTest : public RuntimeTest {
protected:
    // The members below are already built when this body runs, so the reader and the window exist
    // before the screen is set up.
    ExtractionTest() {
        initScreen(rt);
        files = {"REPORT.TXT", "REPORT.DES", "REPORT.DEX", "REPORT.QVR"};
    }

    // Opens the record file as well, because the run writes to an output that is already open. The
    // ASSERT macros leave this helper alone, not the calling test, so a failed opening is reported
    // but the test goes on.
    void report(const std::string& bytes) {
        tp.writeFile("REPORT.TXT", bytes);
        ASSERT_TRUE(rt.bufferedInput.openInput("REPORT.TXT", false));
        ASSERT_TRUE(rt.bufferedOutput.openOutput("REPORT.QVR", true));
    }
    // Records of `height` lines starting at `firstColumn`, fields given relative.
    void layoutOf(PreparationMode mode, int height, int firstColumn, std::vector<DescriptionRecord> fields) {
        // The mode is stored twice, here in the header and below in layout.mode; tests need both
        // to agree.
        layout.header = newDescriptionHeader(mode);
        layout.header.firstLine = 7;  // where the record was marked: not where cutting starts
        // The last line is inclusive: height 1 gives 7 and height 3 gives 9. Height 0 gives 6, a
        // record that ends before it starts, which one of the refused layouts relies on.
        layout.header.lastLine = static_cast<std::int16_t>(7 + height - 1);
        layout.header.firstColumn = static_cast<std::int16_t>(firstColumn);
        // Does not bound the fields: the tests also use fields far wider than these 31 columns,
        // and the expected record lengths follow from the fields.
        layout.header.lastColumn = static_cast<std::int16_t>(firstColumn + 30);
        layout.fields = std::move(fields);
        layout.mode = mode;
        // Counted from layout.fields, since the parameter has been moved from by now.
        layout.fieldCount = static_cast<std::int32_t>(layout.fields.size());
    }
    // The default kind asks for no selection, so tests without queued keys run straight through.
    // createNew brings up the selection dialog in the modes that need one.
    bool run(PreparationKind kind = PreparationKind::processExisting) {
        return runPreparation(rt, window, layout, selection, kind, files);
    }
    // The data area of a record file with `fields` descriptors.
    std::string data(int fields) { return tp.readFile("REPORT.QVR").substr(32 * (fields + 1)); }
    // The casts to unsigned keep a byte above 7F from being extended as a negative number: 32767
    // is stored as FF 7F, and a signed FF would spoil the sum.
    int recordCount() {
        const std::string f = tp.readFile("REPORT.QVR");
        return static_cast<unsigned char>(f[12]) | (static_cast<unsigned char>(f[13]) << 8);
    }

    // Must stay declared before the window, which is built from it; members are initialised in the
    // order of their declaration.
    ReportReader reader{rt};
    ReportWindow window{rt, reader, [] { throw Ended{}; }};
    RecordLayout layout;
    SelectionList selection;
    PreparationFiles files;
};

class LineEndsOfReport : public ExtractionTest, public ::testing::WithParamInterface<const char*> {};

// The record starts in column 3, so the leading "> " is left out. The three fields take 6, 9 and 3
// characters, 18 in all. "N/A" makes CODE text although "12" came first, and the short third line
// is filled up with 13 blanks.
TEST_P(LineEndsOfReport, RecordFileAndInformationFileByteForByte) {
    const std::string end = GetParam();
    report("> Smith  1,234.50 12" + end + "> Jones    -17.2 N/A" + end + "> Brown" + end);
    layoutOf(PreparationMode::automatic, 1, 3,
             {field("NAME      ", 0, 0, 0, 5), field("  AMOUNT  ", 0, 0, 6, 14), field("CODE", 0, 0, 15, 17)});
    ASSERT_TRUE(run());

    // CODE keeps integer width 3 from the value " 12" even though it has become text. The blanks
    // and commas inside AMOUNT are copied as they stand in the report.
    EXPECT_EQ(tp.readFile("REPORT.QVR"), recordFileHeader(18, 3, 3) + descriptor("NAME", 'C', 6, 0, 0, 1) +
                                             descriptor("AMOUNT", 'N', 9, 2, 9, 7) +
                                             descriptor("CODE", 'C', 3, 0, 3, 16) + "Smith  1,234.50 12" +
                                             "Jones    -17.2 N/A" + "Brown" + std::string(13, ' '));
    EXPECT_EQ(tp.readFile("REPORT.DEF"),
              " ***** Information on file: REPORT.QVR *****\r\n"
              "Number of records: 3\r\n"
              "Number of fields : 3\r\n"
              "Field   Name         Type   Length       Decimals\r\n"
              "   1     NAME           C       6             0\r\n"
              "   2     AMOUNT         N       9             2\r\n"
              "   3     CODE           C       3             0\r\n");
    // What the description will be saved with.
    EXPECT_EQ(layout.fields[1].name, "AMOUNT");
    // The run writes its findings back into the layout passed in, with the blanks around the name
    // trimmed.
    EXPECT_EQ(layout.fields[1].kind, 'N');
    EXPECT_EQ(layout.fields[1].integerWidth, 9);
    EXPECT_EQ(layout.fields[2].kind, 'C');
    // The run closes the record file itself on success; a caller need not.
    EXPECT_FALSE(rt.bufferedOutput.isOpen());
}

// The parameter is compared with a std::string so that the characters decide; comparing two char
// pointers would compare addresses.
INSTANTIATE_TEST_SUITE_P(CrLfLfAndCr, LineEndsOfReport, ::testing::Values("\r\n", "\n", "\r"), [](const auto& info) {
    return caseName(info.index, info.param == std::string("\r\n") ? "CR LF"
                                : info.param == std::string("\n") ? "LF"
                                                                  : "CR");
});

// The record count is reportLines divided by recordHeight, rounded up, and at least 1. lastRecord
// is the whole text of the last record, with the blanks that stand for lines the report no longer
// has.
struct LengthCase {
    int reportLines;
    int recordHeight;
    int records;
    std::string lastRecord;
};

class ReportLength : public ExtractionTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(ReportLength, RecordsAreCutFromLineOneInStepsOfTheRecordHeight) {
    const LengthCase& c = GetParam();
    report(numberedLines(c.reportLines, "\r\n"));
    std::vector<DescriptionRecord> fields;
    for (int l = 0; l < c.recordHeight; ++l) fields.push_back(field("L" + std::to_string(l), l, l, 0, 3));
    layoutOf(PreparationMode::automatic, c.recordHeight, 1, fields);
    ASSERT_TRUE(run());
    EXPECT_EQ(recordCount(), c.records);
    const std::string d = data(c.recordHeight);
    const std::size_t length = 4 * static_cast<std::size_t>(c.recordHeight);
    // Has to be fatal: with the wrong size, the subtraction in the next check could go below zero
    // and wrap.
    ASSERT_EQ(d.size(), length * static_cast<std::size_t>(c.records));
    EXPECT_EQ(d.substr(d.size() - length), c.lastRecord);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReportLength,
    ::testing::Values(LengthCase{14, 1, 14, "r14 "}, LengthCase{15, 1, 15, "r15 "}, LengthCase{16, 1, 16, "r16 "},
                      LengthCase{2, 3, 1, "r1  r2      "}, LengthCase{0, 2, 1, std::string(8, ' ')},
                      LengthCase{30, 2, 15, "r29 r30 "}, LengthCase{31, 2, 16, "r31     "},
                      LengthCase{45, 15, 3, "r31 r32 r33 r34 r35 r36 r37 r38 r39 r40 r41 r42 r43 r44 r45 "},
                      LengthCase{20, 17, 2, "r18 r19 r20 " + std::string(4 * 14, ' ')}),
    [](const auto& info) {
        return caseName(info.index, std::to_string(info.param.reportLines) + " lines of height " +
                                        std::to_string(info.param.recordHeight));
    });

// Line numbers here go past the range of a signed 16-bit number, while the 20000 records stay
// below the limit of a record file.
TEST_F(ExtractionTest, ReportOfMoreThan32767LinesCarvesEveryRecord) {
    report(numberedLines(40000, "\n"));
    layoutOf(PreparationMode::automatic, 2, 1, {field("A", 0, 0, 0, 5), field("B", 1, 1, 0, 5)});
    ASSERT_TRUE(run());
    EXPECT_EQ(recordCount(), 20000);
    const std::string d = data(2);
    ASSERT_EQ(d.size(), 20000u * 12);
    EXPECT_EQ(d.substr(16383 * 12, 12), "r32767r32768");
    EXPECT_EQ(d.substr(d.size() - 12), "r39999r40000");
}

TEST_F(ExtractionTest, RemovedLinesAreSkippedInsideAndBetweenRecords) {
    report(numberedLines(12, "\n"));
    layoutOf(PreparationMode::removeAndSave, 2, 1, {field("A", 0, 0, 0, 2), field("B", 1, 1, 0, 2)});
    const std::string saved = word(9) + word(10) + word(1) + word(2) + word(5) + word(5);
    tp.writeFile("REPORT.DEX", saved);
    ASSERT_TRUE(run(PreparationKind::processExisting));
    EXPECT_EQ(data(2), "r3 r4 r6 r7 r8 r11r12   ");
    EXPECT_EQ(tp.readFile("REPORT.DEX"), saved);  // a process run keeps the file as it is
}

TEST_F(ExtractionTest, SelectedRecordsComeOutInTheirOrderAndTwiceWhenSelectedTwice) {
    report("aaaaaa\r\nbbbbbb\r\ncccccc\r\ndddddd\r\nefghij\r\n");
    layoutOf(PreparationMode::selectAndSave, 1, 1, {field("A", 0, 0, 0, 2)});
    tp.writeFile("REPORT.DEX", word(5) + word(2) + word(1) + word(1) + word(5) + word(2) + word(40) + word(1));
    ASSERT_TRUE(run(PreparationKind::processExisting));
    EXPECT_EQ(data(1), "fghaaafgh   ");
}

TEST_F(ExtractionTest, SelectionFromOutsideCannotCrashTheCutting) {
    report("abc\r\n");
    layoutOf(PreparationMode::selectAndSave, 1, 1, {field("A", 0, 0, 0, 2)});
    tp.writeFile("REPORT.DEX", word(-3) + word(-32768) + word(32767) + word(32767) + word(1) + word(-1));
    ASSERT_TRUE(run(PreparationKind::processExisting));
    EXPECT_EQ(data(1), std::string(6, ' ') + "  a");
}

// The parameter is true for a selection file that exists but is empty, false for none at all; both
// must end the same way.
class EmptySelection : public ExtractionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EmptySelection, ProcessRunEndsWithoutWritingRecords) {
    logMessages();
    report("abc\r\n");
    layoutOf(PreparationMode::selectAndSave, 1, 1, {field("A", 0, 0, 0, 2)});
    if (GetParam()) tp.writeFile("REPORT.DEX", "");
    EXPECT_THROW(run(PreparationKind::processExisting), Ended);
    // The exception left the run before its normal end, so the test closes the record file itself
    // before reading it.
    rt.bufferedOutput.closeOutput();
    EXPECT_EQ(tp.readFile("REPORT.QVR"), "");
    EXPECT_NE(batchLogText().find("No record selected in REPORT.DEX, press any key"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(MissingOrEmptyFile, EmptySelection, ::testing::Bool(),
                         [](const auto& info) { return caseName(info.index, info.param ? "empty" : "missing"); });

TEST_F(ExtractionTest, NewRemovalIsAskedForAndSaved) {
    report(numberedLines(6, "\r\n"));
    layoutOf(PreparationMode::removeAndSave, 1, 1, {field("A", 0, 0, 0, 1)});
    tp.press({Key::Down, Key::Ins, Key::Down, Key::Enter, Key::Esc});
    ASSERT_TRUE(run(PreparationKind::createNew));
    EXPECT_EQ(tp.readFile("REPORT.DEX"), word(2) + word(3));
    EXPECT_EQ(data(1), "r1r4r5r6");
}

TEST_F(ExtractionTest, NewSelectionIsAskedForAndSaved) {
    report(numberedLines(6, "\r\n"));
    layoutOf(PreparationMode::selectAndSave, 1, 1, {field("A", 0, 0, 0, 1)});
    tp.press({Key::Down, Key::Down, Key::Ins, Key::Up, Key::Ins, Key::Esc});
    ASSERT_TRUE(run(PreparationKind::createNew));
    EXPECT_EQ(tp.readFile("REPORT.DEX"), word(3) + word(1) + word(2) + word(1));
    EXPECT_EQ(data(1), "r3r2");
}

// The run reads the report through the reader alone: what the dialog left
// on screen stays while the run moves down a long report.
TEST_F(ExtractionTest, RunDoesNotRedrawTheReport) {
    // 40 lines are far more than the window shows, so a run that scrolled the window would leave
    // other lines on rows 7 to 21 than r1 to r15.
    report(numberedLines(40, "\r\n"));
    layoutOf(PreparationMode::removeLines, 1, 1, {field("A", 0, 0, 0, 2)});
    tp.press({Key::Ins, Key::Enter, Key::Esc});
    ASSERT_TRUE(run(PreparationKind::createNew));
    EXPECT_EQ(recordCount(), 39);
    EXPECT_EQ(textAt(7, 7, 3), "r1 ");
    EXPECT_EQ(textAt(21, 7, 3), "r15");
}

TEST_F(ExtractionTest, ModeWithoutSaveLeavesTheSelectionFileAlone) {
    report(numberedLines(6, "\r\n"));
    tp.writeFile("REPORT.DEX", "");
    layoutOf(PreparationMode::removeLines, 1, 1, {field("A", 0, 0, 0, 1)});
    tp.press({Key::Ins, Key::Enter, Key::Esc});
    ASSERT_TRUE(run(PreparationKind::createNew));
    EXPECT_EQ(tp.readFile("REPORT.DEX"), "");
    EXPECT_EQ(data(1), "r2r3r4r5r6");
}

// The field is ten wide. "1.25" and "12.5" both have their point in the fifth place, so 4
// characters lie before it and 5 after it, blanks included. After "N/A" the field is text and its
// widths stand still: the last line would otherwise raise the integer width to 5.
TEST_F(ExtractionTest, FieldTurnsToTextForGoodButKeepsItsWidths) {
    std::string lines;
    for (int i = 0; i < 99; ++i) lines += i == 50 ? "  12.5\r\n" : "   1.25\r\n";
    lines += "   N/A\r\n";
    report(lines + "  999.1234\r\n");
    layoutOf(PreparationMode::automatic, 1, 1, {field("X", 0, 0, 0, 9)});
    ASSERT_TRUE(run());
    const std::string f = tp.readFile("REPORT.QVR");
    EXPECT_EQ(f.substr(32, 32), descriptor("X", 'C', 10, 5, 4, 1));
}

// Three lines of 100 columns make a field of 300 characters. The length has two bytes in the
// descriptor, but decimals and integer width have one each, which cannot hold 300, so such a field
// is text with both at 0.
TEST_F(ExtractionTest, NumbersTooWideForADescriptorAreText) {
    report(std::string(100, ' ') + "\r\n");
    layoutOf(PreparationMode::automatic, 3, 1, {field("WIDE", 0, 2, 0, 99)});
    ASSERT_TRUE(run());
    EXPECT_EQ(tp.readFile("REPORT.QVR").substr(32, 32), descriptor("WIDE", 'C', 300, 0, 0, 1));
}

// A field of another form than plain numbers carries it in the descriptor's
// bytes 18-20 and in the information file; its text stays as printed.
TEST_F(ExtractionTest, ReportFormsAreMarkedInTheDescriptorAndNamed) {
    report("(1,234.50) 22.12.2026 007\r\n  21.04-   05.01.2027 123\r\n");
    std::vector<DescriptionRecord> fields = {field("AMT", 0, 0, 0, 9), field("DUE", 0, 0, 11, 20),
                                             field("CODE", 0, 0, 22, 24)};
    layoutOf(PreparationMode::automatic, 1, 1, fields);
    ASSERT_TRUE(run());
    const std::string qvr = tp.readFile("REPORT.QVR");
    // The first 32 bytes are the file header, so the descriptors begin at 32, 64 and 96.
    const std::string amount = qvr.substr(32, 32), due = qvr.substr(64, 32), code = qvr.substr(96, 32);
    EXPECT_EQ(amount.substr(11, 1), "N");
    EXPECT_EQ(amount.substr(18, 3), "N.,");
    EXPECT_EQ(due.substr(11, 1), "C");
    // The zero byte is added separately, because a literal with it inside would be read only up to
    // it.
    EXPECT_EQ(due.substr(18, 3), std::string("DD") + '\0');
    EXPECT_EQ(code.substr(11, 1), "C");
    // Codes with leading zeros are plain text in the descriptor; what was recognised is told in
    // the information file alone.
    EXPECT_EQ(code.substr(18, 3), zeros(3));
    EXPECT_EQ(data(3).substr(0, 10), "(1,234.50)");
    const std::string def = tp.readFile("REPORT.DEF");
    EXPECT_NE(def.find("   number 1,234.5\r\n"), std::string::npos) << def;
    EXPECT_NE(def.find("   date DD.MM.YYYY\r\n"), std::string::npos) << def;
    EXPECT_NE(def.find("   text: codes with leading zeros\r\n"), std::string::npos) << def;
}

// A type the user set wins over the values: codes set as numbers stay
// numbers, numbers set as text are text.
TEST_F(ExtractionTest, SetTypesDecide) {
    // Left to the values, "007" would make CODE text and QTY would be a number; the set types turn
    // both around. A field set as text is not measured, so QTY has integer width 0, unlike a field
    // that became text during the run. The blank column between the fields is not written, so QTY
    // starts at 4.
    report("007 12\r\n010 13\r\n");
    std::vector<DescriptionRecord> fields = {field("CODE", 0, 0, 0, 2), field("QTY", 0, 0, 4, 5)};
    fields[0].setType = 'N';
    fields[0].setDetail = '.';
    fields[1].setType = 'C';
    layoutOf(PreparationMode::automatic, 1, 1, fields);
    ASSERT_TRUE(run());
    const std::string qvr = tp.readFile("REPORT.QVR");
    EXPECT_EQ(qvr.substr(32, 32), descriptor("CODE", 'N', 3, 0, 3, 1));
    EXPECT_EQ(qvr.substr(64, 32), descriptor("QTY", 'C', 2, 0, 0, 4));
}

// `keys` are read in turn by the run and by its questions; `records` counts only when `kept` is
// true.
struct StopCase {
    std::vector<KeyCode> keys;
    bool kept;
    int records;
};

class StopQuestions : public ExtractionTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopQuestions, RecordFileHoldsExactlyTheRecordsCountedOrNothing) {
    report(numberedLines(40, "\r\n"));
    layoutOf(PreparationMode::automatic, 1, 1, {field("A", 0, 0, 0, 2)});
    // Queued before the run starts, so the first key is already waiting when the first record is
    // done.
    tp.keys.add(GetParam().keys);
    const bool kept = run();
    EXPECT_EQ(kept, GetParam().kept);
    EXPECT_EQ(tp.exists("REPORT.QVR"), GetParam().kept);
    EXPECT_EQ(tp.exists("REPORT.DEF"), GetParam().kept);
    if (!kept) return;
    EXPECT_EQ(recordCount(), GetParam().records);
    // The size is checked beside the count in the header, so that neither a record too many nor
    // half a record can slip through after a stop.
    EXPECT_EQ(data(1).size(), 3u * GetParam().records);
    EXPECT_NE(tp.readFile("REPORT.DEF").find("Number of records: " + std::to_string(GetParam().records) + "\r\n"),
              std::string::npos);
}

// One key is looked at after a record, so Esc at once stops with 1 record, while an ignored 'x' or
// the answer 'n' lets a second one through. Esc as an answer means no: to the first question it
// carries on to all 40 records, to the second it drops them.
INSTANTIATE_TEST_SUITE_P(
    Table, StopQuestions,
    ::testing::Values(StopCase{{Key::Esc, 'Y', 'Y'}, true, 1}, StopCase{{Key::Esc, 'n', Key::Esc, 'y', 'y'}, true, 2},
                      StopCase{{'x', Key::Esc, 'Y', 'Y'}, true, 2}, StopCase{{Key::Esc, 'Y', 'N'}, false, 0},
                      StopCase{{Key::Esc, 'Y', Key::Esc}, false, 0}, StopCase{{Key::Esc, Key::Esc}, true, 40}),
    [](const auto& info) { return caseName(info.index, std::to_string(info.param.keys.size()) + " keys"); });

TEST_F(ExtractionTest, StopQuestionNamesTheReport) {
    logMessages();
    report(numberedLines(5, "\r\n"));
    layoutOf(PreparationMode::automatic, 1, 1, {field("A", 0, 0, 0, 2)});
    tp.press({Key::Esc, 'Y', 'Y'});
    ASSERT_TRUE(run());
    const std::string text = batchLogText();
    EXPECT_NE(text.find("Stop processing REPORT.TXT (Y/N) ? Y"), std::string::npos) << text;
    EXPECT_NE(text.find("Save records already processed (Y/N) ? Y"), std::string::npos) << text;
}

// One line more than the limit, with fields of one character to keep the file small. Here the run
// counts as a success with the first 32767 records, leaves its message in rt.failure and does not
// ask whether to save.
TEST_F(ExtractionTest, MoreThan32767RecordsInABatchRunKeepTheFirstAndSaySo) {
    logMessages();
    report(numberedLines(32768, "\n"));
    layoutOf(PreparationMode::automatic, 1, 1, {field("A", 0, 0, 0, 0)});
    EXPECT_TRUE(run());
    EXPECT_EQ(recordCount(), 32767);
    EXPECT_EQ(rt.failure, "The report holds more than 32767 records; the first 32767 were kept");
    const std::string text = batchLogText();
    EXPECT_NE(text.find("A record file holds at most 32767 records, press any key"), std::string::npos);
    EXPECT_EQ(text.find("Save records"), std::string::npos);
}

// The limit itself is allowed: the 32767th record must still be written.
TEST_F(ExtractionTest, Exactly32767RecordsAreWritten) {
    report(numberedLines(32767, "\n"));
    layoutOf(PreparationMode::automatic, 1, 1, {field("A", 0, 0, 0, 0)});
    ASSERT_TRUE(run());
    EXPECT_EQ(recordCount(), 32767);
}

// An empty message means that the text is not checked, only that the program ends and no record
// file data appears.
struct RefusedLayout {
    std::vector<DescriptionRecord> fields;
    int recordHeight;
    std::string message;
};

class LayoutRefused : public ExtractionTest, public ::testing::WithParamInterface<RefusedLayout> {};

TEST_P(LayoutRefused, NothingIsWritten) {
    logMessages();
    report("abc\r\n");
    layoutOf(PreparationMode::automatic, GetParam().recordHeight, 1, GetParam().fields);
    EXPECT_THROW(run(), Ended);
    rt.bufferedOutput.closeOutput();
    EXPECT_EQ(tp.readFile("REPORT.QVR"), "");
    const std::string text = batchLogText();
    if (!GetParam().message.empty()) {
        EXPECT_NE(text.find(GetParam().message), std::string::npos);
    }
}

// Two fields of 16384 characters make 32768, one over the limit. The field with the extreme 16-bit
// bounds covers 65536 lines of 65536 columns, a product of 2 to the power 32 that would wrap to 0
// in 32 bits and pass as short. Columns 5 to 4 and height 0 are bounds in the wrong order.
INSTANTIATE_TEST_SUITE_P(
    Table, LayoutRefused,
    ::testing::Values(
        RefusedLayout{{}, 1, ""},
        RefusedLayout{{field("A", 0, 1, 0, 19999)}, 2, "Records longer than 32767 characters cannot be written"},
        RefusedLayout{{field("A", 0, 0, 0, 16383), field("B", 0, 0, 0, 16383)},
                      1,
                      "Records longer than 32767 characters cannot be written"},
        RefusedLayout{{field("A", 0, 0, 5, 4)}, 1, "Error : wrong description file format"},
        RefusedLayout{
            {field("A", -32768, 32767, -32768, 32767)}, 1, "Records longer than 32767 characters cannot be written"},
        RefusedLayout{{field("A", 0, 0, 0, 4)}, 0, "Error : wrong description file format"}),
    [](const auto& info) { return caseName(info.index, info.param.message); });

// 2000 records of 20 characters need 40000 bytes, so the disk fills up in the middle of the data.
// This failure leaves as ProgramExit, not through the window's end callback.
TEST_F(ExtractionTest, DiskFullEndsTheProgramWithoutAValidHeader) {
    std::string lines;
    for (int i = 0; i < 2000; ++i) lines += "some report line with text\r\n";
    report(lines);
    layoutOf(PreparationMode::automatic, 1, 1, {field("A", 0, 0, 0, 19)});
    tp.files.fullDiskAfterBytes(20000);
    EXPECT_THROW(run(), ProgramExit);
    rt.bufferedOutput.closeQuietly();
    EXPECT_FALSE(tp.exists("REPORT.DEF"));
    // A file cut off halfway must not begin with the mark of a record file, or it could be taken
    // for a complete one.
    EXPECT_NE(tp.readFile("REPORT.QVR").substr(0, 3), "QVR");
}

TEST_F(ExtractionTest, InformationFileThatCannotBeCreatedIsADiskWriteError) {
    logMessages();
    report(numberedLines(3, "\r\n"));
    layoutOf(PreparationMode::automatic, 1, 1, {field("A", 0, 0, 0, 1)});
    // Set after report() has opened the record file, so that the failure meets a file created
    // during the run.
    tp.files.failFrom(FailingFileSystem::Op::Create, 1);
    EXPECT_THROW(run(), Ended);
    EXPECT_FALSE(tp.exists("REPORT.DEF"));
    EXPECT_NE(batchLogText().find("Disk write error, press any key"), std::string::npos);
}

// The counter writes only the digits that change; a carry must not leave
// a digit behind.
class CounterCarries : public ExtractionTest, public ::testing::WithParamInterface<int> {};

TEST_P(CounterCarries, CounterShowsTheCount) {
    report(numberedLines(GetParam(), "\n"));
    layoutOf(PreparationMode::automatic, 1, 1, {field("A", 0, 0, 0, 1)});
    ASSERT_TRUE(run());
    std::string shown = std::to_string(GetParam());
    // The counter is right-aligned in five columns. The subtraction holds for counts up to five
    // digits; a longer one would wrap.
    shown.insert(0, 5 - shown.size(), ' ');
    EXPECT_EQ(tp.row(22).substr(27, 25), shown + " records in QVR file");
}

// 9 to 10 and 99 to 100 are the steps where a carry changes several digits and makes the number
// longer.
INSTANTIATE_TEST_SUITE_P(Table, CounterCarries, ::testing::Values(1, 9, 10, 99, 100, 1000, 10000),
                         [](const auto& info) { return caseName(info.index, std::to_string(info.param)); });

// The question comes after the first record and 'n' lets the run go on, so the counter has to be
// complete again at the end, including the text behind the number.
TEST_F(ExtractionTest, CounterIsWholeAfterTheStopQuestion) {
    report(numberedLines(12, "\r\n"));
    layoutOf(PreparationMode::automatic, 1, 1, {field("A", 0, 0, 0, 1)});
    tp.press({Key::Esc, 'n'});
    ASSERT_TRUE(run());
    EXPECT_EQ(tp.row(22).substr(27, 25), "   12 records in QVR file");
}

TEST_F(ExtractionTest, FieldOfSeveralLinesSkipsRemovedLines) {
    report(numberedLines(9, "\n"));
    layoutOf(PreparationMode::removeAndSave, 3, 1, {field("A", 1, 2, 0, 1), field("B", 0, 0, 0, 1)});
    tp.writeFile("REPORT.DEX", word(3) + word(4) + word(8) + word(8));
    ASSERT_TRUE(run(PreparationKind::processExisting));
    EXPECT_EQ(data(2),
              "r2r5r1"
              "r7r9r6");
}

TEST_F(ExtractionTest, CounterShowsTheRecordsWritten) {
    report(numberedLines(12, "\r\n"));
    layoutOf(PreparationMode::automatic, 1, 1, {field("A", 0, 0, 0, 1)});
    ASSERT_TRUE(run());
    EXPECT_EQ(tp.row(22).substr(27, 25), "   12 records in QVR file");
    EXPECT_EQ(tp.row(24).find("Press [ESC]"), std::string::npos) << "the run is over: its instruction has gone";
    EXPECT_NE(tp.row(24).find(bannerLine()), std::string::npos);
}

// The run on a reader alone, with no window and no screen set up.
struct ReaderRunCase {
    // Names the case in the test list; an empty selectionFile below means that none is written.
    const char* what;
    PreparationMode mode;
    int reportLines;
    int recordHeight;
    std::string selectionFile;
    std::string data;
};

// Derives from RuntimeTest directly, so initScreen is not called here.
class RunOnAReader : public RuntimeTest, public ::testing::WithParamInterface<ReaderRunCase> {};

TEST_P(RunOnAReader, RecordsAsTheProgramCutsThem) {
    const ReaderRunCase& c = GetParam();
    tp.writeFile("REPORT.TXT", numberedLines(c.reportLines, "\r\n"));
    if (!c.selectionFile.empty()) tp.writeFile("REPORT.DEX", c.selectionFile);
    ReportReader reader(rt);
    // Takes the place of opening rt.bufferedInput by hand: the reader opens the report itself,
    // before the run starts.
    ASSERT_TRUE(reader.openReport("REPORT.TXT"));
    ASSERT_TRUE(rt.bufferedOutput.openOutput("REPORT.QVR", true));
    RecordLayout layout;
    layout.mode = c.mode;
    layout.header = newDescriptionHeader(c.mode);
    layout.header.firstLine = 1;
    layout.header.firstColumn = 1;
    layout.header.lastLine = static_cast<std::int16_t>(c.recordHeight);
    layout.header.lastColumn = 10;
    for (int l = 0; l < c.recordHeight; ++l) layout.fields.push_back(field("L" + std::to_string(l), l, l, 0, 2));
    // Called once the fields are all in, as the layout is filled by hand here.
    layout.recount();
    SelectionList selection;
    const PreparationFiles files{"REPORT.TXT", "REPORT.DES", "REPORT.DEX", "REPORT.QVR"};
    std::int32_t written = 0;
    ASSERT_TRUE(runPreparation(
        rt, reader, layout, selection, files, [] { throw Ended{}; }, &written));
    const std::string qvr = tp.readFile("REPORT.QVR");
    const std::size_t headerSize = 32 * (layout.fields.size() + 1);
    EXPECT_EQ(qvr.substr(headerSize), c.data);
    // A record is 3 characters for each of its lines, so this ties the number handed back to the
    // data written; the next check ties it to the header.
    EXPECT_EQ(written * 3 * c.recordHeight, static_cast<int>(c.data.size()));
    EXPECT_EQ(qvr.substr(12, 2), word(written));
}

// The modes without saving still read an existing selection file in a processing run. Removing 2-3
// and 6-6 from seven lines leaves 1, 4, 5 and 7, two records of two lines.
INSTANTIATE_TEST_SUITE_P(Table, RunOnAReader,
                         ::testing::Values(ReaderRunCase{"fewer lines than the window", PreparationMode::automatic, 3,
                                                         2, "", "r1 r2 r3    "},
                                           ReaderRunCase{"one line more than the window", PreparationMode::automatic,
                                                         16, 1, "", "r1 r2 r3 r4 r5 r6 r7 r8 r9 r10r11r12r13r14r15r16"},
                                           ReaderRunCase{"lines removed", PreparationMode::removeLines, 7, 2,
                                                         word(2) + word(3) + word(6) + word(6), "r1 r4 r5 r7 "},
                                           ReaderRunCase{"records selected", PreparationMode::selectRecords, 20, 1,
                                                         word(18) + word(1) + word(2) + word(1), "r18r2 "}),
                         [](const auto& info) { return caseName(info.index, info.param.what); });

}  // namespace

namespace {

// A report that holds characters code page 437 lacks gives a record file
// of kind 2: every character as UTF-8, each field as wide in bytes as its
// longest text, its columns beside. A wide character counts two columns;
// one whose first column lies before a field gives the field a blank.
class UnicodeExtraction : public RuntimeTest {};

TEST_F(UnicodeExtraction, AReportBeyondCodePage437GivesARecordFileOfEveryCharacter) {
    tp.writeFile("REPORT.TXT",
                 "> Łódź     12.50 中文X\n"
                 "> Ștefan   -3    ab\n"
                 "> Ab       1    東京\n");
    ReportReader reader(rt);
    ASSERT_TRUE(reader.openReport("REPORT.TXT"));
    // Checked first, because the kind of record file expected below depends on it.
    ASSERT_TRUE(reader.unicode());
    ASSERT_TRUE(rt.bufferedOutput.openOutput("REPORT.QVR", true));
    RecordLayout layout;
    layout.header = newDescriptionHeader(PreparationMode::automatic);
    layout.header.firstLine = 1;
    layout.header.lastLine = 1;
    layout.header.firstColumn = 3;
    layout.header.lastColumn = 22;
    // Counted in columns, not characters or bytes: in the first line the two wide characters take
    // columns 15-16 and 17-18. The second starts inside CODE, so it is taken whole although it
    // reaches one column past the field.
    layout.fields = {field("NAME", 0, 0, 0, 7), field("AMOUNT", 0, 0, 9, 13), field("CODE", 0, 0, 15, 17)};
    layout.recount();
    SelectionList selection;
    const PreparationFiles files{"REPORT.TXT", "REPORT.DES", "REPORT.DEX", "REPORT.QVR"};
    ASSERT_TRUE(runPreparation(rt, reader, layout, selection, files, [] { throw Ended{}; }));

    // Like descriptor(), but `bytes` is the length in the file and the width in columns follows as
    // a word at offset 21. 18 + 3 + 2 + 9 makes 32 bytes again.
    const auto kind2Descriptor = [](const std::string& name, char type, int bytes, int decimals, int integerWidth,
                                    int start, int columns) {
        return name + zeros(11 - static_cast<int>(name.size())) + type + word(bytes) + static_cast<char>(decimals) +
               static_cast<char>(integerWidth) + word(start) + zeros(3) + word(columns) + zeros(9);
    };
    // The lengths are bytes. NAME covers 8 columns: four letters of 7 bytes and 4 blanks make 11,
    // the longest of the three. With 5 for AMOUNT and two characters of 3 bytes for CODE, a record
    // has 22.
    std::string expected = recordFileHeader(22, 3, 3);
    expected[3] = '\x02';
    expected += kind2Descriptor("NAME", 'C', 11, 0, 0, 1, 8) + kind2Descriptor("AMOUNT", 'N', 5, 2, 5, 12, 5) +
                kind2Descriptor("CODE", 'C', 6, 0, 0, 17, 3);
    expected +=
        "Łódź    "
        "12.50"
        "中文";
    // Seven bytes of name and four blanks: texts are filled up to the field's bytes, here 11,
    // rather than to its 8 columns.
    expected +=
        "Ștefan    "
        "-3   "
        "ab    ";
    // The first wide character of this line takes columns 14 and 15, so it begins before CODE and
    // leaves a blank there. The blank and the 3 bytes of the second character are filled up with
    // two more blanks to 6.
    expected +=
        "Ab         "
        "1    "
        " 京  ";
    EXPECT_EQ(tp.readFile("REPORT.QVR"), expected);
}

}  // namespace
