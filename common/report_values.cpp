#include "common/report_values.h"

#include <array>
#include <cstdio>

const NumberConvention numberConventions[numberConventionCount] = {
    {'.', ','}, {'.', ' '}, {'.', '\''}, {',', '.'}, {',', ' '}, {',', '\''},
};

int conventionIndex(NumberConvention c) {
    for (int i = 0; i < numberConventionCount; ++i)
        if (numberConventions[i].decimal == c.decimal && numberConventions[i].group == c.group) return i;
    return -1;
}

bool isBlankValue(std::string_view text) {
    for (char c : text)
        if (!isValueBlank(static_cast<std::uint8_t>(c))) return false;
    return true;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) {
    const auto u = static_cast<std::uint8_t>(c);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (u >= 0x80 && u <= 0xA5);
}
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A text read from the front, blanks (the no-break one too) skipped on demand.
struct Cursor {
    std::string_view s;
    std::size_t at = 0;

    bool done() const { return at >= s.size(); }
    char peek(std::size_t k = 0) const { return at + k < s.size() ? s[at + k] : '\0'; }
    void skipBlanks() {
        while (!done() && isValueBlank(static_cast<std::uint8_t>(s[at]))) ++at;
    }
    bool blankAt(std::size_t k) const {
        return at + k < s.size() && isValueBlank(static_cast<std::uint8_t>(s[at + k]));
    }
};

// Currency signs of code page 437 ($ ¢ £ ¥ ₧ ƒ), "E" for the euro sign a
// report in UTF-8 shows in code page 437, and the common codes.
constexpr std::string_view currencyCodes[] = {"EUR", "USD", "GBP", "JPY", "CHF", "TRY", "TL", "E"};

// The length of a currency sign or code at the cursor, 0 for none. A code
// is a word of its own: no letter or digit follows it.
std::size_t currencyAt(const Cursor& c) {
    const auto b = static_cast<std::uint8_t>(c.peek());
    if (b == '$' || (b >= 0x9B && b <= 0x9F)) return 1;
    for (std::string_view code : currencyCodes) {
        if (c.s.substr(c.at, code.size()) != code) continue;
        const char after = c.peek(code.size());
        if (!isLetter(after) && !isDigit(after)) return code.size();
    }
    return 0;
}

bool groupCharAt(const Cursor& c, char group) { return group == ' ' ? c.blankAt(0) : c.peek() == group; }

}  // namespace

bool readReportNumber(std::string_view text, NumberConvention conv, PlainNumber& out) {
    Cursor c{text};
    bool negative = false, sign = false, parenthesis = false, currency = false;
    c.skipBlanks();
    for (;;) {
        const char ch = c.peek();
        if ((ch == '+' || ch == '-') && !sign && !parenthesis) {
            sign = true;
            negative = ch == '-';
            ++c.at;
        } else if (ch == '(' && !sign && !parenthesis) {
            parenthesis = true;
            ++c.at;
        } else if (std::size_t n = currencyAt(c); n > 0 && !currency) {
            currency = true;
            c.at += n;
        } else {
            break;
        }
        c.skipBlanks();
    }
    ShortString integer, fraction;
    // A separator between digits counts only when exactly three digits
    // follow it and the first group has at most three.
    bool grouped = false;
    while (isDigit(c.peek())) {
        std::size_t run = 0;
        for (; isDigit(c.peek()); ++run) integer += c.s[c.at++];
        if (!grouped && run > 3) break;
        if (!groupCharAt(c, conv.group)) break;
        if (!(isDigit(c.peek(1)) && isDigit(c.peek(2)) && isDigit(c.peek(3)) && !isDigit(c.peek(4)))) break;
        grouped = true;
        ++c.at;
    }
    bool point = false;
    if (c.peek() == conv.decimal) {
        point = true;
        ++c.at;
        while (isDigit(c.peek())) fraction += c.s[c.at++];
    }
    if (integer.empty() && fraction.empty()) return false;
    c.skipBlanks();
    while (!c.done()) {
        const char ch = c.peek();
        const char next = lowerAscii(c.peek(1));
        if ((ch == '+' || ch == '-') && !sign) {
            sign = true;
            negative = ch == '-';
            ++c.at;
        } else if (ch == ')' && parenthesis) {
            parenthesis = false;
            negative = true;
            sign = true;
            ++c.at;
        } else if ((lowerAscii(ch) == 'c' || lowerAscii(ch) == 'd') && next == 'r' && !sign && !parenthesis &&
                   !isLetter(c.peek(2))) {
            sign = true;
            negative = lowerAscii(ch) == 'c';
            c.at += 2;
        } else if (std::size_t n = currencyAt(c); n > 0 && !currency) {
            currency = true;
            c.at += n;
        } else if (ch == '%') {
            ++c.at;
        } else {
            return false;
        }
        c.skipBlanks();
    }
    if (parenthesis) return false;
    out.leadingZero = integer.size() > 1 && integer[0] == '0';
    out.text.clear();
    if (negative) out.text += '-';
    out.text += integer;
    if (point) out.text += '.' + fraction;
    out.integerDigits = static_cast<int>(integer.size()) + (negative ? 1 : 0);
    out.decimals = static_cast<int>(fraction.size());
    return true;
}

