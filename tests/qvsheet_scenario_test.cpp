// QVSHEET as a whole program: worksheets built record by record, runs on a
// memory screen with scripted keys and a virtual clock in a fresh
// directory; the checks are on the worksheet and command copy written byte
// for byte, the batch log and the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "common/program_error.h"
#include "common/runtime.h"
#include "tests/support/record_file_bytes.h"
#include "tests/support/test_platform.h"
#include "transfer/qvsheet.h"

namespace {

// Builds worksheets as byte strings, runs the whole program on them through the Sheet fixture and
// compares the files it leaves with strings built by the same helpers. Each cell helper puts a
// cell header before its value, and record() adds the operation code and length, so a sheet is a
// plain concatenation from bof() to eof(). The fixture supplies the data file that the commands
// draw on. Runs with an argument are batch runs and leave a log; runs without one take the
// worksheet name and answers from scripted keys.
std::string word(int v) { return wordBytes(v); }
// The length word counts the body alone: eof() is four bytes with length 0, and bof() is six bytes
// with length 2.
std::string record(int op, const std::string& body) { return word(op) + word(static_cast<int>(body.size())) + body; }
// Five bytes: the format, then column and row as words counted from zero, so cell(1, 4) is B5. A
// test below relies on this size to find a format byte.
std::string cell(int col, int row, char format = '\xFF') { return std::string(1, format) + word(col) + word(row); }
std::string bof(int version = 0x0406) { return record(0, word(version)); }
std::string eof() { return record(1, ""); }
std::string range(int c1, int r1, int c2, int r2) { return record(6, word(c1) + word(r1) + word(c2) + word(r2)); }
std::string label(int col, int row, const std::string& text, char format = '\xFF') {
    // The closing zero byte is appended as a counted string, because appending the literal "\0"
    // would add nothing.
    return record(15, cell(col, row, format) + "'" + text + std::string(1, '\0'));
}
std::string integer(int col, int row, int v, char format = '\xFF') {
    return record(13, cell(col, row, format) + word(v));
}
std::string number(int col, int row, double v, char format = '\xFF') {
    std::string b(8, '\0');
    // Copies the eight bytes of the double as they lie in memory, so expected numbers are compared
    // bit for bit and not by their printed value.
    std::memcpy(b.data(), &v, 8);
    return record(14, cell(col, row, format) + b);
}
std::string blank(int col, int row, char format) { return record(12, cell(col, row, format)); }
// Column settings and the like: copied, never looked into.
std::string other() { return record(8, std::string("\x01\x00\x0C", 3)); }

using Field = FieldSpec;
std::string recordFile(const std::vector<Field>& fields, int recordCount, const std::string& data) {
    return recordFileBytes(fields, recordCount, data);
}
// NAME (C 6) and AMOUNT (N 8, two decimals): SMITH 1,234.50 and JONES 7.00.
std::string sales() {
    // A record is 14 characters with nothing between fields or records: "SMITH " and "1,234.50",
    // then "JONES " and "    7.00". Changing the padding would shift the fields that follow.
    return recordFile({{"NAME", 'C', 6}, {"AMOUNT", 'N', 8, 2, 5}}, 2, "SMITH 1,234.50JONES     7.00");
}

class Sheet : public ::testing::Test {
protected:
    Sheet() { tp.writeFile("SALES.QVR", sales()); }

