/*
 * Feeds texts to the recognizer character by character and compares the verdict and the two widths
 * with a table. The table holds pairs such as "1,2" and "1,2 ", since the end of the text and a
 * trailing blank are judged by different rules. A separate test checks that a rejection holds
 * until reset.
 */
#include "prepare/number_recognizer.h"

#include <gtest/gtest.h>

#include <string>
#include "tests/support/param_names.h"

namespace {

struct Case {
    std::string text;
    bool accepted;
    int intWidth;
    int decimals;
};

// googletest finds this by argument-dependent lookup and prints the text in place of the struct's
// bytes when a case fails.
void PrintTo(const Case& c, std::ostream* os) { *os << "\"" << c.text << "\""; }

class NumberRecognizerCases : public ::testing::TestWithParam<Case> {};

TEST_P(NumberRecognizerCases, AcceptsAndMeasures) {
    const Case& c = GetParam();
    NumberRecognizer r;
    for (char ch : c.text) r.feed(static_cast<std::uint8_t>(ch));
    EXPECT_EQ(r.accepts(), c.accepted) << "«" << c.text << "»";
    // The widths of a rejected text carry no meaning, so the zeros in those table rows are not
    // compared.
    if (c.accepted) {
        EXPECT_EQ(r.intWidth(), c.intWidth) << "«" << c.text << "»";
        EXPECT_EQ(r.decimals(), c.decimals) << "«" << c.text << "»";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NumberRecognizerCases,
    ::testing::Values(Case{"   12", true, 5, 0}, Case{"-1,234.50", true, 6, 2}, Case{"12,34", false, 0, 0},
                      Case{"1,2", false, 0, 0}, Case{"1,2 ", true, 4, 0}, Case{".5", true, 0, 1},
                      Case{"12. ", true, 2, 1}, Case{"1.5   ", true, 1, 4}, Case{"+", false, 0, 0},
                      Case{"1-2", false, 0, 0}, Case{"     ", true, 5, 0}, Case{"", true, 0, 0},
                      Case{"  1,234,567  ", true, 13, 0}, Case{"1,234,56", false, 0, 0}, Case{"1234,567", false, 0, 0},
                      Case{",123", false, 0, 0}, Case{"- 5", true, 3, 0}, Case{"12 3", false, 0, 0},
                      Case{".", false, 0, 0}, Case{". ", false, 0, 0}, Case{".  ", false, 0, 0}, Case{"1.", true, 1, 0},
                      Case{"12,345.6", true, 6, 1}, Case{"1,23.4", true, 4, 1}, Case{"12,3 ", true, 5, 0},
                      Case{"N/A", false, 0, 0}, Case{"1.2.3", false, 0, 0}, Case{"1,234 ", true, 6, 0},
                      Case{"+ .25", true, 2, 2}),
    [](const auto& info) { return caseName(info.index, info.param.text); });

TEST(NumberRecognizer, RejectionIsFinalAndResetStartsAgain) {
    NumberRecognizer r;
    // The x rejects at once; the blanks and digits after it would make a number by themselves.
    for (char ch : std::string("x   123")) r.feed(static_cast<std::uint8_t>(ch));
    EXPECT_EQ(r.state(), NumberRecognizer::rejected);
    EXPECT_FALSE(r.accepts());
    r.reset();
    for (char ch : std::string(" 7")) r.feed(static_cast<std::uint8_t>(ch));
    EXPECT_TRUE(r.accepts());
    EXPECT_EQ(r.intWidth(), 2);
}

}  // namespace
