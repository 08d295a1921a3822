/*
 * Splits a report into records in one forward pass, sorting each line by the layout's patterns.
 * next skips to a line that can begin a record, then gathers line numbers up to the height; lookOf
 * does the sorting for both steps. When asked to, lookOf also stores heading lines, which stay
 * until a later line of the same look replaces them. The position never moves back, so each record
 * is handed out once.
 */
#include "prepare/record_finder.h"

#include <algorithm>

#include "prepare/report_reader.h"

RecordFinder::RecordFinder(ReportReader& reader, const LayoutPatterns& patterns, std::int32_t height)
    : reader_(reader), patterns_(patterns), height_(static_cast<std::size_t>(height)),
      headingLines_(patterns.headings.size()), headingCells_(patterns.headings.size()) {}

namespace {
// The cells without the first n columns.
LineCells withoutFirstColumns(const LineCells& cells, std::size_t n) {
    if (n == 0 || cells.columns() == 0) return cells;
    n = std::min<std::size_t>(n, static_cast<std::size_t>(cells.columns()));
    LineCells rest;
    const std::uint32_t from = cells.starts[n];
    rest.text = cells.text.substr(from);
    rest.starts.clear();
    // Offsets are counted anew from the shortened text, the closing one included: starts 0, 1, 2,
    // 4 with n = 1 become 0, 1, 3.
    for (std::size_t c = n; c < cells.starts.size(); ++c) rest.starts.push_back(cells.starts[c] - from);
    return rest;
}
}  // namespace

// A form feed that begins a page is not part of its first line's look.
RecordFinder::Look RecordFinder::lookOf(std::int32_t lineNumber, bool keepHeadings) {
    const ShortString& line = reader_.lineAt(lineNumber);
    std::size_t feeds = 0;
    if (!line.empty() && line[0] == '\f') {
        // For a line of form feeds alone the search gives npos; min turns that into the line's
        // size, leaving an empty text.
        feeds = std::min(line.find_first_not_of('\f'), line.size());
        unfed_.assign(line, feeds);
    }
    const ShortString& text = feeds > 0 ? unfed_ : line;
    // The order decides when several looks match: removed wins over heading, and heading over
    // start.
    for (const LinePattern& p : patterns_.removed)
        if (p.matches(text)) return Look::removed;
    bool heading = false;
    // No stop at the first match: one line can serve several headings.
    for (std::size_t k = 0; k < patterns_.headings.size(); ++k) {
        if (!patterns_.headings[k].line.matches(text)) continue;
        if (keepHeadings) {
            headingLines_[k] = text;
            if (reader_.unicode()) headingCells_[k] = withoutFirstColumns(reader_.cellsAt(lineNumber), feeds);
        }
        heading = true;
    }
    if (heading) return Look::heading;
    if (!patterns_.findsRecords) return Look::other;
    return patterns_.recordStart.matches(text) ? Look::start : Look::other;
}

bool RecordFinder::next(std::vector<std::int32_t>& lines) {
    const Look first = patterns_.findsRecords ? Look::start : Look::other;
    for (;; ++line_) {
        if (reader_.endedBefore(line_)) return false;
        if (lookOf(line_, true) == first) break;
    }
    lines.assign(1, line_++);
    if (!patterns_.findsRecords || patterns_.end == RecordEnd::height) {
        // The record's lines follow; removed and heading lines among them are left out.
        while (lines.size() < height_ && !reader_.endedBefore(line_)) {
            const Look look = lookOf(line_, true);
            if (look == Look::other || look == Look::start) lines.push_back(line_);
            ++line_;
        }
    } else {
        // Up to the next record or heading, or through a line of the end's look.
        while (!reader_.endedBefore(line_)) {
            // Headings aren't stored here: the one that ends this record would replace the heading
            // that applies to it. The next call meets that line again and stores it.
            const Look look = lookOf(line_, false);
            const ShortString& text = reader_.lineAt(line_);
            if (look == Look::start || look == Look::heading) break;
            ++line_;
            if (look == Look::removed) continue;
            // Lines beyond the height are passed but not listed, so they can't begin the next
            // record when no record look is set.
            if (lines.size() < height_) lines.push_back(line_ - 1);
            if (patterns_.end == RecordEnd::endPattern && patterns_.endLine.matches(text)) break;
        }
    }
    lines.resize(height_, 0);
    return true;
}