    // Every call makes a new Runtime, but the folder, console text and key script belong to the
    // fixture and carry over. A test that runs twice sees what the first run left.
    int run(std::vector<std::string> args = {}) {
        Runtime rt(platform, std::move(args));
        return runQvsheet(rt);
    }
    std::string log() const { return tp.readFile("QVRBATCH.MSG"); }
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(tp.dir())) names.insert(e.path().filename());
        return names;
    }
    // A batch log entry of one run on BUDGET.
    static std::string logOf(const std::vector<std::string>& lines, const std::string& parameters = "BUDGET") {
        // An entry starts with an empty line and the banner, and every line ends in CR LF.
        // Comparing the whole log with one entry therefore also shows that nothing else was
        // logged.
        std::string s = "\r\n*********  QVSHEET " + parameters + "  *********\r\n";
        for (const std::string& l : lines) s += l + "\r\n";
        return s;
    }

    TestPlatform tp;
    // Must stay between tp and platform: members are constructed in declaration order, keys needs
    // tp's clock, and platform needs both.
    ScriptKeyboard keys{&tp.clock};
    Platform platform{tp.screen, keys, tp.clock, tp.files, tp.console};
};

// SMITH, 1234.5, JONES, 7 from B5 down, in the command's format.
std::string salesDownFromB5(char format) {
    // Whole amounts are expected as integer records and others as numbers, so 7.00 becomes integer
    // 7 while 1,234.50 becomes number 1234.5. The values of one record come before those of the
    // next.
    return label(1, 4, "SMITH", format) + number(1, 5, 1234.5, format) + label(1, 6, "JONES", format) +
           integer(1, 7, 7, format);
}

TEST_F(Sheet, WorksheetWithoutCommandsIsCopiedButForItsRange) {
    const std::string body = other() + label(0, 0, "Title") + blank(2, 1, '\x02') + integer(3, 3, 12) +
                             number(0, 2, 2.5);
    const std::string sheet = bof() + range(0, 0, 0, 0) + body + eof();
    tp.writeFile("BUDGET.WK1", sheet);
    EXPECT_EQ(run({"BUDGET"}), 0);
    EXPECT_EQ(tp.readFile("BUDGET.CMD"), sheet);
    // The range is worked out from the cells: the furthest is column 3, row 3, so 0,0 to 0,0
    // becomes 0,0 to 3,3. The other records keep their bytes and order.
    EXPECT_EQ(tp.readFile("BUDGET.WK1"), bof() + range(0, 0, 3, 3) + body + eof());
    EXPECT_EQ(log(), logOf({"0 Cell(s) transferred."}));
    EXPECT_EQ(files(), (std::set<std::string>{"BUDGET.CMD", "BUDGET.WK1", "QVRBATCH.MSG", "SALES.QVR"}));
}

TEST_F(Sheet, CommandWritesTheFieldsDownFromItsCellAndTheSecondRunReadsTheCommandCopy) {
    const std::string sheet = bof() + range(0, 0, 1, 4) + label(0, 0, "Sales") + label(1, 4, "QVR:SALES/F1:2", '\x72') +
                              eof();
    tp.writeFile("BUDGET.WK1", sheet);
    EXPECT_EQ(run({"BUDGET.WK1"}), 0);
    // Two fields of two records fill rows 4 to 7 starting in the command's own cell, so the last
    // row of the range grows from 4 to 7.
    const std::string result = bof() + range(0, 0, 1, 7) + label(0, 0, "Sales") + salesDownFromB5('\x72') + eof();
    EXPECT_EQ(tp.readFile("BUDGET.WK1"), result);
    EXPECT_EQ(tp.readFile("BUDGET.CMD"), sheet);
    EXPECT_NE(log().find("* Command: QVR:SALES/F1:2\r\n"), std::string::npos) << log();
    EXPECT_NE(log().find("\r\n4 Cell(s) transferred.\r\n"), std::string::npos) << log();

    // Fresh data: the command copy is read again, the worksheet replaced
    // (a batch run keeps the old one as a backup).
    tp.writeFile("SALES.QVR", recordFile({{"NAME", 'C', 6}, {"AMOUNT", 'N', 8, 2, 5}}, 1, "BROWN    -2.00"));
    EXPECT_EQ(run({"BUDGET.CMD"}), 0) << log();
    // One record now gives two cells, and the range shrinks to row 5. JONES and 7 from the first
    // run are gone because the output is built from the command copy and not from the earlier
    // result.
    EXPECT_EQ(tp.readFile("BUDGET.WK1"), bof() + range(0, 0, 1, 5) + label(0, 0, "Sales") +
                                             label(1, 4, "BROWN", '\x72') + integer(1, 5, -2, '\x72') + eof());
    EXPECT_EQ(tp.readFile("BUDGET.WK1~"), result);
    EXPECT_EQ(tp.readFile("BUDGET.CMD"), sheet);
}

