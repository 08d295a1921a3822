#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/text_utils.h"

// The look of a report line, as a person writes it:
//   starts "..."    from column 1, one sign per column: ' ' any character,
//                   '_' a blank, '#' a digit, '@' a letter, '!' no blank,
//                   '\' makes the next sign that very character, any other
//                   character itself; the line may be longer
//   contains "..."  the text anywhere in the line
//   all "..."       a line of these characters and blanks only, one at least
class LinePattern {
public:
    enum class Kind : std::uint8_t { starts, contains, all };

    LinePattern() = default;
    LinePattern(Kind kind, const ShortString& text);

    Kind kind() const { return kind_; }
    const ShortString& text() const { return text_; }
    bool matches(const ShortString& line) const;

    // 'starts "@  #"' and the like; false when the text is no pattern.
    static bool parse(const ShortString& text, LinePattern& out);
    ShortString written() const;

    // One sign of a starts pattern for column `column` (1-based); the text
    // is widened with blanks when need be.
    void setSign(std::int32_t column, char sign);
    // The character c itself at the column.
    void setExact(std::int32_t column, char c);
    // The sign of the column as shown under the report ('\' left out); ' '
    // beyond the pattern.
    char signAt(std::int32_t column) const;

private:
    enum class Trap : std::uint8_t { any, blank, digit, letter, nonBlank, exact };
    struct Column {
        Trap trap;
        char c;
    };
    // A column that is not 'any', as a line is tried against it.
    struct Check {
        std::size_t index;
        Trap trap;
        char c;
    };
    void compile();
    void putSign(std::int32_t column, const ShortString& sign);

    Kind kind_ = Kind::starts;
    ShortString text_;
    std::vector<Column> columns_;  // starts: one per column, trailing 'any' dropped
    std::vector<Check> checks_;    // starts: the columns that say something, left to right
};

bool isReportLetter(unsigned char c);

// Columns of a report line, 1-based.
struct LineSpan {
    std::int32_t firstColumn, lastColumn;
};
// A first look for the record's first line: for each field that lies on
// it, a digit at the last digit of a number (and its decimal point), or a
// letter (else no blank) at the first character of a text; the words of
// the line are looked at so when no field lies on it.
LinePattern proposedRecordStart(const ShortString& line, const std::vector<LineSpan>& fields);
// A first look for a heading line with a value in the span: the text
// before the value from column 1; the value's own shape when none.
LinePattern proposedHeading(const ShortString& line, LineSpan value);
// For removing lines like this one: its first word from column 1, or all
// its characters when it is one character repeated.
LinePattern proposedRemoval(const ShortString& line);
