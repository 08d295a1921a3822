/*
 * Runs whole conversions to ASCII and CSV and compares the complete output with a literal. A
 * single test body serves all the cases: each table row carries the delimiter, the blank setting,
 * the field layout, the records and the expected bytes. The body puts the two settings in place
 * before it converts, since the writers read them while the records go out.
 */
#include "convert/conversion_test_support.h"

namespace {

// In an ASCII case the delimiter 0 puts nothing between the fields, 10 puts a line end there, and
// a value from 0x80 up is encoded like the text.
struct DelimitedCase {
    const char* what;
    OutputFormat format;
    std::uint8_t delimiter;
    bool keepBlanks;
    std::vector<FieldSpec> fields;
    std::vector<std::vector<std::string>> records;
    std::string expected;
};

class DelimitedWriterTest : public ConversionTest, public ::testing::WithParamInterface<DelimitedCase> {};

TEST_P(DelimitedWriterTest, WritesTheExpectedBytes) {
    const DelimitedCase& c = GetParam();
    // The CSV rows give ',' as well, but csvWriter's separator is a comma whatever this setting
    // says.
    settings.fieldDelimiter = c.delimiter;
    settings.keepBlanks = c.keepBlanks;
    EXPECT_EQ(convert(c.format, c.fields, c.records), stateOptions);
    EXPECT_EQ(output(), c.expected);
}

const std::vector<FieldSpec> oneText = {{"TEXT", 'C', 6}};
const std::vector<FieldSpec> textAndNumber = {{"TEXT", 'C', 6}, {"N", 'N', 3, 0, 3}};
// With blanks deleted the number comes out as 1234.5, without its last zero; with blanks kept it
// fills its 8 columns as " 1234.50".
const std::vector<std::vector<std::string>> smith = {{"SMITH ", "1,234.50"}};
// Made by count, because a string literal turned into a std::string would end at the zero byte.
const std::string zeroByte(1, '\0');

// Some expected values need tracing. With a blank delimiter "SMITH " becomes "SMITH_", then come
// the delimiter and " 1234.50", which keeps its own leading blank. The stored text "A"B" has three
// quotes; each is doubled and one more is put at either end. With '.' as delimiter the text "x."
// ends in a blank although blanks are deleted, so the replacement has to come after the trimming,
// and the number 12.5 keeps its point. With 0x82 the same character becomes a blank inside the
// text but C3 A9 between the fields.
INSTANTIATE_TEST_SUITE_P(
    Cases, DelimitedWriterTest,
    ::testing::Values(
        DelimitedCase{"ascii comma, blanks deleted", OutputFormat::ASCII, ',', false, nameAndAmount, smith,
                      "SMITH,1234.5\r\n"},
        DelimitedCase{"ascii comma, blanks kept", OutputFormat::ASCII, ',', true, nameAndAmount, smith,
                      "SMITH , 1234.50\r\n"},
        DelimitedCase{"ascii blank, blanks kept", OutputFormat::ASCII, ' ', true, nameAndAmount, smith,
                      "SMITH_  1234.50\r\n"},
        DelimitedCase{"ascii line end between fields", OutputFormat::ASCII, 10, false, nameAndAmount, smith,
                      "SMITH\r\n1234.5\r\n"},
        DelimitedCase{"csv, blanks deleted", OutputFormat::CSV, ',', false, nameAndAmount, smith,
                      "\"SMITH\",1234.5\r\n"},
        DelimitedCase{"csv, blanks kept", OutputFormat::CSV, ',', true, nameAndAmount, smith,
                      "\"SMITH \", 1234.50\r\n"},
        DelimitedCase{
            "csv keeps a comma inside the quotes", OutputFormat::CSV, ',', false, oneText, {{"A,B   "}}, "\"A,B\"\r\n"},
        DelimitedCase{"ascii comma turns a comma into a blank",
                      OutputFormat::ASCII,
                      ',',
                      false,
                      oneText,
                      {{"A,B   "}},
                      "A B\r\n"},
        DelimitedCase{
            "ascii semicolon keeps a comma", OutputFormat::ASCII, ';', false, oneText, {{"A,B   "}}, "A,B\r\n"},
        DelimitedCase{"csv doubles double quotes",
                      OutputFormat::CSV,
                      ',',
                      false,
                      oneText,
                      {{"\"A\"B\" "}},
                      "\"\"\"A\"\"B\"\"\"\r\n"},
        DelimitedCase{
            "ascii leaves double quotes alone", OutputFormat::ASCII, ',', false, oneText, {{"A\"B\"  "}}, "A\"B\"\r\n"},
        DelimitedCase{"blank delimiter leaves only delimiters and number padding as blanks",
                      OutputFormat::ASCII,
                      ' ',
                      true,
                      textAndNumber,
                      {{"A B   ", " 12"}},
                      "A_B___  12\r\n"},
        DelimitedCase{"no delimiter: fixed columns, a zero byte becomes a blank",
                      OutputFormat::ASCII,
                      0,
                      true,
                      textAndNumber,
                      {{"AB" + zeroByte + "CD ", "  7"}, {"XYZ   ", "123"}},
                      "AB CD   7\r\nXYZ   123\r\n"},
        DelimitedCase{"a delimiter inside a number stays",
                      OutputFormat::ASCII,
                      '.',
                      false,
                      {{"A", 'N', 4, 1, 2}, {"B", 'C', 2}},
                      {{"12.5", "x."}},
                      "12.5.x \r\n"},
        DelimitedCase{"a delimiter above 0x7F is written in UTF-8 like the text",
                      OutputFormat::ASCII,
                      0x82,
                      false,
                      {{"A", 'C', 3}, {"B", 'C', 3}},
                      {{"A\x82Z",
                        "\x81"
                        "B "}},
                      "A Z\xc3\xa9\xc3\xbc"
                      "B\r\n"},
        DelimitedCase{"one field: no separator",
                      OutputFormat::CSV,
                      ',',
                      false,
                      oneText,
                      {{"ONE   "}, {"TWO   "}},
                      "\"ONE\"\r\n\"TWO\"\r\n"},
        DelimitedCase{"no records: empty file", OutputFormat::CSV, ',', false, nameAndAmount, {}, ""}),
    [](const ::testing::TestParamInfo<DelimitedCase>& info) { return testNameOf(info.param.what); });

}  // namespace
