/*
 * Converts small record files and compares the whole output byte for byte, to pin down the
 * character set and the escaping of each text format. One stored text in code page 437 holds the
 * characters that formats treat specially: quotes, a comma, a semicolon, an apostrophe and
 * accented letters. The expected outputs are built from that text in three encodings, with
 * replaced making the one change a format adds. A last test sends a long field through the ASCII
 * format.
 */
#include "convert/conversion_test_support.h"

namespace {

// The character text of every format: what it escapes, and the set it is
// written in (code page 437 when asked for). The field name carries an
// accented letter too, for the formats that write names.
struct TextCase {
    // Also becomes the test's name through testNameOf, so it must differ from case to case.
    const char* what;
    OutputFormat format;
    bool cp437Output;
    bool keepBlanks;
    std::string expected;
};

// Stored: Café "A,B;C" ü¢╔' with a blank on each side.
const std::string stored = " Caf\x82 \"A,B;C\" \x81\x9b\xc9' ";
// The field is as long as the stored text, 19 bytes with its two outer blanks. difWith has that
// length in its "1,19" line, so a change to stored has to be made there too. stored must also be
// defined first, since its size is read here.
const std::vector<FieldSpec> accentedField = {{"CAF\x90", 'C', static_cast<int>(stored.size())}};

const std::string utf8Text = "Caf\xc3\xa9 \"A,B;C\" \xc3\xbc\xc2\xa2\xe2\x95\x94'";
// Latin-1 has no box corner, so "+" takes its place; the accented letters and the cent sign are
// one byte each.
const std::string latin1Text = "Caf\xe9 \"A,B;C\" \xfc\xa2+'";
const std::string cp437Text = "Caf\x82 \"A,B;C\" \x81\x9b\xc9'";

// Each text with the one change a format makes.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // Moves on by the length of the new text, so that what was just written is not searched again:
    // doubling the semicolon in "a;b" goes on at index 3, behind both semicolons. Otherwise
    // doubling would never end. from must not be empty for the same reason.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// The complete DIF file for one record with one character field; only the field name under LABEL
// and the value after BOT differ between the cases.
std::string difWith(const std::string& name, const std::string& text) {
    return crlfLines({"TABLE",
                      "0,1",
                      "\"SALES\"",
                      "VECTORS",
                      "0,1",
                      "\"\"",
                      "TUPLES",
                      "0,1",
                      "\"\"",
                      "LABEL",
                      "1,0",
                      "\"" + name + "\"",
                      "SIZE",
                      "1,19",
                      "\"\"",
                      "COMMENT",
                      "1,0",
                      "\"FIXED0\"",
                      "DATA",
                      "0,0",
                      "\"\"",
                      "-1,0",
                      "BOT",
                      "1,0",
                      "\"" + text + "\"",
                      "-1,0",
                      "EOD"});
}

// Joins the conversion fixture to the case parameter, so the test can use settings, convert and
// output along with GetParam.
class TextCharsetTest : public ConversionTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextCharsetTest, WritesTheTextAsReadersReadIt) {
    const TextCase& c = GetParam();
    settings.cp437Output = c.cp437Output;
    settings.keepBlanks = c.keepBlanks;
    // The DIF cases expect the field's name in the file.
    settings.difFieldNames = true;
    EXPECT_EQ(convert(c.format, accentedField, {{stored}}), stateOptions);
    EXPECT_EQ(output(), c.expected);
}

// CSV and ASCII go out in UTF-8, SYLK, DIF and SIF in Latin-1, and each in code page 437 when
// cp437Output is set. Where blanks are kept, the one on each side of the stored text reappears, in
// CSV inside the quotes. ASCII turns the comma into a blank because it is the delimiter, so
// "A,B;C" becomes "A B;C".
INSTANTIATE_TEST_SUITE_P(
    Cases, TextCharsetTest,
    ::testing::Values(TextCase{"csv doubles quotes and keeps commas, in UTF-8", OutputFormat::CSV, false, false,
                               "\"" + replaced(utf8Text, "\"", "\"\"") + "\"\r\n"},
                      TextCase{"csv with blanks kept doubles quotes too", OutputFormat::CSV, false, true,
                               "\" " + replaced(utf8Text, "\"", "\"\"") + " \"\r\n"},
                      TextCase{"csv in code page 437", OutputFormat::CSV, true, false,
                               "\"" + replaced(cp437Text, "\"", "\"\"") + "\"\r\n"},
                      TextCase{"ascii in UTF-8, the delimiter replaced", OutputFormat::ASCII, false, false,
                               replaced(utf8Text, ",", " ") + "\r\n"},
                      TextCase{"ascii in code page 437", OutputFormat::ASCII, true, true,
                               " " + replaced(cp437Text, ",", " ") + " \r\n"},
                      TextCase{"sylk in Latin-1 doubles semicolons", OutputFormat::SYLK, false, false,
                               crlfLines({"ID;A", "C;Y1;X1;K\"" + replaced(latin1Text, ";", ";;") + "\"", "E"})},
                      TextCase{"sylk in code page 437", OutputFormat::SYLK, true, false,
                               crlfLines({"ID;A", "C;Y1;X1;K\"" + replaced(cp437Text, ";", ";;") + "\"", "E"})},
                      TextCase{"dif in Latin-1, name and text", OutputFormat::DIF, false, false,
                               difWith("CAF\xc9", latin1Text)},
                      TextCase{"dif in code page 437", OutputFormat::DIF, true, false, difWith("CAF\x90", cp437Text)},
                      TextCase{"sif in Latin-1 doubles apostrophes", OutputFormat::SIF, false, false,
                               crlfLines({"2", "'CAF\xc9:K';", "'" + replaced(latin1Text, "'", "''") + "';"})},
                      TextCase{"sif in code page 437", OutputFormat::SIF, true, false,
                               crlfLines({"2", "'CAF\x90:K';", "'" + replaced(cp437Text, "'", "''") + "';"})}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return testNameOf(info.param.what); });

// A field longer than the run reads at once, accented throughout: every
// character is written whole.
TEST_F(ConversionTest, ALongAccentedFieldIsWrittenWhole) {
    settings.keepBlanks = true;
    const int length = 9000;
    ASSERT_EQ(convert(OutputFormat::ASCII, {{"T", 'C', length}}, {{std::string(length, '\x82')}}), stateOptions);
    std::string expected;
    // Each stored byte 0x82 becomes the two bytes C3 A9, so 9000 characters make 18000 bytes
    // before the CR LF. A character split or lost between two reads would show up here.
    for (int i = 0; i < length; ++i) expected += "\xc3\xa9";
    EXPECT_EQ(output(), expected + "\r\n");
}

}  // namespace
