/*
 * Checks that the layout text survives a round trip and that bad texts are refused with the right
 * message. One long text goes through parseLayoutText and back through layoutText; a table of
 * short ones pins down each error with its line number. The texts are held in memory, so no file
 * is needed.
 */
#include "prepare/layout_file.h"

#include <gtest/gtest.h>

namespace {

// Compared byte for byte with what layoutText writes, so the order of lines, the comments and the
// CR LF must follow that function when it changes.
const ShortString grouped =
    "QVCARVE layout 1\r\n"
    "# The record as marked: first and last line, first and last column.\r\n"
    "record 4 6 1 40\r\n"
    "# Fields: name, lines and columns from the record's top left corner (0).\r\n"
    "field ACCOUNT 0 0 0 5\r\n"
    "field AMOUNT 2 2 28 39\r\n"
    "# Records start at lines that look so; signs: ' ' any, _ blank, # digit,\r\n"
    "# @ letter, ! not blank, \\ the next sign itself.\r\n"
    "find starts \"#    _@\"\r\n"
    "end next\r\n"
    "remove all \"-\"\r\n"
    "remove contains \"TOTAL\"\r\n"
    "heading REGION 9 20 starts \"Region:\"\r\n";

TEST(LayoutFile, TextReadIsWrittenBackTheSame) {
    RecordLayout layout;
    LayoutPatterns p;
    ShortString error;
    ASSERT_TRUE(parseLayoutText(grouped, layout, p, error)) << error;
    EXPECT_EQ(layout.fields.size(), 2u);
    // The parser pads AMOUNT to ten characters; the final comparison shows that the padding
    // doesn't reach the text.
    EXPECT_EQ(layout.fields[1].name, "AMOUNT    ");
    // ACCOUNT takes columns 0 to 5 and AMOUNT 28 to 39, so 6 + 12 = 18.
    EXPECT_EQ(layout.recordLength, 18);
    EXPECT_TRUE(p.findsRecords);
    EXPECT_EQ(p.end, RecordEnd::nextMatch);
    ASSERT_EQ(p.headings.size(), 1u);
    EXPECT_TRUE(p.headings[0].line.matches("Region: NORTH"));
    EXPECT_EQ(layoutText(layout, p), grouped);
}

TEST(LayoutFile, WhatAPersonMayWriteAndWhatIsRefused) {
    struct Case {
        const char* text;
        const char* error;  // empty: read
    };
    const Case cases[] = {
        {"QVCARVE layout 1\nrecord 1 1 1 10\nfield A 0 0 0 9\n", ""},
        {"QVCARVE layout 1\n\n   # indented comment\nrecord 1 2 5 9\nend \"x\"\n",
         "line 5: end: height, next or a line pattern"},
        {"QVCARVE layout 1\nrecord 1 1 1 10\nend height\n", "line 3: end without find"},
        {"QVCARVE layout 2\nrecord 1 1 1 10\n", "line 1: not a QVCARVE layout of version 1"},
        {"", "line 0: not a QVCARVE layout of version 1"},
        {"QVCARVE layout 1\n", "line 1: no record line"},
        {"QVCARVE layout 1\nfield A 0 0 0 0\n", "line 2: field before record"},
        {"QVCARVE layout 1\nrecord 1 1 1 10\nfield A 0 0 0 10\n", "line 3: field: lines and columns inside the record"},
        {"QVCARVE layout 1\nrecord 1 1 1 10\nfield TOOLONGNAME 0 0 0 1\n",
         "line 3: field: a name of 1 to 10 letters, digits or _"},
        {"QVCARVE layout 1\nrecord 1 1 1 10\nfield A 0 0 0 1 9\n", "line 3: field: more than a name and four numbers"},
        {"QVCARVE layout 1\nrecord 1 1 1 10\nfind contains \"x\"\n", "line 3: find: starts \"...\""},
        {"QVCARVE layout 1\nrecord 1 1 1 10\nheading R 0 5 starts \"R\"\n", "line 3: heading: first and last column"},
        {"QVCARVE layout 1\nrecord 1 1 1 10\nheading R 1 32768 starts \"R\"\n", "line 3: heading: first and last column"},
        {"QVCARVE layout 1\nrecord 1 1 1 10\nremove \"x\"\n", "line 3: remove: a line pattern"},
        {"QVCARVE layout 1\nrecord 1 1 1 10\nrecord 1 1 1 10\n", "line 3: record: four numbers, first not above last"},
        {"QVCARVE layout 1\nrecord 1 1 1 99999\n", "line 2: record: four numbers, first not above last"},
        {"QVCARVE layout 1\nrecord 1 1 1 10\nlines 3\n", "line 3: unknown line"},
    };
    for (const Case& c : cases) {
        // Fresh objects for each case, so that an error text left by one can't show up in the
        // next.
        RecordLayout layout;
        LayoutPatterns p;
        ShortString error;
        // An empty expected error means that the text must be read; the next check then also
        // proves that success leaves error untouched.
        EXPECT_EQ(parseLayoutText(c.text, layout, p, error), *c.error == 0) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace
