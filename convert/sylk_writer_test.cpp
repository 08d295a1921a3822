/*
 * Converts small record sets to SYLK and compares the whole output, header and trailer included,
 * with the expected CRLF lines. Each case supplies its fields, stored records and expected text,
 * and one parameterized test runs them all.
 */
#include "convert/conversion_test_support.h"

namespace {

class SylkWriterTest : public ConversionTest, public ::testing::WithParamInterface<OutputCase> {};

// Blanks are always stripped, whatever the settings say.
TEST_P(SylkWriterTest, WritesOneCellPerField) {
    // Set against the writer's own rule: sylkWriter asks for stripped blanks, so "SMITH " must
    // still come out as "SMITH".
    settings.keepBlanks = true;
    const OutputCase& c = GetParam();
    EXPECT_EQ(convert(OutputFormat::SYLK, c.fields, c.records), stateOptions);
    EXPECT_EQ(output(), c.expected);
}

// A blank number still counts its column but writes no entry, so in "   ", "AB" the row mark moves
// on to the second cell: C;Y1;X2. The 255 semicolons double to 510, exactly the writer's limit of
// 2 * 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, SylkWriterTest,
    ::testing::Values(
        OutputCase{"two records",
                   nameAndAmount,
                   {{"SMITH ", "1,234.50"}, {" JONES", "7       "}},
                   crlfLines({"ID;A", "C;Y1;X1;K\"SMITH\"", "C;X2;K1234.5", "C;Y2;X1;K\"JONES\"", "C;X2;K7", "E"})},
        OutputCase{"no records", nameAndAmount, {}, crlfLines({"ID;A", "E"})},
        OutputCase{"blank values", nameAndAmount, {{"      ", "        "}}, crlfLines({"ID;A", "C;Y1;X1;K\"\"", "E"})},
        OutputCase{"a blank number first leaves the row to the next cell",
                   {{"N", 'N', 3}, {"T", 'C', 2}},
                   {{"   ", "AB"}, {" 12", "CD"}},
                   crlfLines({"ID;A", "C;Y1;X2;K\"AB\"", "C;Y2;X1;K12", "C;X2;K\"CD\"", "E"})},
        OutputCase{"quotes stay, semicolons are doubled",
                   {{"T", 'C', 4}, {"N", 'N', 3, 1, 1}},
                   {{"a\";b", "-.5"}},
                   crlfLines({"ID;A", "C;Y1;X1;K\"a\";;b\"", "C;X2;K-.5", "E"})},
        OutputCase{"a long text with semicolons is not cut",
                   {{"T", 'C', 255}},
                   {{std::string(255, ';')}},
                   crlfLines({"ID;A", "C;Y1;X1;K\"" + std::string(510, ';') + "\"", "E"})}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return testNameOf(info.param.what); });

}  // namespace