TEST_F(Sheet, ACommandThatDoesNothingSilentlyIsNamedWithItsCellAndWhy) {
    struct Case {
        std::string command;
        std::string error;
    } cases[] = {
        {"QVR:SALES/", "qvsheet: Cell B3: QVR:SALES/ did nothing: it has no parameters\n"},
        {"QVR:SALES/R1", "qvsheet: Cell B3: QVR:SALES/R1 did nothing: it names no field (F) and no text (T)\n"},
    };
    for (const Case& c : cases) {
        tp.writeFile("BUDGET.WK1", bof() + label(1, 2, c.command) + eof());
        EXPECT_EQ(run({"BUDGET"}), exitJobNotDone) << c.command;
        EXPECT_EQ(tp.console.errorText, c.error);
        tp.console.errorText.clear();
        // The next run would read its commands from this copy and not from the new worksheet, so
        // it has to go before the next case.
        std::filesystem::remove(tp.dir() / "BUDGET.CMD");
    }
}

TEST_F(Sheet, FailedCommandKeepsItsLabelInPlace) {
    const std::string sheet = bof() + label(1, 1, "QVR:SALES/F1/X") + label(1, 2, "QVR:NOSUCH/F1") +
                              label(1, 3, "QVR:SALES") + integer(0, 0, 1) + eof();
    tp.writeFile("BUDGET.WKS", sheet);
    EXPECT_EQ(run({"BUDGET"}), exitJobNotDone) << "the worksheet is written, but its commands did not all work";
    // Three commands fail, but standard error carries just the first message; the others are
    // looked for in the log.
    EXPECT_EQ(tp.console.errorText, "qvsheet: Parameter X not recognized\n");
    // With no range record in the input none is added, so a sheet whose commands all fail comes
    // out identical to it.
    EXPECT_EQ(tp.readFile("BUDGET.WKS"), sheet);
    const std::string l = log();
    EXPECT_NE(l.find("Parameter X not recognized"), std::string::npos) << l;
    EXPECT_NE(l.find("Syntax error"), std::string::npos) << l;
    EXPECT_NE(l.find("0 Cell(s) transferred."), std::string::npos) << l;
}

TEST_F(Sheet, BlankAfterTheCommandGivesItsFormatToTheCellWritten) {
    const std::string sheet = bof() + range(0, 0, 0, 0) + label(1, 4, "QVR:SALES/F1:2", '\x72') + blank(1, 6, '\x05') +
                              blank(3, 3, '\x06') + eof();
    tp.writeFile("BUDGET.WK1", sheet);
    EXPECT_EQ(run({"BUDGET"}), 0);
    std::string cells = salesDownFromB5('\x72');
    // JONES (B7) takes the blank's format; the other blank is copied.
    const std::size_t jones = cells.find("'JONES") - 5;
    cells[jones] = '\x05';
    // The blank at B7 is absorbed into JONES and not written a second time. The one at D4 still
    // counts for the range, which is why it starts at row 3 and reaches column 3.
    EXPECT_EQ(tp.readFile("BUDGET.WK1"), bof() + range(1, 3, 3, 7) + cells + blank(3, 3, '\x06') + eof());
}

TEST_F(Sheet, InputWithoutEofEndsWithAnEof) {
    // A record cut short: tests/qvsheet_failures_test.cpp.
    const std::string cells = label(0, 0, "A") + integer(0, 1, 5);
    tp.writeFile("BUDGET.WK1", bof() + range(0, 0, 0, 0) + cells);
    EXPECT_EQ(run({"BUDGET"}), 0);
    EXPECT_EQ(tp.readFile("BUDGET.WK1"), bof() + range(0, 0, 0, 1) + cells + eof());
}

