/*
 * Compares DIF output with expected files put together from blocks of CRLF lines: the header
 * start, the tuple count, the optional field names, the data mark, the tuples and the end mark.
 * The blocks are fixed for nameAndAmount and one record, so tests with other fields spell out
 * their own lines.
 */
#include "convert/conversion_test_support.h"

namespace {

// The "0,2" is the number of fields, so this block fits only a layout of two.
const std::string headerStart = crlfLines({"TABLE", "0,1", "\"SALES\"", "VECTORS", "0,2", "\"\""});
const std::string namedFields = crlfLines({"LABEL", "1,0", "\"NAME\"", "SIZE", "1,6", "\"\"", "COMMENT", "1,0",
                                           "\"FIXED0\"", "LABEL", "2,0", "\"AMOUNT\"", "SIZE", "2,0", "\"\"", "COMMENT",
                                           "2,0", "\"FIXED2\""});
const std::string data = crlfLines({"DATA", "0,0", "\"\""});
const std::string end = crlfLines({"-1,0", "EOD"});
std::string tuples(int n) { return crlfLines({"TUPLES", "0," + std::to_string(n), "\"\""}); }
// One tuple: its two start lines, the text as "1,0" with the quoted value below, and the number as
// "0,1234.5" closed by "V".
const std::string smith = crlfLines({"-1,0", "BOT", "1,0", "\"SMITH\"", "0,1234.5", "V"});

using DifWriterTest = ConversionTest;

TEST_F(DifWriterTest, WritesTheFieldNamesWhenAsked) {
    settings.difFieldNames = true;
    settings.keepBlanks = true;  // DIF strips blanks all the same
    ASSERT_EQ(convert(OutputFormat::DIF, nameAndAmount, {{"SMITH ", "1,234.50"}}), stateOptions);
    EXPECT_EQ(output(), headerStart + tuples(1) + namedFields + data + smith + end);
}

TEST_F(DifWriterTest, LeavesTheFieldNamesOut) {
    ASSERT_EQ(convert(OutputFormat::DIF, nameAndAmount, {{"SMITH ", "1,234.50"}}), stateOptions);
    EXPECT_EQ(output(), headerStart + tuples(1) + data + smith + end);
}

TEST_F(DifWriterTest, NoRecords) {
    ASSERT_EQ(convert(OutputFormat::DIF, nameAndAmount, {}), stateOptions);
    EXPECT_EQ(output(), headerStart + tuples(0) + data + end);
}

// Only the extension is taken off the input name for the title; the directory and its backslash
// stay.
TEST_F(DifWriterTest, TheTitleKeepsTheDirectoryAsEntered) {
    std::filesystem::create_directory(tp.dir() / "DATA");
    settings.inputFileName = "DATA\\SALES.QVR";
    ASSERT_EQ(convert(OutputFormat::DIF, {{"T", 'C', 1}}, {}), stateOptions);
    const std::string title = crlfLines({"TABLE", "0,1", "\"DATA\\SALES\""});
    EXPECT_EQ(output().substr(0, title.size()), title);
}

// Numbers are written in their shortest form, not in the stated layout.
TEST_F(DifWriterTest, NumbersWithoutDecimalsAndBlankNumbers) {
    settings.difFieldNames = true;
    const std::vector<FieldSpec> fields = {{"N", 'N', 4, 0, 4}};
    // The field states no decimals, so its comment is FIXED0, yet the stored 12.5 is written with
    // its decimal. The blank number becomes an empty text, not 0.
    ASSERT_EQ(convert(OutputFormat::DIF, fields, {{"12.5"}, {"    "}}), stateOptions);
    const std::string out = output();
    EXPECT_NE(out.find(crlfLines({"COMMENT", "1,0", "\"FIXED0\""})), std::string::npos);
    EXPECT_NE(out.find(data + crlfLines({"-1,0", "BOT", "0,12.5", "V", "-1,0", "BOT", "1,0", "\"\""}) + end),
              std::string::npos);
}

// A kept part of the run: the count keeps its width with leading zeros.
TEST_F(DifWriterTest, AKeptPartOfTheRunCountsTheTuplesWritten) {
    // Twelve records make the count two digits wide. One tuple is kept, and the count must become
    // "01" rather than "1", so that the bytes after it stay in place.
    const std::vector<std::vector<std::string>> records(12, {"x"});
    keys.add({Key::Esc, 'Y', 'Y'});
    ASSERT_EQ(convert(OutputFormat::DIF, {{"T", 'C', 1}}, records), stateOptions);
    EXPECT_EQ(output(), crlfLines({"TABLE", "0,1", "\"SALES\"", "VECTORS", "0,1", "\"\""}) +
                            crlfLines({"TUPLES", "0,01", "\"\""}) + data + crlfLines({"-1,0", "BOT", "1,0", "\"x\""}) +
                            end);
}

}  // namespace
