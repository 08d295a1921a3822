/*
 * Checks how the number and date texts of a report are read, through tables of texts and the
 * results expected for them. Each table row becomes one run of a parameterised test. A number row
 * goes once through readReportNumber; a date row is first asked which day and month orders it
 * allows and is read with readReportDate only if there is one. Near misses that must be refused
 * are rows of the same tables.
 */
#include "common/report_values.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/param_names.h"

namespace {

// A row with read false leaves plain empty, since the resulting text is compared only for numbers
// that should be accepted.
struct NumberCase {
    std::string text;
    NumberConvention convention;
    bool read;
    std::string plain;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NumberCase; a failure then shows the text and not the bytes of the struct.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << "\"" << c.text << "\""; }

class ReportNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReportNumbers, ReadIntoThePlainForm) {
    const NumberCase& c = GetParam();
    PlainNumber n;
    EXPECT_EQ(readReportNumber(c.text, c.convention, n), c.read) << c.text;
    if (c.read) {
        EXPECT_EQ(n.text, c.plain) << c.text;
    }
}

// The decimal mark comes first, the grouping mark second: "E 1.234,56" reads under de, while
// "1.234,5" is refused under en.
constexpr NumberConvention en{'.', ','}, de{',', '.'}, fr{',', ' '}, ch{'.', '\''};

// A number takes one sign at most: -(5), 5-- and -5 CR are refused. Grouping is checked too, so
// 12,50 and 1234,567 fail under en. The literal with \xff is split because a hex escape would take
// in the digits after it.
INSTANTIATE_TEST_SUITE_P(
    Forms, ReportNumbers,
    ::testing::Values(
        NumberCase{"-1.5", en, true, "-1.5"}, NumberCase{"1.5-", en, true, "-1.5"}, NumberCase{"+1.5", en, true, "1.5"},
        NumberCase{"(1.5)", en, true, "-1.5"}, NumberCase{"(128,064.40)", en, true, "-128064.40"},
        NumberCase{"  21,488.04-", en, true, "-21488.04"}, NumberCase{"1,234.56 CR", en, true, "-1234.56"},
        NumberCase{"1,234.56DR", en, true, "1234.56"}, NumberCase{"$1,234.56", en, true, "1234.56"},
        NumberCase{"\x9c 12", en, true, "12"}, NumberCase{"12 \x9d", en, true, "12"},
        NumberCase{"1 234,50 E", fr, true, "1234.50"},
        NumberCase{"1\xff"
                   "234,50",
                   fr, true, "1234.50"},
        NumberCase{"E 1.234,56", de, true, "1234.56"}, NumberCase{"1'234.56", ch, true, "1234.56"},
        NumberCase{"12.5%", en, true, "12.5"}, NumberCase{"12,5 %", fr, true, "12.5"},
        NumberCase{"12 EUR", fr, true, "12"}, NumberCase{"-(5)", en, false, ""}, NumberCase{"(5", en, false, ""},
        NumberCase{"5)", en, false, ""}, NumberCase{"1,234.5", de, false, ""}, NumberCase{"1.234,5", en, false, ""},
        NumberCase{"12,50", en, false, ""}, NumberCase{"1234,567", en, false, ""}, NumberCase{"1E5", en, false, ""},
        NumberCase{"$$5", en, false, ""}, NumberCase{"5--", en, false, ""}, NumberCase{"-5 CR", en, false, ""},
        NumberCase{"", en, false, ""}, NumberCase{"EUR", en, false, ""}, NumberCase{"12 CRATES", en, false, ""},
        NumberCase{".5", en, true, ".5"}, NumberCase{"00123", en, true, "00123"}),
    [](const auto& info) { return caseName(info.index, info.param.text); });

// A single zero before the decimal mark is no leading zero: 0.5 has one integer digit and one
// decimal, while 007 is flagged.
TEST(ReportNumbers, LeadingZerosMarkACode) {
    PlainNumber n;
    ASSERT_TRUE(readReportNumber("007", {'.', ','}, n));
    EXPECT_TRUE(n.leadingZero);
    ASSERT_TRUE(readReportNumber("0.5", {'.', ','}, n));
    EXPECT_FALSE(n.leadingZero);
    EXPECT_EQ(n.integerDigits, 1);
    EXPECT_EQ(n.decimals, 1);
}

// An orders value of 3 covers slashed dates that fit both ways, such as 05/06/2026, and forms
// where the order makes no difference, such as 22-DEC-26.
struct DateCase {
    std::string text;
    unsigned orders;  // bit 0 day first, bit 1 month first
    DateForm form;
    std::string iso;  // under day first when it reads so, else month first
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << "\"" << c.text << "\""; }

class ReportDates : public ::testing::TestWithParam<DateCase> {};

