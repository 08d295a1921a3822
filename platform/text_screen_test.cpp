/*
 * Checks the row views of a screen held in memory, the handling of positions outside it, and the
 * code page 437 tables. Cells are written with setCell and read back as text, bytes or attributes,
 * so each test covers both the storing and the conversion.
 */
#include "platform/text_screen.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/cp437.h"

namespace {

TEST(TextScreen, RowViews) {
    MemoryScreen s;
    s.setCell(1, 2, {0xC9, 0x1E});
    s.setCell(2, 2, {'A', 0x8F});
    EXPECT_EQ(s.rowText(2),
              "\xe2\x95\x94"
              "A" +
                  std::string(78, ' '));
    EXPECT_EQ(s.rowBytes(2),
              "\xc9"
              "A" +
                  std::string(78, ' '));
    std::string attrs = "1E8F";
    // The 78 cells not written keep the default attribute 0x07.
    for (int i = 0; i < 78; ++i) attrs += "07";
    EXPECT_EQ(s.rowAttributes(2), attrs);
}

// Each case writes cells from column 1 of row 1; the row reads as a UTF-8
// terminal shows it, every cell in its own column.
TEST(TextScreen, UnicodeCellsAsATerminalShowsThem) {
    // The three cells have different ch values, so the shown text tells which cell fell back to
    // its glyph: '?' for the wide character, '!' for the right half.
    const Cell wide{'?', 0x07, false, U'\u4e2d'}, half{'!', 0x07, true}, plain{'a', 0x07};
    const struct {
        const char* what;
        std::vector<Cell> cells;
        int firstColumn;
        std::string shown;  // the row from firstColumn on, trailing blanks left out
    } cases[] = {
        {"a narrow letter", {{'L', 0x07, false, U'\u0141'}, plain}, 1, "\u0141a"},
        {"a wide one over its right half", {wide, half, plain}, 1, "\u4e2da"},
        {"two wide ones", {wide, half, wide, half}, 1, "\u4e2d\u4e2d"},
        {"a wide one without its right half", {wide, plain}, 1, "?a"},
        {"a right half alone", {plain, half, plain}, 1, "a!a"},
        {"a right half after another right half", {wide, half, half}, 1, "\u4e2d!"},
        {"in the last column there is no room", {wide}, 80, "?"},
        {"a wide one in columns 79 and 80", {wide, half}, 79, "\u4e2d"},
        {"a mark of no width", {{'e', 0x07, false, U'\u0301'}, plain}, 1, "ea"},
        {"a control character", {{0x07, 0x07, false, U'\u0007'}}, 1, "\u2022"},
        {"a code point beyond Unicode", {{'?', 0x07, false, 0x110000}}, 1, "?"},
    };
    for (const auto& c : cases) {
        MemoryScreen s;
        // Cell i goes to column firstColumn + i; a case starting at 80 has room for one cell.
        for (std::size_t i = 0; i < c.cells.size(); ++i) s.setCell(c.firstColumn + static_cast<int>(i), 1, c.cells[i]);
        std::string text = s.rowText(1);
        // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // text is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        // The columns before firstColumn are blank: a case starting at 79 expects 78 spaces first.
        EXPECT_EQ(text, std::string(c.firstColumn - 1, ' ') + c.shown) << c.what;
        // The raw bytes must hold every ch as written, even where the terminal shows the Unicode
        // character or nothing for a right half.
        std::string bytes = s.rowBytes(1);
        for (std::size_t i = 0; i < c.cells.size(); ++i)
            EXPECT_EQ(static_cast<std::uint8_t>(bytes[c.firstColumn - 1 + i]), c.cells[i].ch) << c.what;
    }
}

TEST(TextScreen, OutsideTheScreenReadsBlankAndIgnoresWrites) {
    MemoryScreen s;
    // One position just past each edge: left, right, top and bottom.
    for (auto [col, row] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}}) {
        s.setCell(col, row, {'X', 0x4F});
        EXPECT_EQ(s.cell(col, row), Cell{});
        s.setCursor(col, row);
    }
    // The cursor still stands at its starting place, as each setCursor call above was ignored.
    EXPECT_EQ(s.cursorCol(), 1);
    EXPECT_EQ(s.cursorRow(), 1);
    EXPECT_EQ(s.rowText(0), "");
    EXPECT_EQ(s.rowText(26), "");
}

// Byte 0x00 shows as a space, which maps back to 0x20, so the round trip below starts at 1.
TEST(Cp437, GlyphsAndTheWayBack) {
    EXPECT_STREQ(cp437ToUtf8(0x00), " ");
    EXPECT_STREQ(cp437ToUtf8(0x01), "\xe2\x98\xba");
    EXPECT_STREQ(cp437ToUtf8(0x7F), "\xe2\x8c\x82");
    EXPECT_STREQ(cp437ToUtf8(0xB3), "\xe2\x94\x82");
    EXPECT_STREQ(cp437ToUtf8(0xFF), "\xc2\xa0");
    EXPECT_EQ(cp437TextToUtf8("a\xcd"), "a\xe2\x95\x90");
    EXPECT_EQ(unicodeToCp437(U' '), 0x20);
    EXPECT_EQ(unicodeToCp437(U'\u2554'), 0xC9);
    EXPECT_EQ(unicodeToCp437(U'\u00f8'), -1);
    // Every byte comes back from its own glyph.
    for (int b = 1; b < 256; ++b) {
        const std::string g = cp437ToUtf8(static_cast<std::uint8_t>(b));
        // Decodes the glyph by hand: a single byte is the code point itself, and longer forms join
        // six bits from each following byte. For E2 95 94 that is 0x2000 + 0x540 + 0x14 = 0x2554.
        char32_t cp = static_cast<unsigned char>(g[0]);
        if (g.size() == 2) cp = (cp & 0x1F) << 6 | (g[1] & 0x3F);
        if (g.size() == 3) cp = (cp & 0x0F) << 12 | (g[1] & 0x3F) << 6 | (g[2] & 0x3F);
        EXPECT_EQ(unicodeToCp437(cp), b) << b;
    }
}

}  // namespace