// ---- dates ----

namespace {

// Month names of the report languages read here, in code page 437 and in
// lower case (0x82 é, 0x81 ü, 0x84 ä, 0x96 û). A word names a month when it
// begins at least three letters of one of them, and all it begins agree.
constexpr std::string_view monthNames[][12] = {
    {"january", "february", "march", "april", "may", "june", "july", "august", "september", "october", "november",
     "december"},
    {"janvier", "f\x82vrier", "mars", "avril", "mai", "juin", "juillet", "ao\x96t", "septembre", "octobre", "novembre",
     "d\202cembre"},
    {"januar", "februar", "m\x84rz", "april", "mai", "juni", "juli", "august", "september", "oktober", "november",
     "dezember"},
};

char lowerCp437(char c) {
    switch (static_cast<std::uint8_t>(c)) {
    case 0x90: return '\x82';  // É
    case 0x8E: return '\x84';  // Ä
    case 0x9A: return '\x81';  // Ü
    default: return lowerAscii(c);
    }
}

int monthOfWord(std::string_view word) {
    if (word.size() < 3) return 0;
    int found = 0;
    for (const auto& language : monthNames)
        for (int m = 0; m < 12; ++m) {
            const std::string_view name = language[m];
            if (word.size() > name.size()) continue;
            bool begins = true;
            for (std::size_t i = 0; i < word.size() && begins; ++i) begins = lowerCp437(word[i]) == name[i];
            if (!begins) continue;
            if (found != 0 && found != m + 1) return 0;
            found = m + 1;
        }
    return found;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool validDate(const CalendarDate& d) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.year < 1 || d.year > 9999) return false;
    return d.day <= days[d.month - 1] + (d.month == 2 && leapYear(d.year) ? 1 : 0);
}

// A year as printed; two digits lie within fifty years of thisYear.
int fullYear(int value, std::size_t digits, int thisYear) {
    if (digits != 2) return value;
    int y = value + thisYear / 100 * 100;
    if (y > thisYear + 49) y -= 100;
    if (y < thisYear - 50) y += 100;
    return y;
}

int valueOf(std::string_view digits) {
    int v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    return v;
}

bool yearDigits(std::size_t n) { return n == 2 || n == 4; }
bool dayDigits(std::size_t n) { return n == 1 || n == 2; }

// A date of three numbers: their values, digit counts and the separators
// between them (blanks around a separator do not count).
struct NumberDate {
    int value[3] = {};
    std::size_t digits[3] = {};
    char s1 = ' ', s2 = ' ';
};

// The form such a date is written in; 0 for none.
unsigned numberDateForm(const NumberDate& n) {
    if (n.digits[0] == 4 && n.s1 == '-' && n.s2 == '-' && dayDigits(n.digits[1]) && dayDigits(n.digits[2]))
        return isoDate;
    if (dayDigits(n.digits[0]) && dayDigits(n.digits[1]) && yearDigits(n.digits[2]) && n.s1 == n.s2 &&
        (n.s1 == '.' || n.s1 == '/'))
        return n.s1 == '.' ? dottedDate : slashedDate;
    return 0;
}

