#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "common/text_utils.h"
#include "platform/keys.h"
#include "platform/text_screen.h"
#include "prepare/qvcarve.h"
#include "prepare/report_reader.h"

struct Runtime;

// What the cursor tool marks.
enum class MarkMode : std::uint8_t { record = 0, field = 1, selectRecord = 2, removeLines = 3 };

// Arguments and results of ReportWindow::markArea. Lines and columns are
// absolute report coordinates (1-based).
struct MarkArea {
    MarkMode mode = MarkMode::record;
    std::uint8_t markAttribute = 0x07;
    std::uint8_t restoreAttribute = 0x07;
    // Where a corner may be set.
    std::int32_t boundFirstLine = 1;
    std::int32_t boundFirstColumn = 1;
    std::int32_t boundLastLine = 32767;
    std::int32_t boundLastColumn = 32767;
    // Out: the marked rectangle; Esc leaves them as they were.
    std::int32_t firstLine = 0;
    std::int32_t firstColumn = 0;
    std::int32_t lastLine = 0;
    std::int32_t lastColumn = 0;
    CharSet exitKeys;               // characters (positive KeyCodes) that end the marking
    CharSet extendedExitKeys;       // scan codes: a negative KeyCode k ends it when -k is here
    ShortString firstInstruction;   // status line while no corner is set
    ShortString secondInstruction;  // status line once the first corner is set
    int helpContext = 0;            // F1 shows this, plus 1 once the first corner is set
    // selectRecord: the record rectangle painted at the cursor on Ins.
    std::int32_t recordHeight = 1;
    std::int32_t recordWidth = 1;
    // removeLines: a block cannot start on a line that is not kept.
    std::function<bool(std::int32_t)> lineKept;
    // When set: shown instead of "Invalid cursor position" or "Field outside
    // record" when Ins is pressed below boundLastLine.
    ShortString beyondLastLineMessage;
    // When set: paints what the caller marked over the report (the record
    // and its fields, the selection) after each redraw of the text while
    // marking. In modes record and field these marks are on screen already,
    // so the text is not drawn anew at the start.
    std::function<void()> paintMarks;
    KeyCode key = 0;  // out: the key that ended the marking
};

// The report under a column ruler and beside a line ruler, with the cursor
// tool; it shows the lines its reader holds.
class ReportWindow {
public:
    static constexpr int height = ReportReader::height;
    static constexpr int width = 73;  // columns shown
    static constexpr int firstTextColumn = 7;
    static constexpr int firstTextRow = 7;

    ReportWindow(Runtime& rt, ReportReader& reader, EndPreparation end = {});
    ReportWindow(const ReportWindow&) = delete;
    ReportWindow& operator=(const ReportWindow&) = delete;

    // Back to line 1, column 1; the first 15 lines read anew.
    void reset();

    void redrawText();
    void drawLineRuler();
    void drawColumnRuler();
    // Sets the attribute of the part of the report rectangle that is shown.
    void paintRectangle(std::uint8_t attribute, std::int32_t firstColumn, std::int32_t firstLine,
                        std::int32_t lastColumn, std::int32_t lastLine);

    // The cursor tool; returns the key that ended it (also in area.key).
    KeyCode markArea(MarkArea& area);
    // Moves the cursor as the arrow keys would, the window scrolling along.
    void moveCursorBy(std::int32_t dy, std::int32_t dx) { moveCursor(dy, dx, false); }

    // Ends the program after a message that the caller has shown.
    [[noreturn]] void endProgram();

    ReportReader& reader() const { return reader_; }

    std::int32_t top() const { return reader_.top(); }
    std::int32_t bottom() const { return reader_.bottom(); }
    std::int32_t left() const { return left_; }
    std::int32_t right() const { return left_ + width - 1; }
    std::int32_t cursorLine() const { return top() + cursorRow_; }
    std::int32_t cursorColumn() const { return cursorColumn_; }

private:
    void scrollForward(std::int32_t n);
    void scrollBack(std::int32_t n);
    void showCursor();
    void moveCursor(std::int32_t dy, std::int32_t dx, bool leastScroll);
    std::optional<KeyCode> act(MarkArea& area, KeyCode key, std::int32_t dy, std::int32_t dx);
    void moveOfKey(KeyCode key, std::int32_t& dy, std::int32_t& dx);
    void setCornerForDel(MarkArea& area);
    bool setOrDropCorner(MarkArea& area);
    bool setCorner(MarkArea& area);
    void keepInsideMark(const MarkArea& area, std::int32_t& dy, std::int32_t& dx) const;
    std::optional<KeyCode> endOfMarking(MarkArea& area, KeyCode key, bool refused);
    std::optional<KeyCode> leave(MarkArea& area, KeyCode key);
    std::optional<KeyCode> actOnMouse(MarkArea& area, const MouseEvent& m);
    std::optional<KeyCode> dragTo(MarkArea& area, int screenColumn, int screenRow);
    std::optional<KeyCode> moveTo(MarkArea& area, std::int32_t line, std::int32_t column);
    void scrollByWheel(MarkArea& area, std::int32_t lines);
    void paintMarked(const MarkArea& area);
    void unpaintMarked(const MarkArea& area);
    bool insideBounds(const MarkArea& area) const;

    Runtime& rt_;
    ReportReader& reader_;
    const EndPreparation end_;
    std::int32_t left_ = 1;
    std::int32_t cursorRow_ = 0;  // the cursor's line less top: a scroll keeps the cursor's row
    std::int32_t cursorColumn_ = 1;
    // Cursor-tool state.
    const MarkArea* marking_ = nullptr;  // the marking in progress, whose marks a redraw of the text repaints
    bool anchorSet_ = false;
    bool painted_ = false;  // the marked area is on screen up to the painted corner
    std::int32_t paintedLine_ = 0;
    std::int32_t paintedColumn_ = 0;
    bool mouseDown_ = false;  // the left button went down on the text and is held
    bool dragging_ = false;   // and the mouse moved since
    bool edgeHeld_ = false;   // to the screen cell of the last drag, beyond the window's edge
    int dragColumn_ = 0;
    int dragRow_ = 0;
    int shownCursorCol_ = 0;  // screen cells whose ruler marks show the cursor
    int shownCursorRow_ = 0;
};

// Fills the window's cells on a screen row (its 80 cells, blank) with the
// columns from left on of a line read as Unicode: the characters of the
// columns, wide ones over two cells, with the code page 437 stand-ins of
// the columns (standIns, one for each column; beyond it the character's own
// byte or '?') beneath. A wide character cut by the window's left edge
// leaves a blank, one cut by its right edge shows its stand-in.
void drawLineCells(Cell* row, const LineCells& line, const ShortString& standIns, std::int32_t left);

// The status line on row 24: the current instruction.
void showStatus(Runtime& rt, const ShortString& text);

// Where Alt+Right and Alt+Left take the cursor on a line: the first column
// of the next word (a run of non-blank characters), or the line's last
// character when no word follows; the first column of the word the cursor
// is in or of the one before, or column 1.
std::int32_t nextWordStart(const ShortString& line, std::int32_t column);
std::int32_t previousWordStart(const ShortString& line, std::int32_t column);
