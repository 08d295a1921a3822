#include "prepare/record_finder.h"

#include "prepare/report_reader.h"

RecordFinder::RecordFinder(ReportReader& reader, const LayoutPatterns& patterns, std::int32_t height)
    : reader_(reader), patterns_(patterns), height_(static_cast<std::size_t>(height)),
      headingLines_(patterns.headings.size()) {}

// A form feed that begins a page is not part of its first line's look.
RecordFinder::Look RecordFinder::lookOf(const ShortString& line, bool keepHeadings) {
    if (!line.empty() && line[0] == '\f') {
        const std::size_t feeds = line.find_first_not_of('\f');
        unfed_.assign(line, feeds == ShortString::npos ? line.size() : feeds);
    }
    const ShortString& text = !line.empty() && line[0] == '\f' ? unfed_ : line;
    for (const LinePattern& p : patterns_.removed)
        if (p.matches(text)) return Look::removed;
    bool heading = false;
    for (std::size_t k = 0; k < patterns_.headings.size(); ++k) {
        if (!patterns_.headings[k].line.matches(text)) continue;
        if (keepHeadings) headingLines_[k] = text;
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
        if (lookOf(reader_.lineAt(line_), true) == first) break;
    }
    lines.assign(1, line_++);
    if (!patterns_.findsRecords || patterns_.end == RecordEnd::height) {
        // The record's lines follow; removed and heading lines among them are left out.
        while (lines.size() < height_ && !reader_.endedBefore(line_)) {
            const Look look = lookOf(reader_.lineAt(line_), true);
            if (look == Look::other || look == Look::start) lines.push_back(line_);
            ++line_;
        }
    } else {
        // Up to the next record or heading, or through a line of the end's look.
        while (!reader_.endedBefore(line_)) {
            const ShortString& text = reader_.lineAt(line_);
            const Look look = lookOf(text, false);
            if (look == Look::start || look == Look::heading) break;
            ++line_;
            if (look == Look::removed) continue;
            if (lines.size() < height_) lines.push_back(line_ - 1);
            if (patterns_.end == RecordEnd::endPattern && patterns_.endLine.matches(text)) break;
        }
    }
    lines.resize(height_, 0);
    return true;
}
