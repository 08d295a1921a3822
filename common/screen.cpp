/*
 * Draws text, lines, boxes and overlapping windows into the cells of the platform's text screen.
 * The state shared by all of it is the DisplayState in Runtime: the current window, its output
 * area, the current colour and the palette. Most drawing calls turn window coordinates into screen
 * coordinates, clip them and then write cells. A window saves the cells beneath it when it is
 * made, receives output once activated, and puts the cells back when closed. initScreen chooses
 * the palette and makes the whole screen the output area, so it belongs before the rest.
 */
#include "common/screen.h"

#include <algorithm>
#include <array>

#include "common/large_memory.h"
#include "common/program_error.h"
#include "common/runtime.h"

// Indexed by the number of a Palette slot. The last row is reached only when initScreen set a
// paletteSize of 40; colourOf refuses those slots otherwise.
const std::uint8_t colourPalette[40] = {
    0x07, 0x0E, 0x1E, 0x1E, 0x07, 0x0A, 0x1F, 0x1F, 0x0E, 0x0E,  //
    0x07, 0x0E, 0x0C, 0x0E, 0x4F, 0x07, 0x0F, 0x4E, 0x4F, 0x4E,  //
    0x07, 0x07, 0x1F, 0x1F, 0x17, 0x0E, 0x07, 0x60, 0x41, 0x30,  //
    0x0F, 0x07, 0x1F, 0x70, 0x7A, 0x0E, 0x1E, 0x7B, 0x0B, 0x1B,  // QVSHEET's own
};

// Same slot order as colourPalette, since initScreen swaps one table for the other and the slot
// numbers stay.
const std::uint8_t monochromePalette[40] = {
    0x07, 0x0F, 0x70, 0x0F, 0x07, 0x07, 0x07, 0x07, 0x0F, 0x0F,  //
    0x07, 0x0F, 0x0F, 0x07, 0x0F, 0x07, 0x70, 0x07, 0x0F, 0x07,  //
    0x07, 0x0F, 0x70, 0x0F, 0x70, 0x0F, 0x07, 0x70, 0x09, 0x70,  //
    0x08, 0x07, 0x70, 0x07, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,  // QVSHEET's own
};

namespace {

constexpr int screenCols = TextScreen::columns;
constexpr int screenRows = TextScreen::rows;

// Arm codes of the box-drawing characters 0xB3..0xDA: up, down, left, right,
// two bits each (10 single, 11 double).
constexpr std::uint8_t firstBoxChar = 0xB3;
// The position is the character minus 0xB3, so the order matters. No code occurs twice, which lets
// boxCharOf search the table backwards without ambiguity.
constexpr std::array<std::uint8_t, 40> boxArmCodes = {
    0xA0, 0xA8, 0xAC, 0xF8, 0x38, 0x2C, 0xFC, 0xF0, 0x3C, 0xCC,  // B3..BC
    0xC8, 0x8C, 0x28, 0x82, 0x8A, 0x2A, 0xA2, 0x0A, 0xAA, 0xA3,  // BD..C6
    0xF2, 0xC3, 0x33, 0xCF, 0x3F, 0xF3, 0x0F, 0xFF, 0x8F, 0xCA,  // C7..D0
    0x2F, 0x3A, 0xC2, 0x83, 0x23, 0x32, 0xFA, 0xAF, 0x88, 0x22,  // D1..DA
};
// Bit position of each arm in a code. 0xC4 has code 0x0A: 0 for up and down, 2 (single) for left
// and right.
constexpr int upShift = 6, downShift = 4, leftShift = 2, rightShift = 0;
constexpr int armPresent = 2;

int armOf(int code, int shift) { return (code >> shift) & 3; }

// Clears an arm whose double bit is set without its present bit, as no table entry has such an
// arm: 0x1A, with 01 for down, becomes 0x0A.
int normaliseArms(int code) {
    for (int shift = 0; shift < 8; shift += 2)
        if (!(armOf(code, shift) & armPresent)) code &= ~(3 << shift);
    return code;
}

TextScreen& screenOf(Runtime& rt) { return rt.platform.screen; }

// The cells of a rectangle that lies on the screen, all alike.
void fillCells(Runtime& rt, Cell c, int x1, int y1, int x2, int y2) {
    for (int row = y1; row <= y2; ++row) {
        Cell* const line = screenOf(rt).rowCells(row);
        // Columns count from 1, so x1 - 1 is the first cell and x2 already points one past the
        // last.
        std::fill(line + x1 - 1, line + x2, c);
    }
}

// Makes a point absolute; false when a point in the window lies outside its output area.
bool absolutePoint(Runtime& rt, int& col, int& row, Origin origin) {
    if (origin == Origin::Screen) return true;
    const DisplayState& d = rt.display;
    // With the area starting at column 11, window column 3 becomes screen column 13.
    col += d.left - 1;
    row += d.top - 1;
    return col <= d.right && row <= d.bottom;
}

// Normalises the corners, makes them absolute and clips them; false when
// nothing of the rectangle is left.
bool absoluteRect(Runtime& rt, int& x1, int& y1, int& x2, int& y2, Origin origin) {
    // Ordering the corners first lets the clipping below treat x1, y1 as the top left.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (origin == Origin::Window) {
        const DisplayState& d = rt.display;
        x1 += d.left - 1;
        x2 += d.left - 1;
        y1 += d.top - 1;
        y2 += d.top - 1;
        if (x1 > d.right || y1 > d.bottom) return false;
        x2 = std::min(x2, d.right);
        y2 = std::min(y2, d.bottom);
    }
    // Cells beyond the screen do not exist; keeping the loops on it costs nothing.
    x1 = std::max(x1, 1);
    y1 = std::max(y1, 1);
    x2 = std::min(x2, screenCols);
    y2 = std::min(y2, screenRows);
    // A rectangle wholly off the screen ends up inverted here: columns 85 to 90 become 85 to 80
    // and are refused.
    return x1 <= x2 && y1 <= y2;
}

