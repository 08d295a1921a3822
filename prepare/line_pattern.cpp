/*
 * Tries report lines against patterns that a person can write, and proposes such patterns from a
 * sample line. For a starts pattern the text is the source: compile turns it into one entry per
 * column and a shorter list of checks, and has to run after each change of the text, or matches
 * and signAt answer from old data. Patterns of the other two kinds are matched straight from their
 * text. The proposals look at the characters of the sample and build their pattern from signs and
 * exact characters, escaping a character that would otherwise be read as a sign.
 */
#include "prepare/line_pattern.h"

#include <algorithm>

namespace {

// Tab and zero bytes count as blanks, a form feed doesn't.
bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == 0; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// These characters mean something in a starts pattern, so each needs a backslash to stand for
// itself.
bool isSign(char c) { return c == ' ' || c == '_' || c == '#' || c == '@' || c == '!' || c == '\\'; }

const char* kindWord(LinePattern::Kind k) {
    switch (k) {
    case LinePattern::Kind::starts: return "starts";
    case LinePattern::Kind::contains: return "contains";
    default: return "all";
    }
}

// Columns count from 1, and a column outside the line reads as a blank, so callers may pass spans
// that reach past its end.
unsigned char at(const ShortString& s, std::int32_t column) {
    return column >= 1 && column <= static_cast<std::int32_t>(s.size()) ? static_cast<unsigned char>(s[column - 1])
                                                                        : ' ';
}

// Accepts separators and signs by themselves, so the caller must also look for a digit before it
// calls a text a number.
bool numberChar(unsigned char c) { return isDigit(c) || c == ',' || c == '.' || c == '-' || c == '+'; }

}  // namespace

// Takes an unsigned char because a signed one would turn bytes from 128 up negative and miss the
// upper ranges.
bool isReportLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 128 && c <= 154) || (c >= 160 && c <= 165);
}

LinePattern::LinePattern(Kind kind, const ShortString& text) : kind_(kind), text_(text) { compile(); }

void LinePattern::compile() {
    columns_.clear();
    if (kind_ != Kind::starts) return;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        const char c = text_[i];
        switch (c) {
        case ' ': columns_.push_back({Trap::any, c}); break;
        case '_': columns_.push_back({Trap::blank, c}); break;
        case '#': columns_.push_back({Trap::digit, c}); break;
        case '@': columns_.push_back({Trap::letter, c}); break;
        case '!': columns_.push_back({Trap::nonBlank, c}); break;
        case '\\':
            // The backslash and the character after it fill one column: \#1 makes two columns, '#'
            // and '1'. A backslash at the very end has nothing to escape and stands for itself.
            if (i + 1 < text_.size()) ++i;
            columns_.push_back({Trap::exact, text_[i]});
            break;
        default: columns_.push_back({Trap::exact, c}); break;
        }
    }
    while (!columns_.empty() && columns_.back().trap == Trap::any) columns_.pop_back();
    // Keeps only the columns that demand something, each with its 0-based index: two blanks and
    // '#' leave a single check at index 2. An empty pattern has no checks and so matches every
    // line.
    checks_.clear();
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].trap != Trap::any) checks_.push_back({i, columns_[i].trap, columns_[i].c});
}

