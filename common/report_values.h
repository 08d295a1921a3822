#pragma once
#include <cstdint>
#include <string_view>

#include "common/text_utils.h"

// Numbers and dates as reports print them ("(1.234,50) €", "21,488.04-",
// "22-DEC-26") read into the forms every output writes: a plain number
// text (leading "-", digits, "." and decimals, no grouping) and a date.

// A blank of a report value: the space or the no-break space (0xFF).
inline bool isValueBlank(std::uint8_t c) { return c == ' ' || c == 0xFF; }
bool isBlankValue(std::string_view text);

// How the numbers of one field are written: the decimal separator and the
// character between groups of three digits (a blank stands for the
// no-break blank too). A number without groups reads under every one.
struct NumberConvention {
    char decimal = '.';
    char group = ',';
};
constexpr int numberConventionCount = 6;
// In the order in which a field that several read takes one.
extern const NumberConvention numberConventions[numberConventionCount];
// The index in numberConventions, -1 for none.
int conventionIndex(NumberConvention c);

// The number the text holds under the convention, in plain form, with its
// digits before and after the point counted; false when it holds none.
// Besides digits and separators the text may carry a sign before or
// after, parentheses (negative), CR (negative) or DR after, one currency
// sign or code before or after, and a percent sign after (12.5 for 12.5%).
struct PlainNumber {
    ShortString text;
    int integerDigits = 0;  // the "-" included
    int decimals = 0;
    bool leadingZero = false;  // a "0" before another integer digit: a code
};
bool readReportNumber(std::string_view text, NumberConvention c, PlainNumber& out);

struct CalendarDate {
    int year = 0;
    int month = 0;
    int day = 0;
};
// Which of two numbers comes first in dates such as 12/11/2026.
enum class DateOrder : char { dayFirst = 'D', monthFirst = 'M' };
// The ways a date is written; a field keeps to one.
enum DateForm : std::uint8_t {
    isoDate = 1,      // 2026-12-22
    dottedDate = 2,   // 22.12.2026, day first
    slashedDate = 4,  // 22/12/2026 or 12/22/2026
    namedDate = 8,    // 22-DEC-26, Dec 22 2026, 22 déc. 2026
};
// The form of the text and which of the orders (bit 0 day first, bit 1
// month first) read it as a date; 0 when none does. A two-digit year lies
// in the century around thisYear.
unsigned dateOrdersOf(std::string_view text, int thisYear, DateForm& form, unsigned orders = 3);
bool readReportDate(std::string_view text, DateOrder order, int thisYear, CalendarDate& out);
bool readReportDate(std::string_view text, DateOrder order, int thisYear, CalendarDate& out, DateForm& form);
// YYYY-MM-DD and YYYYMMDD.
ShortString isoDateText(const CalendarDate& d);
ShortString compactDateText(const CalendarDate& d);
