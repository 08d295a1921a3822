/*
 * Drives a ReportWindow with scripted keys and mouse events against a test screen and checks the
 * positions, attributes and text that result. A test typically writes a report, resets the window,
 * queues its input and calls markArea, which works through the queue until a key or a finished
 * drag ends it. Cursor and scroll position stay in the window between markArea calls, so later
 * steps of a test depend on the earlier ones. The line-drawing and word-jump functions are also
 * called directly, without a window. Tests on UTF-8 reports skip themselves when the reader does
 * not deliver Unicode.
 */
#include "prepare/report_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/buffered_file.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "tests/support/test_runtime.h"
#include "tests/support/param_names.h"

namespace {

// Thrown by the callback handed to the window. No test catches it, so a test that reaches the
// callback fails instead of running on.
struct Ended {};

class ReportWindowTest : public RuntimeTest {
protected:
    // The members below are initialised before this body runs, so the window is constructed before
    // the screen is set up.
    ReportWindowTest() { initScreen(rt); }

    void open(const std::string& bytes) {
        tp.writeFile("REPORT.TXT", bytes);
        // On failure ASSERT_TRUE leaves only this helper, not the test that called it. The helper
        // has to return void for the macro to compile.
        ASSERT_TRUE(rt.bufferedInput.openInput("REPORT.TXT", false));
    }
    // Messages go to the batch log; each one takes the next scripted key.
    // Attribute of the screen cell showing a report position.
    std::uint8_t attributeOf(int line, int column) {
        return tp.screen.cell(6 + column - window.left() + 1, 6 + line - window.top() + 1).attr;
    }

    // The area as marked, painted so, and the cells around it not.
    void expectMarked(const MarkArea& a, int firstLine, int firstColumn, int lastLine, int lastColumn) {
        EXPECT_EQ(a.firstLine, firstLine);
        EXPECT_EQ(a.firstColumn, firstColumn);
        EXPECT_EQ(a.lastLine, lastLine);
        EXPECT_EQ(a.lastColumn, lastColumn);
        for (int line = firstLine - 1; line <= lastLine + 1; ++line)
            for (int column = firstColumn - 1; column <= lastColumn + 1; ++column) {
                const bool inside = line >= firstLine && line <= lastLine && column >= firstColumn &&
                                    column <= lastColumn;
                EXPECT_EQ(attributeOf(line, column) == 0x79, inside) << line << "," << column;
            }
    }

