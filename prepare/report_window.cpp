#include "prepare/report_window.h"

#include <algorithm>
#include <utility>

#include "common/help_viewer.h"
#include "common/keyboard_clock.h"
#include "common/prompts.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/unicode_text.h"
#include "platform/cp437.h"

namespace {
constexpr std::uint8_t rulerCross = 0xC5;     // ┼
constexpr std::uint8_t rulerTeeRight = 0xC3;  // ├
constexpr std::uint8_t rulerTeeDown = 0xC2;   // ┬
constexpr std::uint8_t rulerCorner = 0xDA;    // ┌

constexpr std::uint8_t cursorRulerAttribute = 0x0F;

constexpr int columnRulerRow = 6;
constexpr int columnNumberRow = 5;
constexpr int lineRulerColumn = 6;
constexpr int statusRow = 24;
constexpr int lastScreenColumn = 79;

// Columns beyond this cannot be named in a description.
constexpr std::int32_t lastColumnNamed = 32767;

constexpr KeyCode keyWindowBottom = -164;
constexpr KeyCode keyWindowTop = -160;
// Ctrl+Right and Ctrl+Left go to the line's ends here, so words are Alt's:
// Alt+Right / Alt+Left, or Alt+F / Alt+B where Alt+arrows are taken (the
// Linux console switches consoles with them).
constexpr KeyCode keyNextWord = -157;           // Alt+Right
constexpr KeyCode keyPreviousWord = -155;       // Alt+Left
constexpr KeyCode keyNextWordLetter = -33;      // Alt+F
constexpr KeyCode keyPreviousWordLetter = -48;  // Alt+B
constexpr std::int32_t wheelLines = 3;
// A drag held beyond the window's edge moves on by a line or a column this
// often, as terminals scroll a selection: they report no motion while the
// mouse stays in its cell.
constexpr int edgeScrollHundredths = 4;

bool inText(int column, int row) {
    return column >= ReportWindow::firstTextColumn && column <= lastScreenColumn && row >= ReportWindow::firstTextRow &&
           row < ReportWindow::firstTextRow + ReportWindow::height;
}

bool isMarkedNumber(std::int32_t n) { return n == 1 || n % 5 == 0; }

bool selectionMode(const MarkArea& a) { return a.mode == MarkMode::selectRecord || a.mode == MarkMode::removeLines; }

// The character of a column: a letter and its marks composed to one code
// point where Unicode has one, else the letter alone.
char32_t characterOf(std::string_view column) {
    if (column.empty()) return U' ';
    const DecodedChar first = decodeUtf8Char(reinterpret_cast<const std::uint8_t*>(column.data()), column.size());
    if (static_cast<std::size_t>(first.length) == column.size()) return first.codePoint;
    return columnCharacter(column).composed;
}
}  // namespace

void drawLineCells(Cell* row, const LineCells& line, const ShortString& standIns, std::int32_t left) {
    const std::int32_t right = left + ReportWindow::width - 1;
    const std::int32_t last = std::min(right, line.columns());
    const auto standInCount = static_cast<std::int32_t>(standIns.size());
    for (std::int32_t c = left; c <= last; ++c) {
        Cell& cell = row[ReportWindow::firstTextColumn + (c - left) - 1];
        const bool standIn = c <= standInCount;
        if (line.secondHalf(c)) {
            // The left half is beyond the window's edge: a blank instead.
            if (c == left) continue;
            cell.secondHalf = true;
            if (standIn) cell.ch = static_cast<std::uint8_t>(standIns[c - 1]);
            continue;
        }
        const char32_t shown = characterOf(line.columnsText(c, c));
        const int page = unicodeToCp437(shown);
        cell.ch = static_cast<std::uint8_t>(standIn ? standIns[c - 1] : page >= 0 ? page : '?');
        if (page >= 0 && page == cell.ch) continue;  // the glyph is the character
        // A wide character whose right half would be beyond the window's
        // edge keeps its stand-in.
        if (line.secondHalf(c + 1) && c == right) continue;
        cell.codePoint = shown;
    }
}

ReportWindow::ReportWindow(Runtime& rt, ReportReader& reader, EndPreparation end)
    : rt_(rt), reader_(reader), end_(std::move(end)) {}

void ReportWindow::endProgram() { endPreparation(rt_, end_); }

