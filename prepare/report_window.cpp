#include "prepare/report_window.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/file_names.h"
#include "common/help_viewer.h"
#include "common/keyboard_clock.h"
#include "common/prompts.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/startup.h"
#include "prepare/qvcarve.h"

namespace {
constexpr std::uint8_t CR = 13;
constexpr std::uint8_t LF = 10;
// The bytes of a long line are read in pieces of at most this many.
constexpr std::size_t longestPieceRead = 1024;

constexpr std::uint8_t rulerCross = 0xC5;   // ┼
constexpr std::uint8_t rulerTeeRight = 0xC3;  // ├
constexpr std::uint8_t rulerTeeDown = 0xC2;   // ┬
constexpr std::uint8_t rulerCorner = 0xDA;    // ┌

constexpr int rulerColour = 24;
constexpr int textColour = 4;
constexpr int statusColour = 10;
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
constexpr KeyCode keyNextWord = -157;      // Alt+Right
constexpr KeyCode keyPreviousWord = -155;  // Alt+Left
constexpr KeyCode keyNextWordLetter = -33;      // Alt+F
constexpr KeyCode keyPreviousWordLetter = -48;  // Alt+B
constexpr std::int32_t wheelLines = 3;

bool isMarkedNumber(std::int32_t n) { return n == 1 || n % 5 == 0; }
}  // namespace

ReportWindow::ReportWindow(Runtime& rt) : rt_(rt) {}

void ReportWindow::endProgram() {
    if (endPreparation) endPreparation();
    ::endPreparation(rt_);
}

bool ReportWindow::openReport(const ShortString& name) {
    BufferedFile& in = rt_.bufferedInput;
    scan_ = ReportScan();
    plain_ = false;
    wholeLines_ = false;
    if (!in.openInput(name, false)) return false;
    const std::uint8_t* whole = nullptr;
    std::size_t size = 0;
    if (in.wholeFileInBlock(whole, size)) {
        ReportScanner scanner;
        scanner.scan(whole, size);
        scan_ = scanner.finish();
    } else {
        // A file of its own for the pass, read in larger pieces. A report
        // that cannot be read through is not read in part: the run ends as
        // after any read failure.
        const std::unique_ptr<DosFile> file = rt_.platform.files.open(name, OpenMode::Read);
        if (!file || !scanReport(*file, scan_)) {
            reportFailure(rt_, "Error reading file: " + fileBaseName(name));
            throw ProgramExit{0};
        }
    }
    plain_ = !scan_.utf8 && !scan_.tabs && scan_.cutLines == 0;
    wholeLines_ = scan_.utf8 && !scan_.tabs && Utf8ToCp437::decodesWhole();
    return true;
}

ShortString reportNotice(const ReportScan& scan) {
    ShortString notice;
    if (scan.replaced > 0)
        notice = intText(static_cast<long>(scan.replaced)) +
                 (scan.replaced == 1 ? " character" : " characters") + " not in code page 437 replaced";
    if (scan.cutLines > 0) {
        const ShortString count = intText(static_cast<long>(scan.cutLines));
        const bool one = scan.cutLines == 1;
        // Both in one message that still leaves room for "press any key".
        if (notice.empty())
            notice = count + (one ? " line" : " lines") + " cut to 254 characters";
        else
            notice += ", " + count + (one ? " long line" : " long lines") + " cut";
    }
    return notice;
}

void ReportWindow::reset() {
    top_ = 1;
    left_ = 1;
    cursorLine_ = 1;
    cursorColumn_ = 1;
    pastEndLines_ = 0;
    ring_ = 0;
    if (rt_.bufferedInput.isOpen()) rt_.bufferedInput.seekInput(0);
    for (auto& line : lines_) readLineInto(line);
    initialPastEnd_ = pastEndLines_;
}

// A line ends at CR LF, at a lone CR or at a lone LF.
void ReportWindow::readLineInto(ShortString& line) {
    line.clear();
    if (pastEndLines_ >= 1) {
        ++pastEndLines_;
        return;
    }
    BufferedFile& in = rt_.bufferedInput;
    if (!in.isOpen()) {
        pastEndLines_ = 1;
        return;
    }
    const std::int32_t start = in.position;
    readLineText(line);
    if (in.atEnd) {
        // A last line of zero-width marks only is still a line.
        if (in.position == start) pastEndLines_ = 1;
        return;
    }
    if (in.readByte() == CR) {
        std::uint8_t next = in.readByte();
        if (!in.atEnd && next != LF) in.seekInput(in.position - 1);
    }
}