// The character written replaces any Unicode character the cell showed.
void putChar(Runtime& rt, int col, int row, std::uint8_t ch, int attr) {
    TextScreen& s = screenOf(rt);
    s.setCell(col, row, Cell{ch, attr >= 0 ? static_cast<std::uint8_t>(attr) : s.cell(col, row).attr});
}

// The -1 tells putChar, and fillArea, to leave the attribute of each cell as it is.
int attributeFor(Runtime& rt, Palette colour) { return colour == Palette::KeepAttributes ? -1 : colourOf(rt, colour); }

int boxArmsAt(Runtime& rt, int col, int row) { return boxArmsOf(screenOf(rt).cell(col, row).ch); }

// The border is 0 until drawWindowFrame sets it to 1; a framed window over columns 10 to 30 then
// has an output area from 11 to 29.
void setOutputArea(DisplayState& d, const Window& w) {
    d.left = w.x1 + w.border;
    d.top = w.y1 + w.border;
    d.right = w.x2 - w.border;
    d.bottom = w.y2 - w.border;
}

// Unlike activateWindow, this stores nothing in the window being left and moves no cursor.
void useWholeScreen(DisplayState& d) {
    d.currentWindow = &d.defaultWindow;
    setOutputArea(d, d.defaultWindow);
}

// Clamps before narrowing to a byte; a plain cast would turn 300 into 44 instead of the maximum.
std::uint8_t screenCoordinate(int v, int max) { return static_cast<std::uint8_t>(std::clamp(v, 1, max)); }

}  // namespace

int boxArmsOf(std::uint8_t ch) {
    if (ch < firstBoxChar || ch >= firstBoxChar + boxArmCodes.size()) return -1;
    return boxArmCodes[ch - firstBoxChar];
}

// Not every mix of arms has a character: a lone single right arm, 0x02, gives a blank.
std::uint8_t boxCharOf(int armCode) {
    for (std::size_t i = 0; i < boxArmCodes.size(); ++i)
        if (boxArmCodes[i] == armCode) return static_cast<std::uint8_t>(firstBoxChar + i);
    return ' ';
}

void initScreen(Runtime& rt, bool extendedPalette) {
    DisplayState& d = rt.display;
    d.isColour = screenOf(rt).isColour();
    d.adapterClass = d.isColour ? 2 : 0;
    d.palette = d.isColour ? colourPalette : monochromePalette;
    d.paletteSize = extendedPalette ? 40 : 30;
    d.cursorShape = screenOf(rt).cursorShape();
    d.defaultWindow = Window{};
    useWholeScreen(d);
}