bool LinePattern::matches(const ShortString& line) const {
    switch (kind_) {
    case Kind::starts: {
        const std::size_t n = line.size();
        for (const Check& col : checks_) {
            // Columns past the end of the line count as blank: '_' is met there, while '!' and '#'
            // fail.
            const unsigned char c = col.index < n ? static_cast<unsigned char>(line[col.index]) : ' ';
            switch (col.trap) {
            case Trap::any: break;
            case Trap::blank:
                if (!isBlank(c)) return false;
                break;
            case Trap::digit:
                if (!isDigit(c)) return false;
                break;
            case Trap::letter:
                if (!isReportLetter(c)) return false;
                break;
            case Trap::nonBlank:
                if (isBlank(c)) return false;
                break;
            case Trap::exact:
                // Both sides are compared as unsigned, so bytes above 127 are equal whether or not
                // char is signed.
                if (c != static_cast<unsigned char>(col.c)) return false;
                break;
            }
        }
        return true;
    }
    // An empty text would be found in every line, hence the first test.
    case Kind::contains: return !text_.empty() && line.find(text_) != ShortString::npos;
    case Kind::all: {
        // Makes sure that a line of blanks alone doesn't match.
        bool seen = false;
        for (const char c : line) {
            if (isBlank(static_cast<unsigned char>(c))) continue;
            if (text_.find(c) == ShortString::npos) return false;
            seen = true;
        }
        return seen;
    }
    }
    return false;
}

bool LinePattern::parse(const ShortString& text, LinePattern& out) {
    // The pattern runs from the first quote to the last, so quotes inside need no escape. Only
    // blanks may follow the last one.
    const std::size_t open = text.find('"');
    const std::size_t close = text.rfind('"');
    if (open == ShortString::npos || close == open) return false;
    if (text.find_first_not_of(' ', close + 1) != ShortString::npos) return false;
    ShortString word = text.substr(0, open);
    trim(word);
    const ShortString inside = text.substr(open + 1, close - open - 1);
    for (const Kind k : {Kind::starts, Kind::contains, Kind::all}) {
        if (word != kindWord(k)) continue;
        // An empty starts pattern is valid, but the other two kinds could never match anything
        // without a character. out is assigned only on success.
        if (k != Kind::starts && inside.empty()) return false;
        out = LinePattern(k, inside);
        return true;
    }
    return false;
}

ShortString LinePattern::written() const { return ShortString(kindWord(kind_)) + " \"" + text_ + "\""; }

void LinePattern::setSign(std::int32_t column, char sign) { putSign(column, ShortString(1, sign)); }

void LinePattern::setExact(std::int32_t column, char c) {
    putSign(column, isSign(c) ? ShortString("\\") + c : ShortString(1, c));
}

// Changes nothing for the other kinds or for a column below 1. The sign may be two characters
// long, a backslash and the character it escapes.
void LinePattern::putSign(std::int32_t column, const ShortString& sign) {
    if (kind_ != Kind::starts || column < 1) return;
    // Rewritten column by column, so that escapes stay with their column.
    std::vector<ShortString> signs;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == '\\' && i + 1 < text_.size()) {
            signs.push_back(text_.substr(i, 2));
            ++i;
        } else {
            signs.emplace_back(1, text_[i]);
        }
    }
    while (static_cast<std::int32_t>(signs.size()) < column) signs.emplace_back(" ");
    // Each element is one column, so the index is right even when escapes make the text longer
    // than its columns.
    signs[static_cast<std::size_t>(column - 1)] = sign;
    text_.clear();
    for (const ShortString& s : signs) text_ += s;
    // Trailing blanks say nothing and are dropped. One that follows a backslash stays, as it may
    // be an escaped blank that the line must really have.
    while (!text_.empty() && text_.back() == ' ' && (text_.size() < 2 || text_[text_.size() - 2] != '\\'))
        text_.pop_back();
    compile();
}

char LinePattern::signAt(std::int32_t column) const {
    if (kind_ != Kind::starts || column < 1 || column > static_cast<std::int32_t>(columns_.size())) return ' ';
    // An escaped '#' and a digit sign both give '#' here, so the result is fit for display but not
    // for rebuilding the pattern.
    return columns_[static_cast<std::size_t>(column - 1)].c;
}