// The characters from the read position to the line end, which stays
// unread; a longer line is cut to its first 254 characters.
void ReportWindow::readLineText(ShortString& line) {
    BufferedFile& in = rt_.bufferedInput;
    if (!scan_.utf8) {
        in.readUntilLineEnd(line, longestLine + 1);
        // Mostly the bytes read are the characters as they are: the line
        // is not longer and has no TAB.
        const bool asRead = line.size() <= static_cast<std::size_t>(longestLine) &&
                            (plain_ || plainBytes(line.data(), line.size(), false) == line.size());
        if (!asRead) [[unlikely]] {
            raw_.swap(line);
            line.clear();
            readLineRest(line);
        }
        return;
    }
    // Where the processor can, a line that lies in the block read is taken
    // whole from there; a report with TABs is read the narrow way.
    const std::uint8_t* bytes = nullptr;
    int length = 0;
    if (wholeLines_ && in.lineInBlock(bytes, length, longestLine + 1) && length <= longestLine) {
        line.resize(static_cast<std::size_t>(length) + Utf8ToCp437::wholeSlack);
        std::size_t produced = 0;
        if (Utf8ToCp437::decodeWhole(bytes, static_cast<std::size_t>(length),
                                     reinterpret_cast<std::uint8_t*>(line.data()), produced)) {
            in.position += length;
            line.resize(produced);
            return;
        }
        line.clear();
    }
    raw_.clear();
    in.readUntilLineEnd(raw_, longestLine + 1);
    const std::size_t n = raw_.size();
    if (n <= static_cast<std::size_t>(longestLine)) {
        // Mostly the whole line is characters of one to three bytes.
        raw_.resize(n + Utf8ToCp437::runSlack);
        line.resize(n + Utf8ToCp437::runSlack);
        std::size_t produced = 0;
        const std::size_t used = decoder_.decodeRun(reinterpret_cast<const std::uint8_t*>(raw_.data()), n,
                                                    reinterpret_cast<std::uint8_t*>(line.data()), produced);
        line.resize(produced);
        if (used == n) return;
        line.clear();
        raw_.resize(n);
    }
    readLineRest(line);
}

// The line whose first bytes (up to 255) are in raw_, as characters
// appended to `line`.
void ReportWindow::readLineRest(ShortString& line) {
    BufferedFile& in = rt_.bufferedInput;
    constexpr std::size_t mostShown = longestLine + 1;
    ReportLineBuilder put(line);
    decoder_.reset();
    std::size_t most = mostShown;
    for (;;) {
        appendCharacters(put);
        if (raw_.size() < most) break;  // at the line end or the end of the report
        most = longestPieceRead;
        raw_.clear();
        in.readUntilLineEnd(raw_, static_cast<int>(longestPieceRead));
    }
    if (scan_.utf8) decoder_.finish(put);
    if (line.size() > mostShown - 1) line.resize(mostShown - 1);
}

// The characters of the bytes in raw_, up to one more than a line holds.
void ReportWindow::appendCharacters(ReportLineBuilder& put) {
    const std::size_t n = raw_.size();
    const bool utf8 = scan_.utf8;
    if (utf8) raw_.resize(n + Utf8ToCp437::runSlack);
    const char* bytes = raw_.data();
    std::size_t i = 0;
    while (i < n && !put.full()) {
        if (utf8 && !decoder_.pending()) {
            std::uint8_t characters[longestPieceRead + Utf8ToCp437::runSlack];
            std::size_t produced = 0;
            const std::size_t used =
                decoder_.decodeRun(reinterpret_cast<const std::uint8_t*>(bytes + i), n - i, characters, produced);
            put.append(reinterpret_cast<const char*>(characters), produced);
            i += used;
            if (i == n) break;
            if (used > 0) continue;
        } else if (!decoder_.pending()) {
            const std::size_t j = i + plainBytes(bytes + i, n - i, utf8);
            put.append(bytes + i, j - i);
            if (j == n) break;
            i = j;
        }
        const auto b = static_cast<std::uint8_t>(bytes[i++]);
        if (utf8)
            decoder_.feed(b, put);
        else
            put(b);
    }
    raw_.resize(n);
}

std::uint8_t ReportWindow::byteAt(std::int32_t position) {
    BufferedFile& in = rt_.bufferedInput;
    in.seekInput(position);
    return in.readByte();
}