void ReportWindow::reset() {
    left_ = 1;
    cursorRow_ = 0;
    cursorColumn_ = 1;
    reader_.reset();
}

void ReportWindow::scrollForward(std::int32_t n) {
    if (!reader_.scrollForward(n)) return;
    redrawText();
    drawLineRuler();
}

void ReportWindow::scrollBack(std::int32_t n) {
    if (!reader_.scrollBack(n)) return;
    redrawText();
    drawLineRuler();
}

void ReportWindow::redrawText() {
    TextScreen& screen = rt_.platform.screen;
    for (int r = 0; r < height; ++r) {
        const int row = firstTextRow + r;
        fillArea(rt_, ' ', Palette::WorkArea, firstTextColumn, row, lastScreenColumn, row, Origin::Screen);
        Cell* cells = screen.rowCells(row);
        if (reader_.unicode()) {
            const ShortString& standIns = reader_.lineAt(top() + r);
            drawLineCells(cells, reader_.cellsAt(top() + r), standIns, left_);
            continue;
        }
        if (left_ >= 256) continue;
        const ShortString& text = reader_.lineAt(top() + r);
        const std::int32_t last = std::min<std::int32_t>(right(), static_cast<std::int32_t>(text.size()));
        for (std::int32_t c = left_; c <= last; ++c)
            cells[firstTextColumn + (c - left_) - 1].ch = static_cast<std::uint8_t>(text[c - 1]);
    }
    shownCursorCol_ = 0;
    shownCursorRow_ = 0;
    if (marking_ && marking_->paintMarks) marking_->paintMarks();
}

void ReportWindow::drawLineRuler() {
    fillArea(rt_, ' ', Palette::Ruler, 2, firstTextRow, lineRulerColumn, firstTextRow + height - 1, Origin::Screen);
    for (int r = 0; r < height; ++r) {
        const std::int32_t line = top() + r;
        const int row = firstTextRow + r;
        if (!isMarkedNumber(line)) {
            writeAt(rt_, lineRulerColumn, row, ShortString(1, static_cast<char>(rulerTeeRight)), Palette::Ruler,
                    Origin::Screen);
            continue;
        }
        ShortString number = intText(line);
        if (number.size() <= 4) {
            number = intTextPadded(line, 4, ' ') + static_cast<char>(rulerCross);
        } else {
            // Five digits and more take the mark's place; the lowest five are shown.
            number = number.substr(number.size() - 5);
        }
        writeAt(rt_, 2, row, number, Palette::Ruler, Origin::Screen);
    }
    shownCursorRow_ = 0;
}

void ReportWindow::drawColumnRuler() {
    ShortString marks(width, ' ');
    ShortString numbers(lastScreenColumn - 1, ' ');  // screen columns 2..79
    for (int i = 0; i < width; ++i) {
        const std::int32_t column = left_ + i;
        marks[i] = static_cast<char>(isMarkedNumber(column) ? rulerCross : rulerTeeDown);
        if (column % 5 != 0) continue;
        const ShortString text = intText(column);
        const int endCol = firstTextColumn + i;  // screen column of its mark
        for (int k = 0; k < static_cast<int>(text.size()); ++k) {
            const int col = endCol - static_cast<int>(text.size()) + 1 + k;
            if (col >= 2) numbers[col - 2] = text[k];
        }
    }
    if (left_ == 1) numbers[lineRulerColumn - 2] = '1';
    fillArea(rt_, ' ', Palette::Ruler, 2, columnNumberRow, lastScreenColumn, columnRulerRow, Origin::Screen);
    writeAt(rt_, 2, columnNumberRow, numbers, Palette::Ruler, Origin::Screen);
    writeAt(rt_, lineRulerColumn, columnRulerRow, ShortString(1, static_cast<char>(rulerCorner)), Palette::Ruler,
            Origin::Screen);
    writeAt(rt_, firstTextColumn, columnRulerRow, marks, Palette::Ruler, Origin::Screen);
    shownCursorCol_ = 0;
}

