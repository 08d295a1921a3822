#pragma once
#include <array>
#include <cstdint>
#include <string>

// The 80 x 25 text screen: code page 437 characters with PC attribute bytes
// (bits 0-3 foreground, 4-6 background, 7 blink). The suite writes cells
// only; an implementation decides how they reach a person.
//
// A cell may show any Unicode character instead of the glyph of ch, which
// stays its code page 437 stand-in (for terminals without UTF-8). A
// character two columns wide stands in the cell of its left half; the
// cell after it, marked secondHalf, is its right half.
struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    bool secondHalf = false;
    char32_t codePoint = 0;  // 0: the glyph of ch
    bool operator==(const Cell&) const = default;
};

// How a terminal that takes UTF-8 shows column col (1-based) of a row of 80
// cells. A wide character whose right half is not its own (the last column,
// or the next cell written over), and a code point of no width, show ch's
// glyph instead, so that every cell keeps its column; a right half on its
// own shows its ch too.
struct ShownCell {
    int columns;   // 1; 2 for a wide character with its right half; 0 for that right half
    bool unicode;  // the cell's codePoint is shown, else the glyph of ch
};
ShownCell shownCell(const Cell* row, int col);

class TextScreen {
public:
    static constexpr int columns = 80;
    static constexpr int rows = 25;

    virtual ~TextScreen() = default;

    // 1-based; out-of-range positions read as a blank cell and ignore writes.
    // Inline: the screen routines go through them cell by cell.
    Cell cell(int col, int row) const { return inside(col, row) ? cells_[row - 1][col - 1] : Cell{}; }
    void setCell(int col, int row, Cell c) {
        if (inside(col, row)) cells_[row - 1][col - 1] = c;
    }
    Cell* rowCells(int row) { return cells_[row - 1].data(); }  // 80 cells
    const Cell* rowCells(int row) const { return cells_[row - 1].data(); }
    static bool inside(int col, int row) { return col >= 1 && col <= columns && row >= 1 && row <= rows; }

    void setCursor(int col, int row);  // ignored outside the screen
    int cursorCol() const { return cursorCol_; }
    int cursorRow() const { return cursorRow_; }
    // 0 hidden, 1 normal (underline), 2 block
    void setCursorShape(int shape) { cursorShape_ = shape; }
    int cursorShape() const { return cursorShape_; }

    virtual bool isColour() const { return true; }
    virtual void beep() {}
    // Full-screen mode lasts as long as the program's full-screen window.
    virtual void enterFullScreen() {}
    virtual void leaveFullScreen() {}
    // Brings what a person sees up to date with the cells (cheap when
    // nothing changed).
    virtual void present() {}

    // Test and debugging views; empty for a row outside the screen.
    std::string rowText(int row) const;        // the row as a UTF-8 terminal shows it (shownCell)
    std::string rowBytes(int row) const;       // the 80 raw code page 437 bytes (ch)
    std::string rowAttributes(int row) const;  // 80 attributes, two upper-case hex digits each

protected:
    std::array<std::array<Cell, columns>, rows> cells_{};
    int cursorCol_ = 1;
    int cursorRow_ = 1;
    int cursorShape_ = 1;
};

// Keeps the cells in memory and counts the beeps; for tests and for runs
// without a terminal.
class MemoryScreen : public TextScreen {
public:
    explicit MemoryScreen(bool colour = true) : colour_(colour) {}
    bool isColour() const override { return colour_; }
    void beep() override { ++beeps; }
    int beeps = 0;

private:
    bool colour_;
};
