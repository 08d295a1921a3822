/*
 * Draws on an in-memory screen, then reads characters, attributes and the cursor back and compares
 * them with what is expected. The table-driven drawing tests build a machine and a Runtime for
 * each case, so nothing drawn in one case can join with the next; the fixture tests use the
 * fixture's rt and tp. Drawing calls take the column first and count from 1, while textAt,
 * attributesAt and screenText take the row first. With Origin::Window the count starts at the
 * corner of the active output area, so a screen column is the area's left column plus the given
 * column minus one.
 */
#include "common/screen.h"

#include <functional>

#include "tests/support/test_runtime.h"

namespace {

using ScreenTest = RuntimeTest;

// Reading starts at row and col and covers as many cells as expected has glyphs, so the length of
// the text also sets how much of the row is checked.
struct DrawCase {
    const char* name;
    std::function<void(Runtime&)> draw;
    int row, col;
    std::string expected;  // read along the row
};

void checkDrawCases(std::initializer_list<DrawCase> cases) {
    for (const DrawCase& c : cases) {
        TestPlatform machine;
        Runtime run{machine.platform, {}};
        initScreen(run);
        c.draw(run);
        // Counts glyphs, not bytes: a line character takes three bytes in UTF-8, so the nine cells
        // of the first case are 27 bytes long.
        EXPECT_EQ(screenText(machine.screen, c.row, c.col, glyphCount(c.expected)), c.expected) << c.name;
    }
}

TEST(BoxLines, LinesJoinWithTheLinesAlreadyThere) {
    checkDrawCases({
        {"vertical through horizontal",
         [](Runtime& r) {
             // The horizontal fills columns 2 to 10 of row 5 and the vertical crosses it in column
             // 6, the fifth glyph when reading from column 2.
             drawLine(r, 0, Palette::MenuText, 2, 5, 10, 5, Origin::Screen);
             drawLine(r, 0, Palette::MenuText, 6, 3, 6, 7, Origin::Screen);
         },
         5, 2, "────┼────"},
        {"double line ends on a single vertical, starts plain",
         [](Runtime& r) {
             // The double line ends in column 10 on the single vertical, hence ╡ with one double
             // arm to the left. Its first cell, column 4, had nothing to join and shows a full ═.
             drawLine(r, 0, Palette::MenuText, 10, 3, 10, 7, Origin::Screen);
             drawLine(r, 1, Palette::MenuText, 4, 5, 10, 5, Origin::Screen);
         },
         5, 4, "══════╡"},
        {"line starts on a vertical",
         [](Runtime& r) {
             drawLine(r, 0, Palette::MenuText, 4, 3, 4, 7, Origin::Screen);
             drawLine(r, 0, Palette::MenuText, 4, 5, 8, 5, Origin::Screen);
         },
         5, 4, "├────"},
        {"line over the lower end of a vertical",
         [](Runtime& r) {
             // The vertical stops in row 5, and row 6 below it is empty. The joint is ┴ although
             // the │ standing there has a lower arm of its own, so what lies in the neighbouring
             // cells decides the arms.
             drawLine(r, 0, Palette::MenuText, 6, 3, 6, 5, Origin::Screen);
             drawLine(r, 0, Palette::MenuText, 2, 5, 10, 5, Origin::Screen);
         },
         5, 2, "────┴────"},
        {"double vertical through a single horizontal",
         [](Runtime& r) {
             drawLine(r, 0, Palette::MenuText, 2, 5, 10, 5, Origin::Screen);
             drawLine(r, 1, Palette::MenuText, 6, 3, 6, 7, Origin::Screen);
         },
         5, 5, "─╫─"},
        {"vertical starting on a double horizontal",
         [](Runtime& r) {
             // Row 4 above the start is empty, so the joint gets an arm downwards and none
             // upwards: ╤ and not ╪.
             drawLine(r, 1, Palette::MenuText, 2, 5, 10, 5, Origin::Screen);
             drawLine(r, 0, Palette::MenuText, 6, 5, 6, 8, Origin::Screen);
         },
         5, 5, "═╤═"},
        {"no arm taken from above the output area",
         [](Runtime& r) {
             // The vertical runs through screen rows 1 to 8, but the output area begins at row 5.
             // Row 4 lies outside it and gives no arm, so the joint in column 6 is ┬ and not ┼.
             drawLine(r, 0, Palette::MenuText, 6, 1, 6, 8, Origin::Screen);
             activateWindow(r, makeWindow(r, 1, 5, 80, 25, Origin::Screen));
             drawLine(r, 0, Palette::MenuText, 1, 1, 10, 1, Origin::Window);
         },
         5, 5, "─┬─"},
        {"arms that no character has give a space",
         [](Runtime& r) {
             // The single │ has nothing above or below it to join. Only the new line's right arm
             // is left for column 4, and no character has that arm alone.
             writeAt(r, 4, 5, "\xB3", Palette::MenuText, Origin::Screen);
             drawLine(r, 0, Palette::MenuText, 4, 5, 8, 5, Origin::Screen);
         },
         5, 4, " ────"},
        {"marks at both ends of a horizontal line",
         [](Runtime& r) { drawLine(r, 6, Palette::MenuText, 2, 5, 6, 5, Origin::Screen); }, 5, 2, "◄───►"},
        {"a diagonal draws nothing", [](Runtime& r) { drawLine(r, 0, Palette::MenuText, 2, 5, 6, 7, Origin::Screen); },
         5, 2, "     "},
        {"boxes sharing an edge join at its ends",
         [](Runtime& r) {
             // Row 4 is the lower edge of the first box and the upper edge of the second. The
             // second drawing has to join with the first, or its corners ┌ and ┐ would replace └
             // and ┘.
             drawBox(r, 0, Palette::MenuText, 2, 2, 6, 4, Origin::Screen);
             drawBox(r, 0, Palette::MenuText, 2, 4, 6, 6, Origin::Screen);
         },
         4, 2, "├───┤"},
    });
}

TEST_F(ScreenTest, VerticalMarksChangeOnlyTheCharacters) {
    initScreen(rt);
    drawLine(rt, 6, Palette::MenuNumber, 3, 1, 3, 4, Origin::Screen);
    EXPECT_EQ(screenColumnText(tp.screen, 3, 1, 4), "▲││▼");
    // Attributes read as two hex digits a cell, so "0E" is one cell. The marks in rows 1 and 4
    // carry the same colour as the line between them.
    EXPECT_EQ(attributesAt(1, 3, 1), "0E");
    EXPECT_EQ(attributesAt(4, 3, 1), "0E");
}

TEST(BoxLines, ArmCodesFollowTheShapes) {
    // A code holds two bits for each arm, from the high end up, down, left, right: 10 is a single
    // arm, 11 a double one, 00 none. So │ is 10 10 00 00 = 0xA0, and ╤ is 00 10 11 11 = 0x2F,
    // single downwards and double to both sides.
    EXPECT_EQ(boxArmsOf(0xB3), 0xA0);  // │
    EXPECT_EQ(boxArmsOf(0xC5), 0xAA);  // ┼
    EXPECT_EQ(boxArmsOf(0xC9), 0x33);  // ╔
    EXPECT_EQ(boxArmsOf(0xD1), 0x2F);  // ╤
    EXPECT_EQ(boxArmsOf(0xC4), 0x0A);  // ─
    EXPECT_EQ(boxArmsOf(0xCD), 0x0F);  // ═
    EXPECT_EQ(boxArmsOf('A'), -1);
    // 0xB2 and 0xDB lie directly outside the range 0xB3 to 0xDA, so these two lines pin both of
    // its ends.
    EXPECT_EQ(boxArmsOf(0xB2), -1);
    EXPECT_EQ(boxArmsOf(0xDB), -1);
    // Going to the code and back must return the same character, so no two characters in the range
    // may share a code.
    for (int ch = 0xB3; ch <= 0xDA; ++ch) EXPECT_EQ(boxCharOf(boxArmsOf(ch)), ch) << ch;
    EXPECT_EQ(boxCharOf(0x02), ' ');  // a right arm alone
}

TEST(BoxLines, BoxStyles) {
    struct StyleCase {
        int style;
        std::vector<std::string> rows;  // rows 2-4, columns 1-7
    };
    // The x fill tells a kept interior from a cleared one: styles 0 and 1 leave it, 2 and 3 blank
    // it, and 4 blanks the border cells too. Columns 1 and 7 lie outside the box and must keep
    // their x in every style.
    const StyleCase cases[] = {
        {0, {"x┌───┐x", "x│xxx│x", "x└───┘x"}}, {1, {"x╔═══╗x", "x║xxx║x", "x╚═══╝x"}},
        {2, {"x┌───┐x", "x│   │x", "x└───┘x"}}, {3, {"x╔═══╗x", "x║   ║x", "x╚═══╝x"}},
        {4, {"x     x", "x     x", "x     x"}},
    };
    for (const StyleCase& c : cases) {
        TestPlatform machine;
        Runtime run{machine.platform, {}};
        initScreen(run);
        fillArea(run, 'x', Palette::MenuText, 1, 1, 8, 5, Origin::Screen);
        drawBox(run, c.style, Palette::MenuNumber, 6, 4, 2, 2, Origin::Screen);  // corners in any order
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(screenText(machine.screen, i + 2, 1, 7), c.rows[i]) << "style " << c.style;
        // Column 1 keeps the 07 of the fill, and 0E begins with the box in column 2. This holds
        // for style 4 as well, which shows no line but still colours its cells.
        EXPECT_EQ(screenAttributes(machine.screen, 2, 1, 3), "070E0E") << "style " << c.style;
    }
}

TEST_F(ScreenTest, RelativeBoxIsClippedToTheOutputArea) {
    initScreen(rt);
    activateWindow(rt, makeWindow(rt, 10, 5, 20, 10, Origin::Screen));
    // The area is 11 columns wide, screen columns 10 to 20. Column 5 is screen column 14, and the
    // right edge is pulled in from 30 to 11, so the corner ┐ stands in screen column 20 and column
    // 21 stays blank.
    drawBox(rt, 0, Palette::MenuNumber, 5, 2, 30, 4, Origin::Window);
    EXPECT_EQ(textAt(6, 13, 9), " ┌─────┐ ");
    drawBox(rt, 0, Palette::MenuNumber, 12, 1, 14, 3, Origin::Window);  // starts right of the area
    EXPECT_EQ(textAt(5, 21, 4), "    ");
}

TEST_F(ScreenTest, WriteAtClipsAndNeverWraps) {
    initScreen(rt);
    // Columns 75 to 80 take six of the ten characters; the rest are dropped and do not go on in
    // row 2.
    writeAt(rt, 75, 1, "ABCDEFGHIJ", Palette::MenuText, Origin::Screen);
    EXPECT_EQ(textAt(1, 75, 6), "ABCDEF");
    EXPECT_EQ(textAt(2, 1, 4), "    ");

    activateWindow(rt, makeWindow(rt, 10, 5, 20, 10, Origin::Screen));
    // Column 8 is screen column 17, which leaves four cells up to the right edge in column 20.
    writeAt(rt, 8, 1, "ABCDEFG", Palette::MenuText, Origin::Window);
    EXPECT_EQ(textAt(5, 17, 5), "ABCD ");
    writeAt(rt, 12, 2, "X", Palette::MenuText, Origin::Window);  // right of the area
    writeAt(rt, 1, 7, "Y", Palette::MenuText, Origin::Window);   // below it
    EXPECT_EQ(textAt(6, 21, 1), " ");
    EXPECT_EQ(textAt(11, 10, 1), " ");
    writeAt(rt, 1, 1, "ZZ", Palette::MenuText, Origin::Screen);  // absolute ignores the area
    EXPECT_EQ(textAt(1, 1, 2), "ZZ");
}

TEST_F(ScreenTest, WriteAtWithoutColourKeepsTheAttributes) {
    initScreen(rt);
    setAreaAttribute(rt, 0x4F, 1, 3, 5, 3, Origin::Screen);
    writeAt(rt, 1, 3, "abc", Palette::KeepAttributes, Origin::Screen);
    EXPECT_EQ(attributesAt(3, 1, 4), "4F4F4F4F");
    // WindowTitle is 4F on this display, so the row reads the same as before. MenuNumber then
    // turns the two written cells to 0E and leaves the third alone.
    writeAt(rt, 1, 3, "ab", Palette::WindowTitle, Origin::Screen);
    EXPECT_EQ(attributesAt(3, 1, 3), "4F4F4F");
    writeAt(rt, 1, 3, "ab", Palette::MenuNumber, Origin::Screen);
    EXPECT_EQ(attributesAt(3, 1, 3), "0E0E4F");
    EXPECT_EQ(textAt(3, 1, 3), "abc");
}

// An area reaching beyond the screen keeps blanks for the cells that are
// not there and gives back those that are.
TEST_F(ScreenTest, AnAreaBeyondTheScreenIsSavedAndRestoredWhereItLies) {
    initScreen(rt);
    writeAt(rt, 75, 24, "uvwxyz", Palette::MenuText, Origin::Screen);
    writeAt(rt, 75, 25, "UVWXYZ", Palette::MenuText, Origin::Screen);
    std::vector<Cell> saved;
    // Columns 75 to 85 and rows 24 to 26 make 11 * 3 = 33 cells, stored row by row. Index 6 is
    // column 81, beyond the screen, 11 starts row 25 and 22 starts row 26, which does not exist
    // and yields default cells.
    saveArea(rt, 85, 26, 75, 24, saved);  // corners in either order
    ASSERT_EQ(saved.size(), 33u);
    EXPECT_EQ(saved[0].ch, 'u');
    EXPECT_EQ(saved[5].ch, 'z');
    EXPECT_EQ(saved[6].ch, ' ');
    EXPECT_EQ(saved[11].ch, 'U');
    EXPECT_EQ(saved[22], Cell{});
    // The dots begin in column 70, so column 74 shows that the restore does not write to the left
    // of its area.
    fillArea(rt, '.', Palette::MenuText, 70, 20, 80, 25, Origin::Screen);
    restoreArea(rt, 75, 24, 85, 26, saved);
    EXPECT_EQ(textAt(24, 74, 7), ".uvwxyz");
    EXPECT_EQ(textAt(25, 74, 7), ".UVWXYZ");
    saved.erase(saved.begin() + 3, saved.end());  // a short buffer gives back what it holds
    fillArea(rt, '.', Palette::MenuText, 70, 20, 80, 25, Origin::Screen);
    // The three cells left go to columns 75 to 77; from there on the dots must stay.
    restoreArea(rt, 75, 24, 85, 26, saved);
    EXPECT_EQ(textAt(24, 74, 7), ".uvw...");
}

// A window over Unicode characters gives them back; text written over one
// replaces it.
TEST_F(ScreenTest, UnicodeCharactersComeBackAfterAWindowAndGoUnderText) {
    initScreen(rt);
    TextScreen& screen = tp.screen;
    // A wide character takes two cells: the first holds the code point, the second is flagged as
    // its other half. Both must survive being covered.
    const Cell wide{'?', 0x07, false, U'\u4e2d'}, half{' ', 0x07, true};
    screen.setCell(3, 2, wide);
    screen.setCell(4, 2, half);
    const std::string before = screen.rowText(2);
    Window* w = makeWindow(rt, 1, 1, 10, 3, Origin::Screen);
    activateWindow(rt, w);
    drawWindowFrame(rt, w, 1, Palette::HelpFrame);
    clearOutputArea(rt);
    // Makes sure the window really covered the row, since otherwise the comparison after closing
    // would prove nothing.
    EXPECT_NE(screen.rowText(2), before);
    closeWindow(rt, w);
    EXPECT_EQ(screen.rowText(2), before);
    EXPECT_EQ(screen.cell(4, 2), half);
    writeAt(rt, 3, 2, "a", Palette::KeepAttributes, Origin::Screen);
    fillArea(rt, 'b', Palette::KeepAttributes, 4, 2, 4, 2, Origin::Screen);
    // The expected cells leave the remaining members at their defaults, so plain text must also
    // clear the code point and the half flag, not just replace the character.
    EXPECT_EQ(screen.cell(3, 2), (Cell{'a', 0x07}));
    EXPECT_EQ(screen.cell(4, 2), (Cell{'b', 0x07}));
}

TEST_F(ScreenTest, WriteCentredCountsInTheOutputArea) {
    initScreen(rt);
    // The text starts in column (width - length + 1) / 2: for 80 and 4 that is 77 / 2 = 38. In the
    // window below, 8 / 2 = 4, which is screen column 13.
    writeCentred(rt, 3, "ABCD", Palette::MenuText, Origin::Screen);
    EXPECT_EQ(textAt(3, 37, 6), " ABCD ");
    activateWindow(rt, makeWindow(rt, 10, 5, 20, 10, Origin::Screen));
    writeCentred(rt, 1, "ABCD", Palette::MenuText, Origin::Window);
    EXPECT_EQ(textAt(5, 12, 6), " ABCD ");
}

TEST_F(ScreenTest, ClosingTheCurrentWindowReactivatesThePreviousOne) {
    initScreen(rt);
    Window* a = makeWindow(rt, 10, 5, 40, 15, Origin::Screen);
    activateWindow(rt, a);
    // Set while a is current, so it belongs to the state that has to return when b closes. The
    // same goes for the cursor placed below.
    setColour(rt, Palette::MenuNumber);
    writeAt(rt, 1, 4, std::string(20, 'A'), Palette::MenuNumber, Origin::Window);
    placeCursor(rt, 3, 2, Origin::Window);

    Window* b = makeWindow(rt, 20, 8, 30, 12, Origin::Screen);
    activateWindow(rt, b);
    setColour(rt, Palette::ScreenFrame);
    clearOutputArea(rt);
    writeAt(rt, 1, 1, "BBBB", Palette::KeepAttributes, Origin::Window);
    placeCursor(rt, 5, 3, Origin::Window);
    // Window b begins in screen column 20, so two letters of a's row are still visible before it.
    EXPECT_EQ(textAt(8, 18, 6), "AABBBB");

    closeWindow(rt, b);
    EXPECT_EQ(textAt(8, 10, 21), std::string(20, 'A') + " ");
    EXPECT_EQ(attributesAt(8, 20, 1), "0E");
    EXPECT_EQ(rt.display.currentWindow, a);
    EXPECT_EQ(rt.display.currentColour, 0x0E);
    // Position 3, 2 in a window whose corner is 10, 5 lies at 10 + 3 - 1 = 12 and 5 + 2 - 1 = 6.
    EXPECT_EQ(tp.screen.cursorCol(), 12);
    EXPECT_EQ(tp.screen.cursorRow(), 6);
    EXPECT_EQ(areaWidth(rt), 31);
    EXPECT_EQ(areaHeight(rt), 11);

    closeWindow(rt, a);
    EXPECT_EQ(rt.display.currentWindow, &rt.display.defaultWindow);
    EXPECT_EQ(areaWidth(rt), 80);
    EXPECT_EQ(rt.display.currentColour, 0x07);
    EXPECT_EQ(textAt(8, 10, 21), std::string(21, ' '));
}

TEST_F(ScreenTest, WindowsClosedOutOfOrderLeaveNoDanglingChain) {
    initScreen(rt);
    writeAt(rt, 1, 1, "ORIGINAL", Palette::MenuText, Origin::Screen);
    Window* a = makeWindow(rt, 1, 1, 10, 3, Origin::Screen);
    activateWindow(rt, a);
    clearOutputArea(rt);
    Window* b = makeWindow(rt, 5, 2, 15, 4, Origin::Screen);
    activateWindow(rt, b);

    closeWindow(rt, a);  // not current: b stays current
    EXPECT_EQ(rt.display.currentWindow, b);
    // Window b starts in row 2, so row 1 shows purely what closing a gave back.
    EXPECT_EQ(textAt(1, 1, 8), "ORIGINAL");

    closeWindow(rt, b);
    // Window a was current when b was activated. Since a is already closed, b must fall back to
    // the default window and not to a.
    EXPECT_EQ(rt.display.currentWindow, &rt.display.defaultWindow);
    closeWindow(rt, b);  // a second close does nothing
    closeWindow(rt, nullptr);
    EXPECT_TRUE(rt.display.openWindows.empty());
}

TEST_F(ScreenTest, DiscardedBackgroundIsNotRestored) {
    initScreen(rt);
    writeAt(rt, 1, 1, "UNDER", Palette::MenuText, Origin::Screen);
    Window* w = makeWindow(rt, 1, 1, 10, 2, Origin::Screen);
    activateWindow(rt, w);
    clearOutputArea(rt);
    writeAt(rt, 1, 1, "NEW", Palette::MenuText, Origin::Window);
    discardWindowBackground(rt, w);
    closeWindow(rt, w);
    // The cleared row with NEW in it stays; a restored background would read UNDER.
    EXPECT_EQ(textAt(1, 1, 5), "NEW  ");
}

TEST_F(ScreenTest, FrameTitleAndFooter) {
    initScreen(rt);
    Window* w = makeWindow(rt, 1, 1, 20, 5, Origin::Screen);
    drawWindowFrame(rt, w, 1, Palette::HelpFrame);
    writeWindowTitle(rt, w, "ABCDEFGHIJKLMNOPQRST", Palette::WindowTitle);
    writeWindowFooter(rt, w, " Press any key", Palette::WindowTitle);
    // A title has the window width less five cells for corners, line and brackets: 20 - 5 = 15.
    // The longer title is cut to 12 characters and gets three dots.
    EXPECT_EQ(textAt(1, 1, 20), "╔═[ABCDEFGHIJKL...]╗");
    // The footer is centred in the 18 cells between the corners: its 14 characters leave two line
    // cells on each side.
    EXPECT_EQ(textAt(5, 1, 20), "╚══ Press any key══╝");
    // The corner and the line have the frame's colour; the title's colour begins with the bracket.
    EXPECT_EQ(attributesAt(1, 1, 3), "4E4E4F");
    writeWindowTitle(rt, w, "Help", Palette::WindowTitle);
    // A title overwrites its own cells and no more, so the F of the longer one remains in column
    // 9. A caller that shortens a title has to redraw the frame first.
    EXPECT_EQ(textAt(1, 1, 9), "╔═[Help]F");

    activateWindow(rt, w);  // framed: the interior is the output area
    EXPECT_EQ(areaWidth(rt), 18);
    EXPECT_EQ(areaHeight(rt), 3);
    writeAt(rt, 1, 1, "in", Palette::MenuText, Origin::Window);
    EXPECT_EQ(textAt(2, 1, 3), "║in");
}

TEST_F(ScreenTest, EncodedTextSwitchesColoursAndRepeats) {
    initScreen(rt);
    setColour(rt, Palette::MenuNumber);
    // Byte 1 sets the colour from the palette slot that follows, byte 2 repeats the character
    // after its count. The literal is split because B is a hex digit and would otherwise be read
    // as part of \x05.
    const ShortString encoded =
        "A\x01\x05"
        "B\x02\x03-C";
    writeEncoded(rt, 2, 3, encoded, Origin::Screen);
    EXPECT_EQ(textAt(3, 2, 6), "AB---C");
    EXPECT_EQ(attributesAt(3, 2, 6), "0E0A0A0A0A0A");
    // The width counts A, B, - and C once each; the repeat count of 3 does not enter into it.
    EXPECT_EQ(encodedWidth(encoded), 4);

    writeEncoded(rt, 2, 5, "X\x01", Origin::Screen);  // a command cut off at the end
    EXPECT_EQ(textAt(5, 2, 2), "X ");
}

TEST_F(ScreenTest, TemplateRepeatsTheNextTextAndStopsAtTheLastRow) {
    initScreen(rt);
    using K = TemplateEntry::Kind;
    // Each text takes one row. Repeat applies its count to the entry after it, giving three rows
    // of five dashes, and End stops the drawing before NEVER.
    const ScreenTemplate t = {
        {K::Text, "TOP", 0}, {K::Repeat, "", 3}, {K::Text, "\x02\x05-", 0},
        {K::Text, "END", 0}, {K::End, "", 0},    {K::Text, "NEVER", 0},
    };
    drawTemplate(rt, 2, 1, t, Origin::Screen);
    EXPECT_EQ(screenColumnText(tp.screen, 2, 1, 6), "T---E ");
    EXPECT_EQ(textAt(3, 2, 6), "----- ");

    // The area has three rows, 10 to 12, so T and two of the dashed rows fit; row 13 must stay
    // blank.
    activateWindow(rt, makeWindow(rt, 30, 10, 50, 12, Origin::Screen));
    drawTemplate(rt, 1, 1, t, Origin::Window);
    EXPECT_EQ(screenColumnText(tp.screen, 30, 10, 4), "T-- ");
}

TEST_F(ScreenTest, TeletypeWrapsAndScrollsInsideTheOutputArea) {
    initScreen(rt);
    activateWindow(rt, makeWindow(rt, 10, 5, 14, 6, Origin::Screen));
    screenWrite(rt, "ABCDEFGHIJ\x07");
    // The area is 5 by 2, so ten letters fill it. The J in the last cell wraps at once: the area
    // scrolls, FGHIJ moves to the upper row and the cursor waits in column 1 of row 2.
    EXPECT_EQ(textAt(5, 9, 7), " FGHIJ ");
    EXPECT_EQ(textAt(6, 10, 5), "     ");
    EXPECT_EQ(tp.screen.beeps, 1);
    EXPECT_EQ(cursorInArea(rt), std::make_pair(1, 2));
    // The line end after K happens in the last row and scrolls again, which pushes FGHIJ out and
    // moves K up.
    screenWriteLine(rt, "K");
    screenWrite(rt, "L");
    EXPECT_EQ(textAt(5, 10, 5), "K    ");
    EXPECT_EQ(textAt(6, 10, 5), "L    ");
}

TEST_F(ScreenTest, ScrollAreaMovesLinesAndBlanksTheFreedOnes) {
    struct ScrollCase {
        int lines;
        const char* rows;  // rows 1-4 of columns 1-2, one after another
    };
    // Positive counts move the lines down, negative ones up, and zero changes nothing. A count
    // above the four rows, such as 5, blanks the whole area.
    const ScrollCase cases[] = {{0, "11223344"}, {1, "  112233"}, {-2, "3344    "}, {5, "        "}};
    for (const ScrollCase& c : cases) {
        TestPlatform machine;
        Runtime run{machine.platform, {}};
        initScreen(run);
        for (int r = 1; r <= 4; ++r)
            writeAt(run, 1, r, std::string(3, static_cast<char>('0' + r)), Palette::MenuText, Origin::Screen);
        setColour(run, Palette::WindowTitle);
        scrollArea(run, 1, 1, 2, 4, c.lines, Origin::Screen);
        std::string got;
        for (int r = 1; r <= 4; ++r) got += screenText(machine.screen, r, 1, 2);
        EXPECT_EQ(got, c.rows) << c.lines;
        EXPECT_EQ(screenText(machine.screen, 1, 3, 1), "1") << "column 3 is outside";
        // Row 1 is freed only when lines move down; it then has the current colour, set to
        // WindowTitle above.
        if (c.lines > 0) {
            EXPECT_EQ(screenAttributes(machine.screen, 1, 1, 1), "4F");
        }
    }
}

TEST_F(ScreenTest, FullScreenWindowGivesBackTheScreenItFound) {
    initScreen(rt);
    writeAt(rt, 1, 1, "FOUND", Palette::MenuText, Origin::Screen);
    placeCursor(rt, 5, 7, Origin::Screen);
    openFullScreenWindow(rt);
    // Opening registers one exit hook, and closing takes it out again, as the empty list below
    // shows.
    EXPECT_EQ(rt.exitHooks.hooks.size(), 1u);
    setColour(rt, Palette::Date);
    clearOutputArea(rt);
    activateWindow(rt, makeWindow(rt, 2, 2, 30, 10, Origin::Screen));  // left open
    writeAt(rt, 1, 1, "PROGRAM", Palette::MenuText, Origin::Window);

    closeFullScreenWindow(rt);
    EXPECT_EQ(textAt(1, 1, 6), "FOUND ");
    // The inner window was never closed by itself, yet its text must go and the default window
    // must be current again.
    EXPECT_EQ(textAt(2, 2, 7), "       ");
    EXPECT_EQ(tp.screen.cursorCol(), 5);
    EXPECT_EQ(tp.screen.cursorRow(), 7);
    EXPECT_EQ(rt.display.currentColour, 0x07);
    EXPECT_EQ(rt.display.currentWindow, &rt.display.defaultWindow);
    EXPECT_EQ(areaWidth(rt), 80);
    EXPECT_TRUE(rt.exitHooks.hooks.empty());
    closeFullScreenWindow(rt);  // once only
}

TEST_F(ScreenTest, PaletteFollowsTheDisplay) {
    initScreen(rt);
    EXPECT_EQ(colourOf(rt, Palette::MenuHighlight), 0x1E);
    EXPECT_EQ(colourOf(rt, Palette::Spare29), 0x30);
    EXPECT_EQ(colourOf(rt, Palette::Spare35), 0x07) << "QVSHEET's entries only with its palette";
    // The second argument selects the extended palette; initialising the same Runtime again
    // reloads its colours.
    initScreen(rt, true);
    EXPECT_EQ(colourOf(rt, Palette::Spare35), 0x0E);
    EXPECT_EQ(colourOf(rt, Palette::Spare39), 0x1B);

    // False makes a screen without colour. The extended palette is requested here too, but the
    // monochrome values have to win.
    MemoryScreen mono(false);
    Platform monoPlatform{mono, tp.keys, tp.clock, tp.files, tp.console};
    Runtime monoRun{monoPlatform, {}};
    initScreen(monoRun, true);
    EXPECT_FALSE(monoRun.display.isColour);
    EXPECT_EQ(colourOf(monoRun, Palette::MenuHighlight), 0x70);
    EXPECT_EQ(colourOf(monoRun, Palette::Spare28), 0x09);
    EXPECT_EQ(colourOf(monoRun, Palette::Spare30), 0x08);
}

// The other tests name the slots; help files and menu items give their numbers.
TEST(Palette, NamedSlotsKeepTheirNumbers) {
    const std::pair<Palette, int> slots[] = {
        {Palette::MenuText, 0},      {Palette::MenuNumber, 1},   {Palette::MenuHighlight, 2},
        {Palette::ProgramTitle, 3},  {Palette::WorkArea, 4},     {Palette::ScreenFrame, 5},
        {Palette::Date, 6},          {Palette::Clock, 7},        {Palette::SuiteName, 8},
        {Palette::Banner, 9},        {Palette::Label, 10},       {Palette::WindowTitle, 14},
        {Palette::HelpText, 15},     {Palette::HelpFrame, 17},   {Palette::ChooserTitle, 18},
        {Palette::ChooserFrame, 19}, {Palette::ChooserLine, 20}, {Palette::ChooserHighlight, 22},
        {Palette::FieldEdit, 23},    {Palette::Ruler, 24},       {Palette::Value, 25},
    };
    for (auto [slot, number] : slots) {
        // A colour code is the command byte followed by the slot number. For MenuText that number
        // is zero, so the expected string is built from a character list and not from a literal.
        EXPECT_EQ(colourCode(slot), ShortString({encSetColour, static_cast<char>(number)})) << number;
        EXPECT_EQ(paletteSlot(number), slot);
    }
}

TEST_F(ScreenTest, RelativePointsOutsideTheAreaDoNothing) {
    initScreen(rt);
    activateWindow(rt, makeWindow(rt, 10, 5, 20, 10, Origin::Screen));
    setCellAttribute(rt, 0x4F, 12, 1, Origin::Window);
    EXPECT_EQ(attributesAt(5, 21, 1), "07");
    // A point outside the area reads as 0, which differs from the 07 actually on the screen there.
    EXPECT_EQ(attributeAt(rt, 12, 1, Origin::Window), 0);
    placeCursor(rt, 2, 3, Origin::Window);
    // The area has six rows, so row 7 is ignored and the cursor stays where the call before put
    // it, not at the nearest edge.
    placeCursor(rt, 2, 7, Origin::Window);
    EXPECT_EQ(cursorInArea(rt), std::make_pair(2, 3));
    // Areas are clipped where points are ignored: columns 3 to 40 shrink to 3 to 11, screen
    // columns 12 to 20, and rows 5 to 40 shrink to 5 and 6, screen rows 9 and 10.
    fillArea(rt, '#', Palette::MenuNumber, 3, 5, 40, 40, Origin::Window);
    EXPECT_EQ(textAt(9, 11, 12), " #########  ");
    EXPECT_EQ(textAt(10, 12, 1), "#");
    EXPECT_EQ(textAt(11, 12, 1), " ");
}

}  // namespace
