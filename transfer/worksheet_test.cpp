// The worksheet records: the cell each value text becomes, target cells
// and their bounds, cell names, the cell search over the input and the
// output written so far, the blank merge, and what a whole run does to the
// RANGE record, the EOF record and labels longer than the record buffer.
#include "transfer/worksheet.h"

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/program_error.h"
#include "common/screen.h"
#include "tests/support/test_runtime.h"
#include "transfer/command.h"
#include "transfer/qvsheet.h"
#include "transfer/sources.h"
#include "transfer/test_sources.h"

namespace {

using test_sources::word;

// The length word is taken from the body itself, so a helper built on this is well formed by
// default. Tests that need a broken record shorten the body or write the header words by hand.
std::string record(int op, const std::string& body) { return word(op) + word(static_cast<int>(body.size())) + body; }
// Five bytes open every cell record here: the format, then column and row as zero-based words. B5
// is therefore column 1, row 4.
std::string cell(int col, int row, char format = '\xFF') { return std::string(1, format) + word(col) + word(row); }
std::string bof() { return record(0, word(0x0406)); }
std::string eof() { return record(1, ""); }
std::string range(int c1, int r1, int c2, int r2) { return record(6, word(c1) + word(r1) + word(c2) + word(r2)); }
// The apostrophe before the text and the zero byte after it belong to the record, so its body is
// seven bytes longer than the text.
std::string label(int col, int row, const std::string& text, char format = '\xFF') {
    return record(15, cell(col, row, format) + "'" + text + std::string(1, '\0'));
}
std::string integer(int col, int row, int v, char format = '\xFF') {
    return record(13, cell(col, row, format) + word(v));
}
std::string doubleBytes(double v) {
    std::string b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return b;
}
std::string number(int col, int row, double v, char format = '\xFF') {
    return record(14, cell(col, row, format) + doubleBytes(v));
}
// The literal starts with zero bytes, so the explicit length 12 is needed; without it the string
// would be built empty. The opcode is 16, the same as for a formula, which is why the cell search
// does not read such a cell.
std::string notAvailable(int col, int row, char format = '\xFF') {
    return record(16, cell(col, row, format) + std::string("\0\0\0\0\0\0\xF0\xFF\x02\0\x1F\x03", 12));
}
std::string blank(int col, int row, char format) { return record(12, cell(col, row, format)); }
std::string formula(int col, int row, double v) {
    return record(16, cell(col, row) + doubleBytes(v) + word(1) + "\x03");
}

// One pass's parts over IN.CMD, the output OUT.WK1 open for writing, the
// command cell at B5 with format 0x72; messages go to the batch log.
class WorksheetTest : public RuntimeTest {
protected:
    WorksheetPass sheet{rt};
    SourceList sources{rt};
    TransferCounters counters;
    // Declared last because it is built from the three members above, which must already be
    // constructed.
    Transfer t{rt, sheet, sources, counters};

    WorksheetTest() {
        initScreen(rt);
        activateWindow(rt, makeWindow(rt, 2, 4, 79, 22, Origin::Screen));
        logMessages();
    }
    ~WorksheetTest() override {
        // This also runs after a failed assertion has left a test early, so neither the output nor
        // the sources stay open for the next test.
        sheet.output.closeQuietly();
        releaseAllSources(sources);
    }

