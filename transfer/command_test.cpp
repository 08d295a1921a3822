/*
 * Checks how a command label is split, read and executed, first on plain texts and then in whole
 * runs over small record files. Record files and worksheets are built as byte strings and written
 * to disk, and the output worksheet is decoded into texts such as "B5=12". In CommandTest, begin
 * makes a new run, executeCommand works on it through t(), and written comes last because it
 * closes the output before reading it. Tests that compare messages call logMessages before the
 * execution.
 */
#include "transfer/command.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_names.h"
#include "common/screen.h"
#include "platform/keys.h"
#include "tests/support/test_runtime.h"
#include "transfer/qvsheet.h"
#include "transfer/sources.h"
#include "transfer/worksheet.h"

namespace {

// --- Splitting and reading parameters -------------------------------------

struct SplitCase {
    const char* remaining;
    const char* parameter;
    const char* rest;
};

TEST(TakeParameter, SplitsAtSingleSlashesAndUndoublesTheOthers) {
    // A blank before the separator stays in the parameter, while blanks after it and at the end of
    // the text go: "F1 /  R2 " gives "F1 " and "R2". A slash at the very front gives an empty
    // parameter.
    const SplitCase cases[] = {
        {"F1/R2", "F1", "R2"},
        {"F1", "F1", ""},
        {"F1 /  R2 ", "F1 ", "R2"},
        {"T\"a//b\"/F1", "T\"a/b\"", "F1"},
        {"T\"a//b//c\"/F1/R2", "T\"a/b/c\"", "F1/R2"},
        {"x///y/z", "x/y", "z"},
        {"T\"a//\"", "T\"a/\"", ""},
        {"/F1", "", "F1"},
        {"F1//", "F1/", ""},
    };
    for (const SplitCase& c : cases) {
        ShortString remaining = c.remaining;
        EXPECT_EQ(takeParameter(remaining), c.parameter) << c.remaining;
        EXPECT_EQ(remaining, c.rest) << c.remaining;
    }
}

TEST(ReadParameterNumber, WholeNumbersWithLeadingBlanksAndASign) {
    struct Case {
        const char* text;
        bool ok;
        int n;
    };
    // Blanks are accepted in front but not behind, so "12 " fails. Even a number of 30 digits is
    // held at the end of the range rather than refused.
    const Case cases[] = {
        {"12", true, 12},       {"  12", true, 12},       {"-5", true, -5},
        {"+7", true, 7},        {"0", true, 0},           {"12 ", false, 0},
        {"5x", false, 0},       {"", false, 0},           {"-", false, 0},
        {"1.5", false, 0},      {"99999", true, 32767},   {"-99999", true, -32768},
        {"32767", true, 32767}, {"-32768", true, -32768}, {"123456789012345678901234567890", true, 32767},
    };
    for (const Case& c : cases) {
        std::int16_t n = -1;
        EXPECT_EQ(readParameterNumber(c.text, n), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(n, c.n) << c.text;
        }
    }
}

TEST(ParseSpan, NumbersStarsAndDelimitedNames) {
    struct Case {
        const char* text;
        int from, to;
        const char* fromName;  // nullptr: a number
        const char* toName;
    };
    // A single bound stands for both ends: "F2" gives 2 to 2, and "F'qty'" gives QTY twice. An
    // absent bound is no number and so becomes a name of ten blanks, as the second one of "R3:"
    // does.
    const Case cases[] = {
        {"F1:3", 1, 3, nullptr, nullptr},
        {"F2", 2, 2, nullptr, nullptr},
        {"F*", -9, -9, nullptr, nullptr},
        {"R 5 : *", 5, -9, nullptr, nullptr},
        {"R0:-1", 0, -1, nullptr, nullptr},
        {"F99999", 32767, 32767, nullptr, nullptr},
        {"F'qty'", 0, 0, "QTY       ", "QTY       "},
        {"F'NAME':#PRICE#", 0, 0, "NAME      ", "PRICE     "},
        {"F2:' x '", 2, 0, nullptr, "X         "},
        {"F", 0, 0, "          ", "          "},
        {"R3:", 3, 0, nullptr, "          "},
    };
    for (const Case& c : cases) {
        const Span s = parseSpan(c.text);
        EXPECT_EQ(s.from, c.from) << c.text;
        EXPECT_EQ(s.to, c.to) << c.text;
        EXPECT_EQ(s.fromIsName, c.fromName != nullptr) << c.text;
        EXPECT_EQ(s.toIsName, c.toName != nullptr) << c.text;
        if (c.fromName) {
            EXPECT_EQ(s.fromName, c.fromName) << c.text;
        }
        if (c.toName) {
            EXPECT_EQ(s.toName, c.toName) << c.text;
        }
    }
}

TEST(SumValueText, ReadsBackAsExactlyTheTotal) {
    // The totals are compared without a tolerance, so a text with too few digits for a value such
    // as 1e-7 / 3 would fail.
    for (double total : {0.0, 49.0, 1.5 + 12.25 + 0.1, -1e-7 / 3, 123456789.125, 1e300 * 3}) {
        const ShortString text = sumValueText(total);
        ASSERT_EQ(text[0], 'N');
        EXPECT_NE(text.find('E'), ShortString::npos) << text;
        double back = 0;
        ASSERT_TRUE(readDecimalNumber(text.substr(1), back)) << text;
        EXPECT_EQ(back, total) << text;
    }
    EXPECT_EQ(sumValueText(1e308 * 10), "NNA");
}

// --- Executions against a record file --------------------------------------

void addWord(std::string& s, int v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

struct TestField {
    const char* name;
    char type;
    int length;
    int decimals;
};

// Builds a header of 32 bytes, a descriptor of 32 bytes for each field, and then the records with
// nothing between them. A record must already be as long as all fields together, since nothing
// here pads or checks it.
std::string recordFile(const std::vector<TestField>& fields, const std::vector<std::string>& records) {
    int recordLength = 0;
    for (const TestField& f : fields) recordLength += f.length;
    std::string s = "QVR";
    s += '\1';
    s.append(6, '\0');
    addWord(s, recordLength);
    addWord(s, static_cast<int>(records.size()));
    addWord(s, static_cast<int>(fields.size()));
    s += "Q&V";
    s.append(13, '\0');
    // Start positions count from 1: the lengths 6, 4 and 7 of dataFile give 1, 7 and 11.
    int start = 1;
    for (const TestField& f : fields) {
        std::string name = f.name;
        name.resize(11, '\0');
        s += name;
        s += f.type;
        addWord(s, f.length);
        s += static_cast<char>(f.decimals);
        // The digits before the point: length 7 with 2 decimals leaves 4, one place going to the
        // point itself.
        s += static_cast<char>(f.decimals > 0 ? f.length - f.decimals - 1 : f.length);
        addWord(s, start);
        s.append(14, '\0');
        start += f.length;
    }
    for (const std::string& r : records) s += r;
    return s;
}

// NAME C 6, QTY N 4, PRICE N 7.2
const std::string dataFile = recordFile({{"NAME", 'C', 6, 0}, {"QTY", 'N', 4, 0}, {"PRICE", 'N', 7, 2}},
                                        {"APPLE   12   1.50", "PEAR     7  12.25", "FIG   0030   0.10"});

std::string record(int op, const std::string& body) {
    std::string s;
    addWord(s, op);
    addWord(s, static_cast<int>(body.size()));
    return s + body;
}

std::string cellHead(int column, int row) {
    std::string s(1, '\xFF');
    addWord(s, column);
    addWord(s, row);
    return s;
}

std::string labelRecord(int column, int row, const std::string& text) {
    return record(opcode::label, cellHead(column, row) + "'" + text + '\0');
}

std::string worksheet(const std::string& cells) {
    std::string bof;
    addWord(bof, 0x0406);
    return record(opcode::bof, bof) + cells + record(opcode::eof, "");
}

// The cells of a worksheet stream as "B5=12", "B6='PEAR", "B7=2.5", "B8=NA".
std::vector<std::string> cellsOf(const std::string& bytes) {
    std::vector<std::string> cells;
    std::size_t p = 0;
    auto word = [&](std::size_t at) {
        return static_cast<int>(static_cast<unsigned char>(bytes[at]) |
                                (static_cast<unsigned char>(bytes[at + 1]) << 8));
    };
    while (p + 4 <= bytes.size()) {
        const int op = word(p);
        const int length = word(p + 2);
        const std::string body = bytes.substr(p + 4, length);
        // From here on p is the start of the next record, so p - length is the first byte of this
        // body: the column is at + 1, the row at + 3 and an integer's value at + 5.
        p += 4 + length;
        if (op != opcode::integer && op != opcode::number && op != opcode::label && op != opcode::formula) continue;
        std::string cell = cellName(word(p - length + 1), word(p - length + 3));
        cell = cell.substr(1, cell.find(']') - 1) + "=";
        if (op == opcode::integer) {
            cell += std::to_string(static_cast<std::int16_t>(word(p - length + 5)));
        } else if (op == opcode::number) {
            double v;
            std::memcpy(&v, body.data() + 5, 8);
            char text[40];
            // 17 significant digits keep different doubles apart, and the g format drops trailing
            // zeros, so 2.5 prints as "2.5".
            std::snprintf(text, sizeof text, "%.17g", v);
            cell += text;
        } else if (op == opcode::label) {
            cell += body.substr(6, body.size() - 7);
        } else {
            cell += "NA";
        }
        cells.push_back(cell);
    }
    return cells;
}

using Cells = std::vector<std::string>;

// The parts of one run, made afresh for each command a test executes.
struct TransferRun {
    explicit TransferRun(Runtime& rt) : sheet(rt), sources(rt), t{rt, sheet, sources, counters} {}
    WorksheetPass sheet;
    SourceList sources;
    TransferCounters counters;
    // Declared last because it is built from the members above. The execution changes counters
    // through it, which is how the tests see the results.
    Transfer t;
};

class CommandTest : public RuntimeTest {
protected:
    std::unique_ptr<TransferRun> run;

    void SetUp() override {
        tp.writeFile("DATA.QVR", dataFile);
        activateWindow(rt, makeWindow(rt, 2, 4, 79, 22, Origin::Screen));
        begin("");
    }
    void TearDown() override {
        // Some tests do not call written, so the output may still be open here.
        if (run) run->sheet.output.closeQuietly();
    }

    // A fresh run whose worksheet holds inputCells; the command label is
    // at B5.
    void begin(const std::string& inputCells) {
        // The earlier run's output has to be closed before OUT.WK1 is written afresh below.
        if (run) run->sheet.output.closeQuietly();
        run = std::make_unique<TransferRun>(rt);
        tp.writeFile("IN.WK1", worksheet(inputCells));
        tp.writeFile("OUT.WK1", "");
        WorksheetPass& sheet = run->sheet;
        sheet.input = addWorksheetInput(run->sources, "IN.WK1");
        ASSERT_NE(sheet.input, nullptr);
        sheet.outputName = "OUT.WK1";
        sheet.outputFile = "OUT.WK1";
        ASSERT_TRUE(sheet.output.openOutput("OUT.WK1", false));
        sheet.outputOpen = true;
        sheet.commandFormat = 0xFF;
        sheet.commandColumn = 1;
        sheet.commandRow = 4;
    }

    Transfer& t() { return run->t; }
    TransferCounters& counters() { return run->counters; }

    Cells written() {
        // Closing comes first so that the file is complete when it is read. Another execution then
        // needs a new begin.
        run->sheet.output.closeOutput();
        run->sheet.outputOpen = false;
        return cellsOf(tp.readFile("OUT.WK1"));
    }

    // The messages of the batch log since logMessages, the command lines
    // left out.
    std::vector<std::string> messages() {
        std::vector<std::string> lines;
        const std::string log = batchLogText();
        // Emptied after reading, so that the next case of a loop does not find these lines again.
        tp.writeFile("QVRBATCH.MSG", "");
        std::size_t p = 0;
        while (p < log.size()) {
            std::size_t e = log.find("\r\n", p);
            if (e == std::string::npos) e = log.size();
            std::string line = log.substr(p, e - p);
            p = e + 2;
            if (line.rfind("* ", 0) == 0) continue;
            if (const std::size_t comma = line.find(", press any key"); comma != std::string::npos) line.erase(comma);
            lines.push_back(line);
        }
        return lines;
    }
};

struct ExecutionCase {
    const char* command;
    bool succeeds;
    Cells cells;
    std::vector<std::string> messages;
};

TEST_F(CommandTest, EachCommandWritesItsCellsAndMessages) {
    // The first target is B5, and G gives the number of cells left free between targets: G1 with H
    // writes B5, D5 and F5, and G2 writes rows 5, 8 and 11. A last field beyond the list ends at
    // the last one, so F2:99 writes two values for a record. An unknown field beside a constant is
    // reported, yet the constant is written. SUM over no records gives 0, and over F2 it gives 12
    // + 7 + 30 = 49.
    const ExecutionCase cases[] = {
        {"QVR:DATA/F1:2/R1:2", true, {"B5=APPLE", "B6=12", "B7=PEAR", "B8=7"}, {}},
        {"qvr:data/f2", true, {"B5=12", "B6=7", "B7=30"}, {}},
        {"QVR:DATA/F*/G1/H/R1", true, {"B5=APPLE", "D5=12", "F5=1.5"}, {}},
        {"QVR:DATA/F2/L2", true, {"B5=12", "B6=7"}, {}},
        {"QVR:DATA/F2/SUM", true, {"B5=49"}, {}},
        {"QVR:DATA/F2/sum of all", true, {"B5=49"}, {}},
        {"QVR:DATA/F3/SOM", true, {"B5=13.85"}, {}},
        {"QVR:DATA/R4:9/F2/SUM", true, {"B5=0"}, {}},
        {"QVR:DATA/F2/SX", true, {"B5=12", "B6=7", "B7=30"}, {}},
        {"QVR:DATA/F1/T\"Total\"", true, {"B5=Total", "B6=Total", "B7=Total"}, {}},
        {"QVR:DATA/T5/F1", true, {"B5=5", "B6=5", "B7=5"}, {}},
        {"QVR:DATA/T 2.5/F1/R2", true, {"B5=2.5"}, {}},
        {"QVR:DATA/F1/R1/T\"a//b\"", true, {"B5=a/b"}, {}},
        {"QVR:DATA/T7", true, {"B5=7", "B6=7", "B7=7"}, {}},
        {"QVR:DATA/F'NOPE'/T\"x\"/R1", true, {"B5=x"}, {"Incorrect field specification"}},
        {"QVR:DATA/F'QTY':'PRICE'/R2", true, {"B5=7", "B6=12.25"}, {}},
        {"QVR:DATA/R2:*/F1", true, {"B5=PEAR", "B6=FIG"}, {}},
        {"QVR:DATA/R*:2/F1", true, {"B5=APPLE", "B6=PEAR"}, {}},
        {"QVR:DATA/F2/G-1", true, {"B5=12", "B6=7", "B7=30"}, {}},
        {"QVR:DATA/F2/G2/.a remark/V", true, {"B5=12", "B8=7", "B11=30"}, {}},
        {"QVR:DATA/CF2>10/F1", true, {"B5=APPLE", "B6=FIG"}, {}},
        {"QVR:DATA/F1/CF2<20/CF3>2", true, {"B5=PEAR"}, {}},
        {"QVR:DATA/F2/CF1=\"pear\"/U", true, {"B5=7"}, {}},
        {"QVR:DATA/F2:99/R1", true, {"B5=12", "B6=1.5"}, {}},
        {"QVR:DATA/F99/R1", false, {}, {"Incorrect field specification"}},
        {"QVR:DATA", false, {}, {"Syntax error"}},
        {"QVR:DATA/", false, {}, {}},
        {"QVR:DATA/R1:5", false, {}, {}},
        {"QVR:DATA/F1/X", false, {}, {"Parameter X not recognized"}},
        {"QVR:DATA/Xtra/F1", false, {}, {"Parameter Xtra not recognized"}},
        {"QVR:DATA/F'NOPE'", false, {}, {"Incorrect field specification"}},
        {"QVR:DATA/F3:1", false, {}, {"Incorrect field specification"}},
        {"QVR:DATA/F0:'NAME'", true, {"B5=APPLE", "B6=PEAR", "B7=FIG"}, {}},
        {"QVR:DATA/F1/CF9>1", false, {}, {"Error in condition"}},
        {"QVR:DATA/F1/SUM", false, {}, {"Error: can only add numerical values"}},
        {"QVR:DATA/F1/SUM/T\"x\"", false, {}, {"Error: can only add numerical values"}},
        {"QVR:NOFILE/F1", false, {}, {"File NOFILE.DBF not found", "Cannot read data in file"}},
    };
    for (const ExecutionCase& c : cases) {
        SCOPED_TRACE(c.command);
        // A new run for each case starts totalCellsTransferred at 0, so it can be compared with
        // the number of cells below.
        begin("");
        logMessages();
        EXPECT_EQ(executeCommand(t(), c.command), c.succeeds);
        EXPECT_EQ(written(), c.cells);
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(counters().totalCellsTransferred, static_cast<int>(c.cells.size()));
    }
}

TEST_F(CommandTest, CountersAndStateTheParametersSet) {
    struct Case {
        const char* command;
        int wantedExecutions;
        int step;
        bool upperCase;
    };
    // D3 asks for three repetitions besides the first execution, hence 4, and G4 for four free
    // cells, hence a step of 5. 40000 and 99999 are beyond 16 bits and end at 32767, where adding
    // one must not wrap round to a negative number. D without a number gives 8192.
    const Case cases[] = {
        {"QVR:DATA/F1/R1", 1, 1, false},
        {"QVR:DATA/F1/R1/D3/CF1=[$A$1]", 4, 1, false},
        {"QVR:DATA/F1/R1/D40000/CF1=[$A$1]", 32767, 1, false},
        {"QVR:DATA/F1/R1/D/CF1=[$A$1]", 8192, 1, false},
        {"QVR:DATA/F1/R1/G4/U", 1, 5, true},
        {"QVR:DATA/F1/R1/G99999", 1, 32767, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // A1 holds a name from the record file, so the condition finds its cell and a matching
        // record. executeCommand runs once here; the wanted repetitions are counted but not
        // carried out.
        begin(labelRecord(0, 0, "APPLE"));
        EXPECT_TRUE(executeCommand(t(), c.command));
        EXPECT_EQ(counters().wantedExecutions, c.wantedExecutions);
        EXPECT_EQ(counters().step, c.step);
        EXPECT_EQ(counters().upperCaseCompare, c.upperCase);
    }
}

TEST_F(CommandTest, ConditionsAreAppliedLastAndTheRepetitionsReadTheSavedCommand) {
    // Codes in A1, B1; the repetitions move one column on and end at C1.
    begin(labelRecord(0, 0, "FIG") + labelRecord(1, 0, "APPLE"));
    // The first execution compares with FIG in A1 and the second with APPLE in B1; the third finds
    // no cell at C1 and ends the label. Both records pass CF2>0, with 30 and 12, and the constant
    // is written once for each of fields 2 and 3.
    handleCommandLabel(t(), "QVR:DATA/CF1=[A1]/CF2>0/F2:3/D/Ta//b//");
    EXPECT_EQ(counters().repetition, 2);
    // The conditions have moved behind the other parameters. [A1] is kept unshifted, because
    // parseCondition works out the shift from the original address in each repetition.
    EXPECT_EQ(counters().savedCommand.substr(counters().savedCommand.find('/')), "/F2:3/D/Ta//b///CF1=[A1]/CF2>0");
    EXPECT_EQ(fileBaseName(counters().savedCommand.substr(4, counters().savedCommand.find('/') - 4)), "DATA.QVR");
    EXPECT_EQ(written(), (Cells{"B5=a/b/", "B6=a/b/", "C5=a/b/", "C6=a/b/"}));
}

TEST_F(CommandTest, AQuestionMarkIsReplacedByWhatTheUserTypes) {
    // The keys are queued first because executeCommand reads them while it runs. End and Backspace
    // remove the "?" from the offered text before 2 is typed in its place.
    tp.press({Key::End, Key::Backspace});
    tp.type("2");
    tp.press({Key::Enter});
    EXPECT_TRUE(executeCommand(t(), "QVR:DATA/F?/R1:2"));
    EXPECT_EQ(written(), (Cells{"B5=12", "B6=7"}));
    EXPECT_EQ(counters().savedCommand.substr(counters().savedCommand.find('/')), "/F2/R1:2");
    // The row of the question is as it was.
    EXPECT_EQ(textAt(19, 2, 30), std::string(30, ' '));
}

TEST_F(CommandTest, InBatchModeTheQuestionMarkStays) {
    logMessages();
    // Nobody is asked, so "F?" goes to the field lookup as it stands and fails there.
    EXPECT_FALSE(executeCommand(t(), "QVR:DATA/F?/R1:2"));
    EXPECT_EQ(messages(), (std::vector<std::string>{"Incorrect field specification"}));
}

TEST_F(CommandTest, EscAndYesStopAfterTheValueBeingWritten) {
    // Both keys are waiting from the start, and still the first value is written, since the stop
    // takes effect after a value. A stopped execution counts as successful.
    tp.press({Key::Esc, 'Y'});
    EXPECT_TRUE(executeCommand(t(), "QVR:DATA/F2"));
    EXPECT_TRUE(counters().stopRequested);
    EXPECT_EQ(written(), (Cells{"B5=12"}));
}

TEST_F(CommandTest, AnyOtherKeyOrNoGoesOnAndShowsTheHintAgain) {
    tp.press({'x', Key::Esc, 'N'});
    EXPECT_TRUE(executeCommand(t(), "QVR:DATA/F2"));
    EXPECT_FALSE(counters().stopRequested);
    EXPECT_EQ(written(), (Cells{"B5=12", "B6=7", "B7=30"}));
    EXPECT_EQ(textAt(22, 2, 44), " Press [ESC] at any time to stop processing ");
}

TEST_F(CommandTest, TheWorkWindowShowsTheCommandAndTheCounts) {
    counters().totalCellsTransferred = 0;
    EXPECT_TRUE(executeCommand(t(), "QVR:DATA/F2/SUM"));
    EXPECT_EQ(textAt(13, 3, 20), "Command: QVR:DATA/F2");
    EXPECT_EQ(textAt(17, 12, 30), "Number of cells transferred: 1");
    EXPECT_EQ(textAt(19, 12, 29), "Number of values added: 3    ");
}

TEST_F(CommandTest, ASumOfNumbersBeyondTheDoubleRangeIsNotAvailable) {
    // V is a character field, yet its texts are numbers and can be added, unlike APPLE in DATA.
    // Twice 1E308 is above the largest double, about 1.8E308.
    tp.writeFile("BIG.QVR", recordFile({{"V", 'C', 6, 0}}, {"1E308 ", "1E308 "}));
    EXPECT_TRUE(executeCommand(t(), "QVR:BIG/F1/SUM"));
    EXPECT_EQ(written(), (Cells{"B5=NA"}));
}

TEST_F(CommandTest, ARecordFileOf32767RecordsEndsAfterItsLastRecord) {
    // The last record has the largest number that 16 bits hold, so stepping past it to 32768 needs
    // a wider counter; a 16-bit one would wrap round and not end the loop. Records 32766 and 32767
    // hold 1 each, which gives 2.
    std::vector<std::string> records(32767, "1");
    tp.writeFile("MANY.QVR", recordFile({{"V", 'N', 1, 0}}, records));
    EXPECT_TRUE(executeCommand(t(), "QVR:MANY/F1/R32766:*/SUM"));
    EXPECT_EQ(written(), (Cells{"B5=2"}));
}

}  // namespace
