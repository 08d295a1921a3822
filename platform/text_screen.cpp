/*
 * Turns rows of cells into strings: the text a UTF-8 terminal shows, the raw bytes, or the
 * attributes in hex. rowText asks shownCell about each column in turn, and shownCell looks at the
 * neighbouring cells through startsWide to decide between the Unicode character and the glyph of
 * ch.
 */
#include "platform/text_screen.h"

#include <utf8proc.h>

#include "platform/cp437.h"

namespace {

// An invalid code point counts as having no width, which makes shownCell fall back to ch.
int columnsOf(char32_t codePoint) {
    const auto cp = static_cast<utf8proc_int32_t>(codePoint);
    return utf8proc_codepoint_valid(cp) ? utf8proc_charwidth(cp) : 0;
}

// The test for the last column comes first because row[col] is the cell after col.
bool startsWide(const Cell* row, int col) {
    return col < TextScreen::columns && !row[col - 1].secondHalf && row[col].secondHalf &&
           columnsOf(row[col - 1].codePoint) == 2;
}

}  // namespace

ShownCell shownCell(const Cell* row, int col) {
    // Without col > 1 the look at the left neighbour would read before the row.
    if (col > 1 && startsWide(row, col - 1)) return {0, true};
    if (startsWide(row, col)) return {2, true};
    const Cell& c = row[col - 1];
    // A wide character that gets here lacks its right half; its width of 2 fails the test, so ch
    // is shown in one column.
    return {1, c.codePoint != 0 && !c.secondHalf && columnsOf(c.codePoint) == 1};
}

void TextScreen::setCursor(int col, int row) {
    if (!inside(col, row)) return;
    cursorCol_ = col;
    cursorRow_ = row;
}

std::string TextScreen::rowText(int row) const {
    std::string s;
    if (row < 1 || row > rows) return s;
    const Cell* const cells = cells_[row - 1].data();
    for (int col = 1; col <= columns; ++col) {
        const ShownCell shown = shownCell(cells, col);
        if (shown.columns == 0) continue;
        const Cell& c = cells[col - 1];
        if (!shown.unicode) {
            s += cp437ToUtf8(c.ch);
            continue;
        }
        s += codePointToUtf8(c.codePoint);
    }
    return s;
}

std::string TextScreen::rowBytes(int row) const {
    std::string s;
    if (row < 1 || row > rows) return s;
    for (const Cell& c : cells_[row - 1]) s += static_cast<char>(c.ch);
    return s;
}

std::string TextScreen::rowAttributes(int row) const {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string s;
    if (row < 1 || row > rows) return s;
    for (const Cell& c : cells_[row - 1]) {
        s += hex[c.attr >> 4];
        s += hex[c.attr & 0x0F];
    }
    return s;
}