// The read position is the start of a line or the end of the report, so
// the bytes just before it are the previous line's end, if it has one.
void ReportWindow::readPreviousLineInto(ShortString& line) {
    line.clear();
    if (pastEndLines_ > 0) {
        --pastEndLines_;
        return;
    }
    BufferedFile& in = rt_.bufferedInput;
    if (!in.isOpen()) return;
    const std::int32_t from = in.position;
    if (from <= 0) return;
    std::int32_t end = from;
    const std::uint8_t last = byteAt(from - 1);
    if (last == LF) {
        end = from - 1;
        if (end > 0 && byteAt(end - 1) == CR) --end;
    } else if (last == CR) {
        end = from - 1;
    }
    std::int32_t start = end;
    while (start > 0) {
        const std::uint8_t c = byteAt(start - 1);
        if (c == CR || c == LF) break;
        --start;
    }
    in.seekInput(start);
    readLineText(line);
    in.seekInput(start);
}

ShortString ReportWindow::readNextLine() {
    ShortString line;
    readLineInto(line);
    return line;
}

ShortString ReportWindow::readPreviousLine() {
    ShortString line;
    readPreviousLineInto(line);
    return line;
}

void ReportWindow::scrollForward(std::int32_t n) {
    if (n <= 0) return;
    top_ += n;
    cursorLine_ += n;
    if (n > height) {
        for (std::int32_t i = 0; i < n - height; ++i) readLineInto(discard_);
        n = height;
    }
    // The n slots that left at the top take the new lines at the bottom.
    ring_ = static_cast<int>((ring_ + n) % height);
    for (int k = height - n; k < height; ++k) readLineInto(lines_[(ring_ + k) % height]);
    if (showing) {
        redrawText();
        drawLineRuler();
    }
}

void ReportWindow::scrollBack(std::int32_t n) {
    const std::int32_t b = std::min(n < 0 ? -n : n, top_ - 1);
    if (b <= 0) return;
    cursorLine_ -= b;
    top_ -= b;
    BufferedFile& in = rt_.bufferedInput;
    ring_ = 0;
    if (top_ - 1 < b && in.isOpen()) {
        // Nearer the start than the window was: reading forward from there is cheaper.
        in.seekInput(0);
        pastEndLines_ = 0;
        for (std::int32_t i = 1; i < top_; ++i) readLineInto(discard_);
        for (auto& line : lines_) readLineInto(line);
    } else {
        // The lines that leave at the bottom lie just before the read position.
        for (std::int32_t i = 0; i < b; ++i) readPreviousLineInto(discard_);
        const std::int32_t position = in.isOpen() ? in.position : 0;
        const std::int32_t pastEnd = pastEndLines_;
        for (int k = height - 1; k >= 0; --k) readPreviousLineInto(lines_[k]);
        if (in.isOpen()) in.seekInput(position);
        pastEndLines_ = pastEnd;
    }
    if (showing) {
        redrawText();
        drawLineRuler();
    }
}

const ShortString& ReportWindow::bringIntoWindow(std::int32_t line) {
    if (line < 1) return empty_;
    if (line > bottom()) scrollForward(line - bottom());
    if (line < top_) scrollBack(top_ - line);
    return slot(line);
}

std::uint8_t ReportWindow::charAt(std::int32_t line, std::int32_t column) {
    if (line < 1 || column < 1) return ' ';
    const ShortString& text = lineAt(line);
    if (column > static_cast<std::int32_t>(text.size())) return ' ';
    return static_cast<std::uint8_t>(text[column - 1]);
}

void ReportWindow::redraw() {
    redrawText();
    drawLineRuler();
    drawColumnRuler();
}

void ReportWindow::redrawText() {
    TextScreen& screen = rt_.platform.screen;
    for (int r = 0; r < height; ++r) {
        const int row = firstTextRow + r;
        fillArea(rt_, ' ', textColour, firstTextColumn, row, lastScreenColumn, row, false);
        if (left_ >= 256) continue;
        const ShortString& text = slot(top_ + r);
        Cell* cells = screen.rowCells(row);
        const std::int32_t last = std::min<std::int32_t>(right(), static_cast<std::int32_t>(text.size()));
        for (std::int32_t c = left_; c <= last; ++c)
            cells[firstTextColumn + (c - left_) - 1].ch = static_cast<std::uint8_t>(text[c - 1]);
    }
    shownCursorCol_ = 0;
    shownCursorRow_ = 0;
    if (marksShown && repaintMarks) repaintMarks();
}