    // Sets the target to B5 and opens an empty output. It does not touch sheetFull,
    // commandCellsWritten or writtenCells, so a test that calls it repeatedly must reset those
    // itself where they matter. It also expects the previous output to be closed and the previous
    // sources released. A failed ASSERT in here returns only from this method, not from the
    // calling test.
    void begin(const std::string& input = bof() + eof()) {
        tp.writeFile("IN.CMD", input);
        sheet.input = addWorksheetInput(sources, "IN.CMD");
        ASSERT_NE(sheet.input, nullptr);
        tp.writeFile("OUT.WK1", "");
        sheet.outputName = sheet.outputFile = "OUT.WK1";
        ASSERT_TRUE(sheet.output.openOutput("OUT.WK1", false));
        sheet.outputOpen = true;
        // 0x72 is the character 'r', which is the format the expected records name.
        sheet.commandFormat = 0x72;
        sheet.commandColumn = 1;
        sheet.commandRow = 4;
        sheet.direction = 'V';
        sheet.cellOffset = 0;
    }
    std::string output() {
        // The file is closed before it is read back, so that buffered bytes are in it. Nothing
        // more can be written after this call until the output is opened again.
        sheet.output.closeOutput();
        sheet.outputOpen = false;
        return tp.readFile("OUT.WK1");
    }
    std::string log() { return batchLogText(); }
};

TEST_F(WorksheetTest, EachValueTextBecomesItsCell) {
    // A text that is a number becomes an integer cell when its value is whole and lies from -32767
    // to 32767, however it is spelled: "12.0" gives 12 and "1.5E2" gives 150. Beyond that it is a
    // number cell, and so is -32768, although a 16-bit word could hold it. The not-available texts
    // are matched in capitals, so "Na" stays a label, as does "NO".
    const struct {
        const char* text;
        std::string record;  // at B5, format 0x72
    } cases[] = {
        {"12", integer(1, 4, 12, 'r')},
        {"0", integer(1, 4, 0, 'r')},
        {"-0", integer(1, 4, 0, 'r')},
        {"+5", integer(1, 4, 5, 'r')},
        {"32767", integer(1, 4, 32767, 'r')},
        {"-32767", integer(1, 4, -32767, 'r')},
        {"-32768", number(1, 4, -32768, 'r')},
        {"32768", number(1, 4, 32768, 'r')},
        {"40000", number(1, 4, 40000, 'r')},
        {"12.5", number(1, 4, 12.5, 'r')},
        {"12.0", integer(1, 4, 12, 'r')},
        {".5", number(1, 4, 0.5, 'r')},
        {"-0.25", number(1, 4, -0.25, 'r')},
        {"1.5E2", integer(1, 4, 150, 'r')},
        {"2e-3", number(1, 4, 0.002, 'r')},
        {"1e300", number(1, 4, 1e300, 'r')},
        {"123456789012", number(1, 4, 123456789012.0, 'r')},
        {"NA", notAvailable(1, 4, 'r')},
        {"N", notAvailable(1, 4, 'r')},
        {"NAME", notAvailable(1, 4, 'r')},
        {"NAN", notAvailable(1, 4, 'r')},
        {"n/a", label(1, 4, "n/a", 'r')},
        {"Na", label(1, 4, "Na", 'r')},
        {"NO", label(1, 4, "NO", 'r')},
        {"ABC", label(1, 4, "ABC", 'r')},
        {"", label(1, 4, "", 'r')},
        {"abc   ", label(1, 4, "abc", 'r')},
        {"1,234", label(1, 4, "1,234", 'r')},
        {"12abc", label(1, 4, "12abc", 'r')},
        {"1e", label(1, 4, "1e", 'r')},
        {"-", label(1, 4, "-", 'r')},
        {".", label(1, 4, ".", 'r')},
        {"1 2", label(1, 4, "1 2", 'r')},
        {"inf", label(1, 4, "inf", 'r')},
        // Beyond the double range: no number can hold it, the text stays.
        {"1e400", label(1, 4, "1e400", 'r')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        sheet.output.closeQuietly();
        releaseAllSources(sources);
        begin();
        writeValueCell(t, c.text);
        EXPECT_EQ(output(), c.record);
        EXPECT_FALSE(sheet.sheetFull);
    }
}

TEST_F(WorksheetTest, LabelCellsKeepTheirBytesButForTrailingBlanksAndZeroBytes) {
    // Leading and inner blanks stay. A zero byte inside the text would end the label for a reader,
    // so a blank takes its place. The 255-character text shows that the longest one is not cut.
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {"  lead", "  lead"},
        {"a b  ", "a b"},
        {"x" + std::string(1, '\0') + "y", "x y"},
        {std::string(255, 'w'), std::string(255, 'w')},
    };
    for (const auto& c : cases) {
        sheet.output.closeQuietly();
        releaseAllSources(sources);
        begin();
        writeLabelCell(t, c.text);
        EXPECT_EQ(output(), label(1, 4, c.written, 'r')) << c.text.size();
    }
}

TEST(CellName, LettersRowAndBlanksToTenCharacters) {
    // Column and row count from zero while the name counts rows from one. After Z the letters go
    // on in pairs: 51 is 1 * 26 + 25, giving AZ, 52 gives BA, and 255 is 9 * 26 + 21, giving IV.
    // Blanks fill the name up to ten characters.
    const struct {
        int column, row;
        const char* name;
    } cases[] = {
        {0, 0, "[A1]      "},   {25, 0, "[Z1]      "},     {26, 0, "[AA1]     "}, {51, 9, "[AZ10]    "},
        {52, 99, "[BA100]   "}, {255, 8191, "[IV8192]  "}, {1, 4, "[B5]      "},
    };
    for (const auto& c : cases) EXPECT_EQ(cellName(c.column, c.row), c.name) << c.column << "," << c.row;
}

TEST_F(WorksheetTest, TargetCellsRunAlongTheDirectionAndStopAtTheEdgeOfTheWorksheet) {
    // The offset is added to the row for 'V' and to the column for 'H'. The last valid column is
    // 255 and the last row 8191, so 8000 + 191 is inside and 8000 + 192 is not. The offset 32767
    // is the largest its 16-bit field can hold.
    const struct {
        char direction;
        int column, row, offset;
        bool inside;
        int targetColumn, targetRow;
    } cases[] = {
        {'V', 1, 4, 0, true, 1, 4},         {'V', 1, 4, 3, true, 1, 7},       {'H', 1, 4, 3, true, 4, 4},
        {'V', 7, 8000, 191, true, 7, 8191}, {'V', 7, 8000, 192, false, 0, 0}, {'H', 250, 9, 5, true, 255, 9},
        {'H', 250, 9, 6, false, 0, 0},      {'V', 0, 0, 32767, false, 0, 0},  {'H', 255, 8191, 0, true, 255, 8191},
    };
    int outside = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction << " " << c.column << "," << c.row << "+" << c.offset);
        sheet.output.closeQuietly();
        releaseAllSources(sources);
        begin();
        sheet.direction = c.direction;
        sheet.commandColumn = static_cast<std::int16_t>(c.column);
        sheet.commandRow = static_cast<std::int16_t>(c.row);
        sheet.cellOffset = static_cast<std::int16_t>(c.offset);
        EXPECT_EQ(nextTargetCell(t), c.inside);
        // Because begin leaves sheetFull alone, an inside case that follows an outside one also
        // shows that nextTargetCell clears the flag again.
        EXPECT_EQ(sheet.sheetFull, !c.inside);
        if (c.inside) {
            EXPECT_EQ(sheet.targetColumn, c.targetColumn);
            EXPECT_EQ(sheet.targetRow, c.targetRow);
        }
        // A value or label for a cell outside is not written and says so.
        writeValueCell(t, "12");
        writeLabelCell(t, "x");
        // Both records carry the same address, since neither write advances cellOffset. Moving on
        // to the next cell is left to the caller.
        if (c.inside) {
            EXPECT_EQ(output(),
                      integer(c.targetColumn, c.targetRow, 12, 'r') + label(c.targetColumn, c.targetRow, "x", 'r'));
        } else {
            EXPECT_EQ(output(), "");
            outside += 3;  // the message each time a cell outside is asked for
        }
    }
    std::string expected;
    // Three cases lie outside and each asks three times, so nine identical lines are expected; the
    // inside cases must add none.
    for (int i = 0; i < outside; ++i) expected += "Spreadsheet too small, press any key\r\n";
    EXPECT_EQ(log(), expected);
}