void openFullScreenWindow(Runtime& rt) {
    DisplayState& d = rt.display;
    // A second call while the window is open changes nothing, so the saved state of the first is
    // not overwritten.
    if (d.fullScreenWindow) return;
    TextScreen& s = screenOf(rt);
    // Cursor, colour and shape are taken before the mode changes and the new window is activated,
    // because activation moves the cursor.
    d.savedCursorCol = s.cursorCol();
    d.savedCursorRow = s.cursorRow();
    d.savedColour = d.currentColour;
    d.savedCursorShape = d.cursorShape;
    s.enterFullScreen();
    Window* w = makeWindow(rt, 1, 1, screenCols, screenRows, Origin::Screen);
    activateWindow(rt, w);
    d.fullScreenWindow = w;
    // Closes the window on exit if the program has not done so; closeFullScreenWindow removes the
    // hook again.
    d.fullScreenHookId = registerExitHook(rt, [&rt] { closeFullScreenWindow(rt); });
}

void closeFullScreenWindow(Runtime& rt) {
    DisplayState& d = rt.display;
    Window* w = d.fullScreenWindow;
    if (!w) return;
    // Cleared before the work starts, so another call returns at the check above.
    d.fullScreenWindow = nullptr;
    closeWindow(rt, w);
    // Windows opened later and never closed stay behind; the whole screen is current again.
    useWholeScreen(d);
    // Colour and cursor are put back only after closeWindow, which activates another window and
    // thereby sets both itself.
    d.currentColour = d.savedColour;
    setCursorShape(rt, d.savedCursorShape);
    placeCursor(rt, d.savedCursorCol, d.savedCursorRow, Origin::Screen);
    removeExitHook(rt, d.fullScreenHookId);
    // Last, so that the background and the cursor are restored while the screen is still in
    // full-screen mode.
    screenOf(rt).leaveFullScreen();
}

std::uint8_t colourOf(Runtime& rt, Palette slot) {
    const DisplayState& d = rt.display;
    const int index = static_cast<int>(slot);
    // A slot outside the palette falls back to 0x07: KeepAttributes, being -1, or slot 35 when
    // only 30 entries are in use.
    if (index < 0 || index >= d.paletteSize || !d.palette) return 0x07;
    return d.palette[index];
}

void setColour(Runtime& rt, Palette slot) {
    rt.display.currentColour = colourOf(rt, slot);
    // Kept in the window as well, because activateWindow takes the colour from there.
    rt.display.currentWindow->colour = rt.display.currentColour;
}

// Makes a window without activating it or drawing anything; output still goes to the current
// window until activateWindow is called. DisplayState owns the window, and the pointer returned is
// valid until closeWindow. Coordinates off the screen are pulled to its edge.
Window* makeWindow(Runtime& rt, int x1, int y1, int x2, int y2, Origin origin) {
    DisplayState& d = rt.display;
    auto w = std::make_unique<Window>();
    if (origin == Origin::Window) {
        x1 += d.left - 1;
        x2 += d.left - 1;
        y1 += d.top - 1;
        y2 += d.top - 1;
    }
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    w->x1 = screenCoordinate(x1, screenCols);
    w->y1 = screenCoordinate(y1, screenRows);
    w->x2 = screenCoordinate(x2, screenCols);
    w->y2 = screenCoordinate(y2, screenRows);
    // The window that is current now is the one closeWindow goes back to.
    w->previous = d.currentWindow;
    w->colour = d.currentColour;
    int cells = (w->y2 - w->y1 + 1) * (w->x2 - w->x1 + 1);
    // Two bytes for each cell: the whole screen of 80 by 25 gives 4000.
    w->saveSize = static_cast<std::uint16_t>(cells * 2);
    // Without memory for the background the window still works, but closing it leaves its cells on
    // the screen.
    if (allocateLarge(w->save, cells)) {
        saveArea(rt, w->x1, w->y1, w->x2, w->y2, w->save);
        w->hasSave = true;
    }
    // The vector may move its pointers when it grows, but the windows themselves stay where they
    // are, so pointers to them remain good.
    d.openWindows.push_back(std::move(w));
    return d.openWindows.back().get();
}