    ReportReader reader{rt};
    // Must stay declared after reader: members are constructed in declaration order, and the
    // window is given the reader.
    ReportWindow window{rt, reader, [] { throw Ended{}; }};
};

// With start position 0, rfind can match only at the very beginning, so the rest of the string is
// not searched.
bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

std::string numberedReport(int lines, const char* lineEnd) {
    std::string s;
    for (int i = 1; i <= lines; ++i) s += "line " + std::to_string(i) + lineEnd;
    return s;
}

// Report line n is on screen row 6 + n. The report has only three lines, yet the ruler goes on
// past its end: row 11 carries the number 5 and row 16 the number 10. The empty second line still
// takes a row of its own.
TEST_F(ReportWindowTest, RulersAndTextAsShown) {
    open("Hello\r\n\r\nWorld\r\n");
    window.reset();
    window.redrawText();
    window.drawLineRuler();
    window.drawColumnRuler();
    EXPECT_TRUE(startsWith(tp.row(5), "     1    5   10   15   20   25   30")) << tp.row(5);
    EXPECT_TRUE(startsWith(tp.row(6), "     ┌┼┬┬┬┼┬┬┬┬┼┬┬┬┬┼")) << tp.row(6);
    EXPECT_TRUE(startsWith(tp.row(7), "    1┼Hello    ")) << tp.row(7);
    EXPECT_TRUE(startsWith(tp.row(8), "     ├     ")) << tp.row(8);
    EXPECT_TRUE(startsWith(tp.row(9), "     ├World ")) << tp.row(9);
    EXPECT_TRUE(startsWith(tp.row(11), "    5┼ ")) << tp.row(11);
    EXPECT_TRUE(startsWith(tp.row(16), "   10┼ ")) << tp.row(16);
}

MarkArea recordArea() {
    MarkArea a;
    a.mode = MarkMode::record;
    // expectMarked compares with this same 0x79, and several tests expect 0x07 on cells a mark has
    // left, so a change of either value has to be made in those checks too.
    a.markAttribute = 0x79;
    a.restoreAttribute = 0x07;
    a.exitKeys = charSetOf("\r\x1b");
    a.firstInstruction = "first";
    a.secondInstruction = "second";
    return a;
}

// A field inside a record of lines 2 to 3, columns 3 to 10.
MarkArea fieldArea() {
    MarkArea a = recordArea();
    a.mode = MarkMode::field;
    a.boundFirstLine = 2;
    a.boundLastLine = 3;
    a.boundFirstColumn = 3;
    a.boundLastColumn = 10;
    return a;
}

TEST_F(ReportWindowTest, MarkingARecordPaintsFromTheAnchorToTheCursor) {
    open(numberedReport(30, "\r\n"));
    window.reset();
    tp.press({Key::Down, Key::Down, Key::Right, Key::Right, Key::Right, Key::Ins});
    tp.press({Key::Up, Key::Left, Key::Down, Key::Right, Key::Right, Key::Right, Key::Right, Key::Right, Key::Enter});
    MarkArea a = recordArea();
    EXPECT_EQ(window.markArea(a), Key::Enter);
    EXPECT_EQ(a.key, Key::Enter);
    expectMarked(a, 3, 4, 4, 9);
    // Once the anchor is set, the status row shows the instruction for the second corner.
    EXPECT_NE(tp.row(24).find("second"), std::string::npos);
}

TEST_F(ReportWindowTest, ShrinkingTheMarkRestoresWhatItLeaves) {
    open(numberedReport(30, "\r\n"));
    window.reset();
    tp.press({Key::Ins, Key::Right, Key::Right, Key::Right, Key::Right, Key::Right, Key::Down, Key::Down});
    tp.press({Key::Left, Key::Left, Key::Left, Key::Up, Key::Enter});
    MarkArea a = recordArea();
    window.markArea(a);
    EXPECT_EQ(a.lastLine, 2);
    EXPECT_EQ(a.lastColumn, 3);
    EXPECT_EQ(attributeOf(2, 3), 0x79);
    // One cell is checked for each way of leaving the mark: to the right of it on a line still
    // marked, below it in a column still marked, and the old corner itself.
    EXPECT_EQ(attributeOf(1, 5), 0x07);
    EXPECT_EQ(attributeOf(3, 1), 0x07);
    EXPECT_EQ(attributeOf(3, 6), 0x07);
}

TEST_F(ReportWindowTest, EscLeavesTheOutPositionsAsTheyWere) {
    open(numberedReport(30, "\r\n"));
    window.reset();
    tp.press({Key::Down, Key::Right, Key::Esc});
    MarkArea a = recordArea();
    // Report positions start at 1, so -1 can only survive if markArea does not write to these
    // fields on Esc.
    a.firstLine = a.firstColumn = a.lastLine = a.lastColumn = -1;
    EXPECT_EQ(window.markArea(a), Key::Esc);
    EXPECT_EQ(a.firstLine, -1);
    EXPECT_EQ(a.lastColumn, -1);
}

TEST_F(ReportWindowTest, InsAgainCancelsTheAnchor) {
    open(numberedReport(30, "\r\n"));
    window.reset();
    tp.press({Key::Down, Key::Ins, Key::Right, Key::Ins, Key::Enter, Key::Down, Key::Ins, Key::Enter});
    MarkArea a = recordArea();
    window.markArea(a);
    EXPECT_EQ(a.firstLine, 3);
    EXPECT_EQ(a.firstColumn, 2);
    EXPECT_EQ(attributeOf(2, 1), 0x07);
    EXPECT_EQ(attributeOf(2, 2), 0x07);
    EXPECT_EQ(attributeOf(3, 2), 0x79);
}

TEST_F(ReportWindowTest, CtrlRightOnAnEmptyLineShowsColumnOneAgain) {
    open(std::string(100, 'x') + "\r\n\r\n");
    window.reset();
    // The line has 100 characters and the window shows 73 columns, so jumping to its end has to
    // scroll sideways.
    tp.press({Key::CtrlRight});
    tp.press({Key::Esc});
    MarkArea a = recordArea();
    window.markArea(a);
    EXPECT_EQ(window.cursorColumn(), 100);
    EXPECT_GT(window.left(), 1);
    tp.press({Key::Down, Key::CtrlRight, Key::Esc});
    window.markArea(a);
    EXPECT_EQ(window.cursorColumn(), 1);
    EXPECT_EQ(window.left(), 1);
    EXPECT_TRUE(startsWith(tp.row(6), "     ┌┼┬")) << tp.row(6);
}

TEST_F(ReportWindowTest, FieldCornersStayInsideTheRecord) {
    logMessages();
    open(numberedReport(30, "\r\n"));
    window.reset();
    MarkArea a = fieldArea();
    tp.press({Key::Ins, ' ', Key::Enter, ' ', Key::Down, Key::Right, Key::Right, Key::Ins});
    tp.press({Key::Down, Key::Down, Key::Down, Key::Up, Key::Up, Key::Up, Key::Down, Key::Tab, Key::Tab, Key::Enter});
    EXPECT_EQ(window.markArea(a), Key::Enter);
    EXPECT_EQ(a.firstLine, 2);
    EXPECT_EQ(a.firstColumn, 3);
    EXPECT_EQ(a.lastLine, 3);
    EXPECT_EQ(a.lastColumn, 10);
    const std::string text = batchLogText();
    EXPECT_NE(text.find("Field outside record, press any key"), std::string::npos);
    EXPECT_NE(text.find("Error : end of field outside record, press any key"), std::string::npos);
}

// A line as the reader gives it in Unicode: the text of each column.
LineCells lineOf(const std::vector<std::string>& columns) {
    LineCells line;
    for (const std::string& column : columns) {
        line.text += column;
        // Stores the offset where each column's text ends. An empty string, the right half of a
        // wide character, repeats the offset before it: "a", a three-byte character and "" add 1,
        // 4 and 4.
        line.starts.push_back(static_cast<std::uint32_t>(line.text.size()));
    }
    return line;
}

std::vector<std::string> repeatedColumn(const std::string& column, int n) {
    return std::vector<std::string>(n, column);
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The window's part of the row as a UTF-8 terminal shows it (without the
// blanks at its end), and its code page 437 stand-ins.
struct DrawnRow {
    std::string shown;
    std::string standIns;
};

DrawnRow drawn(const LineCells& line, const ShortString& standIns, std::int32_t left) {
    MemoryScreen screen;
    drawLineCells(screen.rowCells(7), line, standIns, left);
    // The bytes of a row are one per cell, so the window's part is the 73 cells after the six of
    // the line ruler.
    DrawnRow d{screen.rowText(7), screen.rowBytes(7).substr(6, 73)};
    EXPECT_EQ(d.shown.substr(0, 6), "      ");
    EXPECT_EQ(screen.rowText(7).substr(d.shown.size() - 1), " ") << "the frame's column stays blank";
    // Cutting six bytes equals cutting six cells only because those cells are one-byte blanks,
    // which the check above makes sure of.
    d.shown = d.shown.substr(6);
    // For a row of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
    // string is erased.
    d.shown.erase(d.shown.find_last_not_of(' ') + 1);
    d.standIns.erase(d.standIns.find_last_not_of(' ') + 1);
    return d;
}

const std::string han = "\u4e2d", wen = "\u6587";

// Literals with \xa2 are split before the d because a hex escape takes in as many hex digits as
// follow it, and d is one.
TEST(ReportLineCells, EachColumnShowsItsCharacter) {
    const struct {
        const char* what;
        std::vector<std::string> columns;
        ShortString standIns;
        // The first report column shown. When it falls on the right half of a wide character, as
        // column 3 does in "a", han, "", "b", that cell is blank and b follows.
        std::int32_t left;
        std::string shown, shownStandIns;
    } cases[] = {
        {"letters code page 437 lacks",
         {"\u0141", "\u00f3", "d", "\u017a"},
         "L\xa2"
         "dz",
         1,
         "\u0141\u00f3d\u017a",
         "L\xa2"
         "dz"},
        {"wide characters over two columns each",
         {"a", han, "", wen, "", "b"},
         "a????b",
         1,
         "a" + han + wen + "b",
         "a????b"},
        {"a letter and its mark composed", {"e\u0301", "s\u0326", "x"}, "esx", 1, "\u00e9\u0219x", "esx"},
        {"a mark that composes with nothing: the letter", {"q\u0301", "x"}, "qx", 1, "qx", "qx"},
        {"a mark of no width alone", {"\u0301", "x"}, "?x", 1, "?x", "?x"},
        {"a wide character cut by the left edge: a blank", {"a", han, "", "b"}, "a??b", 3, " b", " b"},
        {"from its left half on", {"a", han, "", "b"}, "a??b", 2, han + "b", "??b"},
        {"a wide character in the window's last two columns", joined(repeatedColumn("x", 71), {han, ""}),
         ShortString(71, 'x') + "??", 1, std::string(71, 'x') + han, ShortString(71, 'x') + "??"},
        {"one whose right half would be the frame's: its stand-in", joined(repeatedColumn("x", 72), {han, ""}),
         ShortString(72, 'x') + "??", 1, std::string(72, 'x') + "?", ShortString(72, 'x') + "?"},
        {"columns beyond the stand-ins", {"a", "\u00e9", "\u0142"}, "a", 1, "a\u00e9\u0142", "a\x82?"},
        {"wide characters with marks beyond the window and the stand-ins",
         [] {
             std::vector<std::string> columns;
             // Each pass adds two columns, so wide characters begin at the odd columns. Left edge
             // 9 therefore starts on a whole character.
             for (int i = 0; i < 50; ++i) columns.insert(columns.end(), {han + "\u0301", ""});
             return columns;
         }(),
         "", 9,
         [] {
             std::string s;
             for (int i = 0; i < 36; ++i) s += han;
             return s + "?";
         }(),
         [] {
             ShortString s;
             for (int i = 0; i < 36; ++i) s += "? ";
             return s + "?";
         }()},
    };
    for (const auto& c : cases) {
        const DrawnRow d = drawn(lineOf(c.columns), c.standIns, c.left);
        EXPECT_EQ(d.shown, c.shown) << c.what;
        EXPECT_EQ(d.standIns, c.shownStandIns) << c.what;
    }
}

// Reports read as Unicode by the real reader: these wait for it to read
// UTF-8 reports so.
const char notYet[] = "the reader does not read UTF-8 reports as Unicode yet";

class UnicodeReportWindowTest : public ReportWindowTest {
protected:
    // False when the reader does not read the report as Unicode.
    bool openUnicode(const std::string& bytes) {
        tp.writeFile("REPORT.TXT", bytes);
        // A report that cannot be opened gives false as well, so the caller skips in that case
        // too.
        if (!reader.openReport("REPORT.TXT") || !reader.unicode()) return false;
        window.reset();
        window.redrawText();
        return true;
    }
    // The window's text on the row of a line, after the line ruler.
    std::string textRow(int line) {
        std::string row = tp.row(6 + line);
        std::size_t at = 0;
        // A glyph ends where the next byte is not a UTF-8 continuation byte (10xxxxxx). For "
        // 1┼Hello" the five one-byte glyphs end at offsets 0 to 4 and the three-byte ┼ at 7; the
        // final step leaves at on 8, the H.
        for (int glyphs = 0; glyphs < 6; ++at)
            if ((static_cast<unsigned char>(row[at + 1]) & 0xC0) != 0x80) ++glyphs;
        row = row.substr(at);
        return row.erase(row.find_last_not_of(' ') + 1);
    }
};

// ls -l of CJK file names: the columns after the names line up.
const std::string listing =
    "-rw-r--r-- 1 ann staff  120 \u4e2d\u6587.txt     12:00\n"
    "-rw-r--r-- 1 ann staff 4096 ab.txt       12:01\n"
    "-rw-r--r-- 1 ann staff   77 \u0141\u00f3d\u017a.csv     12:02\n";

TEST_F(UnicodeReportWindowTest, ShowsTheCharactersInTheirColumns) {
    if (!openUnicode(listing)) GTEST_SKIP() << notYet;
    EXPECT_EQ(textRow(1), "-rw-r--r-- 1 ann staff  120 \u4e2d\u6587.txt     12:00");
    EXPECT_EQ(textRow(2), "-rw-r--r-- 1 ann staff 4096 ab.txt       12:01");
    EXPECT_EQ(textRow(3), "-rw-r--r-- 1 ann staff   77 \u0141\u00f3d\u017a.csv     12:02");
    // Every screen cell is the report column it shows.
    for (int line = 1; line <= 3; ++line) {
        const LineCells& cells = reader.cellsAt(line);
        // The names start at column 29. The two wide characters take 29 to 32 and ".txt" 33 to 36,
        // so with five blanks the time begins at column 42, as it does on the other two lines.
        EXPECT_EQ(tp.screen.cell(6 + 42, 6 + line).ch, '1') << line;
        EXPECT_EQ(cells.columnsText(42, 46), line == 1 ? "12:00" : line == 2 ? "12:01" : "12:02");
        EXPECT_EQ(tp.screen.cell(6 + 30, 6 + line).secondHalf, line == 1);
    }
}

TEST_F(UnicodeReportWindowTest, MarkingKeepsTheCharacters) {
    if (!openUnicode(listing)) GTEST_SKIP() << notYet;
    const std::string before = tp.row(7);
    window.paintRectangle(0x79, 29, 1, 30, 3);
    EXPECT_EQ(tp.row(7), before);
    EXPECT_EQ(attributeOf(1, 29), 0x79);
    EXPECT_EQ(attributeOf(1, 30), 0x79);
    EXPECT_EQ(attributeOf(1, 31), 0x07);
}

TEST_F(UnicodeReportWindowTest, AWideCharacterCutByTheLeftEdgeLeavesABlank) {
    if (!openUnicode("abcdefghi\u4e2dz\n")) GTEST_SKIP() << notYet;
    EXPECT_EQ(textRow(1), "abcdefghi\u4e2dz");
    // The wide character takes columns 10 and 11 and z column 12. The Tabs have to scroll the
    // window to column 11, so that only the right half is left at its edge.
    tp.press({Key::Tab, Key::Tab, Key::Tab, Key::Tab, Key::Tab, Key::Tab, Key::Tab, Key::Tab, Key::Esc});
    MarkArea a = recordArea();
    window.markArea(a);
    ASSERT_EQ(window.left(), 11);
    EXPECT_EQ(textRow(1), " z");
}

TEST(WordJumps, StartOfTheNextAndThePreviousWord) {
    const ShortString line = "ACME LTD        1,234.50";  // words at 1, 6, 17; last character 24
    struct {
        std::int32_t from, next, previous;
    } cases[] = {
        {1, 6, 1},                                 // at a word's start: back stays on column 1
        {3, 6, 1},                                 // inside a word: back to its start
        {6, 17, 1},   {10, 17, 6},                 // in the blanks between words
        {17, 24, 6},                               // no word follows: the line's last character
        {20, 24, 17}, {24, 24, 17}, {30, 30, 17},  // beyond the line's end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nextWordStart(line, c.from), c.next) << "from " << c.from;
        EXPECT_EQ(previousWordStart(line, c.from), c.previous) << "from " << c.from;
    }
    // Without a word to go to, an empty line gives column 1 both ways, even from column 5.
    EXPECT_EQ(nextWordStart("", 1), 1);
    EXPECT_EQ(previousWordStart("", 5), 1);
    EXPECT_EQ(nextWordStart("   x", 1), 4);
}

TEST_F(ReportWindowTest, AltArrowsAndAltFBJumpByWords) {
    open("ACME LTD        1,234.50\r\nnext\r\n");
    window.reset();
    MarkArea a = recordArea();
    const KeyCode altRight = -157, altLeft = -155;
    ASSERT_EQ(Key::altLetter('F'), -33);
    ASSERT_EQ(Key::altLetter('B'), -48);
    tp.press({altRight, Key::Esc});
    window.markArea(a);
    EXPECT_EQ(window.cursorColumn(), 6);
    tp.press({Key::altLetter('F'), Key::Esc});
    window.markArea(a);
    EXPECT_EQ(window.cursorColumn(), 17);
    // From column 17 no word follows, so the first jump goes to the last character, column 24, and
    // the jump back returns to 17.
    tp.press({altRight, altLeft, Key::Esc});
    window.markArea(a);
    EXPECT_EQ(window.cursorColumn(), 17);
    tp.press({Key::altLetter('B'), Key::Esc});
    window.markArea(a);
    EXPECT_EQ(window.cursorColumn(), 6);
    // With a corner set, the jump stops at the bounds as the cursor keys do.
    a.mode = MarkMode::field;
    a.boundLastColumn = 20;
    // The corner is set at column 6. The first jump reaches column 17, and the second would reach
    // 24 but is held at column 20.
    tp.press({Key::Ins, altRight, altRight, Key::Enter});
    window.markArea(a);
    EXPECT_EQ(a.firstColumn, 6);
    EXPECT_EQ(a.lastColumn, 20);
}

// Screen cell of a report position while the window shows line 1, column 1.
MouseEvent at(MouseEvent::Action action, int line, int column, MouseEvent::Button b = MouseEvent::Button::left) {
    return {action, b, 6 + column, 6 + line, 0};
}
using A = MouseEvent::Action;

TEST_F(ReportWindowTest, ADragMarksWhatTheKeysMark) {
    open(numberedReport(30, "\r\n"));
    window.reset();
    for (const MouseEvent& e :
         {at(A::press, 3, 4), at(A::drag, 3, 5), at(A::drag, 5, 9), at(A::drag, 4, 9), at(A::release, 4, 9)})
        tp.keys.addMouse(e);
    MarkArea a = recordArea();
    EXPECT_EQ(window.markArea(a), Key::Enter);
    expectMarked(a, 3, 4, 4, 9);
}

TEST_F(ReportWindowTest, AClickMovesTheCursorAndTheWheelScrolls) {
    open(numberedReport(40, "\r\n"));
    window.reset();
    MarkArea a = recordArea();
    struct {
        const char* what;
        std::vector<MouseEvent> mouse;
        std::int32_t top, line, column;
    } cases[] = {
        {"a click", {at(A::press, 9, 14), at(A::release, 9, 14)}, 1, 9, 14},
        {"on the rulers and the status line: nothing",
         {at(A::press, 3, -1), at(A::press, -1, 3), {A::press, MouseEvent::Button::left, 20, 24, 0}},
         1,
         9,
         14},
        {"the right button: nothing", {at(A::press, 2, 2, MouseEvent::Button::right)}, 1, 9, 14},
        {"the wheel scrolls three lines, the cursor keeps its row",
         {at(A::wheelDown, 1, 1), at(A::wheelDown, 1, 1)},
         7,
         15,
         14},
        {"and back, no further than line 1",
         {at(A::wheelUp, 1, 1), at(A::wheelUp, 1, 1), at(A::wheelUp, 1, 1)},
         1,
         9,
         14},
        {"a release alone: nothing", {at(A::release, 2, 2)}, 1, 9, 14},
    };
    for (const auto& c : cases) {
        for (const MouseEvent& e : c.mouse) tp.keys.addMouse(e);
        tp.press({Key::Esc});
        EXPECT_EQ(window.markArea(a), Key::Esc) << c.what;
        EXPECT_EQ(window.top(), c.top) << c.what;
        EXPECT_EQ(window.cursorLine(), c.line) << c.what;
        EXPECT_EQ(window.cursorColumn(), c.column) << c.what;
    }
    // Each report of the mouse below the window scrolls it by a line; the
    // cells are those of the screen.
    for (const MouseEvent& e : {at(A::press, 15, 3), at(A::drag, 16, 3), at(A::drag, 17, 3), at(A::release, 17, 3)})
        tp.keys.addMouse(e);
    EXPECT_EQ(window.markArea(a), Key::Enter);
    EXPECT_EQ(window.top(), 4);
    EXPECT_EQ(a.firstLine, 15);
    EXPECT_EQ(a.lastLine, 18);
    EXPECT_TRUE(startsWith(tp.row(7), "     ├line 4")) << tp.row(7);
}

TEST_F(ReportWindowTest, ADragOutsideTheRecordIsRefusedAsInsIs) {
    logMessages();
    open(numberedReport(30, "\r\n"));
    window.reset();
    MarkArea a = fieldArea();
    for (const MouseEvent& e : {at(A::press, 1, 1), at(A::drag, 2, 4), at(A::release, 3, 5)}) tp.keys.addMouse(e);
    tp.press({' '});  // for the message; the rest of the drag is dropped
    // Dragged past the record's corner: the cursor stops at its edge.
    for (const MouseEvent& e : {at(A::press, 2, 4), at(A::drag, 3, 5), at(A::drag, 8, 30), at(A::release, 8, 30)})
        tp.keys.addMouse(e);
    EXPECT_EQ(window.markArea(a), Key::Enter);
    EXPECT_EQ(a.firstLine, 2);
    EXPECT_EQ(a.firstColumn, 4);
    EXPECT_EQ(a.lastLine, 3);
    EXPECT_EQ(a.lastColumn, 10);
    EXPECT_NE(batchLogText().find("Field outside record, press any key"), std::string::npos);
}

TEST_F(ReportWindowTest, ADragSelectsARecordOrRemovesLines) {
    open(numberedReport(30, "\r\n"));
    window.reset();
    MarkArea select;
    select.mode = MarkMode::selectRecord;
    select.restoreAttribute = 0x79;
    select.exitKeys = charSetOf("\x1b");
    // Extended keys have negative codes, so the code is negated to index the set.
    select.extendedExitKeys.set(-Key::Ins);
    select.recordHeight = 2;
    select.recordWidth = 3;
    for (const MouseEvent& e : {at(A::press, 4, 2), at(A::drag, 5, 6), at(A::drag, 6, 7), at(A::release, 6, 7)})
        tp.keys.addMouse(e);
    tp.press({Key::Esc});
    EXPECT_EQ(window.markArea(select), Key::Ins) << "the record where the drag began";
    EXPECT_EQ(window.cursorLine(), 4);
    EXPECT_EQ(window.cursorColumn(), 2);
    EXPECT_EQ(attributeOf(5, 4), 0x79);
    EXPECT_EQ(window.markArea(select), Key::Esc) << "the rest of the drag is dropped";
    EXPECT_EQ(window.cursorLine(), 4);

    MarkArea remove = recordArea();
    remove.mode = MarkMode::removeLines;
    remove.markAttribute = 0x49;
    for (const MouseEvent& e : {at(A::press, 2, 5), at(A::drag, 3, 1), at(A::release, 5, 1)}) tp.keys.addMouse(e);
    EXPECT_EQ(window.markArea(remove), Key::Enter);
    EXPECT_EQ(remove.firstLine, 2);
    EXPECT_EQ(remove.lastLine, 5);
    // Removal marks whole lines: column 70 is painted although the mouse only touched columns 5
    // and 1.
    EXPECT_EQ(attributeOf(3, 70), 0x49);
}

TEST_F(ReportWindowTest, PagingDownPastTheEndAndBackShowsTheSameText) {
    open(numberedReport(40, "\n"));
    window.reset();
    window.redrawText();
    window.drawLineRuler();
    window.drawColumnRuler();
    const std::vector<std::string> before = tp.screenRows();
    // A page is 15 lines, so four pages take top from 1 to 61, beyond the 40 lines of the report.
    tp.press({Key::PgDn, Key::PgDn, Key::PgDn, Key::PgDn});
    tp.press({Key::Esc});
    MarkArea a = recordArea();
    window.markArea(a);
    EXPECT_EQ(window.top(), 61);
    EXPECT_GT(reader.pastEndLines(), 0);
    EXPECT_EQ(tp.row(7).substr(8, 10), std::string(10, ' '));
    // One PgUp more than needed, to show that top stays at 1.
    tp.press({Key::PgUp, Key::PgUp, Key::PgUp, Key::PgUp, Key::PgUp, Key::Esc});
    window.markArea(a);
    EXPECT_EQ(window.top(), 1);
    for (int r = 7; r <= 21; ++r) EXPECT_EQ(tp.row(r), before[r - 1]) << "row " << r;
}

TEST_F(ReportWindowTest, RemovedLineCannotStartABlock) {
    logMessages();
    open(numberedReport(30, "\r\n"));
    window.reset();
    MarkArea a = recordArea();
    a.mode = MarkMode::removeLines;
    a.lineKept = [](std::int32_t line) { return line != 2; };
    a.extendedExitKeys.set(-Key::Del);
    tp.press({Key::Down, Key::Ins, ' ', Key::Down, Key::Ins, Key::Down, Key::Enter});
    EXPECT_EQ(window.markArea(a), Key::Enter);
    EXPECT_EQ(a.firstLine, 3);
    EXPECT_EQ(a.lastLine, 4);
    EXPECT_NE(batchLogText().find("Invalid cursor position, press any key"), std::string::npos);
}

TEST_F(ReportWindowTest, SelectionBelowLine32767IsRefusedWithItsReason) {
    logMessages();
    open(numberedReport(20, "\r\n"));
    window.reset();
    MarkArea a;
    a.mode = MarkMode::selectRecord;
    a.restoreAttribute = 0x79;
    a.exitKeys = charSetOf("\x1b");
    a.extendedExitKeys.set(-Key::Ins);
    a.beyondLastLineMessage = "beyond the last line";
    for (int i = 0; i < 32767 / 15 + 1; ++i) tp.press({Key::PgDn});
    tp.press({Key::Ins, ' ', Key::Esc});
    EXPECT_EQ(window.markArea(a), Key::Esc);
    EXPECT_GT(window.cursorLine(), 32767);
    EXPECT_NE(batchLogText().find("beyond the last line, press any key"), std::string::npos);
}

}  // namespace