// A stream with cells of every kind the search reads: B5 appears as a
// BLANK first and then as a number; C9 lies after a cell of a later row.
std::string searchedStream() {
    // The order of the records matters. D3 stands behind A7 and C9, whose rows are later than its
    // own, and E5 stands behind the EOF record, so the two search modes can be told apart by what
    // they still reach.
    return bof() + range(0, 0, 9, 9) + integer(0, 0, -7) + number(1, 0, 2.5) + number(2, 0, 3.0) +
           number(3, 0, 1234.5) + number(4, 0, -0.25) + number(5, 0, 1e20) + number(6, 0, 1e-12) + label(7, 0, "text") +
           label(8, 0, "") + record(15, cell(9, 0) + "^centred" + std::string(1, '\0') + "junk") + formula(0, 1, 5) +
           blank(1, 4, 3) + number(1, 4, 0.1) + integer(0, 6, 1) + integer(2, 8, 9) + record(8, "\x01\x02\x03") +
           integer(3, 2, 33) + eof() + integer(4, 4, 44);
}

// Mode 1 gives up at a cell of a later row than the one wanted, so it misses D3 once it has met
// A7. Mode 2 reads on and finds D3, but it too ends at the EOF record and never reaches E5.
TEST_F(WorksheetTest, FindCellReadsEachKindOfCellAndStopsWhereItsModeSays) {
    const std::string stream = searchedStream();
    // Numbers come back as plain decimal text without an exponent: 1e20 is written out with all
    // its digits, and 1e-12 becomes "0". A label loses its leading prefix character, whether
    // apostrophe or caret, and ends at its zero byte.
    const struct {
        int mode, column, row;
        const char* text;  // nullptr: not found
        std::uint16_t opcode;
    } cases[] = {
        {1, 0, 0, "-7", 13},      {1, 1, 0, "2.5", 14},   {1, 2, 0, "3", 14},
        {1, 3, 0, "1234.5", 14},  {1, 4, 0, "-0.25", 14}, {1, 5, 0, "100000000000000000000", 14},
        {1, 6, 0, "0", 14},       {1, 7, 0, "text", 15},  {1, 8, 0, "", 15},
        {1, 9, 0, "centred", 15}, {2, 0, 1, nullptr, 0},  // a formula is no value cell the search reads
        {1, 1, 4, "0.1", 14},                             // the blank before it is passed over
        {1, 2, 8, "9", 13},       {1, 3, 2, nullptr, 0},  // after A7, a cell of a later row
        {2, 3, 2, "33", 13},      {2, 4, 4, nullptr, 0},  // after the EOF record
        {2, 9, 9, nullptr, 0},
    };
    tp.writeFile("S.WK1", stream);
    BufferedFile in(rt);
    ASSERT_TRUE(in.openInput("S.WK1", true));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << cellName(c.column, c.row));
        // Offset 17 is the last byte of the range record, since 6 bytes of BOF and 12 of range put
        // the first cell at 18. Starting from there would misread every header, so a correct
        // result shows that the search goes back to the start of the stream by itself.
        in.seekInput(17);
        const FoundCell found = findCell(in, c.mode, c.column, c.row);
        if (!c.text) {
            EXPECT_EQ(found.position, -1);
            continue;
        }
        // A failure has to end the test here, because a position of -1 would make the substr calls
        // below throw.
        ASSERT_GE(found.position, 0);
        EXPECT_EQ(found.text, c.text);
        EXPECT_EQ(found.opcode, c.opcode);
        // The record found starts there: its opcode, then its address.
        EXPECT_EQ(stream.substr(found.position, 2), word(c.opcode));
        // The address follows two bytes of opcode, two of length and one of format, hence the 5.
        EXPECT_EQ(stream.substr(found.position + 5, 4), word(c.column) + word(c.row));
    }
    in.closeInput();
}