namespace {

// A sign that stands for the character c itself.
ShortString exactSign(char c) { return isSign(c) ? ShortString("\\") + c : ShortString(1, c); }

void markNumberOrText(LinePattern& p, const ShortString& line, std::int32_t first, std::int32_t last) {
    std::int32_t a = first, b = last;
    while (a <= b && isBlank(at(line, a))) ++a;
    while (b >= a && isBlank(at(line, b))) --b;
    // A blank span leaves the pattern as it is.
    if (a > b) return;
    bool number = true, digit = false;
    for (std::int32_t c = a; c <= b; ++c) {
        number = number && numberChar(at(line, c));
        digit = digit || isDigit(at(line, c));
    }
    if (number && digit) {
        // The last digit of a right-aligned number keeps its column however long the number is.
        // The search backwards ends because a digit was seen in the span. For 1,234.50 in columns
        // 17 to 24 it marks column 24, and the point in column 22.
        std::int32_t lastDigit = b;
        while (!isDigit(at(line, lastDigit))) --lastDigit;
        p.setSign(lastDigit, '#');
        for (std::int32_t c = a; c <= b; ++c)
            if (at(line, c) == '.') p.setExact(c, '.');
    } else {
        // Only the first character is marked, since the length of a text differs from record to
        // record.
        p.setSign(a, isReportLetter(at(line, a)) ? '@' : '!');
    }
}

}  // namespace

LinePattern proposedRecordStart(const ShortString& line, const std::vector<LineSpan>& fields) {
    LinePattern p(LinePattern::Kind::starts, "");
    for (const LineSpan& f : fields) markNumberOrText(p, line, f.firstColumn, f.lastColumn);
    // The words of the line are used only when no field was given; fields that are all blank yield
    // an empty pattern.
    if (!fields.empty()) return p;
    const std::int32_t n = static_cast<std::int32_t>(line.size());
    for (std::int32_t c = 1; c <= n;) {
        if (isBlank(at(line, c))) {
            ++c;
            continue;
        }
        // e is the last column of the word that starts at c: 4711 Screws gives the words 1 to 4
        // and 6 to 11, marked in columns 4 and 6.
        std::int32_t e = c;
        while (e < n && !isBlank(at(line, e + 1))) ++e;
        markNumberOrText(p, line, c, e);
        c = e + 1;
    }
    return p;
}

LinePattern proposedHeading(const ShortString& line, LineSpan value) {
    ShortString before;
    for (std::int32_t c = 1; c < value.firstColumn; ++c) {
        const char ch = static_cast<char>(at(line, c));
        before += isBlank(static_cast<unsigned char>(ch)) ? ShortString(" ") : exactSign(ch);
    }
    // Blanks were added without a backslash, so trimming can't cut an escape in two.
    trimRight(before);
    if (!before.empty()) return LinePattern(LinePattern::Kind::starts, before);
    // With no text before the value its own shape has to do: 2024-01-05 becomes ####-##-##.
    LinePattern p(LinePattern::Kind::starts, "");
    for (std::int32_t c = value.firstColumn; c <= value.lastColumn; ++c) {
        const unsigned char ch = at(line, c);
        if (isDigit(ch))
            p.setSign(c, '#');
        else if (isReportLetter(ch))
            p.setSign(c, '@');
        else if (!isBlank(ch))
            p.setExact(c, static_cast<char>(ch));
    }
    return p;
}

LinePattern proposedRemoval(const ShortString& line) {
    ShortString chars;
    // Collects each different character once; a single one, as in a ruled line of dashes, makes an
    // all pattern.
    for (const char c : line)
        if (!isBlank(static_cast<unsigned char>(c)) && chars.find(c) == ShortString::npos) chars += c;
    if (chars.size() == 1) return LinePattern(LinePattern::Kind::all, chars);
    ShortString start;
    std::size_t i = 0;
    // Leading blanks are kept as 'any' signs so that the word stays in its own column.
    while (i < line.size() && isBlank(static_cast<unsigned char>(line[i]))) {
        start += ' ';
        ++i;
    }
    for (; i < line.size() && !isBlank(static_cast<unsigned char>(line[i])); ++i) start += exactSign(line[i]);
    return LinePattern(LinePattern::Kind::starts, start);
}