CalendarDate numberDateDay(const NumberDate& n, unsigned form, DateOrder order, int thisYear) {
    if (form == isoDate) return {n.value[0], n.value[1], n.value[2]};
    const bool dayFirst = form == dottedDate || order == DateOrder::dayFirst;
    const int a = n.value[0], b = n.value[1];
    return {fullYear(n.value[2], n.digits[2], thisYear), dayFirst ? b : a, dayFirst ? a : b};
}

bool readNumberDate(const NumberDate& n, DateOrder order, int thisYear, CalendarDate& d, DateForm& form) {
    const unsigned f = numberDateForm(n);
    if (f == 0) return false;
    form = static_cast<DateForm>(f);
    d = numberDateDay(n, f, order, thisYear);
    return validDate(d);
}

// The number count digits at p write; -1 when one is no digit.
int digitsAt(const char* p, int count) {
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned digit = static_cast<std::uint8_t>(p[i]) - unsigned{'0'};
        if (digit > 9) return -1;
        v = v * 10 + static_cast<int>(digit);
    }
    return v;
}

[[gnu::always_inline]] inline std::string_view withoutBlanks(std::string_view text) {
    std::size_t first = 0, last = text.size();
    while (first < last && isValueBlank(static_cast<std::uint8_t>(text[first]))) ++first;
    while (last > first && isValueBlank(static_cast<std::uint8_t>(text[last - 1]))) --last;
    return text.substr(first, last - first);
}

// Most dates of a report are three numbers of a few digits with one '-',
// '.' or '/' between each two, and nothing else but blanks: read so in
// place. False for any other text, which the tokens then tell.
bool numberDateInPlace(std::string_view s, NumberDate& n) {
    const char* p = s.data();
    const char* end = p + s.size();
    const auto blank = [](char c) { return isValueBlank(static_cast<std::uint8_t>(c)); };
    while (p < end && blank(*p)) ++p;
    while (end > p && blank(end[-1])) --end;
    for (int k = 0;; ++k) {
        const char* start = p;
        int v = 0;
        for (; p < end && isDigit(*p); ++p) {
            // Longer runs are no part of a date; the tokens turn them down.
            if (p - start == 4) return false;
            v = v * 10 + (*p - '0');
        }
        if (p == start) return false;
        n.value[k] = v;
        n.digits[k] = static_cast<std::size_t>(p - start);
        if (k == 2) return p == end;
        while (p < end && blank(*p)) ++p;
        if (p == end || (*p != '-' && *p != '.' && *p != '/')) return false;
        (k == 0 ? n.s1 : n.s2) = *p++;
        while (p < end && blank(*p)) ++p;
    }
}

// The text cut into numbers and words; what lies between them is kept as
// the separator before each.
struct Token {
    std::string_view text;
    bool number = false;
    std::string_view before;  // the separator characters before it
};

int tokensOf(std::string_view s, std::array<Token, 4>& tokens) {
    int count = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t sepStart = i;
        while (i < s.size() && !isDigit(s[i]) && !isLetter(s[i])) {
            const char c = s[i];
            if (!(isValueBlank(static_cast<std::uint8_t>(c)) || c == '-' || c == '.' || c == '/' || c == ','))
                return -1;
            ++i;
        }
        if (i >= s.size()) break;
        if (count == 4) return -1;
        const std::size_t start = i;
        const bool number = isDigit(s[i]);
        while (i < s.size() && (number ? isDigit(s[i]) : isLetter(s[i]))) ++i;
        tokens[count++] = Token{s.substr(start, i - start), number, s.substr(sepStart, start - sepStart)};
    }
    return count;
}

// The separator between two parts: blanks around it do not count.
char separatorOf(std::string_view sep) {
    char found = ' ';
    for (char c : sep)
        if (!isValueBlank(static_cast<std::uint8_t>(c))) {
            if (found != ' ') return '?';
            found = c;
        }
    return found;
}

