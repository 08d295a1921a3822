#pragma once
#include <cstdint>
#include <vector>

#include "common/text_utils.h"
#include "prepare/description_file.h"
#include "prepare/line_pattern.h"

struct Runtime;

// Where a record found by its first line ends.
enum class RecordEnd : std::uint8_t { height, nextMatch, endPattern };

// A field taken from a heading line: its value goes into every record
// after the heading until the next line of the same look.
struct HeadingField {
    ShortString name;
    std::int16_t firstColumn = 1;  // report columns, 1-based
    std::int16_t lastColumn = 1;
    LinePattern line;
};

// What a layout says beyond the description file: records found by their
// look, lines removed by theirs, values carried from headings.
struct LayoutPatterns {
    bool findsRecords = false;  // else records lie at fixed steps from line 1
    LinePattern recordStart;
    RecordEnd end = RecordEnd::height;
    LinePattern endLine;
    std::vector<LinePattern> removed;
    std::vector<HeadingField> headings;

    bool empty() const { return !findsRecords && removed.empty() && headings.empty(); }
};

// The layout file: the description's name with the extension ".LAY".
ShortString layoutFileName(const ShortString& description);

// The whole layout as text a person reads, diffs and edits; the first
// line says which version of the text it is.
ShortString layoutText(const RecordLayout& layout, const LayoutPatterns& patterns);
// False, with the line number and what is wrong in `error`, when the text
// is no layout this version reads. The layout is automatic (mode 'A').
bool parseLayoutText(const ShortString& text, RecordLayout& layout, LayoutPatterns& patterns, ShortString& error);

// Reads the layout file into layout and patterns; false after the message
// was shown (the caller ends the program).
bool loadLayoutFile(Runtime& rt, const ShortString& fileName, RecordLayout& layout, LayoutPatterns& patterns);
// Writes it (replacing the old one); false after "Disk write error".
bool saveLayoutFile(Runtime& rt, const ShortString& fileName, const RecordLayout& layout,
                    const LayoutPatterns& patterns);
