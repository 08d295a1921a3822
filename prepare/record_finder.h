#pragma once
#include <cstdint>
#include <vector>

#include "common/text_utils.h"
#include "prepare/layout_file.h"
#include "prepare/report_reader.h"

// Walks the report from line 1 down and hands out the records a layout
// with patterns finds: lines removed by their look are left out, heading
// lines are kept for their fields, and a record starts at each line of
// the record's look (without a look: at the next line left, as records by
// position do). Lines between records are skipped.
class RecordFinder {
public:
    RecordFinder(ReportReader& reader, const LayoutPatterns& patterns, std::int32_t height);

    // The next record's report lines, `height` of them; a line the record
    // lacks is 0, which reads as an empty line. False at the end of the report.
    bool next(std::vector<std::int32_t>& lines);
    // The last line seen of heading k's look; empty before the first.
    const ShortString& headingLine(std::size_t k) const { return headingLines_[k]; }
    // The same line's cells, when the report is read as Unicode.
    const LineCells& headingCells(std::size_t k) const { return headingCells_[k]; }

private:
    enum class Look : std::uint8_t { removed, heading, start, other };
    // keepHeadings: a heading line's text is kept for its fields.
    Look lookOf(std::int32_t line, bool keepHeadings);

    ReportReader& reader_;
    const LayoutPatterns& patterns_;
    const std::size_t height_;
    std::vector<ShortString> headingLines_;
    std::vector<LineCells> headingCells_;
    ShortString unfed_;
    std::int32_t line_ = 1;
};