void ReportWindow::paintRectangle(std::uint8_t attribute, std::int32_t firstColumn, std::int32_t firstLine,
                                  std::int32_t lastColumn, std::int32_t lastLine) {
    const std::int32_t l1 = std::max(firstLine, top());
    const std::int32_t l2 = std::min(lastLine, bottom());
    const std::int32_t c1 = std::max(firstColumn, left_);
    const std::int32_t c2 = std::min(lastColumn, right());
    if (l1 > l2 || c1 > c2) return;
    setAreaAttribute(rt_, attribute, firstTextColumn + (c1 - left_), firstTextRow + (l1 - top()),
                     firstTextColumn + (c2 - left_), firstTextRow + (l2 - top()), Origin::Screen);
}

void showStatus(Runtime& rt, const ShortString& text) {
    fillArea(rt, ' ', Palette::Label, 2, statusRow, lastScreenColumn, statusRow, Origin::Screen);
    writeAt(rt, 3, statusRow, cutTo(text, lastScreenColumn - 2), Palette::Label, Origin::Screen);
}

void ReportWindow::showCursor() {
    const std::uint8_t plain = attributeAt(rt_, lineRulerColumn, columnRulerRow, Origin::Screen);
    if (shownCursorRow_ != 0) setCellAttribute(rt_, plain, lineRulerColumn, shownCursorRow_, Origin::Screen);
    if (shownCursorCol_ != 0) setCellAttribute(rt_, plain, shownCursorCol_, columnRulerRow, Origin::Screen);
    shownCursorRow_ = firstTextRow + cursorRow_;
    shownCursorCol_ = firstTextColumn + (cursorColumn_ - left_);
    setCellAttribute(rt_, cursorRulerAttribute, lineRulerColumn, shownCursorRow_, Origin::Screen);
    setCellAttribute(rt_, cursorRulerAttribute, shownCursorCol_, columnRulerRow, Origin::Screen);
    placeCursor(rt_, shownCursorCol_, shownCursorRow_, Origin::Screen);
}

bool ReportWindow::insideBounds(const MarkArea& area) const {
    return cursorLine() >= area.boundFirstLine && cursorLine() <= area.boundLastLine &&
           cursorColumn_ >= area.boundFirstColumn && cursorColumn_ <= area.boundLastColumn;
}

// A cursor that leaves the window on the right takes it along by its whole
// move, or (leastScroll) only as far as it must, so that what was in view on
// the left stays so as far as it can.
void ReportWindow::moveCursor(std::int32_t dy, std::int32_t dx, bool leastScroll) {
    const std::int32_t oldLeft = left_;
    cursorColumn_ += dx;
    const std::int32_t target = cursorLine() + dy;
    if (target < top()) {
        // Above line 1 the window goes to the top and the cursor keeps its row.
        scrollBack(target < 1 ? top() - 1 : -dy);
    } else if (target > bottom()) {
        scrollForward(dy);
    } else {
        cursorRow_ = target - top();
    }
    if (cursorColumn_ < left_) {
        if (cursorColumn_ >= 1) {
            left_ = std::max<std::int32_t>(left_ + dx, 1);
        } else {
            left_ = 1;
            cursorColumn_ = 1;
        }
    } else if (cursorColumn_ > right()) {
        left_ = leastScroll ? cursorColumn_ - width + 1 : left_ + dx;
    }
    if (left_ != oldLeft) {
        drawColumnRuler();
        redrawText();
    }
}

// Keeps the rectangle from the anchor to the cursor painted, changing only
// what grew or shrank since the last painted corner.
void ReportWindow::paintMarked(const MarkArea& a) {
    const std::int32_t l0 = paintedLine_, c0 = paintedColumn_;
    const std::int32_t l1 = cursorLine(), c1 = cursorColumn_;
    const std::int32_t al = a.firstLine, ac = a.firstColumn;
    if (a.mode == MarkMode::removeLines) {
        if (!painted_) {
            paintRectangle(a.markAttribute, left_, al, right(), l1);
        } else {
            if (l1 < l0) paintRectangle(a.restoreAttribute, left_, l1 + 1, right(), l0);
            if (l1 > l0) paintRectangle(a.markAttribute, left_, l0 + 1, right(), l1);
        }
    } else if (!painted_) {
        paintRectangle(a.markAttribute, ac, al, c1, l1);
    } else {
        if (c1 < c0) paintRectangle(a.restoreAttribute, c1 + 1, al, c0, l0);
        if (l1 < l0) paintRectangle(a.restoreAttribute, ac, l1 + 1, c0, l0);
        if (c1 > c0) paintRectangle(a.markAttribute, c0 + 1, al, c1, l1);
        if (l1 > l0) paintRectangle(a.markAttribute, ac, l0 + 1, c1, l1);
    }
    painted_ = true;
    paintedLine_ = l1;
    paintedColumn_ = c1;
}

