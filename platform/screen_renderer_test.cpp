/*
 * Checks in two ways what ScreenRenderer::render sends. The smaller tests look at the bytes
 * themselves, often those of a second render, since the first one clears and paints the whole
 * screen. The larger ones feed the bytes to Terminal, a model with cells, colours, cursor and
 * scroll region, and compare it with the screen, so the renderer may choose its sequences freely
 * as long as the picture is right. Renderer and model both carry state from frame to frame, so
 * each result must be fed once and in order.
 */
#include "platform/screen_renderer.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

const std::string begin = "\x1b[?2026h";
const std::string end = "\x1b[?2026l";

// Worked through for 0x1E: bit 3 is set, so the foreground starts from 90, and colour 6 (binary
// 110) mirrors to 3, giving 93; the background colour 1 mirrors to 4, giving 44. Bit 7 raises the
// background's base from 40 to 100.
TEST(Sgr, MapsPcColoursToAnsi) {
    const struct {
        std::uint8_t attr;
        const char* sgr;
    } cases[] = {
        {0x07, "\x1b[0;37;40m"},   // light grey on black
        {0x01, "\x1b[0;34;40m"},   // blue: PC bit 0 is ANSI bit 2
        {0x04, "\x1b[0;31;40m"},   // red
        {0x06, "\x1b[0;33;40m"},   // brown
        {0x1E, "\x1b[0;93;44m"},   // yellow on blue
        {0x4F, "\x1b[0;97;41m"},   // white on red
        {0x70, "\x1b[0;30;47m"},   // black on light grey
        {0x08, "\x1b[0;90;40m"},   // dark grey
        {0x8C, "\x1b[0;91;100m"},  // blink bit: bright background
        {0xF0, "\x1b[0;30;107m"},
    };
    for (const auto& c : cases) EXPECT_EQ(sgrFor(c.attr), c.sgr) << int(c.attr);
}