// The date under one order, and its form.
bool readDate(std::string_view text, DateOrder order, int thisYear, CalendarDate& d, DateForm& form) {
    NumberDate n;
    if (numberDateInPlace(text, n)) return readNumberDate(n, order, thisYear, d, form);
    text = withoutBlanks(text);
    std::array<Token, 4> t;
    if (tokensOf(text, t) != 3 || !t[0].before.empty()) return false;
    const char s1 = separatorOf(t[1].before), s2 = separatorOf(t[2].before);
    if (t[0].number && t[1].number && t[2].number) {
        for (const Token& k : t)
            if (k.text.size() > 4) return false;
        n.s1 = s1;
        n.s2 = s2;
        for (int k = 0; k < 3; ++k) {
            n.value[k] = valueOf(t[k].text);
            n.digits[k] = t[k].text.size();
        }
        return readNumberDate(n, order, thisYear, d, form);
    }
    // One word, the month, and two numbers: the day and then the year.
    form = namedDate;
    if (!t[0].number && t[1].number && t[2].number && dayDigits(t[1].text.size()) && yearDigits(t[2].text.size())) {
        d = {fullYear(valueOf(t[2].text), t[2].text.size(), thisYear), monthOfWord(t[0].text), valueOf(t[1].text)};
    } else if (t[0].number && !t[1].number && t[2].number && dayDigits(t[0].text.size()) &&
               yearDigits(t[2].text.size())) {
        d = {fullYear(valueOf(t[2].text), t[2].text.size(), thisYear), monthOfWord(t[1].text), valueOf(t[0].text)};
    } else {
        return false;
    }
    return s1 != '/' && s2 != '/' && validDate(d);
}

// What dateOrdersOf tells of a text without blanks around it that is not
// one of the usual ten characters; out of line, so that those need none
// of what the others need.
[[gnu::noinline]] unsigned anyDateOrders(std::string_view text, int thisYear, DateForm& form, unsigned orders) {
    unsigned read = 0;
    NumberDate n;
    if (numberDateInPlace(text, n)) {
        const unsigned f = numberDateForm(n);
        if (f == 0) return 0;
        form = static_cast<DateForm>(f);
        // Only slashed dates read otherwise under the other order.
        if (f != slashedDate) return validDate(numberDateDay(n, f, DateOrder::dayFirst, thisYear)) ? orders : 0;
        if ((orders & 1) != 0 && validDate(numberDateDay(n, f, DateOrder::dayFirst, thisYear))) read |= 1;
        if ((orders & 2) != 0 && validDate(numberDateDay(n, f, DateOrder::monthFirst, thisYear))) read |= 2;
        return read;
    }
    CalendarDate d;
    if ((orders & 1) != 0 && readDate(text, DateOrder::dayFirst, thisYear, d, form)) {
        if (form != slashedDate) return orders;
        read = 1;
    }
    DateForm other = form;
    if ((orders & 2) != 0 && readDate(text, DateOrder::monthFirst, thisYear, d, other)) {
        read |= 2;
        form = other;
    }
    return read;
}

}  // namespace

unsigned dateOrdersOf(std::string_view text, int thisYear, DateForm& form, unsigned orders) {
    const auto blank = [](char c) { return isValueBlank(static_cast<std::uint8_t>(c)); };
    if (text.size() != 10 || blank(text.front()) || blank(text.back())) text = withoutBlanks(text);
    // The usual ten characters, "22.12.2026" and "2026-12-22", checked at
    // once: read as below, they could only be these dates.
    if (text.size() == 10) {
        const char* p = text.data();
        if (p[2] == '.' && p[5] == '.') {
            const CalendarDate d{digitsAt(p + 6, 4), digitsAt(p + 3, 2), digitsAt(p, 2)};
            if ((d.year | d.month | d.day) >= 0) {
                form = dottedDate;
                return validDate(d) ? orders : 0;
            }
        } else if (p[4] == '-' && p[7] == '-') {
            const CalendarDate d{digitsAt(p, 4), digitsAt(p + 5, 2), digitsAt(p + 8, 2)};
            if ((d.year | d.month | d.day) >= 0) {
                form = isoDate;
                return validDate(d) ? orders : 0;
            }
        }
    }
    return anyDateOrders(text, thisYear, form, orders);
}

bool readReportDate(std::string_view text, DateOrder order, int thisYear, CalendarDate& out) {
    DateForm form;
    return readDate(text, order, thisYear, out, form);
}

bool readReportDate(std::string_view text, DateOrder order, int thisYear, CalendarDate& out, DateForm& form) {
    return readDate(text, order, thisYear, out, form);
}

ShortString isoDateText(const CalendarDate& d) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", d.year, d.month, d.day);
    return b;
}

ShortString compactDateText(const CalendarDate& d) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d%02d%02d", d.year, d.month, d.day);
    return b;
}
