/*
 * Moves the cursor and renders one row of cells as UTF-8, raw bytes or hex attributes; row numbers
 * start at 1 while the cell array counts from 0.
 */
#include "platform/text_screen.h"

#include "platform/cp437.h"

void TextScreen::setCursor(int col, int row) {
    if (!inside(col, row)) return;
    cursorCol_ = col;
    cursorRow_ = row;
}

std::string TextScreen::rowText(int row) const {
    std::string s;
    if (row < 1 || row > rows) return s;
    for (const Cell& c : cells_[row - 1]) s += cp437ToUtf8(c.ch);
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
        // High nibble first, so attribute 0x1E comes out as "1E".
        s += hex[c.attr >> 4];
        s += hex[c.attr & 0x0F];
    }
    return s;
}