void ReportWindow::unpaintMarked(const MarkArea& a) {
    if (a.mode == MarkMode::removeLines)
        paintRectangle(a.restoreAttribute, left_, a.firstLine, right(), bottom());
    else
        paintRectangle(a.restoreAttribute, a.firstColumn, a.firstLine, cursorColumn_, cursorLine());
}

namespace {
bool blankAt(const ShortString& line, std::int32_t column) {
    return column < 1 || column > static_cast<std::int32_t>(line.size()) ||
           static_cast<std::uint8_t>(line[column - 1]) <= ' ';
}
}  // namespace

std::int32_t nextWordStart(const ShortString& line, std::int32_t column) {
    const std::int32_t length = static_cast<std::int32_t>(line.size());
    if (column >= length) return column;
    std::int32_t c = std::max<std::int32_t>(column, 1);
    while (c <= length && !blankAt(line, c)) ++c;
    while (c <= length && blankAt(line, c)) ++c;
    return c <= length ? c : length;
}

std::int32_t previousWordStart(const ShortString& line, std::int32_t column) {
    std::int32_t c = std::min<std::int32_t>(column - 1, static_cast<std::int32_t>(line.size()));
    while (c >= 1 && blankAt(line, c)) --c;
    if (c < 1) return 1;
    while (c > 1 && !blankAt(line, c - 1)) --c;
    return c;
}

KeyCode ReportWindow::markArea(MarkArea& a) {
    struct Marking {
        const MarkArea*& shown;
        ~Marking() { shown = nullptr; }
    } marking{marking_};
    marking_ = &a;
    anchorSet_ = false;
    painted_ = false;
    mouseDown_ = false;
    dragging_ = false;
    edgeHeld_ = false;
    drawColumnRuler();
    drawLineRuler();
    // A definition in progress has painted its marks already.
    if (selectionMode(a) || !a.paintMarks) redrawText();
    ::setCursorShape(rt_, 2);
    showStatus(rt_, a.firstInstruction);

    for (;;) {
        showCursor();
        std::optional<KeyCode> out;
        if (mouseDown_ && edgeHeld_ && !inputWithin(rt_, edgeScrollHundredths)) {
            out = dragTo(a, dragColumn_, dragRow_);
        } else {
            const Input in = readInput(rt_);
            edgeHeld_ = edgeHeld_ && in.isMouse;  // a key ends the scrolling, should the release never come
            out = in.isMouse ? actOnMouse(a, in.mouse) : act(a, in.key, 0, 0);
        }
        if (out) return *out;
    }
}

// The mouse does what the keys would: a press moves the cursor to the cell,
// a drag from there is Ins where it began and moves the cursor along, the
// release is Enter where it ends. In record selection the drag selects the
// record where it began; the rest of it is ignored. A drag held beyond the
// window's edge goes on scrolling until the button is released.
std::optional<KeyCode> ReportWindow::actOnMouse(MarkArea& a, const MouseEvent& m) {
    using A = MouseEvent::Action;
    const std::int32_t line = top() + (m.row - firstTextRow);
    const std::int32_t column = left_ + (m.column - firstTextColumn);
    switch (m.action) {
    case A::wheelDown:
    case A::wheelUp: scrollByWheel(a, m.action == A::wheelDown ? wheelLines : -wheelLines); return std::nullopt;
    case A::press: {
        if (m.button != MouseEvent::Button::left || !inText(m.column, m.row)) return std::nullopt;
        mouseDown_ = true;
        dragging_ = false;
        return moveTo(a, line, column);
    }
    case A::drag:
        if (!mouseDown_ || m.button != MouseEvent::Button::left) return std::nullopt;
        if (!dragging_) {
            dragging_ = true;
            if (!anchorSet_ || a.mode == MarkMode::selectRecord) {
                const std::optional<KeyCode> out = act(a, Key::Ins, 0, 0);
                if (a.mode == MarkMode::selectRecord || !anchorSet_) {
                    mouseDown_ = false;  // selected, or refused with a message
                    return out;
                }
            }
        }
        return dragTo(a, m.column, m.row);
    case A::release: {
        if (!mouseDown_) return std::nullopt;
        mouseDown_ = false;
        if (!dragging_) return std::nullopt;
        if (const std::optional<KeyCode> out = moveTo(a, line, column)) return out;
        return act(a, Key::Enter, 0, 0);
    }
    }
    return std::nullopt;
}