void ReportWindow::drawLineRuler() {
    fillArea(rt_, ' ', rulerColour, 2, firstTextRow, lineRulerColumn, firstTextRow + height - 1, false);
    for (int r = 0; r < height; ++r) {
        const std::int32_t line = top_ + r;
        const int row = firstTextRow + r;
        if (!isMarkedNumber(line)) {
            writeAt(rt_, lineRulerColumn, row, ShortString(1, static_cast<char>(rulerTeeRight)), rulerColour, false);
            continue;
        }
        ShortString number = intText(line);
        if (number.size() <= 4) {
            number = intTextPadded(line, 4, ' ') + static_cast<char>(rulerCross);
        } else {
            // Five digits and more take the mark's place; the lowest five are shown.
            number = number.substr(number.size() - 5);
        }
        writeAt(rt_, 2, row, number, rulerColour, false);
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
    fillArea(rt_, ' ', rulerColour, 2, columnNumberRow, lastScreenColumn, columnRulerRow, false);
    writeAt(rt_, 2, columnNumberRow, numbers, rulerColour, false);
    writeAt(rt_, lineRulerColumn, columnRulerRow, ShortString(1, static_cast<char>(rulerCorner)), rulerColour, false);
    writeAt(rt_, firstTextColumn, columnRulerRow, marks, rulerColour, false);
    shownCursorCol_ = 0;
}

void ReportWindow::paintRectangle(std::uint8_t attribute, std::int32_t firstColumn, std::int32_t firstLine,
                                  std::int32_t lastColumn, std::int32_t lastLine) {
    const std::int32_t l1 = std::max(firstLine, top_);
    const std::int32_t l2 = std::min(lastLine, bottom());
    const std::int32_t c1 = std::max(firstColumn, left_);
    const std::int32_t c2 = std::min(lastColumn, right());
    if (l1 > l2 || c1 > c2) return;
    setAreaAttribute(rt_, attribute, firstTextColumn + (c1 - left_), firstTextRow + (l1 - top_),
                     firstTextColumn + (c2 - left_), firstTextRow + (l2 - top_), false);
}

void ReportWindow::showStatus(const ShortString& text) {
    fillArea(rt_, ' ', statusColour, 2, statusRow, lastScreenColumn, statusRow, false);
    writeAt(rt_, 3, statusRow, cutTo(text, lastScreenColumn - 2), statusColour, false);
}

void ReportWindow::showCursor() {
    const std::uint8_t plain = attributeAt(rt_, lineRulerColumn, columnRulerRow, false);
    if (shownCursorRow_ != 0) setCellAttribute(rt_, plain, lineRulerColumn, shownCursorRow_, false);
    if (shownCursorCol_ != 0) setCellAttribute(rt_, plain, shownCursorCol_, columnRulerRow, false);
    shownCursorRow_ = firstTextRow + (cursorLine_ - top_);
    shownCursorCol_ = firstTextColumn + (cursorColumn_ - left_);
    setCellAttribute(rt_, cursorRulerAttribute, lineRulerColumn, shownCursorRow_, false);
    setCellAttribute(rt_, cursorRulerAttribute, shownCursorCol_, columnRulerRow, false);
    placeCursor(rt_, shownCursorCol_, shownCursorRow_, false);
}

bool ReportWindow::insideBounds(const MarkArea& area) const {
    return cursorLine_ >= area.boundFirstLine && cursorLine_ <= area.boundLastLine &&
           cursorColumn_ >= area.boundFirstColumn && cursorColumn_ <= area.boundLastColumn;
}

void ReportWindow::moveCursor(std::int32_t dy, std::int32_t dx) {
    const std::int32_t oldLeft = left_;
    cursorColumn_ += dx;
    const std::int32_t target = cursorLine_ + dy;
    if (target < top_) {
        // Above line 1 the window goes to the top and the cursor keeps its row.
        scrollBack(target < 1 ? top_ - 1 : -dy);
    } else if (target > bottom()) {
        scrollForward(dy);
    } else {
        cursorLine_ = target;
    }
    if (cursorColumn_ < left_) {
        if (cursorColumn_ >= 1) {
            left_ = std::max<std::int32_t>(left_ + dx, 1);
        } else {
            left_ = 1;
            cursorColumn_ = 1;
        }
    } else if (cursorColumn_ > right()) {
        left_ += dx;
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
    const std::int32_t l1 = cursorLine_, c1 = cursorColumn_;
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
        paintRectangle(a.restoreAttribute, a.firstColumn, a.firstLine, cursorColumn_, cursorLine_);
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
    const bool selecting = a.mode == MarkMode::selectRecord || a.mode == MarkMode::removeLines;
    showing = true;
    anchorSet_ = false;
    painted_ = false;
    mouseDown_ = false;
    dragging_ = false;
    drawColumnRuler();
    drawLineRuler();
    // A definition in progress has painted its marks already.
    if (selecting || !marksShown) redrawText();
    ::setCursorShape(rt_, 2);
    showStatus(a.firstInstruction);

    for (;;) {
        showCursor();
        const Input in = readInput(rt_);
        const std::optional<KeyCode> out = in.isMouse ? actOnMouse(a, in.mouse) : act(a, in.key, 0, 0);
        if (out) return *out;
    }
}

// The mouse does what the keys would: a press moves the cursor to the cell,
// a drag from there is Ins where it began and moves the cursor along, the
// release is Enter where it ends. In record selection the drag selects the
// record where it began; the rest of it is ignored.
std::optional<KeyCode> ReportWindow::actOnMouse(MarkArea& a, const MouseEvent& m) {
    using A = MouseEvent::Action;
    const std::int32_t line = top_ + (m.row - firstTextRow);
    const std::int32_t column = left_ + (m.column - firstTextColumn);
    switch (m.action) {
    case A::wheelDown:
    case A::wheelUp:
        scrollByWheel(a, m.action == A::wheelDown ? wheelLines : -wheelLines);
        return std::nullopt;
    case A::press: {
        const bool inText = m.column >= firstTextColumn && m.column <= lastScreenColumn && m.row >= firstTextRow &&
                            m.row < firstTextRow + height;
        if (m.button != MouseEvent::Button::left || !inText) return std::nullopt;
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
        return moveTo(a, line, column);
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

// Into the window, as the keys move the cursor; a cell beyond its edge
// scrolls it by one line or column, as a cursor key at the edge does.
std::optional<KeyCode> ReportWindow::moveTo(MarkArea& a, std::int32_t line, std::int32_t column) {
    const std::int32_t inLine = std::clamp(line, top_, bottom());
    const std::int32_t inColumn = std::clamp(column, left_, right());
    if (std::optional<KeyCode> out = act(a, 0, inLine - cursorLine_, inColumn - cursorColumn_)) return out;
    const std::int32_t dy = line > inLine ? 1 : line < inLine ? -1 : 0;
    const std::int32_t dx = column > inColumn ? 1 : column < inColumn ? -1 : 0;
    if (dy != 0 || dx != 0) return act(a, 0, dy, dx);
    return std::nullopt;
}

// The text moves under the cursor, which keeps its place in the window;
// a mark in progress stops at its bounds.
void ReportWindow::scrollByWheel(MarkArea& a, std::int32_t lines) {
    const std::int32_t oldTop = top_;
    if (lines > 0) {
        if (anchorSet_) lines = std::min(lines, std::max<std::int32_t>(0, a.boundLastLine - cursorLine_));
        scrollForward(lines);
    } else {
        std::int32_t back = std::min(-lines, top_ - 1);
        if (anchorSet_) back = std::min(back, cursorLine_ - a.firstLine);
        if (back > 0) scrollBack(back);
    }
    if (top_ != oldTop) painted_ = false;
    if (anchorSet_) paintMarked(a);
}

// One key, or (key 0) a move of the cursor by dy lines and dx columns; the
// key that ends the marking when it does.
std::optional<KeyCode> ReportWindow::act(MarkArea& a, KeyCode key, std::int32_t dy, std::int32_t dx) {
    const bool selecting = a.mode == MarkMode::selectRecord || a.mode == MarkMode::removeLines;
    auto isExitKey = [&a](KeyCode k) {
        if (k > 0 && k < 256) return a.exitKeys.test(static_cast<std::size_t>(k));
        if (k < 0 && k > -256) return a.extendedExitKeys.test(static_cast<std::size_t>(-k));
        return false;
    };

    bool refused = false;
    switch (key) {
    case Key::Tab: dx = 10; break;
    case Key::ShiftTab: dx = -10; break;
    case Key::Esc:
        ::setCursorShape(rt_, 1);
        a.key = key;
        return key;
    case keyWindowBottom: dy = bottom() - cursorLine_; break;
    case keyWindowTop: dy = top_ - cursorLine_; break;
    case Key::CtrlRight: dx = static_cast<std::int32_t>(lineAt(cursorLine_).size()) - cursorColumn_; break;
    case Key::CtrlLeft: dx = 1 - cursorColumn_; break;
    case keyNextWord:
    case keyNextWordLetter: dx = nextWordStart(lineAt(cursorLine_), cursorColumn_) - cursorColumn_; break;
    case keyPreviousWord:
    case keyPreviousWordLetter: dx = previousWordStart(lineAt(cursorLine_), cursorColumn_) - cursorColumn_; break;
    case Key::Del:
        if (a.mode == MarkMode::selectRecord || (a.mode == MarkMode::removeLines && !anchorSet_)) {
            anchorSet_ = true;
            a.firstLine = cursorLine_;
            a.firstColumn = cursorColumn_;
        }
        break;
    case Key::Ins:
        if (!anchorSet_ || a.mode == MarkMode::selectRecord) {
            const bool kept = a.mode != MarkMode::removeLines || !a.lineKept || a.lineKept(cursorLine_);
            if (insideBounds(a) && kept) {
                if (a.mode != MarkMode::selectRecord) {
                    anchorSet_ = true;
                    ::setCursorShape(rt_, 2);
                    showStatus(a.secondInstruction);
                }
                a.firstLine = cursorLine_;
                a.firstColumn = cursorColumn_;
                if (a.mode == MarkMode::selectRecord)
                    paintRectangle(a.restoreAttribute, cursorColumn_, cursorLine_,
                                   cursorColumn_ + a.recordWidth - 1, cursorLine_ + a.recordHeight - 1);
                painted_ = false;
                paintedLine_ = cursorLine_;
                paintedColumn_ = cursorColumn_;
            } else {
                ShortString message = selecting ? "Invalid cursor position" : "Field outside record";
                if (cursorLine_ > a.boundLastLine && !a.beyondLastLineMessage.empty())
                    message = a.beyondLastLineMessage;
                pressAnyKey(rt_, message, ",");
                refused = true;
            }
        } else {
            showStatus(a.firstInstruction);
            unpaintMarked(a);
            anchorSet_ = false;
            ::setCursorShape(rt_, 2);
        }
        break;
    case Key::PgDn: dy = height; break;
    case Key::Down: dy = 1; break;
    case Key::PgUp: dy = -height; break;
    case Key::Up: dy = -1; break;
    case Key::Right: dx = 1; break;
    case Key::Left: dx = -1; break;
    case Key::End:
        dy = bottom() - cursorLine_;
        dx = right() - cursorColumn_;
        break;
    case Key::Home:
        dy = top_ - cursorLine_;
        dx = left_ - cursorColumn_;
        break;
    case Key::F1: showHelp(rt_, a.helpContext + (anchorSet_ ? 1 : 0)); break;
    default: break;
    }

    if (anchorSet_) {
        dy = std::clamp(dy, std::min<std::int32_t>(0, a.firstLine - cursorLine_),
                        std::max<std::int32_t>(0, a.boundLastLine - cursorLine_));
        dx = std::clamp(dx, std::min<std::int32_t>(0, a.firstColumn - cursorColumn_),
                        std::max<std::int32_t>(0, a.boundLastColumn - cursorColumn_));
    }
    if (cursorColumn_ + dx > lastColumnNamed) dx = lastColumnNamed - cursorColumn_;

    const std::int32_t oldTop = top_, oldLeft = left_;
    moveCursor(dy, dx);
    if (top_ != oldTop || left_ != oldLeft) painted_ = false;  // the text was drawn anew

    if (anchorSet_ && key != Key::Del) paintMarked(a);

    if (!selecting && key > 0 && isExitKey(key) && !insideBounds(a)) {
        pressAnyKey(rt_, "Error : end of field outside record", ",");
        return std::nullopt;
    }
    if (!refused && isExitKey(key) && (anchorSet_ || a.mode == MarkMode::selectRecord)) {
        a.lastLine = cursorLine_;
        a.lastColumn = cursorColumn_;
        ::setCursorShape(rt_, 1);
        a.key = key;
        return key;
    }
    return std::nullopt;
}