TEST_F(Sheet, LabelLongerThanTheBufferIsCopiedWholeAndWhatFollowsStays) {
    const std::string longText(400, 'x');
    const std::string sheet = bof() + label(0, 0, longText) + label(0, 1, "QVR:SALES/F2") + label(0, 5, longText) +
                              eof();
    tp.writeFile("BUDGET.WK1", sheet);
    EXPECT_EQ(run({"BUDGET"}), 0);
    // Field 2 of both records fills rows 1 and 2. The long label at row 5 must follow intact,
    // which shows that the reader is still in step after a 407-byte record body.
    EXPECT_EQ(tp.readFile("BUDGET.WK1"),
              bof() + label(0, 0, longText) + number(0, 1, 1234.5) + integer(0, 2, 7) + label(0, 5, longText) + eof());
}

TEST_F(Sheet, ValueBeyondTheLastColumnIsNotWritten) {
    const std::string sheet = bof() + label(254, 0, "QVR:SALES/F1:2/H") + eof();
    tp.writeFile("BUDGET.WK1", sheet);
    EXPECT_EQ(run({"BUDGET"}), 0);
    // With /H the values run across: SMITH in column 254, 1234.5 in 255, the last column. JONES
    // would need column 256, so it and the 7 are dropped, yet the run still ends with 0.
    EXPECT_EQ(tp.readFile("BUDGET.WK1"), bof() + label(254, 0, "SMITH") + number(255, 0, 1234.5) + eof());
    const std::string l = log();
    // First and last occurrence coincide when the message is logged once for the two dropped
    // values, but also when it is absent, so the next check is needed too.
    EXPECT_EQ(l.find("Spreadsheet too small"), l.rfind("Spreadsheet too small")) << l;
    EXPECT_NE(l.find("Spreadsheet too small"), std::string::npos) << l;
}

TEST_F(Sheet, RepetitionWithoutCellReferenceRunsOnce) {
    tp.writeFile("BUDGET.WK1", bof() + label(0, 0, "QVR:SALES/F1/R1/D3") + eof());
    EXPECT_EQ(run({"BUDGET"}), 0);
    EXPECT_EQ(tp.readFile("BUDGET.WK1"), bof() + label(0, 0, "SMITH") + eof());
    EXPECT_NE(log().find("File Undefined duplication"), std::string::npos) << log();
}

TEST_F(Sheet, LabelTextsAreWrittenInTheSetWorksheetReadersRead) {
    // Code page 437: e acute stays 0x82, the cent sign (0x9B) becomes 0xBD,
    // which is where code page 850 keeps it (0x9B there is o slash).
    tp.writeFile("SALES.QVR", recordFile({{"NAME", 'C', 6}}, 1, "caf\x82\x9B "));
    tp.writeFile("BUDGET.WK1", bof() + label(0, 0, "QVR:SALES/F1") + eof());
    EXPECT_EQ(run({"BUDGET"}), 0);
    EXPECT_EQ(tp.readFile("BUDGET.WK1"), bof() + label(0, 0, "caf\x82\xBD") + eof());
}

