#include "platform/screen_renderer.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"

namespace {

constexpr int columns = TextScreen::columns;
constexpr int rows = TextScreen::rows;

// Swaps bits 0 and 2 and keeps bit 1: 6 (binary 110) becomes 3 (011), and 1 becomes 4.
int ansiColour(int pc) { return (pc & 1) << 2 | (pc & 2) | (pc & 4) >> 2; }

// Leaves out parameters that equal the default of 1: column 1, row 1 gives "\e[H", column 1, row 4
// gives "\e[4H". The row is still written when only the column differs, as in "\e[1;5H".
std::string moveTo(int col, int row) {
    std::string s = "\x1b[";
    if (row != 1 || col != 1) s += std::to_string(row);
    if (col != 1) s += ";" + std::to_string(col);
    return s + "H";
}

std::string withCount(int n, char final) { return "\x1b[" + (n == 1 ? std::string() : std::to_string(n)) + final; }

// Shape 2 gives the block and any other value the underline; render() deals with shape 0, the
// hidden cursor, before it gets here.
std::string cursorShapeSequence(int shape, bool linuxConsole) {
    if (linuxConsole) return shape == 2 ? "\x1b[?6c" : "\x1b[?2c";
    return shape == 2 ? "\x1b[1 q" : "\x1b[3 q";  // blinking block, blinking underline
}

// Index of a 1-based position in the row-by-row arrays: (1, 2) gives 80 and (80, 25) gives 1999.
int at(int col, int row) { return (row - 1) * columns + (col - 1); }

// The cell and, when it is the left half of a wide character, its right half.
int widthAt(const std::array<Cell, columns * rows>& cells, int col, int row) {
    return col < columns && cells[at(col + 1, row)].secondHalf ? 2 : 1;
}

}  // namespace