// Stores cursor and colour in the window being left and takes them from w. Activating the current
// window again is allowed and makes a border set since then count.
void activateWindow(Runtime& rt, Window* w) {
    if (!w) return;
    DisplayState& d = rt.display;
    Window* current = d.currentWindow;
    // Must come before setOutputArea, since the position is relative to the area being left.
    auto [col, row] = cursorInArea(rt);
    current->cursorCol = screenCoordinate(col, screenCols);
    current->cursorRow = screenCoordinate(row, screenRows);
    current->colour = d.currentColour;
    setOutputArea(d, *w);
    d.currentColour = w->colour;
    d.currentWindow = w;
    if (w->cursorMode == 2)
        setCursorShape(rt, 0);
    else
        placeCursor(rt, w->cursorCol, w->cursorRow, Origin::Window);
}

void closeWindow(Runtime& rt, Window* w) {
    DisplayState& d = rt.display;
    // Searches by address alone and reads nothing through w until it is known to be open.
    auto found = std::find_if(d.openWindows.begin(), d.openWindows.end(),
                              [w](const std::unique_ptr<Window>& p) { return p.get() == w; });
    // The default window, a window closed before, or no window at all.
    if (found == d.openWindows.end()) return;
    if (w->hasSave) {
        restoreArea(rt, w->x1, w->y1, w->x2, w->y2, w->save);
        discardWindowBackground(rt, w);
    }
    // Has to precede the erase: activateWindow still writes cursor and colour into the window it
    // leaves, which is w.
    if (w == d.currentWindow) activateWindow(rt, w->previous ? w->previous : &d.defaultWindow);
    // Closed out of order: windows made while w was current fall back to w's predecessor.
    for (auto& other : d.openWindows)
        if (other->previous == w) other->previous = w->previous;
    if (d.fullScreenWindow == w) d.fullScreenWindow = nullptr;
    // Destroys the window, so nothing may use w after this.
    d.openWindows.erase(found);
}

// After this, closeWindow no longer restores what was under the window, and its contents stay on
// the screen.
void discardWindowBackground(Runtime&, Window* w) {
    if (!w) return;
    freeLarge(w->save);
    w->hasSave = false;
}

void drawWindowFrame(Runtime& rt, Window* w, int style, Palette colour) {
    if (!w) return;
    drawBox(rt, style, colour, w->x1, w->y1, w->x2, w->y2, Origin::Screen);
    // The output area does not shrink yet; setOutputArea reads the border at the next activation.
    w->border = 1;
}

void writeWindowTitle(Runtime& rt, Window* w, const ShortString& text, Palette colour) {
    if (!w) return;
    // Leaves room for brackets, dots and corners. In a window from column 10 to 40, 23 characters
    // fit; a longer title is cut to 23 and with "..." and brackets fills columns 12 to 39.
    int max = std::max(w->x2 - w->x1 - 7, 0);
    ShortString shown = text.substr(0, max);
    if (static_cast<int>(text.size()) > max) shown += "...";
    writeAt(rt, w->x1 + 2, w->y1, "[" + shown + "]", colour, Origin::Screen);
}

void writeWindowFooter(Runtime& rt, Window* w, const ShortString& text, Palette colour) {
    if (!w) return;
    // Ends three columns before the right edge: with x2 at 40, a text of 5 covers columns 33 to
    // 37. A long footer is not shortened.
    writeAt(rt, w->x2 - static_cast<int>(text.size()) - 2, w->y2, text, colour, Origin::Screen);
}

void writeAt(Runtime& rt, int col, int row, const ShortString& text, Palette colour, Origin origin) {
    if (!absolutePoint(rt, col, row, origin)) return;
    int limit = origin == Origin::Window ? rt.display.right : screenCols;
    // Text is cut at the right edge and does not wrap: from column 78 of 80, three characters are
    // written. A count of 0 or less writes nothing.
    int count = std::min(static_cast<int>(text.size()), limit - col + 1);
    int attr = attributeFor(rt, colour);
    for (int i = 0; i < count; ++i) putChar(rt, col + i, row, static_cast<std::uint8_t>(text[i]), attr);
}

void writeCentred(Runtime& rt, int row, const ShortString& text, Palette colour, Origin origin) {
    // The width is that of the output area for either origin. In 80 columns a text of 10 starts at
    // column 35.
    int col = (areaWidth(rt) - static_cast<int>(text.size()) + 1) / 2;
    writeAt(rt, col, row, text, colour, origin);
}