TEST_F(Sheet, BadChoicesEndTheBatchRunWithNothingChanged) {
    struct Case {
        std::string name;
        std::string bytes;  // of BUDGET.WK1, none when empty
        std::string message;
    } cases[] = {
        {"BUDGET", "", "File BUDGET not found"},
        {"BUDGET", bof().substr(0, 5), "Wrong file format"},
        {"BUDGET", label(0, 0, "x") + eof(), "Wrong file format"},
        {"BUDGET", bof(0x0408) + eof(), "Wrong file format"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(tp.dir() / "BUDGET.WK1");
        if (!c.bytes.empty()) tp.writeFile("BUDGET.WK1", c.bytes);
        auto before = files();
        // The log is the one new file allowed; a command copy or temporary file left by the run
        // would make the sets differ.
        before.insert("QVRBATCH.MSG");
        EXPECT_EQ(run({c.name}), 2) << c.message;
        EXPECT_EQ(files(), before) << c.message;
        EXPECT_NE(log().find(c.message), std::string::npos) << log();
        EXPECT_NE(tp.console.errorText.find("qvsheet: " + c.message), std::string::npos) << tp.console.errorText;
        if (!c.bytes.empty()) {
            EXPECT_EQ(tp.readFile("BUDGET.WK1"), c.bytes);
        }
        // Without this the next case could find its message in the log of an earlier one.
        std::filesystem::remove(tp.dir() / "QVRBATCH.MSG");
    }
}

TEST_F(Sheet, RunThatFailsWritingLeavesTheWorksheetAndNoCommandCopy) {
    const std::string sheet = bof() + label(0, 0, "QVR:SALES/F1:2") + eof();
    tp.writeFile("BUDGET.WK1", sheet);
    // The first change of a name fails, so the new command copy does not get its place and the
    // worksheet has not yet been touched.
    tp.files.failNth(FailingFileSystem::Op::Change, 1);
    EXPECT_EQ(run({"BUDGET"}), 2);
    EXPECT_EQ(tp.readFile("BUDGET.WK1"), sheet);
    EXPECT_EQ(files(), (std::set<std::string>{"BUDGET.WK1", "QVRBATCH.MSG", "SALES.QVR"}));
}

TEST_F(Sheet, EscAndYesStopsThePassAndLeavesTheWorksheetAsItWas) {
    const std::string head = bof() + range(0, 0, 0, 0) + label(0, 0, "A");
    tp.writeFile("BUDGET.WK1", head + label(0, 1, "B") + label(0, 2, "C") + eof());
    keys.type("BUDGET");
    keys.press({Key::Enter});
    // Checked after each record: after BOF another key, after RANGE Esc
    // and no, after the first label Esc and yes.
    keys.pressDuringWork('x');
    // The first Esc is answered with N and the pass goes on; the second, one record later, is
    // answered with Y while labels B and C are still unread.
    keys.pressDuringWork(Key::Esc);
    keys.press({'N'});
    keys.pressDuringWork(Key::Esc);
    keys.press({'Y'});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(tp.readFile("BUDGET.WK1"), head + label(0, 1, "B") + label(0, 2, "C") + eof())
        << "a worksheet cut off at the stop would lose its other cells";
    // Stopping leaves no command copy, and an interactive run writes no batch log.
    EXPECT_EQ(files(), (std::set<std::string>{"BUDGET.WK1", "SALES.QVR"}));
}

TEST_F(Sheet, InteractiveRunAsksBeforeReplacingAndShowsWhatItUpdates) {
    const std::string sheet = bof() + label(0, 0, "QVR:SALES/F1") + eof();
    tp.writeFile("BUDGET.CMD", sheet);
    tp.writeFile("BUDGET.WK1", "old");
    keys.type("BUDGET.WK1");
    // N refuses the replacement and Esc then leaves the program, which still counts as a normal
    // end with status 0.
    keys.press({Key::Enter, 'N', Key::Esc});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(tp.readFile("BUDGET.WK1"), "old");

    keys.type("BUDGET");
    keys.press({Key::Enter, 'Y'});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(tp.readFile("BUDGET.WK1"), bof() + label(0, 0, "SMITH") + label(0, 1, "JONES") + eof());
    // No BUDGET.WK1~ appears: unlike a batch run, an interactive one that was told Y keeps no
    // backup of the old worksheet.
    EXPECT_EQ(files(), (std::set<std::string>{"BUDGET.CMD", "BUDGET.WK1", "SALES.QVR"}));
}

}  // namespace
