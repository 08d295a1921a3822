/*
 * Converts small record sets to SIF through the shared fixture and compares the complete output.
 * The table of cases covers the layout and the doubling of apostrophes; a separate test interrupts
 * a run and keeps what was written.
 */
#include "convert/conversion_test_support.h"

namespace {

class SifWriterTest : public ConversionTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(SifWriterTest, WritesTheNamesThenTheValues) {
    settings.keepBlanks = true;  // SIF strips blanks all the same
    const OutputCase& c = GetParam();
    EXPECT_EQ(convert(OutputFormat::SIF, c.fields, c.records), stateOptions);
    EXPECT_EQ(output(), c.expected);
}

const std::vector<FieldSpec> oneText = {{" TEXT ", 'C', 3}};
// Doubling the last apostrophe would make 256 characters, one too many, so only one is left before
// the closing quote.
const std::string apostrophe255 = std::string(254, 'a') + "'";

// The first line counts the records and the row of names: 3 for two records, 1 for none. A
// semicolon ends a row, a comma the values before it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SifWriterTest,
    ::testing::Values(
        OutputCase{"two records",
                   nameAndAmount,
                   {{"O'HARA", "1,234.50"}, {"SMITH ", "        "}},
                   crlfLines({"3", "'NAME:K',", "'AMOUNT:K';", "'O''HARA',", "1234.5;", "'SMITH',", ";"})},
        OutputCase{"no records", nameAndAmount, {}, crlfLines({"1", "'NAME:K',", "'AMOUNT:K';"})},
        OutputCase{"apostrophes only", oneText, {{"'''"}}, crlfLines({"2", "'TEXT:K';", "'''''''';"})},
        OutputCase{"one field", oneText, {{" a "}, {"b  "}}, crlfLines({"3", "'TEXT:K';", "'a';", "'b';"})},
        OutputCase{"doubling keeps 255 characters",
                   {{"LONG", 'C', 255}},
                   {{apostrophe255}},
                   crlfLines({"2", "'LONG:K';", "'" + std::string(254, 'a') + "'';"})},
        OutputCase{"doubling cuts the text after it",
                   {{"LONG", 'C', 255}},
                   {{"'" + std::string(254, 'a')}},
                   crlfLines({"2", "'LONG:K';", "'''" + std::string(253, 'a') + "';"})}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return testNameOf(info.param.what); });

TEST_F(ConversionTest, AKeptPartOfASifRunCountsTheRowsWritten) {
    // Nine records and the names make ten rows, a count of two digits. The kept part has two rows,
    // so its count is written as "02".
    const std::vector<std::vector<std::string>> records(9, {"x"});
    keys.add({Key::Esc, 'Y', 'Y'});
    ASSERT_EQ(convert(OutputFormat::SIF, {{"T", 'C', 1}}, records), stateOptions);
    EXPECT_EQ(output(), crlfLines({"02", "'T:K';", "'x';"}));
}

}  // namespace
