#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "common/report_text.h"
#include "common/text_utils.h"
#include "platform/keys.h"

struct Runtime;

// The way out of the window, the selection and the extraction: when set it
// is called first (a test may throw from it), then endPreparation(rt).
using EndPreparation = std::function<void()>;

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
    CharSet exitKeys;          // characters (positive KeyCodes) that end the marking
    CharSet extendedExitKeys;  // scan codes: a negative KeyCode k ends it when -k is here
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
    KeyCode key = 0;  // out: the key that ended the marking
};

// The report under a column ruler and beside a line ruler, read through
// rt.bufferedInput in both directions; only 15 lines are held.
class ReportWindow {
public:
    static constexpr int height = 15;
    static constexpr int width = 73;          // columns shown
    static constexpr int longestLine = longestReportLine;  // a longer line is cut
    static constexpr int firstTextColumn = 7;
    static constexpr int firstTextRow = 7;

    explicit ReportWindow(Runtime& rt);
    ReportWindow(const ReportWindow&) = delete;
    ReportWindow& operator=(const ReportWindow&) = delete;

    // Opens the report as rt.bufferedInput and reads it through once to
    // learn how its text is read (as UTF-8 or byte by byte); false when it
    // cannot be opened. A report opened otherwise is read byte by byte.
    bool openReport(const ShortString& name);
    const ReportScan& scan() const { return scan_; }

    // Back to line 1, column 1; the first 15 lines read anew.
    void reset();
    // The line at the read position; advances past it and its line end.
    ShortString readNextLine();
    // The line before the read position; moves back to its start.
    ShortString readPreviousLine();
    void scrollForward(std::int32_t n);
    void scrollBack(std::int32_t n);
    // Brings the line into the window; a blank beyond its end, before
    // line 1 or column 1, and below the end of the report.
    std::uint8_t charAt(std::int32_t line, std::int32_t column);
    // Brings the line into the window.
    const ShortString& lineAt(std::int32_t line) {
        if (line >= top_ && line <= bottom()) return slot(line);
        return bringIntoWindow(line);
    }

    void redraw();  // text and both rulers
    void redrawText();
    void drawLineRuler();
    void drawColumnRuler();
    // Sets the attribute of the part of the report rectangle that is shown.
    void paintRectangle(std::uint8_t attribute, std::int32_t firstColumn, std::int32_t firstLine,
                        std::int32_t lastColumn, std::int32_t lastLine);
    void showStatus(const ShortString& text);

    // The cursor tool; returns the key that ended it (also in area.key).
    KeyCode markArea(MarkArea& area);

    // Ends the program after a message that the caller has shown.
    [[noreturn]] void endProgram();

    std::int32_t top() const { return top_; }
    std::int32_t bottom() const { return top_ + height - 1; }
    std::int32_t left() const { return left_; }
    std::int32_t right() const { return left_ + width - 1; }
    std::int32_t cursorLine() const { return cursorLine_; }
    std::int32_t cursorColumn() const { return cursorColumn_; }
    // Empty lines read beyond the end of the report; 0 inside it.
    std::int32_t pastEndLines() const { return pastEndLines_; }
    // pastEndLines right after reset: above 0 exactly when the report has
    // fewer than 15 lines (then it has 15 - initialPastEnd lines).
    std::int32_t initialPastEnd() const { return initialPastEnd_; }

    bool showing = false;     // screen updates on
    bool marksShown = false;  // a definition or selection shows marks that a scroll must repaint
    // Paints the marks of the definition or selection in progress; called
    // after each redraw of the text while marksShown.
    std::function<void()> repaintMarks;
    EndPreparation endPreparation;

private:
    void readLineInto(ShortString& line);
    void readLineText(ShortString& line);
    void readLineRest(ShortString& line);
    void appendCharacters(ReportLineBuilder& put);
    void readPreviousLineInto(ShortString& line);
    std::uint8_t byteAt(std::int32_t position);
    const ShortString& bringIntoWindow(std::int32_t line);
    // A line in the window.
    ShortString& slot(std::int32_t line) {
        const int k = ring_ + static_cast<int>(line - top_);
        return lines_[k < height ? k : k - height];
    }
    void showCursor();
    void moveCursor(std::int32_t dy, std::int32_t dx);
    std::optional<KeyCode> act(MarkArea& area, KeyCode key, std::int32_t dy, std::int32_t dx);
    std::optional<KeyCode> actOnMouse(MarkArea& area, const MouseEvent& m);
    std::optional<KeyCode> moveTo(MarkArea& area, std::int32_t line, std::int32_t column);
    void scrollByWheel(MarkArea& area, std::int32_t lines);
    void paintMarked(const MarkArea& area);
    void unpaintMarked(const MarkArea& area);
    bool insideBounds(const MarkArea& area) const;

    Runtime& rt_;
    std::array<ShortString, height> lines_;  // a ring: slot ring_ holds line top_
    int ring_ = 0;
    ShortString discard_;
    ShortString raw_;  // bytes of a line that are not its characters as they are
    ReportScan scan_;
    bool plain_ = false;  // every line is its bytes, at most 254 of them, no TAB among them
    bool wholeLines_ = false;  // a UTF-8 line without TAB may be decoded whole where it lies
    Utf8ToCp437 decoder_;
    const ShortString empty_;
    std::int32_t top_ = 1;
    std::int32_t left_ = 1;
    std::int32_t cursorLine_ = 1;
    std::int32_t cursorColumn_ = 1;
    std::int32_t pastEndLines_ = 0;
    std::int32_t initialPastEnd_ = 0;
    // Cursor-tool state.
    bool anchorSet_ = false;
    bool painted_ = false;  // the marked area is on screen up to the painted corner
    std::int32_t paintedLine_ = 0;
    std::int32_t paintedColumn_ = 0;
    bool mouseDown_ = false;  // the left button went down on the text and is held
    bool dragging_ = false;   // and the mouse moved since
    int shownCursorCol_ = 0;  // screen cells whose ruler marks show the cursor
    int shownCursorRow_ = 0;
};

// Where Alt+Right and Alt+Left take the cursor on a line: the first column
// of the next word (a run of non-blank characters), or the line's last
// character when no word follows; the first column of the word the cursor
// is in or of the one before, or column 1.
std::int32_t nextWordStart(const ShortString& line, std::int32_t column);
std::int32_t previousWordStart(const ShortString& line, std::int32_t column);

// What the user is told about a report just opened: the characters that
// code page 437 lacks and the lines cut; empty when there is nothing.
ShortString reportNotice(const ReportScan& scan);