// The leading 0 resets everything, so the result depends on no earlier colour. For 0x1E, bit 3 is
// set and the low bits are 6, so the foreground is 90 + 3 = 93; bit 7 is clear and the background
// bits are 1, so the background is 40 + 4 = 44.
std::string sgrFor(std::uint8_t attribute) {
    const int fg = ((attribute & 0x08) ? 90 : 30) + ansiColour(attribute & 0x07);
    const int bg = ((attribute & 0x80) ? 100 : 40) + ansiColour((attribute >> 4) & 0x07);
    return "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

ScreenRenderer::Frame ScreenRenderer::frameOf(const TextScreen& screen) const {
    Frame frame;
    for (int row = 1; row <= rows; ++row) {
        const Cell* const cells = screen.rowCells(row);
        for (int col = 1; col <= columns; ++col) {
            const Cell& c = cells[col - 1];
            Cell& f = frame[at(col, row)];
            if (!options_.utf8) {
                f = Cell{c.ch, c.attr};
                continue;
            }
            // A right half differs from every cell a frame has in its place
            // unless its left half is the same: what a terminal blanks of a
            // wide character written over in part is always painted again.
            const ShownCell shown = shownCell(cells, col);
            if (shown.columns == 0)
                f = Cell{' ', 0, true};
            else if (shown.unicode)
                f = Cell{0, c.attr, false, c.codePoint};
            else
                f = Cell{c.ch, c.attr};
        }
    }
    return frame;
}

std::string ScreenRenderer::text(const Cell& shown) const {
    if (!options_.utf8) return std::string(1, cp437ToAscii(shown.ch));
    if (shown.secondHalf) return {};
    if (shown.codePoint == 0) return cp437ToUtf8(shown.ch);
    return codePointToUtf8(shown.codePoint);
}

// The old cells stay in the array, but with known cleared they are never compared. shapeSent_ is
// kept, as changedCursorShape() must still answer for shapes sent earlier.
void ScreenRenderer::invalidate() {
    valid_ = false;
    shown_.sgr = -1;
    shown_.col = shown_.row = 0;
    shown_.cursorVisible = -1;
    shown_.known.fill(false);
}

// Also sends the sequence when the visibility is unknown (-1). Later calls on the same t add
// nothing, so callers need not check first.
void ScreenRenderer::hideCursor(Shown& t, std::string& out) const {
    if (t.cursorVisible != 0) out += "\x1b[?25l";
    t.cursorVisible = 0;
}

void ScreenRenderer::moveForWriting(Shown& t, std::string& out, const Frame& frame, int col, int row) const {
    if (t.row == row && t.col == col) return;
    std::string best = moveTo(col, row);
    if (t.row == row && t.col > 0 && t.col < col) {
        const std::string forward = withCount(col - t.col, 'C');
        if (forward.size() < best.size()) best = forward;
        // The cells in between are unchanged (the row is painted from the
        // left): writing them again may be shorter than any move. Not from
        // the right half of a wide character, which cannot be written alone.
        std::string through;
        bool writable = !frame[at(t.col, row)].secondHalf;
        for (int c = t.col; c < col && writable; c += widthAt(frame, c, row)) {
            const Cell& cell = frame[at(c, row)];
            writable = cell.attr == t.sgr;
            through += text(cell);
        }
        if (writable && through.size() <= best.size()) best = through;
    }
    out += best;
}

void ScreenRenderer::showRows(int count) {
    count = std::clamp(count, 1, rows);
    if (count == shownRows_) return;
    shownRows_ = count;
    invalidate();
}

// A wide character is written with its right half, as one.
void ScreenRenderer::paintCells(Shown& t, std::string& out, const Frame& frame) const {
    for (int row = 1; row <= shownRows_; ++row) {
        for (int col = 1; col <= columns;) {
            const int i = at(col, row);
            const int width = widthAt(frame, col, row);
            const int last = col + width - 1;
            bool same = true;
            for (int k = i; k < i + width; ++k) same = same && t.known[k] && t.cells[k] == frame[k];
            if (same) {
                col = last + 1;
                continue;
            }
            const Cell& c = frame[i];
            hideCursor(t, out);
            moveForWriting(t, out, frame, col, row);
            if (c.attr != t.sgr) {
                out += sgrFor(c.attr);
                t.sgr = c.attr;
            }
            out += text(c);
            for (int k = i; k < i + width; ++k) {
                t.cells[k] = frame[k];
                t.known[k] = true;
            }
            t.row = row;
            // Without auto-wrap the cursor stays on the last column.
            t.col = last < columns ? last + 1 : 0;
            col = last + 1;
        }
    }
}

bool ScreenRenderer::findMove(const Shown& t, const Frame& frame, Move& move) const {
    std::array<std::uint64_t, rows + 1> fresh{}, old{};
    std::array<bool, rows + 1> oldKnown{};
    const auto hashRow = [](const Cell* cells) {
        std::uint64_t h = 14695981039346656037ull;
        for (int c = 0; c < columns; ++c) {
            h = (h ^ cells[c].ch) * 1099511628211ull;
            h = (h ^ cells[c].attr) * 1099511628211ull;
            h = (h ^ cells[c].codePoint ^ (cells[c].secondHalf ? 1u << 31 : 0)) * 1099511628211ull;
        }
        return h;
    };
    for (int r = 1; r <= shownRows_; ++r) {
        fresh[r] = hashRow(&frame[at(1, r)]);
        old[r] = hashRow(&t.cells[at(1, r)]);
        oldKnown[r] = true;
        for (int c = 1; c <= columns && oldKnown[r]; ++c) oldKnown[r] = t.known[at(c, r)];
    }
    const auto sameRows = [&](int newRow, int oldRow) {
        if (!oldKnown[oldRow] || fresh[newRow] != old[oldRow]) return false;
        for (int c = 1; c <= columns; ++c)
            if (!(frame[at(c, newRow)] == t.cells[at(c, oldRow)])) return false;
        return true;
    };
    // The shift (new row r shows old row r + shift) and the run of rows
    // that saves the most rows from being painted.
    int bestGain = 0, bestShift = 0, bestFirst = 0, bestLast = 0;
    for (int shift = 1 - shownRows_; shift <= shownRows_ - 1; ++shift) {
        if (shift == 0) continue;
        int r = std::max(1, 1 - shift);
        const int end = std::min(shownRows_, shownRows_ - shift);
        while (r <= end) {
            if (!sameRows(r, r + shift)) {
                ++r;
                continue;
            }
            const int first = r;
            int gain = 0;
            for (; r <= end && sameRows(r, r + shift); ++r)
                if (!sameRows(r, r)) ++gain;
            if (gain > bestGain) {
                bestGain = gain;
                bestShift = shift;
                bestFirst = first;
                bestLast = r - 1;
            }
        }
    }
    if (bestGain == 0) return false;
    // Up: the region runs from the first row to the last old row moved;
    // down: from the first old row moved to the last row.
    move.amount = bestShift;
    move.top = bestFirst - (bestShift < 0 ? -bestShift : 0);
    move.bottom = bestLast + (bestShift > 0 ? bestShift : 0);
    return true;
}

void ScreenRenderer::applyMove(Shown& t, std::string& out, const Move& move) const {
    const int up = move.amount > 0 ? move.amount : 0, down = move.amount < 0 ? -move.amount : 0;
    const int top = move.top, bottom = move.bottom;
    const bool region = top != 1 || bottom != shownRows_;
    hideCursor(t, out);
    if (region) out += "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r";
    out += moveTo(1, top);
    out += up ? withCount(up, 'M') : withCount(down, 'L');
    if (region) out += "\x1b[r";
    t.col = t.row = 0;  // setting the region moved the cursor

    const auto copyRow = [&](int to, int from) {
        std::memmove(&t.cells[at(1, to)], &t.cells[at(1, from)], sizeof(Cell) * columns);
        std::memmove(&t.known[at(1, to)], &t.known[at(1, from)], sizeof(bool) * columns);
    };
    const auto forgetRow = [&](int r) { std::fill_n(&t.known[at(1, r)], columns, false); };
    if (up) {
        for (int r = top; r <= bottom - up; ++r) copyRow(r, r + up);
        for (int r = bottom - up + 1; r <= bottom; ++r) forgetRow(r);
    } else {
        for (int r = bottom; r >= top + down; --r) copyRow(r, r - down);
        for (int r = top; r < top + down; ++r) forgetRow(r);
    }
}

std::string ScreenRenderer::render(const TextScreen& screen) {
    std::string out;
    const Frame frame = frameOf(screen);
    if (!valid_) {
        hideCursor(shown_, out);
        out += "\x1b[0m\x1b[2J";  // a larger terminal keeps nothing old beside the 80 x 25
        shown_.sgr = -1;
        shown_.known.fill(false);
        paintCells(shown_, out, frame);
    } else {
        Shown cells = shown_;
        paintCells(cells, out, frame);
        Move found;
        if (options_.moveLines && !out.empty() && findMove(shown_, frame, found)) {
            // The rows just outside the run (a highlighted line moving with
            // the text, say) may be cheaper moved along: each way is tried.
            const int amount = found.amount < 0 ? -found.amount : found.amount;
            for (const int wider : {0, 1, 2, 3}) {
                Move m = found;
                m.top -= wider & 1;
                m.bottom += (wider >> 1) & 1;
                if (m.top < 1 || m.bottom > shownRows_ || m.bottom - m.top + 1 <= amount) continue;
                Shown moved = shown_;
                std::string viaMove;
                applyMove(moved, viaMove, m);
                paintCells(moved, viaMove, frame);
                if (viaMove.size() < out.size()) {
                    out = std::move(viaMove);
                    cells = moved;
                }
            }
        }
        shown_ = cells;
    }
    valid_ = true;

    Shown& t = shown_;
    const int shape = screen.cursorShape();
    if (shape == 0 || screen.cursorRow() > shownRows_) {
        hideCursor(t, out);
    } else {
        const int col = screen.cursorCol(), row = screen.cursorRow();
        if (col != t.col || row != t.row || t.cursorVisible != 1) {
            out += moveTo(col, row);
            t.col = col;
            t.row = row;
        }
        if (shape != shapeSent_) {
            out += cursorShapeSequence(shape, options_.linuxConsole);
            shapeSent_ = shape;
        }
        if (t.cursorVisible != 1) {
            out += "\x1b[?25h";
            t.cursorVisible = 1;
        }
    }
    if (out.empty()) return out;
    // One synchronized update, so the terminal never shows half a frame.
    return "\x1b[?2026h" + out + "\x1b[?2026l";
}