TEST_F(WorksheetTest, FindCellSurvivesRecordsThatLie) {
    // Where a good B1 holding 4 follows the broken record, finding "4" shows that the search
    // skipped the bad one by its stated length and stayed in step. The label without a zero byte
    // is bounded by its record length instead.
    const struct {
        const char* what;
        std::string stream;
        const char* text;  // of B1; nullptr: not found
    } cases[] = {
        {"cell record shorter than an address", bof() + record(13, "\xFF\x01") + integer(1, 0, 4) + eof(), "4"},
        {"integer without its value", bof() + record(13, cell(1, 0)) + integer(1, 0, 4) + eof(), "4"},
        {"number without its value", bof() + record(14, cell(1, 0) + "\0\0") + integer(1, 0, 4) + eof(), "4"},
        {"label without its 0 byte", bof() + record(15, cell(1, 0) + "'abc"), "abc"},
        {"body past the end of the stream", bof() + word(13) + word(7) + cell(1, 0), nullptr},
        {"header cut short", bof() + std::string("\x0D\x00\x07", 3), nullptr},
        {"label longer than the buffer: its first 255 characters", bof() + label(1, 0, std::string(300, 'L')) + eof(),
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tp.writeFile("S.WK1", c.stream);
        BufferedFile in(rt);
        ASSERT_TRUE(in.openInput("S.WK1", true));
        const FoundCell found = findCell(in, 2, 1, 0);
        in.closeInput();
        // This case is recognised by the start of its description, because its expected text is
        // built below rather than kept in the table. Rewording the description would send it to
        // the not-found branch.
        if (std::string(c.what).starts_with("label longer")) {
            // The BOF takes six bytes, so a record directly behind it starts at 6.
            EXPECT_EQ(found.position, 6);
            EXPECT_EQ(found.text, std::string(255, 'L'));
        } else if (c.text) {
            EXPECT_GE(found.position, 6);
            EXPECT_EQ(found.text, c.text);
        } else {
            EXPECT_EQ(found.position, -1);
        }
    }
}

TEST_F(WorksheetTest, LookupReadsTheInputThenTheOutputWrittenSoFar) {
    begin(bof() + label(0, 0, "input") + label(1, 1, "QVR:X/F1") + integer(2, 2, 5) + eof());
    // Puts the input just behind its BOF, a position the lookups must restore, since the pass
    // would otherwise go on reading from the wrong record.
    sheet.input->seekInput(6);
    // Cells the commands wrote so far, one of them where the input has a command.
    writeValueCell(t, "77");
    // The next cell goes to B2, where the input holds a command label. The lookup must then give
    // the text written there and not the command.
    sheet.commandColumn = 1;
    sheet.commandRow = 1;
    writeLabelCell(t, "written");
    const std::int32_t written = sheet.output.position;
    const struct {
        int column, row;
        bool found;
        const char* text;
    } cases[] = {
        {0, 0, true, "input"}, {2, 2, true, "5"}, {1, 4, true, "77"}, {1, 1, true, "written"}, {3, 3, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(cellName(c.column, c.row));
        // Cleared before each lookup so that the check sees this call set it, which must happen
        // even when no cell is found.
        counters.cellReferenceUsed = false;
        // The old text shows that a failed lookup empties the result instead of leaving it as it
        // was.
        ShortString text = "before";
        EXPECT_EQ(lookupCellText(t, c.column, c.row, text), c.found);
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(counters.cellReferenceUsed);
        EXPECT_EQ(sheet.input->position, 6);
        EXPECT_EQ(sheet.output.position, written);
    }
    // Writing goes on where it stopped: the provisional EOF records are overwritten.
    sheet.commandColumn = 5;
    writeValueCell(t, "1");
    // The integer record is eleven bytes long and so covers the four bytes of a provisional EOF
    // record completely.
    EXPECT_EQ(output(), integer(1, 4, 77, 'r') + label(1, 1, "written", 'r') + integer(5, 1, 1, 'r'));
}

TEST_F(WorksheetTest, BlankFormatGoesToTheCellACommandWroteThere) {
    // The merge changes only the format byte of a cell already written. The cells lie at B5 and
    // B8, so B6 is between them but holds nothing, and C5 is in another column. A not-available
    // cell is not found by the search and keeps its format 'r'.
    const struct {
        const char* what;
        const char* value;  // written at B5 before the blank comes
        int column, row;    // of the blank
        bool merged;
        std::string output;  // with the format 0x05 of the blank
    } cases[] = {
        {"integer", "12", 1, 4, true, integer(1, 4, 12, '\x05')},
        {"number", "2.5", 1, 4, true, number(1, 4, 2.5, '\x05')},
        {"label", "abc", 1, 4, true, label(1, 4, "abc", '\x05')},
        {"not available: found by no search", "NA", 1, 4, false, notAvailable(1, 4, 'r')},
        {"no cell at that address", "12", 1, 5, false, integer(1, 4, 12, 'r')},
        {"outside the cells written", "12", 2, 4, false, integer(1, 4, 12, 'r')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sheet.output.closeQuietly();
        releaseAllSources(sources);
        // begin does not clear these, and positions noted for the previous output would point into
        // the new one.
        sheet.commandCellsWritten = false;
        sheet.writtenCells.clear();
        begin();
        writeValueCell(t, c.value);
        sheet.cellOffset = 3;
        writeLabelCell(t, "z");
        const std::int32_t end = sheet.output.position;
        EXPECT_EQ(mergeBlankFormat(t, c.column, c.row, 0x05), c.merged);
        // The merge has to go back into the file to patch the byte, so the write position must be
        // restored or the next record would land on top of earlier cells.
        EXPECT_EQ(sheet.output.position, end);
        sheet.cellOffset = 4;
        writeValueCell(t, "9");  // writing goes on after the cells
        EXPECT_EQ(output(), c.output + label(1, 7, "z", 'r') + integer(1, 8, 9, 'r'));
    }
}

// Random worksheets handled record by record as the pass does, commands
// writing cells in between: after every record, the cell the index names
// for each address is the one a search from the output's start finds.
TEST_F(WorksheetTest, TheIndexOfWrittenCellsFindsWhatRereadingTheOutputFinds) {
    // Cells are generated from the first five values only. The last two are just looked up, and
    // 65535 has the same low 16 bits as -1, so index and search must treat such an address alike.
    const int addresses[] = {-1, 0, 1, 2, 3, 32767, 65535};
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        // The worksheet depends on the seed alone, so a failure can be repeated from the seed in
        // the trace.
        std::mt19937 random(seed);
        const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const auto address = [&] { return addresses[pick(5)]; };  // the 16-bit ones
        std::string input = bof();
        for (int i = 0; i < 40; ++i) {
            const int c = address(), r = address();
            switch (pick(9)) {
            case 0: input += integer(c, r, pick(100)); break;
            case 1: input += number(c, r, pick(1000) / 8.0); break;
            case 2:  // longer than the record buffer at times
                input += label(c, r,
                               std::string(pick(3) == 0 ? 300u : random() % 6, static_cast<char>('a' + pick(26))));
                break;
            case 3: input += label(c, r, "QVR:NOWHERE/F1"); break;
            case 4: input += blank(c, r, static_cast<char>(pick(256))); break;
            case 5: input += formula(c, r, 1); break;
            case 6:  // an integer or a number of any length up to its own
                // The full body is 5 + 8 = 13 bytes and the cut leaves 0 to 13 of them. Some
                // records therefore end inside the address and others inside the value, and the
                // index must leave out exactly those the search leaves out.
                input += record(pick(2) ? 13 : 14, (cell(c, r) + std::string(8, '\x01')).substr(0, random() % 14));
                break;
            case 7: input += record(pick(2) ? 51 : 0x18, cell(c, r) + "xy"); break;
            default: input += range(0, 0, 3, 3); break;
            }
        }
        sheet.output.closeQuietly();
        releaseAllSources(sources);
        sheet.commandCellsWritten = false;
        sheet.writtenCells.clear();
        begin(input + eof());
        // Starting at 0 sends the BOF through copyRecord too, so the output opens with it like a
        // real worksheet.
        sheet.input->seekInput(0);
        while (readRecordHeader(t) && sheet.opcode != 1) {
            ShortString command;
            if (sheet.opcode == 15) {
                // No command is run here. A label that is reported as a command is written back,
                // and the cells a command would write are imitated further down.
                if (readLabelCommand(t, command)) writeLabelBack(t);
            } else if (sheet.opcode == 12) {
                handleBlankRecord(t);
            } else {
                copyRecord(t);
            }
            // A handler may stop before the end of its record, so the next header is always read
            // from the noted start.
            if (sheet.input->position != sheet.nextRecordStart) sheet.input->seekInput(sheet.nextRecordStart);
            if (pick(3) == 0) {
                sheet.direction = pick(2) ? 'V' : 'H';
                sheet.cellOffset = static_cast<std::int16_t>(pick(3));
                const char* values[] = {"12", "2.5", "NA", "text", "40000"};
                writeValueCell(t, values[pick(5)]);
            }
            // The search as it was made on the output: closed behind an EOF record and read from its start.
            const std::int32_t resumeAt = sheet.output.position;
            sheet.output.writeWord(1);
            sheet.output.writeWord(0);
            sheet.output.closeOutput();
            BufferedFile reader(rt);
            ASSERT_TRUE(reader.openInput("OUT.WK1", true));
            for (const int c : addresses)
                for (const int r : addresses) {
                    const FoundCell reread = findCell(reader, 2, c, r);
                    const std::int32_t indexed = sheet.writtenCells.find(c, r);
                    ASSERT_EQ(indexed, reread.position) << cellName(c, r);
                    if (indexed < 0) continue;
                    // Searching from the indexed position must find the cell right there, which
                    // shows that the index holds the start of a record and not some place inside
                    // it.
                    const FoundCell there = findCell(reader, 2, c, r, indexed);
                    EXPECT_EQ(there.position, reread.position);
                    EXPECT_EQ(there.text, reread.text);
                    EXPECT_EQ(there.opcode, reread.opcode);
                }
            reader.closeInput();
            ASSERT_TRUE(sheet.output.openOutput("OUT.WK1", false));
            // Going back to the noted position lets the next record overwrite the provisional EOF;
            // otherwise every later search would end at it.
            sheet.output.seekOutput(resumeAt);
        }
    }
}

// Whole batch runs over BUDGET.WK1 with SALES.QVR: 2 records, NAME and AMOUNT.
class WorksheetRunTest : public ::testing::Test {
protected:
    WorksheetRunTest() {
        // Each line is 6 + 8 = 14 characters, matching the two field widths, so the blanks inside
        // the strings count.
        tp.writeFile("SALES.QVR", test_sources::recordFile({{"NAME", 'C', 6}, {"AMOUNT", 'N', 8, 2}},
                                                           {"SMITH 1,234.50", "JONES     7.00"}));
    }
    // A command that fails leaves its label, and the run says so.
    std::string run(const std::string& worksheet, int code = 0) {
        tp.writeFile("BUDGET.WK1", worksheet);
        // The cases share one directory, so a file left by the previous run is removed first. When
        // there is none, remove just returns false.
        std::filesystem::remove(tp.dir() / "BUDGET.CMD");
        // A fresh runtime for each run keeps state from one case out of the next.
        Runtime runtime(tp.platform, {"BUDGET"});
        EXPECT_EQ(runQvsheet(runtime), code) << tp.readFile("QVRBATCH.MSG");
        return tp.readFile("BUDGET.WK1");
    }
    TestPlatform tp;
};

TEST_F(WorksheetRunTest, RangeRewrittenEofAddedLongLabelsKept) {
    const std::string longText(400, 'x');
    const std::string longCommand = "QVR:SALES/F1/." + std::string(300, 'r');
    // In the first case G100 leaves 100 rows free between values, so they land in rows 4, 105, 206
    // and 307. D3 gives the range its last column 3 and first row 2, and the command's cells give
    // column 1 and row 307. With no cell at all, the range keeps 32767 as its minimum and -1 as
    // its maximum.
    const struct {
        const char* what;
        std::string input;
        std::string output;
        // Only the case whose command fails names a code; the others rely on 0.
        int code = 0;
    } cases[] = {
        {"range of the input's cells and those written far below them",
         bof() + range(0, 0, 0, 0) + integer(3, 2, 1) + label(1, 4, "QVR:SALES/F1:2/G100") + eof(),
         bof() + range(1, 2, 3, 307) + integer(3, 2, 1) + label(1, 4, "SMITH") + number(1, 105, 1234.5) +
             label(1, 206, "JONES") + integer(1, 307, 7) + eof()},
        {"no cell at all", bof() + range(1, 1, 2, 2) + eof(), bof() + range(32767, 32767, -1, -1) + eof()},
        {"no range record: none is patched", bof() + integer(3, 2, 1) + label(0, 0, "QVR:SALES/F1/H") + eof(),
         bof() + integer(3, 2, 1) + label(0, 0, "SMITH") + label(1, 0, "JONES") + eof()},
        {"range record of another length: copied as it is",
         bof() + record(6, word(5) + word(5)) + integer(3, 2, 1) + eof(),
         bof() + record(6, word(5) + word(5)) + integer(3, 2, 1) + eof()},
        {"no EOF record", bof() + range(0, 0, 0, 0) + integer(3, 2, 1),
         bof() + range(3, 2, 3, 2) + integer(3, 2, 1) + eof()},
        {"nothing after the BOF", bof(), bof() + eof()},
        {"records after the EOF are dropped", bof() + integer(3, 2, 1) + eof() + integer(4, 4, 4),
         bof() + integer(3, 2, 1) + eof()},
        {"long label copied whole with what follows",
         bof() + range(0, 0, 0, 0) + label(0, 0, longText) + integer(0, 1, 3) + eof(),
         bof() + range(0, 0, 0, 1) + label(0, 0, longText) + integer(0, 1, 3) + eof()},
        {"long command label that fails written back whole",
         bof() + label(0, 0, "QVR:NOSUCH/F1/." + longText) + integer(0, 1, 3) + eof(),
         bof() + label(0, 0, "QVR:NOSUCH/F1/." + longText) + integer(0, 1, 3) + eof(), exitJobNotDone},
        {"long command label read as its first 255 characters",
         bof() + label(0, 0, longCommand) + integer(5, 5, 3) + eof(),
         bof() + label(0, 0, "SMITH") + label(0, 1, "JONES") + integer(5, 5, 3) + eof()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.input, c.code), c.output);
    }
}

}  // namespace