void writeEncoded(Runtime& rt, int col, int row, const ShortString& encoded, Origin origin) {
    // The row is checked here because the cells are written through a pointer to the row.
    if (!absolutePoint(rt, col, row, origin) || row < 1 || row > screenRows) return;
    // Colour commands change only this local attribute, so they end with the text and the current
    // colour stays.
    std::uint8_t attr = rt.display.currentColour;
    Cell* const line = screenOf(rt).rowCells(row);
    const auto put = [&](std::uint8_t ch) {
        // Columns off the screen are counted but not drawn, so the characters after them keep
        // their places.
        if (col >= 1 && col <= screenCols) line[col - 1] = Cell{ch, attr};
        ++col;
    };
    const std::size_t n = encoded.size();
    for (std::size_t i = 0; i < n;) {
        auto b = static_cast<std::uint8_t>(encoded[i]);
        if (b == encSetColour) {
            // A command cut off at the end of the text stops the output.
            if (i + 1 >= n) break;
            attr = colourOf(rt, paletteSlot(static_cast<std::uint8_t>(encoded[i + 1])));
            i += 2;
        } else if (b == encRepeat) {
            if (i + 2 >= n) break;
            // Read as an unsigned byte, so a run may be up to 255 long; the bytes 2, 78, 0xCD draw
            // 0xCD in 78 cells.
            int count = static_cast<std::uint8_t>(encoded[i + 1]);
            auto ch = static_cast<std::uint8_t>(encoded[i + 2]);
            for (int k = 0; k < count; ++k) put(ch);
            i += 3;
        } else {
            put(b);
            ++i;
        }
    }
}

// A repeat run counts as one column, whatever its count.
int encodedWidth(const ShortString& encoded) {
    int width = 0;
    const std::size_t n = encoded.size();
    for (std::size_t i = 0; i < n;) {
        auto b = static_cast<std::uint8_t>(encoded[i]);
        if (b == encSetColour) {
            // A colour change takes up no column.
            i += 2;
        } else if (b == encRepeat) {
            if (i + 2 >= n) break;
            ++width;
            i += 3;
        } else {
            ++width;
            ++i;
        }
    }
    return width;
}

void drawTemplate(Runtime& rt, int col, int row, const ScreenTemplate& t, Origin origin) {
    const int lastRow = origin == Origin::Window ? rt.display.bottom : screenRows;
    // The row stays relative for writeEncoded; the offset serves only the comparison with the last
    // row.
    const int rowOffset = origin == Origin::Window ? rt.display.top - 1 : 0;
    int times = 1;
    for (const TemplateEntry& e : t) {
        if (e.kind == TemplateEntry::Kind::End) return;
        if (e.kind == TemplateEntry::Kind::Repeat) {
            // Applies to the next text alone, after which times goes back to 1.
            times = e.count;
            continue;
        }
        for (int k = 0; k < times; ++k) {
            if (row + rowOffset > lastRow) return;
            writeEncoded(rt, col, row, e.text, origin);
            ++row;
        }
        times = 1;
    }
}

ShortString colourCode(Palette slot) { return ShortString{encSetColour, static_cast<char>(slot)}; }
// The count has to fit in one byte, so n must stay within 0 to 255.
ShortString repeated(int n, char c) { return ShortString{encRepeat, static_cast<char>(n), c}; }

ScreenTemplate titleFrame(Palette frameColour, const ShortString& topBorder, const ShortString& titleRow) {
    const ShortString frame = colourCode(frameColour);
    // Two side characters and a run of 78 make up the 80 columns.
    const ShortString separator = frame + '\xCC' + repeated(78, '\xCD') + '\xB9';
    const ShortString empty = frame + '\xBA' + repeated(78, ' ') + '\xBA';
    const ShortString bottom = frame + '\xC8' + repeated(78, '\xCD') + '\xBC';
    auto text = [](const ShortString& s) { return TemplateEntry{TemplateEntry::Kind::Text, s, 0}; };
    // Adds up to 25 rows: border, title, separator on 3, 19 empty rows on 4 to 22, separator on
    // 23, an empty row and the bottom.
    return {text(topBorder), text(titleRow),  text(separator), TemplateEntry{TemplateEntry::Kind::Repeat, "", 19},
            text(empty),     text(separator), text(empty),     text(bottom),
            TemplateEntry{}};
}