std::optional<KeyCode> ReportWindow::dragTo(MarkArea& a, int screenColumn, int screenRow) {
    dragColumn_ = screenColumn;
    dragRow_ = screenRow;
    edgeHeld_ = !inText(screenColumn, screenRow);
    return moveTo(a, top() + (screenRow - firstTextRow), left_ + (screenColumn - firstTextColumn));
}

// Into the window, as the keys move the cursor; a cell beyond its edge
// scrolls it by one line or column, as a cursor key at the edge does.
std::optional<KeyCode> ReportWindow::moveTo(MarkArea& a, std::int32_t line, std::int32_t column) {
    const std::int32_t inLine = std::clamp(line, top(), bottom());
    const std::int32_t inColumn = std::clamp(column, left_, right());
    if (std::optional<KeyCode> out = act(a, 0, inLine - cursorLine(), inColumn - cursorColumn_)) return out;
    const std::int32_t dy = line > inLine ? 1 : line < inLine ? -1 : 0;
    const std::int32_t dx = column > inColumn ? 1 : column < inColumn ? -1 : 0;
    if (dy != 0 || dx != 0) return act(a, 0, dy, dx);
    return std::nullopt;
}

// The text moves under the cursor, which keeps its place in the window;
// a mark in progress stops at its bounds.
void ReportWindow::scrollByWheel(MarkArea& a, std::int32_t lines) {
    const std::int32_t oldTop = top();
    if (lines > 0) {
        if (anchorSet_) lines = std::min(lines, std::max<std::int32_t>(0, a.boundLastLine - cursorLine()));
        scrollForward(lines);
    } else {
        std::int32_t back = std::min(-lines, top() - 1);
        if (anchorSet_) back = std::min(back, cursorLine() - a.firstLine);
        if (back > 0) scrollBack(back);
    }
    if (top() != oldTop) painted_ = false;
    if (anchorSet_) paintMarked(a);
}

// One key, or (key 0) a move of the cursor by dy lines and dx columns; the
// key that ends the marking when it does.
std::optional<KeyCode> ReportWindow::act(MarkArea& a, KeyCode key, std::int32_t dy, std::int32_t dx) {
    bool refused = false;
    switch (key) {
    case Key::Esc: return leave(a, key);
    case Key::Del: setCornerForDel(a); break;
    case Key::Ins: refused = !setOrDropCorner(a); break;
    case Key::F1: showHelp(rt_, a.helpContext + (anchorSet_ ? 1 : 0)); break;
    default: moveOfKey(key, dy, dx); break;
    }
    if (anchorSet_) keepInsideMark(a, dy, dx);
    if (cursorColumn_ + dx > lastColumnNamed) dx = lastColumnNamed - cursorColumn_;

    const std::int32_t oldTop = top(), oldLeft = left_;
    // Scrolled by the whole jump to the line's end, the record's start would leave the screen.
    moveCursor(dy, dx, key == Key::CtrlRight);
    if (top() != oldTop || left_ != oldLeft) painted_ = false;  // the text was drawn anew

    if (anchorSet_ && key != Key::Del) paintMarked(a);
    return endOfMarking(a, key, refused);
}

// The cursor move a key asks for; other keys leave dy and dx as they are.
void ReportWindow::moveOfKey(KeyCode key, std::int32_t& dy, std::int32_t& dx) {
    const std::int32_t line = cursorLine(), column = cursorColumn_;
    switch (key) {
    case Key::Tab: dx = 10; break;
    case Key::ShiftTab: dx = -10; break;
    case keyWindowBottom: dy = bottom() - line; break;
    case keyWindowTop: dy = top() - line; break;
    case Key::CtrlRight: dx = static_cast<std::int32_t>(reader_.lineAt(line).size()) - column; break;
    case Key::CtrlLeft: dx = 1 - column; break;
    case keyNextWord:
    case keyNextWordLetter: dx = nextWordStart(reader_.lineAt(line), column) - column; break;
    case keyPreviousWord:
    case keyPreviousWordLetter: dx = previousWordStart(reader_.lineAt(line), column) - column; break;
    case Key::PgDn: dy = height; break;
    case Key::Down: dy = 1; break;
    case Key::PgUp: dy = -height; break;
    case Key::Up: dy = -1; break;
    case Key::Right: dx = 1; break;
    case Key::Left: dx = -1; break;
    case Key::End:
        dy = bottom() - line;
        dx = right() - column;
        break;
    case Key::Home:
        dy = top() - line;
        dx = left_ - column;
        break;
    default: break;
    }
}

