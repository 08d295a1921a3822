/*
 * Checks matching, parsing, editing by column and the proposals made from sample lines. The
 * matching table holds patterns in written form, so each case goes through parse first and must
 * also come back unchanged from written. The proposals are compared as text, and those for a
 * record start are tried on the line they came from too.
 */
#include "prepare/line_pattern.h"

#include <gtest/gtest.h>

namespace {

struct MatchCase {
    const char* pattern;
    const char* line;
    bool matches;
};

TEST(LinePattern, MatchesTable) {
    // The cases with #.## show how strict columns are: three blanks after '@' ask for a digit in
    // column 5, but the line has its 1 in column 6. The \x81 stands in a string of its own because
    // the letters b and e after it would be read as further hex digits.
    const MatchCase cases[] = {
        {"starts \"\"", "", true},
        {"starts \"#\"", "7 apples", true},
        {"starts \"#\"", " 7 apples", false},
        {"starts \"  #\"", "ab7", true},
        {"starts \"@\"",
         "\x81"
         "ber",
         true},  // a letter of the report's character set
        {"starts \"@\"", "1abc", false},
        {"starts \"_@\"", " a", true},
        {"starts \"_@\"", "xa", false},
        {"starts \"!\"", "", false},
        {"starts \"   _\"", "abc", true},  // beyond the end of the line is blank
        {"starts \"Page\"", "Page 3", true},
        {"starts \"Page\"", "page 3", false},
        {"starts \"\\#1\"", "#1 item", true},
        {"starts \"\\#1\"", "51 item", false},
        {"starts \"@   #.##\"", "A    1.25", false},
        {"starts \"@    #.##\"", "A    1.25", true},
        {"starts \"@   ##.##\"", "A   11.25", true},
        {"starts \"\\\\\"", "\\x", true},
        {"contains \"TOTAL\"", "   GRAND TOTAL  99", true},
        {"contains \"TOTAL\"", "   Total", false},
        {"all \"-\"", "  ----- ----", true},
        {"all \"-\"", "   ", false},
        {"all \"-\"", "-- x", false},
        {"all \"=-\"", "==--==", true},
        {"all \"-\"", "\f", false},
    };
    for (const MatchCase& c : cases) {
        LinePattern p;
        // Stops here on failure, since a refused text leaves p as the default pattern and the
        // checks below would say nothing about the case.
        ASSERT_TRUE(LinePattern::parse(c.pattern, p)) << c.pattern;
        EXPECT_EQ(p.matches(c.line), c.matches) << c.pattern << " on «" << c.line << "»";
        EXPECT_EQ(p.written(), c.pattern);
    }
}

TEST(LinePattern, RefusesWhatIsNoPattern) {
    LinePattern p;
    // Covers a missing quote, a lone quote, an unknown word, the two kinds that need a character,
    // and text after the last quote.
    for (const char* text : {"", "starts", "starts \"", "begins \"x\"", "contains \"\"", "all \"\"", "starts \"x\" y"})
        EXPECT_FALSE(LinePattern::parse(text, p)) << text;
    ASSERT_TRUE(LinePattern::parse("contains \"say \"hi\"\"", p)) << "the text runs to the last quote";
    EXPECT_EQ(p.text(), "say \"hi\"");
}

TEST(LinePattern, SignsSetByColumnKeepEscapesInTheirColumn) {
    LinePattern p(LinePattern::Kind::starts, "");
    // The escaped '#' takes two characters of text but one column, so the '@' set next must still
    // land in column 4.
    p.setExact(2, '#');
    p.setSign(4, '@');
    EXPECT_EQ(p.text(), " \\# @");
    EXPECT_EQ(p.signAt(2), '#');
    EXPECT_EQ(p.signAt(9), ' ');
    EXPECT_TRUE(p.matches("x#yz"));
    EXPECT_FALSE(p.matches("x1yz"));
    // Taking back the last sign also drops the blank in column 3, which had only filled the gap.
    p.setSign(4, ' ');
    EXPECT_EQ(p.text(), " \\#");
}

// Spans count from 1 and include both ends; an empty list makes the proposal look at the words
// instead.
struct ProposalCase {
    const char* line;
    std::vector<LineSpan> fields;
    const char* proposed;
};

TEST(LinePattern, ProposalsFromTheMarkedLine) {
    // In the second case the amount is left out of the fields, so nothing marks it and only column
    // 3, where the name starts, gets a sign.
    const ProposalCase cases[] = {
        {"ACME LTD        1,234.50", {{1, 8}, {17, 24}}, "@                    . #"},
        {"  BOLT CO           750.00", {{1, 10}}, "  @"},
        {"4711 Screws", {}, "   # @"},
        {"", {{1, 5}}, ""},
    };
    for (const ProposalCase& c : cases) {
        LinePattern p = proposedRecordStart(c.line, c.fields);
        // The pattern drops its trailing blanks, so the expected text has to lose them too before
        // the two are compared.
        ShortString want = c.proposed;
        while (!want.empty() && want.back() == ' ') want.pop_back();
        EXPECT_EQ(p.text(), want) << c.line;
        // Holds for each sample, whatever signs were chosen: a proposal that missed its own line
        // would be useless.
        EXPECT_TRUE(p.matches(c.line)) << "the marked line itself matches";
    }
    EXPECT_EQ(proposedHeading("Region: NORTH", {9, 13}).written(), "starts \"Region:\"");
    EXPECT_EQ(proposedHeading("2024-01-05 Page 1", {1, 10}).written(), "starts \"####-##-##\"");
    EXPECT_EQ(proposedRemoval("  ------ ---").written(), "all \"-\"");
    EXPECT_EQ(proposedRemoval("Page 12 of 40").written(), "starts \"Page\"");
    // Without the backslash the '#' would ask for a digit, and the line it was taken from wouldn't
    // match.
    EXPECT_EQ(proposedRemoval("#Total 12").written(), "starts \"\\#Total\"");
}

}  // namespace