void fillArea(Runtime& rt, std::uint8_t ch, Palette colour, int x1, int y1, int x2, int y2, Origin origin) {
    if (!absoluteRect(rt, x1, y1, x2, y2, origin)) return;
    const int attr = attributeFor(rt, colour);
    if (attr >= 0) {
        fillCells(rt, Cell{ch, static_cast<std::uint8_t>(attr)}, x1, y1, x2, y2);
        return;
    }
    // With KeepAttributes the cells may differ in colour, so each one keeps its own and only the
    // character changes.
    for (int row = y1; row <= y2; ++row) {
        Cell* const line = screenOf(rt).rowCells(row);
        for (int col = x1; col <= x2; ++col) line[col - 1] = Cell{ch, line[col - 1].attr};
    }
}

void setAreaColour(Runtime& rt, Palette slot, int x1, int y1, int x2, int y2, Origin origin) {
    setAreaAttribute(rt, colourOf(rt, slot), x1, y1, x2, y2, origin);
}

void setAreaAttribute(Runtime& rt, std::uint8_t attr, int x1, int y1, int x2, int y2, Origin origin) {
    if (!absoluteRect(rt, x1, y1, x2, y2, origin)) return;
    for (int row = y1; row <= y2; ++row) {
        Cell* const line = screenOf(rt).rowCells(row);
        for (int col = x1; col <= x2; ++col) line[col - 1].attr = attr;
    }
}

void setCellAttribute(Runtime& rt, std::uint8_t attr, int col, int row, Origin origin) {
    if (!absolutePoint(rt, col, row, origin)) return;
    // Reads the whole cell first, so that writing it back leaves the character alone.
    Cell c = screenOf(rt).cell(col, row);
    c.attr = attr;
    screenOf(rt).setCell(col, row, c);
}

std::uint8_t attributeAt(Runtime& rt, int col, int row, Origin origin) {
    // A point beyond the right or bottom of the output area answers 0.
    if (!absolutePoint(rt, col, row, origin)) return 0;
    return screenOf(rt).cell(col, row).attr;
}

// Stores the cells row by row from the left, the order restoreArea expects for the same rectangle.
// The buffer grows when needed but is never shrunk.
void saveArea(Runtime& rt, int x1, int y1, int x2, int y2, std::vector<Cell>& buffer) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const std::size_t cells = static_cast<std::size_t>(x2 - x1 + 1) * (y2 - y1 + 1);
    if (buffer.size() < cells) buffer.resize(cells);
    std::size_t i = 0;
    for (int row = y1; row <= y2; ++row) {
        // A row whose two ends lie on the screen is copied in one go; others go cell by cell.
        if (TextScreen::inside(x1, row) && TextScreen::inside(x2, row)) {
            const Cell* const line = screenOf(rt).rowCells(row);
            i = static_cast<std::size_t>(std::copy(line + x1 - 1, line + x2, buffer.begin() + i) - buffer.begin());
            continue;
        }
        for (int col = x1; col <= x2; ++col) buffer[i++] = screenOf(rt).cell(col, row);
    }
}

void restoreArea(Runtime& rt, int x1, int y1, int x2, int y2, const std::vector<Cell>& buffer) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    std::size_t i = 0;
    const std::size_t width = static_cast<std::size_t>(x2 - x1) + 1;
    for (int row = y1; row <= y2; ++row) {
        // The rest of the buffer must hold a full row for the fast copy; a short buffer is used up
        // cell by cell and an empty one restores nothing.
        if (TextScreen::inside(x1, row) && TextScreen::inside(x2, row) && buffer.size() - i >= width) {
            std::copy(buffer.begin() + i, buffer.begin() + i + width, screenOf(rt).rowCells(row) + x1 - 1);
            i += width;
            continue;
        }
        for (int col = x1; col <= x2 && i < buffer.size(); ++col) screenOf(rt).setCell(col, row, buffer[i++]);
    }
}