// Del: in record selection, and in line removal before a corner is set,
// the cursor is the corner of what Del cancels.
void ReportWindow::setCornerForDel(MarkArea& a) {
    if (a.mode == MarkMode::selectRecord || (a.mode == MarkMode::removeLines && !anchorSet_)) {
        anchorSet_ = true;
        a.firstLine = cursorLine();
        a.firstColumn = cursorColumn_;
    }
}

// Ins: the first corner at the cursor (in record selection: the record
// there), or the corner set dropped again; false when the cursor may not
// be a corner.
bool ReportWindow::setOrDropCorner(MarkArea& a) {
    if (!anchorSet_ || a.mode == MarkMode::selectRecord) return setCorner(a);
    showStatus(rt_, a.firstInstruction);
    unpaintMarked(a);
    anchorSet_ = false;
    ::setCursorShape(rt_, 2);
    return true;
}

bool ReportWindow::setCorner(MarkArea& a) {
    const std::int32_t line = cursorLine(), column = cursorColumn_;
    const bool kept = a.mode != MarkMode::removeLines || !a.lineKept || a.lineKept(line);
    if (!insideBounds(a) || !kept) {
        ShortString message = selectionMode(a) ? "Invalid cursor position" : "Field outside record";
        if (line > a.boundLastLine && !a.beyondLastLineMessage.empty()) message = a.beyondLastLineMessage;
        pressAnyKey(rt_, message, ",");
        return false;
    }
    if (a.mode != MarkMode::selectRecord) {
        anchorSet_ = true;
        ::setCursorShape(rt_, 2);
        showStatus(rt_, a.secondInstruction);
    }
    a.firstLine = line;
    a.firstColumn = column;
    if (a.mode == MarkMode::selectRecord)
        paintRectangle(a.restoreAttribute, column, line, column + a.recordWidth - 1, line + a.recordHeight - 1);
    painted_ = false;
    paintedLine_ = line;
    paintedColumn_ = column;
    return true;
}

// With a corner set the cursor stays below and right of it, inside the bounds.
void ReportWindow::keepInsideMark(const MarkArea& a, std::int32_t& dy, std::int32_t& dx) const {
    const std::int32_t line = cursorLine(), column = cursorColumn_;
    dy = std::clamp(dy, std::min<std::int32_t>(0, a.firstLine - line),
                    std::max<std::int32_t>(0, a.boundLastLine - line));
    dx = std::clamp(dx, std::min<std::int32_t>(0, a.firstColumn - column),
                    std::max<std::int32_t>(0, a.boundLastColumn - column));
}

// After a key: the key when it ends the marking.
std::optional<KeyCode> ReportWindow::endOfMarking(MarkArea& a, KeyCode key, bool refused) {
    bool exitKey = false;
    if (key > 0 && key < 256) exitKey = a.exitKeys.test(static_cast<std::size_t>(key));
    if (key < 0 && key > -256) exitKey = a.extendedExitKeys.test(static_cast<std::size_t>(-key));
    if (!selectionMode(a) && key > 0 && exitKey && !insideBounds(a)) {
        pressAnyKey(rt_, "Error : end of field outside record", ",");
        return std::nullopt;
    }
    if (refused || !exitKey || !(anchorSet_ || a.mode == MarkMode::selectRecord)) return std::nullopt;
    a.lastLine = cursorLine();
    a.lastColumn = cursorColumn_;
    return leave(a, key);
}

std::optional<KeyCode> ReportWindow::leave(MarkArea& a, KeyCode key) {
    ::setCursorShape(rt_, 1);
    a.key = key;
    return key;
}
