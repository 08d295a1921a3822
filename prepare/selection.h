#pragma once
#include <cstdint>
#include <vector>

#include "common/text_utils.h"

struct Runtime;
struct RecordLayout;
class ReportWindow;

// One element of the selection: a selected record's top-left corner
// (modes 'M', 'S') or a removed block of lines (modes 'N', 'T').
struct SelectionEntry {
    std::int16_t first = 0;   // record line, or first removed line
    std::int16_t second = 0;  // record column, or last removed line
    bool operator==(const SelectionEntry&) const = default;
};

// Selected records keep the order in which they were made; removed blocks
// are kept sorted by first, then second, and may overlap.
class SelectionList {
public:
    // The selection file stores 16-bit numbers: no line beyond this.
    static constexpr std::int32_t lastStorableLine = 32767;

    // sorted: a removed block, placed in order; otherwise appended.
    void add(bool sorted, std::int16_t first, std::int16_t second);
    // Removes the first element with this first (and, when matchSecond, this
    // second) value; true when one was removed.
    bool remove(bool matchSecond, std::int16_t first, std::int16_t second);
    void release();

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    const std::vector<SelectionEntry>& entries() const { return entries_; }

    // Is the line inside some removed block? Fast for lines asked in
    // ascending order.
    bool lineRemoved(std::int32_t line);

private:
    void mergeBlocks();

    std::vector<SelectionEntry> entries_;
    // Removed blocks merged into disjoint, ascending ranges.
    struct Range {
        std::int32_t first, last;
    };
    std::vector<Range> merged_;
    bool mergedValid_ = false;
    std::size_t hint_ = 0;
};

// The description name with its last character replaced by "X".
ShortString selectionFileName(const ShortString& descriptionName);

// Empties the list and reads the selection file into it (removed blocks
// sorted when sorted is true). A missing file gives an empty list. False
// after "Disk read error" was shown: the caller ends the program.
bool loadSelection(Runtime& rt, const ShortString& fileName, bool sorted, SelectionList& list);
// Writes the list to the selection file. False after "Disk write error".
bool saveSelection(Runtime& rt, const ShortString& fileName, const SelectionList& list);

// The interactive dialogs. Record selection ends the program through
// window.endProgram when nothing was selected.
void selectRecords(Runtime& rt, ReportWindow& window, const RecordLayout& layout, SelectionList& list);
void removeLines(Runtime& rt, ReportWindow& window, const RecordLayout& layout, SelectionList& list);

// Paints the selected records (with their fields) or the removed lines that
// are shown; what the window calls after each redraw during the dialogs.
void repaintSelection(Runtime& rt, ReportWindow& window, const RecordLayout& layout, SelectionList& list);