// Positive lines move the contents down, negative ones up.
void scrollArea(Runtime& rt, int x1, int y1, int x2, int y2, int lines, Origin origin) {
    if (lines == 0 || !absoluteRect(rt, x1, y1, x2, y2, origin)) return;
    TextScreen& s = screenOf(rt);
    const Cell blank{' ', rt.display.currentColour};
    auto copyRow = [&](int from, int to) {
        // Rows that would come from outside the rectangle are blank, so scrolling by its height or
        // more clears it.
        for (int col = x1; col <= x2; ++col) s.setCell(col, to, from >= y1 && from <= y2 ? s.cell(col, from) : blank);
    };
    if (lines > 0) {
        // Starts at the far end so each row is read before it is overwritten: for rows 1 to 5 and
        // one line, 4 goes to 5 first and row 1 ends blank.
        for (int row = y2; row >= y1; --row) copyRow(row - lines, row);
    } else {
        for (int row = y1; row <= y2; ++row) copyRow(row - lines, row);
    }
}

void scrollWindow(Runtime& rt, int lines) {
    scrollArea(rt, 1, 1, areaWidth(rt), areaHeight(rt), lines, Origin::Window);
}

// Draws a horizontal or vertical line and joins it to box lines it meets. Bit 0 of style makes it
// double, bits 1 and 2 put arrowheads on its start and end. A slanted line is ignored.
void drawLine(Runtime& rt, int style, Palette colour, int x1, int y1, int x2, int y2, Origin origin) {
    if (!absoluteRect(rt, x1, y1, x2, y2, origin)) return;
    const bool horizontal = y1 == y2;
    if (!horizontal && x1 != x2) return;
    const DisplayState& d = rt.display;
    const bool isDouble = style & 1;
    const int ownArm = isDouble ? 3 : 2;
    const std::uint8_t lineChar = horizontal ? (isDouble ? 0xCD : 0xC4) : (isDouble ? 0xBA : 0xB3);
    const int backShift = horizontal ? leftShift : upShift;
    const int forwardShift = horizontal ? rightShift : downShift;
    const int cells = horizontal ? x2 - x1 + 1 : y2 - y1 + 1;
    const int attr = attributeFor(rt, colour);

    for (int i = 0; i < cells; ++i) {
        const int col = horizontal ? x1 + i : x1;
        const int row = horizontal ? y1 : y1 + i;
        const int existing = boxArmsAt(rt, col, row);
        // Only a cell that already holds a box character is worked out from its neighbours; others
        // get the plain line character.
        if (existing < 0) {
            putChar(rt, col, row, lineChar, attr);
            continue;
        }
        int code = 0;
        // Inside the line both arms are its own; at its ends an outward arm is drawn only if the
        // old character had one.
        if (i > 0 || (armOf(existing, backShift) & armPresent)) code |= ownArm << backShift;
        if (i < cells - 1 || (armOf(existing, forwardShift) & armPresent)) code |= ownArm << forwardShift;
        if (horizontal) {
            // Neighbours past the edge of the output area are not joined.
            if (row != d.top) {
                int above = boxArmsAt(rt, col, row - 1);
                if (above >= 0) code |= armOf(above, downShift) << upShift;
            }
            if (row != d.bottom) {
                int below = boxArmsAt(rt, col, row + 1);
                if (below >= 0) code |= armOf(below, upShift) << downShift;
            }
        } else {
            if (col != d.left) {
                int left = boxArmsAt(rt, col - 1, row);
                if (left >= 0) code |= armOf(left, rightShift) << leftShift;
            }
            if (col != d.right) {
                int right = boxArmsAt(rt, col + 1, row);
                if (right >= 0) code |= armOf(right, leftShift) << rightShift;
            }
        }
        // A single horizontal line crossing a single vertical one collects 0x0A from itself, 0x80
        // from above and 0x20 from below: 0xAA, the cross 0xC5.
        putChar(rt, col, row, boxCharOf(normaliseArms(code)), attr);
    }
    // Arrowheads come after the line, or the joins would replace them; -1 keeps the colour just
    // drawn.
    if (style & 2) putChar(rt, x1, y1, horizontal ? 0x11 : 0x1E, -1);
    if (style & 4) putChar(rt, x2, y2, horizontal ? 0x10 : 0x1F, -1);
}

void drawBox(Runtime& rt, int style, Palette colour, int x1, int y1, int x2, int y2, Origin origin) {
    // The corners are absolute from here on, hence Origin::Screen below; the window offset must
    // not be added twice.
    if (!absoluteRect(rt, x1, y1, x2, y2, origin)) return;
    // Bits 1 and 2 both fill the inside, and bit 2 leaves out the lines. Without them only the
    // border cells are blanked, so that old lines there do not join the new box.
    if (style & 6) {
        fillArea(rt, ' ', colour, x1, y1, x2, y2, Origin::Screen);
        if (style & 4) return;
    } else {
        fillArea(rt, ' ', colour, x1, y1, x1, y2, Origin::Screen);
        fillArea(rt, ' ', colour, x2, y1, x2, y2, Origin::Screen);
        fillArea(rt, ' ', colour, x1, y1, x2, y1, Origin::Screen);
        fillArea(rt, ' ', colour, x1, y2, x2, y2, Origin::Screen);
    }
    const int lineStyle = style & 1;
    // The vertical sides come first; the horizontal ones then find them and turn the ends into
    // corners. At the top left, 0x02 from the line and 0x20 from the side below make 0x22, which
    // is 0xDA.
    drawLine(rt, lineStyle, colour, x1, y1, x1, y2, Origin::Screen);
    drawLine(rt, lineStyle, colour, x2, y1, x2, y2, Origin::Screen);
    drawLine(rt, lineStyle, colour, x1, y1, x2, y1, Origin::Screen);
    drawLine(rt, lineStyle, colour, x1, y2, x2, y2, Origin::Screen);
}

void setCursorShape(Runtime& rt, int shape) {
    // Clamped before it is stored, so DisplayState and the screen hold the same shape.
    shape = std::clamp(shape, 0, 2);
    rt.display.cursorShape = shape;
    screenOf(rt).setCursorShape(shape);
}

void placeCursor(Runtime& rt, int col, int row, Origin origin) {
    if (!absolutePoint(rt, col, row, origin)) return;
    screenOf(rt).setCursor(std::clamp(col, 1, screenCols), std::clamp(row, 1, screenRows));
}

int areaWidth(Runtime& rt) { return rt.display.right - rt.display.left + 1; }

int areaHeight(Runtime& rt) { return rt.display.bottom - rt.display.top + 1; }

void clearOutputArea(Runtime& rt) {
    int x1 = 1, y1 = 1, x2 = areaWidth(rt), y2 = areaHeight(rt);
    if (absoluteRect(rt, x1, y1, x2, y2, Origin::Window))
        fillCells(rt, Cell{' ', rt.display.currentColour}, x1, y1, x2, y2);
    placeCursor(rt, 1, 1, Origin::Window);
}

// Counts from 1 at the area's top left, but may lie below 1 or past the area when the cursor is
// outside it; the callers here clamp it.
std::pair<int, int> cursorInArea(Runtime& rt) {
    const TextScreen& s = screenOf(rt);
    return {s.cursorCol() - rt.display.left + 1, s.cursorRow() - rt.display.top + 1};
}

void screenWrite(Runtime& rt, const ShortString& text) {
    const DisplayState& d = rt.display;
    // At least 1, since std::clamp below needs an upper bound no smaller than the lower.
    const int width = std::max(areaWidth(rt), 1);
    const int height = std::max(areaHeight(rt), 1);
    auto [col, row] = cursorInArea(rt);
    col = std::clamp(col, 1, width);
    row = std::clamp(row, 1, height);
    for (char c : text) {
        switch (static_cast<std::uint8_t>(c)) {
        case 7: screenOf(rt).beep(); break;
        case 8:
            // Moves back without erasing and stops at the first column.
            if (col > 1) --col;
            break;
        case 10: ++row; break;
        case 13: col = 1; break;
        default:
            putChar(rt, d.left + col - 1, d.top + row - 1, static_cast<std::uint8_t>(c), d.currentColour);
            // Wraps as soon as the last column is filled, so a character in the bottom right cell
            // scrolls the area at once.
            if (++col > width) {
                col = 1;
                ++row;
            }
        }
        if (row > height) {
            // One character moves down by one row at most, so scrolling a single line is enough.
            scrollArea(rt, 1, 1, width, height, -1, Origin::Window);
            row = height;
        }
    }
    placeCursor(rt, col, row, Origin::Window);
}

// Both characters are needed: 10 goes down without changing the column, and 13 returns to the
// first.
void screenWriteLine(Runtime& rt, const ShortString& text) { screenWrite(rt, text + "\r\n"); }