TEST_P(ReportDates, FormOrdersAndDay) {
    const DateCase& c = GetParam();
    DateForm form = isoDate;
    // Two-digit years are read with 2026 passed in: the rows expect 26 as 2026, but 76, 80 and 99
    // as 1976, 1980 and 1999.
    EXPECT_EQ(dateOrdersOf(c.text, 2026, form), c.orders) << c.text;
    // For a refused text the form is not compared, so the form in such a row has no effect.
    if (c.orders == 0) return;
    EXPECT_EQ(form, c.form) << c.text;
    CalendarDate d;
    // Day first wins when both bits are set, so 05/06/2026 must give 2026-06-05; month first is
    // used only for orders 2, as in 12/22/2026.
    ASSERT_TRUE(readReportDate(c.text, (c.orders & 1) ? DateOrder::dayFirst : DateOrder::monthFirst, 2026, d));
    EXPECT_EQ(isoDateText(d), c.iso);
}

// The calendar counts as well as the shape: 29.02.2024 reads, 29.02.2025 does not. Both separators
// must agree, so 22.12/2026 is refused.
INSTANTIATE_TEST_SUITE_P(
    Forms, ReportDates,
    ::testing::Values(
        DateCase{"2026-12-22", 3, isoDate, "2026-12-22"}, DateCase{"22.12.2026", 3, dottedDate, "2026-12-22"},
        DateCase{"22/12/2026", 1, slashedDate, "2026-12-22"}, DateCase{"12/22/2026", 2, slashedDate, "2026-12-22"},
        DateCase{"05/06/2026", 3, slashedDate, "2026-06-05"}, DateCase{"22-DEC-26", 3, namedDate, "2026-12-22"},
        DateCase{"Dec 22 2026", 3, namedDate, "2026-12-22"}, DateCase{"December 22, 2026", 3, namedDate, "2026-12-22"},
        DateCase{"22 d\x82"
                 "c. 2026",
                 3, namedDate, "2026-12-22"},
        DateCase{"22. Dezember 2026", 3, namedDate, "2026-12-22"}, DateCase{"1-JAN-80", 3, namedDate, "1980-01-01"},
        DateCase{"29.02.2025", 0, dottedDate, ""}, DateCase{"29.02.2024", 3, dottedDate, "2024-02-29"},
        DateCase{"13/13/2026", 0, slashedDate, ""}, DateCase{"22 Jui 2026", 0, namedDate, ""},
        DateCase{"SMITH", 0, isoDate, ""}, DateCase{"2026-12", 0, isoDate, ""}, DateCase{"22.12/2026", 0, isoDate, ""},
        DateCase{"1,234.50", 0, isoDate, ""},
        // Near misses of the number-only forms, and what surrounds them.
        DateCase{"31.02.2026", 0, dottedDate, ""}, DateCase{"22.12.0000", 0, dottedDate, ""},
        DateCase{"2026-02-29", 0, isoDate, ""}, DateCase{"2024-02-29", 3, isoDate, "2024-02-29"},
        DateCase{"00/12/2026", 0, slashedDate, ""}, DateCase{"12/00/2026", 0, slashedDate, ""},
        DateCase{"22.12.26", 3, dottedDate, "2026-12-22"}, DateCase{"22.12.76", 3, dottedDate, "1976-12-22"},
        DateCase{"12/31/99", 2, slashedDate, "1999-12-31"}, DateCase{"2.1.2026", 3, dottedDate, "2026-01-02"},
        DateCase{"2026-1-5", 3, isoDate, "2026-01-05"}, DateCase{"  22 . 12 . 2026  ", 3, dottedDate, "2026-12-22"},
        DateCase{"\xff"
                 "2026 - 12 - 22\xff",
                 3, isoDate, "2026-12-22"},
        DateCase{"22.12.2026.", 3, dottedDate, "2026-12-22"}, DateCase{"-22.12.2026", 0, isoDate, ""},
        DateCase{"22..12.2026", 0, isoDate, ""}, DateCase{"22.12.202", 0, isoDate, ""},
        DateCase{"022.12.2026", 0, isoDate, ""}, DateCase{"22.12.20261", 0, isoDate, ""},
        DateCase{"22.12.2026 12", 0, isoDate, ""}, DateCase{"22,12,2026", 0, isoDate, ""},
        DateCase{"26-12-22", 0, isoDate, ""}, DateCase{"2026/12/22", 0, isoDate, ""},
        DateCase{"2026-12.22", 0, isoDate, ""}, DateCase{"22.12.2026X", 0, isoDate, ""},
        DateCase{"    ", 0, isoDate, ""}),
    [](const auto& info) { return caseName(info.index, info.param.text); });

}  // namespace
