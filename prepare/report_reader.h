#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/report_text.h"
#include "common/text_utils.h"

struct Runtime;
class ReportCharacterLooks;

// A line of a report read as Unicode: its characters as UTF-8, and where
// the character of each column starts among them. A character that a
// terminal shows two columns wide takes two columns, the second of them
// empty; a combining mark or a character of no width belongs to the column
// before it; a TAB gives blanks up to the next multiple of 8 columns. A
// byte that starts no well-formed character is shown as U+FFFD, a column
// of its own; characters of no width before the first column are left out
// (a terminal shows nothing of them), so a line of them only has no cells.
struct LineCells {
    std::string text;
    // columns() + 1 offsets into text: column c (from 1) is
    // text[starts[c - 1], starts[c]); the last one is text.size().
    std::vector<std::uint32_t> starts{0};

    std::int32_t columns() const { return static_cast<std::int32_t>(starts.size()) - 1; }
    // The right half of a wide character: a column with no text of its own.
    bool secondHalf(std::int32_t column) const {
        return column >= 1 && column <= columns() && starts[column - 1] == starts[column];
    }
    // The text of columns first..last, clipped to the line (empty beyond it).
    std::string_view columnsText(std::int32_t first, std::int32_t last) const {
        first = first < 1 ? 1 : first;
        last = last > columns() ? columns() : last;
        if (first > last) return {};
        return std::string_view(text).substr(starts[first - 1], starts[last] - starts[first - 1]);
    }
    void clear() {
        text.clear();
        starts.assign(1, 0);
    }
};

// The report read through rt.bufferedInput in both directions, 15 lines at
// a time: the lines top ... top + 14 are held, as code page 437 characters
// without their line ends. Below the end of the report come empty lines.
// A line keeps its first longestLine columns.
class ReportReader {
public:
    static constexpr int height = 15;
    static constexpr int longestLine = longestReportLine;  // a longer line is cut

    explicit ReportReader(Runtime& rt);
    ~ReportReader();
    ReportReader(const ReportReader&) = delete;
    ReportReader& operator=(const ReportReader&) = delete;

    // Opens the report as rt.bufferedInput and reads it through once to
    // learn how its text is read (as UTF-8 or byte by byte); false when it
    // cannot be opened. A report opened otherwise is read byte by byte.
    bool openReport(const ShortString& name);
    const ReportScan& scan() const { return scan_; }
    // Whether the report is read as Unicode: it is UTF-8 and holds a
    // character that code page 437 lacks. Then every line held has its
    // cells, and the line of code page 437 characters has one character
    // for each column of the cells (a look-alike where the page lacks it).
    bool unicode() const { return unicode_; }
    // The cells of a line held (lineAt brings it in); empty cells when
    // the report is not read as Unicode.
    const LineCells& cellsAt(std::int32_t line) {
        lineAt(line);
        if (!unicode_ || line < top_ || line > bottom()) return emptyCells_;
        return cells_[slotIndex(line)];
    }

    // Back to line 1; the first 15 lines read anew.
    void reset();
    // The lines held move down (forward) or up (back) the report by n; false
    // when they stay (n not above 0, or back from line 1).
    bool scrollForward(std::int32_t n);
    bool scrollBack(std::int32_t n);
    // Brings the line into the lines held: an empty line before line 1 and
    // below the end of the report.
    const ShortString& lineAt(std::int32_t line) {
        if (line >= top_ && line <= bottom()) return slot(line);
        return bringIn(line);
    }
    // Brings the line in and tells whether the report ended before it: for
    // a report of fewer than 15 lines, when the line is beyond its last;
    // otherwise when bringing the line in read past the end of the report.
    bool endedBefore(std::int32_t line) {
        lineAt(line);
        return initialPastEnd_ > 0 ? line > height - initialPastEnd_ : pastEndLines_ > 0;
    }

    std::int32_t top() const { return top_; }
    std::int32_t bottom() const { return top_ + height - 1; }
    // Empty lines read beyond the end of the report; 0 inside it.
    std::int32_t pastEndLines() const { return pastEndLines_; }
    // pastEndLines right after reset: above 0 exactly when the report has
    // fewer than 15 lines (then it has 15 - initialPastEnd lines).
    std::int32_t initialPastEnd() const { return initialPastEnd_; }

private:
    void readLineInto(ShortString& line, LineCells& cells);
    void readLineText(ShortString& line, LineCells& cells);
    void readUnicodeLine(ShortString& line, LineCells& cells);
    void readLineRest(ShortString& line);
    void appendCharacters(ReportLineBuilder& put);
    void readPreviousLineInto(ShortString& line, LineCells& cells);
    std::uint8_t byteAt(std::int32_t position);
    const ShortString& bringIn(std::int32_t line);
    int slotIndex(std::int32_t line) const {
        const int k = ring_ + static_cast<int>(line - top_);
        return k < height ? k : k - height;
    }
    // A line held.
    ShortString& slot(std::int32_t line) { return lines_[slotIndex(line)]; }

    Runtime& rt_;
    std::array<ShortString, height> lines_;  // a ring: slot ring_ holds line top_
    int ring_ = 0;
    ShortString discard_;
    LineCells discardCells_;
    ShortString raw_;  // bytes of a line that are not its characters as they are
    ReportScan scan_;
    bool plain_ = false;       // every line is its bytes, none too many, no TAB among them
    bool wholeLines_ = false;  // a UTF-8 line without TAB may be decoded whole where it lies
    Utf8ToCp437 decoder_;
    const ShortString empty_;
    bool unicode_ = false;
    std::array<LineCells, height> cells_;  // the ring's lines as Unicode, slot by slot
    std::unique_ptr<ReportCharacterLooks> looks_;
    const LineCells emptyCells_;
    std::int32_t top_ = 1;
    std::int32_t pastEndLines_ = 0;
    std::int32_t initialPastEnd_ = 0;
};

// What the user is told about a report just opened: the characters that
// code page 437 lacks (kept, in a record file of kind 2) and the lines
// cut; empty when there is nothing.
ShortString reportNotice(const ReportScan& scan);
