#include "platform/text_screen.h"

#include "platform/cp437.h"

namespace {

bool inside(int col, int row) {
    return col >= 1 && col <= TextScreen::columns && row >= 1 && row <= TextScreen::rows;
}

}  // namespace

Cell TextScreen::cell(int col, int row) const {
    if (!inside(col, row)) return Cell{};
    return cells_[row - 1][col - 1];
}

void TextScreen::setCell(int col, int row, Cell c) {
    if (inside(col, row)) cells_[row - 1][col - 1] = c;
}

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
        s += hex[c.attr >> 4];
        s += hex[c.attr & 0x0F];
    }
    return s;
}