TEST(ScreenRenderer, FirstFrameClearsAndPaintsEveryCell) {
    MemoryScreen screen;
    screen.setCell(80, 25, {'Z', 0x07});
    ScreenRenderer r;
    const std::string out = r.render(screen);
    const std::string head = begin + "\x1b[?25l\x1b[0m\x1b[2J\x1b[H\x1b[0;37;40m" + std::string(80, ' ');
    EXPECT_EQ(out.substr(0, head.size()), head);
    // Row by row; the colour is sent once.
    EXPECT_NE(out.find("\x1b[2H" + std::string(80, ' ') + "\x1b[3H"), std::string::npos);
    // Once column 80 is written the renderer takes the cursor's column as unknown, so a new row
    // starts with an absolute move even though the painting simply goes on.
    EXPECT_NE(out.find("\x1b[25H" + std::string(79, ' ') + "Z"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[0;", head.size()), std::string::npos);
    const std::string tail = "Z\x1b[H\x1b[3 q\x1b[?25h" + end;
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST(ScreenRenderer, UnchangedScreenSendsNothing) {
    MemoryScreen screen;
    ScreenRenderer r;
    r.render(screen);
    EXPECT_EQ(r.render(screen), "");
}

// The shortest way to the next changed cell is sent. After AB the cursor is in column 7 and the
// target is 9: ESC[2C takes 4 bytes against 6 for ESC[3;9H, and the gap's other attribute rules
// out writing it through. In row 4 the gap of two blanks costs 2 bytes against 4, while the one
// from column 5 to 20 would cost 15 against 5.
TEST(ScreenRenderer, SendsOnlyChangedCellsAndColourChanges) {
    MemoryScreen screen;
    ScreenRenderer r;
    r.render(screen);
    screen.setCell(5, 3, {'A', 0x1E});
    screen.setCell(6, 3, {'B', 0x1E});
    screen.setCell(9, 3, {0xC9, 0x1E});  // a gap of another colour: the cursor jumps
    screen.setCell(1, 4, {'c', 0x07});
    screen.setCell(4, 4, {'d', 0x07});   // a short gap of the same colour: written through
    screen.setCell(20, 4, {'e', 0x07});  // a long one: jumped over
    screen.setCell(30, 20, {'f', 0x07});
    EXPECT_EQ(r.render(screen), begin +
                                    "\x1b[?25l"
                                    "\x1b[3;5H\x1b[0;93;44mAB"
                                    "\x1b[2C\xe2\x95\x94"
                                    "\x1b[4H\x1b[0;37;40mc  d"
                                    "\x1b[15Ce"
                                    "\x1b[20;30Hf"
                                    "\x1b[H\x1b[?25h" +
                                    end);
}

// Each step builds on what the one before left in the renderer. A cursor that only moves is not
// hidden first, and a new shape is sent without a move. Shape 0 hides the cursor but does not
// count as a shape sent, so changedCursorShape still holds at the end.
TEST(ScreenRenderer, CursorMovesAndShapes) {
    MemoryScreen screen;
    ScreenRenderer r;
    r.render(screen);
    screen.setCursor(10, 5);
    EXPECT_EQ(r.render(screen), begin + "\x1b[5;10H" + end);
    screen.setCursorShape(2);
    EXPECT_EQ(r.render(screen), begin + "\x1b[1 q" + end);
    screen.setCursorShape(0);
    EXPECT_EQ(r.render(screen), begin + "\x1b[?25l" + end);
    screen.setCell(1, 1, {'x', 0x07});  // a hidden cursor stays hidden while cells change
    EXPECT_EQ(r.render(screen), begin + "\x1b[Hx" + end);
    EXPECT_TRUE(r.changedCursorShape());
}

TEST(ScreenRenderer, LinuxConsoleCursorShapes) {
    MemoryScreen screen;
    ScreenRenderer r(ScreenRenderer::Options{true, true});
    screen.setCursorShape(2);
    EXPECT_NE(r.render(screen).find("\x1b[?6c"), std::string::npos);
}

TEST(ScreenRenderer, InvalidateRepaintsEverything) {
    MemoryScreen screen;
    ScreenRenderer r;
    r.render(screen);
    r.invalidate();
    const std::string out = r.render(screen);
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    // The 80 x 25 cells take at least one byte each, so only a full repaint gets past 2000.
    EXPECT_GT(out.size(), 2000u);
}

TEST(ScreenRenderer, AsciiStandInsWithoutUtf8) {
    MemoryScreen screen;
    ScreenRenderer r(ScreenRenderer::Options{false, false});
    r.render(screen);
    const std::uint8_t box[] = {0xC9, 0xCD, 0xBB, 0xBA, 0xB1, 0x10, 'k', 0x82};
    for (int i = 0; i < 8; ++i) screen.setCell(1 + i, 1, {box[i], 0x07});
    EXPECT_EQ(r.render(screen), begin + "\x1b[?25l+-+|#>k?\x1b[H\x1b[?25h" + end);
}

const Cell wide{'?', 0x07, false, U'\u4e2d'}, rightHalf{'!', 0x07, true};
const std::string wideText = "\xe4\xb8\xad";

TEST(ScreenRenderer, UnicodeCharactersAsUtf8AWideOneOverItsRightHalf) {
    const struct {
        const char* what;
        // The cells of after are laid over those of before without clearing. When 'a' replaces the
        // wide character in column 5, column 6 still holds rightHalf; without its left half it is
        // drawn as '!', although that cell was not set again.
        std::vector<std::pair<int, Cell>> before, after;  // cells of row 3 by column
        std::string sent;
    } cases[] = {
        {"a letter", {}, {{5, {'L', 0x07, false, U'\u0141'}}}, "\x1b[3;5H\xc5\x81"},
        {"a wide one, then what follows it",
         {},
         {{5, wide}, {6, rightHalf}, {7, {'b', 0x07}}},
         "\x1b[3;5H" + wideText + "b"},
        {"the cursor counted two columns on",
         {},
         {{5, wide}, {6, rightHalf}, {8, {'x', 0x07}}},
         "\x1b[3;5H" + wideText + " x"},
        {"an unchanged one written through",
         {{10, wide}, {11, rightHalf}},
         {{9, {'x', 0x07}}, {12, {'y', 0x07}}},
         "\x1b[3;9Hx" + wideText + "y"},
        {"no right half of its own: the stand-in", {}, {{5, wide}, {6, {'a', 0x07}}}, "\x1b[3;5H?a"},
        {"no room in the last column", {}, {{80, wide}}, "\x1b[3;80H?"},
        {"its right half alone", {}, {{6, rightHalf}}, "\x1b[3;6H!"},
        {"the left half written over: the right half painted again",
         {{5, wide}, {6, rightHalf}},
         {{5, {'a', 0x07}}},
         "\x1b[3;5Ha!"},
        {"a wide one over the left half of another",
         {{6, wide}, {7, rightHalf}},
         {{5, wide}, {6, rightHalf}},
         "\x1b[3;5H" + wideText + "!"},
        {"the right half given a colour of its own: nothing to send",
         {{5, wide}, {6, rightHalf}},
         {{5, wide}, {6, {'!', 0x4F, true}}},
         ""},
    };
    for (const auto& c : cases) {
        MemoryScreen screen;
        ScreenRenderer r;
        for (const auto& [col, cell] : c.before) screen.setCell(col, 3, cell);
        r.render(screen);
        for (const auto& [col, cell] : c.after) screen.setCell(col, 3, cell);
        // The first render left the cursor visible in column 1 of row 1, so painting has to hide
        // it, then bring it home and show it again. With nothing to paint, none of this is sent.
        const std::string want = c.sent.empty() ? "" : begin + "\x1b[?25l" + c.sent + "\x1b[H\x1b[?25h" + end;
        EXPECT_EQ(r.render(screen), want) << c.what;
    }
}

// The cursor rests on column 6, a right half, whose text is empty. Writing the gap through would
// print one blank for two columns and put x in column 7, so the move by two columns is expected
// although it is longer.
TEST(ScreenRenderer, NothingIsWrittenFromTheRightHalfOfAWideCharacter) {
    MemoryScreen screen;
    ScreenRenderer r;
    screen.setCell(5, 3, wide);
    screen.setCell(6, 3, rightHalf);
    screen.setCursor(6, 3);
    r.render(screen);
    screen.setCell(8, 3, {'x', 0x07});
    EXPECT_EQ(r.render(screen), begin + "\x1b[?25l\x1b[2Cx\x1b[3;6H\x1b[?25h" + end);
}

TEST(ScreenRenderer, WithoutUtf8EveryCellShowsItsStandIn) {
    MemoryScreen screen;
    ScreenRenderer r(ScreenRenderer::Options{false, false});
    r.render(screen);
    screen.setCell(1, 1, wide);
    screen.setCell(2, 1, rightHalf);
    screen.setCell(3, 1, {'L', 0x07, false, U'\u0141'});
    EXPECT_EQ(r.render(screen), begin + "\x1b[?25l?!L\x1b[H\x1b[?25h" + end);
}

// A small terminal: enough of one to replay what the renderer sends
// (cursor moves, colours, scroll regions, insert and delete line, clear).
// Cells it cleared are unknown: the renderer must paint them itself.
//
// It takes UTF-8 too: the CJK ideographs (U+3000 to U+9FFF) are two
// columns wide, the right half an empty string; writing over either half
// of one leaves the other half unknown, as terminals blank it.
const std::string unknown = "\x01";

// Cells and colours start with values that no test draws, so a cell the renderer fails to paint
// shows up in the comparison. An assert in a member function ends only that function, which is why
// the long loops ask HasFatalFailure after each frame.
struct Terminal {
    std::vector<std::string> cells = std::vector<std::string>(80 * 25, unknown);
    std::vector<std::string> colours = std::vector<std::string>(80 * 25, "?");
    int height = 25;  // rows the terminal has
    int row = 1, col = 1, top = 1, bottom = 25;
    std::string colour = "?";

    std::string& cell(int c, int r) { return cells[(r - 1) * 80 + c - 1]; }
    void blankRow(int r) {
        for (int c = 1; c <= 80; ++c) cell(c, r) = unknown;
    }
    // A wide character written over in part loses its other half.
    void breakWide(int c) {
        // An empty string in column c is a right half, so its left half is at c - 1; one at c + 1
        // means that c holds a left half. This must run before the new character is stored. With
        // an old wide character in 6 and 7 and a new one going to 5, the call for column 6 makes 7
        // unknown.
        if (c > 1 && cell(c, row).empty()) cell(c - 1, row) = unknown;
        if (c < 80 && cell(c + 1, row).empty()) cell(c + 1, row) = unknown;
    }
    void copyRow(int to, int from) {
        for (int c = 1; c <= 80; ++c) {
            cell(c, to) = cell(c, from);
            colours[(to - 1) * 80 + c - 1] = colours[(from - 1) * 80 + c - 1];
        }
    }
    void feed(const std::string& s) {
        for (std::size_t i = 0; i < s.size();) {
            if (s[i] != '\x1b') {
                ASSERT_LE(row, height) << "a row the terminal does not have";
                const auto lead = static_cast<unsigned char>(s[i]);
                const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                // Strips the length bits from the lead byte, then adds six bits for each byte that
                // follows: E4 B8 AD gives 4, then 0x138, then 0x4E2D, which falls in the range
                // drawn two columns wide.
                char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
                for (std::size_t k = 1; k < length; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
                const int width = cp >= 0x3000 && cp <= 0x9FFF ? 2 : 1;
                ASSERT_LE(col + width - 1, 80) << "a wide character in the last column";
                for (int k = 0; k < width; ++k) breakWide(col + k);
                cell(col, row) = s.substr(i, length);
                if (width == 2) cell(col + 1, row).clear();
                for (int k = 0; k < width; ++k) colours[(row - 1) * 80 + col - 1 + k] = colour;
                // There is no auto-wrap: after column 80 the cursor stays there, so output that
                // counted on wrapping would land on the last cell.
                col = std::min(80, col + width);
                i += length;
                continue;
            }
            ASSERT_EQ(s[i + 1], '[');
            std::size_t j = i + 2;
            while (!(s[j] >= 0x40 && s[j] <= 0x7E)) ++j;
            const std::string params = s.substr(i + 2, j - i - 2);
            const char final = s[j];
            i = j + 1;
            // Visibility, shape and the synchronized update change neither cells nor position, so
            // the model cannot notice mistakes in them; the tests that compare exact bytes do.
            if (!params.empty() && (params[0] == '?' || params.back() == ' ')) continue;  // modes, cursor shape
            std::vector<int> p;
            std::size_t k = 0;
            // An absent number becomes 0: "3;22" gives 3 and 22, and the empty parameters of ESC[H
            // still give one 0, so p[0] exists below.
            do {
                const std::size_t semi = params.find(';', k);
                const std::string n = params.substr(k, semi == std::string::npos ? std::string::npos : semi - k);
                p.push_back(n.empty() ? 0 : std::stoi(n));
                k = semi == std::string::npos ? params.size() + 1 : semi + 1;
            } while (k <= params.size());
            const int n = p[0] ? p[0] : 1;
            switch (final) {
            case 'H':
                row = n;
                col = p.size() > 1 && p[1] ? p[1] : 1;
                ASSERT_LE(row, height) << "a row the terminal does not have";
                break;
            case 'C': col = std::min(80, col + n); break;
            case 'm': colour = "\x1b[" + params + "m"; break;
            case 'J':
                ASSERT_EQ(p[0], 2);
                for (int r = 1; r <= 25; ++r) blankRow(r);
                break;
            // Without parameters the region is the full height again. Setting it also sends the
            // cursor to the top left corner, so a renderer that still counted on its old position
            // would draw in the wrong place.
            case 'r':
                top = p[0] ? p[0] : 1;
                bottom = p.size() > 1 && p[1] ? p[1] : height;
                ASSERT_LE(bottom, height);
                row = col = 1;
                break;
            // The rows from the cursor to the end of the region move up, top row first, so a
            // source is read before it is replaced. With region 3 to 22 and n = 5, row 3 takes row
            // 8, row 17 takes row 22, and rows 18 to 22 become unknown. Case 'L' runs the other
            // way for the same reason.
            case 'M':
                ASSERT_TRUE(row >= top && row <= bottom);
                for (int r = row; r <= bottom; ++r) r + n <= bottom ? copyRow(r, r + n) : blankRow(r);
                break;
            case 'L':
                ASSERT_TRUE(row >= top && row <= bottom);
                for (int r = bottom; r >= row; --r) r - n >= row ? copyRow(r, r - n) : blankRow(r);
                break;
            // Skipping an unknown sequence would compare the screen with a wrong picture, so a
            // sequence new to the renderer needs its own case here.
            default: FAIL() << "unexpected sequence " << params << final;
            }
        }
    }
    // Every cell as the screen has it.
    void expectShows(const MemoryScreen& screen, const std::string& when) {
        // The comparison uses the raw ch, so it suits a renderer with utf8 off and cells whose ch
        // is plain ASCII. Colours must match sgrFor to the byte, since feed keeps the sequence
        // itself.
        for (int r = 1; r <= height; ++r)
            for (int c = 1; c <= 80; ++c) {
                const Cell want = screen.cell(c, r);
                ASSERT_EQ(cell(c, r), std::string(1, static_cast<char>(want.ch))) << when << " at " << c << "," << r;
                ASSERT_EQ(colours[(r - 1) * 80 + c - 1], sgrFor(want.attr)) << when << " at " << c << "," << r;
            }
        expectCursor(screen, when);
    }
    // Every row as the screen's text has it; each colour where a character starts.
    void expectShowsText(const MemoryScreen& screen, const std::string& when) {
        for (int r = 1; r <= height; ++r) {
            std::string text;
            for (int c = 1; c <= 80; ++c) text += cell(c, r);
            ASSERT_EQ(text, screen.rowText(r)) << when << " on row " << r;
            for (int c = 1; c <= 80; ++c) {
                // The right half was drawn in the left half's colour, while its own cell on the
                // screen may hold another attribute.
                if (cell(c, r).empty()) continue;
                ASSERT_EQ(colours[(r - 1) * 80 + c - 1], sgrFor(screen.cell(c, r).attr))
                    << when << " at " << c << "," << r;
            }
        }
        expectCursor(screen, when);
    }
    void expectCursor(const MemoryScreen& screen, const std::string& when) {
        // Otherwise the renderer hides the cursor and leaves it wherever painting ended, so its
        // position says nothing.
        if (screen.cursorShape() != 0 && screen.cursorRow() <= height) {
            ASSERT_EQ(std::make_pair(col, row), std::make_pair(screen.cursorCol(), screen.cursorRow())) << when;
        }
    }
};

// A report window: a frame, 20 lines of text, a status line below.
void showReport(MemoryScreen& screen, int firstLine, int firstColumn) {
    for (int r = 1; r <= 25; ++r) {
        screen.setCell(1, r, {'|', 0x1F});
        screen.setCell(80, r, {'|', 0x1F});
    }
    for (int r = 3; r <= 22; ++r) {
        const int line = firstLine + r - 3;
        for (int c = 2; c <= 79; ++c) {
            const int col = firstColumn + c - 2;
            unsigned h = static_cast<unsigned>(line) * 2654435761u ^ static_cast<unsigned>(col) * 40503u;
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            const char ch = h % 6 == 0 ? ' ' : static_cast<char>('a' + h % 26);
            screen.setCell(c, r, {static_cast<std::uint8_t>(ch), 0x1E});
        }
    }
    const std::string status = "Line " + std::to_string(firstLine) + " Column " + std::to_string(firstColumn) + "   ";
    for (std::size_t i = 0; i < status.size(); ++i)
        screen.setCell(3 + static_cast<int>(i), 24, {static_cast<std::uint8_t>(status[i]), 0x70});
}

TEST(ScreenRenderer, ScrolledLinesAreMovedOnTheTerminal) {
    const struct {
        const char* what;
        int line, column;
        const char* move;   // expected in the bytes
        std::size_t limit;  // bytes at most
    } cases[] = {
        {"one line down the report", 11, 1, "\x1b[3;22r\x1b[3H\x1b[M\x1b[r", 300},
        {"one line up", 9, 1, "\x1b[3;22r\x1b[3H\x1b[L\x1b[r", 300},
        {"five lines down", 15, 1, "\x1b[3;22r\x1b[3H\x1b[5M\x1b[r", 600},
        {"a page: nothing to move", 30, 1, nullptr, 2000},
    };
    for (const auto& c : cases) {
        for (const bool moveLines : {true, false}) {
            MemoryScreen screen;
            ScreenRenderer r(ScreenRenderer::Options{false, false, moveLines});
            Terminal t;
            showReport(screen, 10, 1);
            t.feed(r.render(screen));
            showReport(screen, c.line, c.column);
            const std::string bytes = r.render(screen);
            t.feed(bytes);
            t.expectShows(screen, c.what);
            if (!moveLines) {
                EXPECT_EQ(bytes.find("\x1b[r"), std::string::npos) << c.what;
                continue;
            }
            if (c.move) {
                EXPECT_NE(bytes.find(c.move), std::string::npos) << c.what << ": " << bytes;
            }
            EXPECT_LE(bytes.size(), c.limit) << c.what;
        }
    }
}

// Also on a terminal one row short, which shows rows 1 to 24 and is never
// sent anything for row 25.
TEST(ScreenRenderer, TerminalAlwaysEndsUpShowingTheScreen) {
    for (const int height : {25, 24}) {
        std::mt19937 random(11);
        MemoryScreen screen;
        ScreenRenderer r(ScreenRenderer::Options{false, false, true});
        r.showRows(height);
        Terminal t;
        // Must agree with showRows: the model fails on a move or a character below its height, and
        // that is how bytes meant for row 25 are noticed.
        t.height = t.bottom = height;
        const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        for (int frame = 0; frame < 400; ++frame) {
            switch (pick(0, 4)) {
            case 0:  // a band of rows moves; new rows come in
            case 1: {
                // Since k is at most b - a, at least one old row stays in the band. With a = 5, b
                // = 9, k = 4 and a move up, row 5 takes row 9 and rows 6 to 9 get random letters.
                const int a = pick(1, 24), b = pick(a + 1, 25), k = pick(1, b - a);
                const bool up = pick(0, 1);
                // A copy, with indices from 1 as on the screen: in a move down, row - k may
                // already have been overwritten when it is needed.
                std::vector<std::vector<Cell>> rowsNow(26, std::vector<Cell>(81));
                for (int row = 1; row <= 25; ++row)
                    for (int col = 1; col <= 80; ++col) rowsNow[row][col] = screen.cell(col, row);
                for (int row = a; row <= b; ++row) {
                    const int from = up ? row + k : row - k;
                    for (int col = 1; col <= 80; ++col)
                        screen.setCell(col, row,
                                       from >= a && from <= b
                                           ? rowsNow[from][col]
                                           : Cell{static_cast<std::uint8_t>('A' + pick(0, 25)), 0x1E});
                }
                break;
            }
            case 2:  // a few cells
                for (int n = pick(1, 10); n > 0; --n)
                    screen.setCell(pick(1, 80), pick(1, 25),
                                   {static_cast<std::uint8_t>('a' + pick(0, 3)),
                                    static_cast<std::uint8_t>(pick(0, 2) ? 0x07 : 0x4F)});
                break;
            case 3:
                screen.setCursor(pick(1, 80), pick(1, 25));
                screen.setCursorShape(pick(0, 2));
                break;
            default:
                // In the other nine cases out of ten nothing changes, and the picture has to stay
                // right all the same.
                if (pick(0, 9) == 0) r.invalidate();
                break;
            }
            t.feed(r.render(screen));
            t.expectShows(screen, std::to_string(height) + " rows, frame " + std::to_string(frame));
            if (HasFatalFailure()) return;
        }
    }
}

// Wide characters come and go, lose their right halves and scroll along.
TEST(ScreenRenderer, TerminalShowsTheColumnsOfWideCharacters) {
    std::mt19937 random(5);
    MemoryScreen screen;
    ScreenRenderer r;
    Terminal t;
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int frame = 0; frame < 600; ++frame) {
        const int row = pick(1, 25);
        const std::uint8_t attr = pick(0, 3) ? 0x07 : 0x1E;
        switch (pick(0, 5)) {
        case 0:  // a run of wide characters, some of them cut short
            for (int col = pick(1, 80), n = pick(1, 6); n > 0 && col <= 80; --n, col += 2) {
                screen.setCell(col, row, {'?', attr, false, pick(0, 1) ? U'\u4e2d' : U'\u6587'});
                if (pick(0, 5)) screen.setCell(col + 1, row, {'!', attr, true});
            }
            break;
        case 1: screen.setCell(pick(1, 80), row, {'L', attr, false, U'\u0141'}); break;
        case 2: screen.setCell(pick(1, 80), row, {'!', attr, true}); break;
        case 3:
            for (int n = pick(1, 8); n > 0; --n)
                screen.setCell(pick(1, 80), pick(1, 25), {static_cast<std::uint8_t>('a' + pick(0, 3)), attr});
            break;
        case 4: {  // the rows of a band move by one
            // The move is upwards and starts at the top, so a row is read before it is replaced
            // and no copy of the screen is needed.
            const int a = pick(1, 20), b = pick(a + 1, 25);
            for (int rr = a; rr < b; ++rr)
                for (int col = 1; col <= 80; ++col) screen.setCell(col, rr, screen.cell(col, rr + 1));
            for (int col = 1; col <= 80; ++col) screen.setCell(col, b, {' ', attr});
            break;
        }
        default: screen.setCursor(pick(1, 80), pick(1, 25)); break;
        }
        t.feed(r.render(screen));
        // expectShows would not do here: a wide character with its right half is drawn from its
        // code point, not from ch, and fills two columns.
        t.expectShowsText(screen, "frame " + std::to_string(frame));
        if (HasFatalFailure()) return;
    }
}

TEST(ScreenRenderer, ARowShortLeavesOutTheLastRowAndItsCursor) {
    MemoryScreen screen;
    screen.setCell(1, 25, {'Z', 0x07});
    screen.setCell(1, 24, {'Y', 0x07});
    screen.setCursor(5, 25);
    screen.setCursorShape(1);
    ScreenRenderer r;
    r.showRows(24);
    const std::string out = r.render(screen);
    EXPECT_NE(out.find("\x1b[24HY"), std::string::npos);
    EXPECT_EQ(out.find('Z'), std::string::npos);
    // Any move to row 25 would begin with these bytes; the ESC[?25l that hides the cursor does not
    // match because of its question mark.
    EXPECT_EQ(out.find("\x1b[25"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[?25h"), std::string::npos) << "the cursor on the row left out is hidden";
    screen.setCursor(5, 24);
    EXPECT_NE(r.render(screen).find("\x1b[24;5H"), std::string::npos);
    r.showRows(25);  // the terminal grew: everything again, row 25 too
    // No cell changed since the last render, so the clear can only come from showRows, which
    // invalidates when the count differs from the one in use.
    const std::string grown = r.render(screen);
    EXPECT_NE(grown.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(grown.find("\x1b[25HZ"), std::string::npos);
}

}  // namespace
