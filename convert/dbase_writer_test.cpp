/*
 * Builds the expected dBASE II and dBASE III files byte by byte and compares them with what a
 * whole conversion writes. The descriptor helpers feed the header helpers, and a header plus
 * literal record text makes a complete expected file; other tests look only at fixed offsets of
 * the output. A conversion that goes through is expected to return stateOptions, a refused one
 * stateFileNames. The parameterized test at the end tries field counts and widths on both sides of
 * each format's limits.
 */
#include "convert/conversion_test_support.h"

namespace {

// The test platform's clock says 19 December 1988.
constexpr char year = 88, month = 12, day = 19;

std::string word(int v) { return wordBytes(v); }
std::string zeros(int n) { return std::string(static_cast<std::size_t>(n), '\0'); }
// Pads a name to the 11 bytes a descriptor reserves for it, so "NAME" gets seven zero bytes. The
// name may have at most 11 characters: a longer one makes the count negative, which zeros casts to
// a huge size.
std::string name11(const std::string& name) { return name + zeros(11 - static_cast<int>(name.size())); }

// Gives 11 + 1 + 1 + 2 + 1 = 16 bytes. The offsets used below, such as 8, 24 and 40 for the first
// three names, rest on this size.
std::string dbase2Descriptor(const std::string& name, char type, int size, int decimals) {
    return name11(name) + type + static_cast<char>(size) + zeros(2) + static_cast<char>(decimals);
}
// Gives 11 + 1 + 4 + 1 + 1 + 14 = 32 bytes, the same size as the fixed part of the dBASE III
// header, so descriptor i (from 0) starts at 32 * (i + 1).
std::string dbase3Descriptor(const std::string& name, char type, int size, int decimals) {
    return name11(name) + type + zeros(4) + static_cast<char>(size) + static_cast<char>(decimals) + zeros(14);
}

std::string dbase2Header(int records, int recordSize, const std::vector<std::string>& descriptors) {
    // The date goes month, day, year here but year, month, day in dBASE III. The sum has to begin
    // with a std::string, because adding the char constants to each other first would give an int.
    std::string s = std::string(1, 2) + word(records) + month + day + year + word(recordSize);
    for (const std::string& d : descriptors) s += d;
    // The zeros fill the place of unused descriptors, so the header is 8 + 512 + 1 = 521 bytes for
    // 0 to 32 fields. More than 32 descriptors would make the count negative.
    return s + '\r' + zeros(512 - 16 * static_cast<int>(descriptors.size()));
}
std::string dbase3Header(int records, int recordSize, const std::vector<std::string>& descriptors) {
    const int n = static_cast<int>(descriptors.size());
    // The header length stored here counts the fixed 32 bytes, 32 for each descriptor and the
    // closing '\r'; two fields give 32 * 3 + 1 = 97. Unlike dBASE II, the header grows with the
    // fields.
    std::string s = std::string(1, 3) + year + month + day + word(records) + zeros(2) + word(32 * (n + 1) + 1) +
                    word(recordSize) + zeros(17) + '\x01' + zeros(2);  // language driver: code page 437
    for (const std::string& d : descriptors) s += d;
    return s + '\r';
}

using DbaseTest = ConversionTest;

// One blank before the fields, then "SMITH " in 6 columns and the number in 8: 1 + 6 + 8 = 15
// bytes, the record size the headers state. The number has lost its comma and is moved to the
// right, so "1,234.50" becomes " 1234.50".
const std::string smithRecord = " SMITH  1234.50";

TEST_F(DbaseTest, WritesTheDbase3HeaderAndRecords) {
    EXPECT_EQ(convert(OutputFormat::DBASE3, nameAndAmount, {{"SMITH ", "1,234.50"}, {"JONES ", "     7  "}}),
              stateOptions);
    const std::string expected = dbase3Header(
                                     2, 15,
                                     {dbase3Descriptor("NAME", 'C', 6, 0), dbase3Descriptor("AMOUNT", 'N', 8, 2)}) +
                                 smithRecord + " JONES     7.00";
    EXPECT_EQ(output(), expected);
}

TEST_F(DbaseTest, WritesTheDbase2HeaderRecordsAndEndOfFile) {
    EXPECT_EQ(convert(OutputFormat::DBASE2, nameAndAmount, {{"SMITH ", "1,234.50"}}), stateOptions);
    const std::string expected = dbase2Header(
                                     1, 15,
                                     {dbase2Descriptor("NAME", 'C', 6, 0), dbase2Descriptor("AMOUNT", 'N', 8, 2)}) +
                                 smithRecord + '\x1A';
    // Checks the helper itself: 521 header bytes, one record of 15 and the closing 0x1A. A slip in
    // the padding would otherwise show only as a long mismatch.
    EXPECT_EQ(expected.size(), 521u + 15u + 1u);
    EXPECT_EQ(output(), expected);
}

// Three fields: the header sizes the formats' edge cases give.
TEST_F(DbaseTest, HeaderSizesOfThreeFields) {
    const std::vector<FieldSpec> fields = {{"A", 'C', 1}, {"B", 'C', 1}, {"C", 'C', 1}};
    ASSERT_EQ(convert(OutputFormat::DBASE3, fields, {{"x", "y", "z"}}), stateOptions);
    std::string out = output();
    ASSERT_EQ(out.size(), 129u + 4u);
    EXPECT_EQ(out.substr(8, 2), word(129));
    // The '\r' at offset 128 is the last of the 129 header bytes, so the first record has to
    // follow it directly.
    EXPECT_EQ(out.substr(128, 5), "\r xyz");

    ASSERT_EQ(convert(OutputFormat::DBASE2, fields, {{"x", "y", "z"}}), stateOptions);
    out = output();
    ASSERT_EQ(out.size(), 521u + 4u + 1u);
    // Three descriptors end at 8 + 3 * 16 = 56, where the '\r' stands; the remaining 521 - 57 =
    // 464 bytes are zeros.
    EXPECT_EQ(out[56], '\r');
    EXPECT_EQ(out.substr(57, 464), zeros(464));
    EXPECT_EQ(out.substr(521), " xyz\x1A");
}

// At the limit the descriptors take 8 + 32 * 16 = 520 bytes, the '\r' is the header's last byte
// and no zeros follow. The record is one blank plus 32 characters, 33 bytes.
TEST_F(DbaseTest, ThirtyTwoFieldsFillTheDbase2HeaderExactly) {
    std::vector<FieldSpec> fields;
    std::vector<std::string> record;
    for (int i = 0; i < 32; ++i) {
        fields.push_back({"F" + std::to_string(i), 'C', 1});
        record.push_back("x");
    }
    ASSERT_EQ(convert(OutputFormat::DBASE2, fields, {record}), stateOptions);
    const std::string out = output();
    ASSERT_EQ(out.size(), 521u + 33u + 1u);
    EXPECT_EQ(out[520], '\r');
    EXPECT_EQ(out.substr(521, 2), " x");
}

// dBASE II names take a colon where dBASE III names take an underscore, so each format changes one
// of the first two names and leaves the other. Both then come out equal, and the conversion is
// still expected to go through.
TEST_F(DbaseTest, NamesSwapUnderscoreAndColonAndLoseTheirBlanks) {
    const std::vector<FieldSpec> fields = {{"NET_AMT", 'C', 1}, {"NET:AMT", 'C', 1}, {" GROSS ", 'C', 1}};
    ASSERT_EQ(convert(OutputFormat::DBASE2, fields, {}), stateOptions);
    std::string out = output();
    EXPECT_EQ(out.substr(8, 11), name11("NET:AMT"));
    EXPECT_EQ(out.substr(24, 11), name11("NET:AMT"));
    EXPECT_EQ(out.substr(40, 11), name11("GROSS"));

    ASSERT_EQ(convert(OutputFormat::DBASE3, fields, {}), stateOptions);
    out = output();
    EXPECT_EQ(out.substr(32, 11), name11("NET_AMT"));
    EXPECT_EQ(out.substr(64, 11), name11("NET_AMT"));
    EXPECT_EQ(out.substr(96, 11), name11("GROSS"));
}

// The formats hold fixed-width fields whatever the blank setting says.
TEST_F(DbaseTest, NumbersFillTheirWidthAndCtrlZBecomesABlank) {
    settings.keepBlanks = false;
    const std::vector<FieldSpec> fields = {{"N", 'N', 6, 1, 4}, {"T", 'C', 3}};
    ASSERT_EQ(convert(OutputFormat::DBASE3, fields, {{"  12.5", " \x1A "}, {"     7", "   "}}), stateOptions);
    // Skips 32 * 3 + 1 = 97 header bytes. Each record is 1 + 6 + 3 = 10 bytes: "  12.5" keeps its
    // columns, while "     7" gains the field's one decimal and becomes "   7.0". The comparison
    // runs to the end of the output, so it also shows that dBASE III gets no closing 0x1A.
    EXPECT_EQ(output().substr(32 * 3 + 1),
              "   12.5   "
              "    7.0   ");
}

// The header names code page 437, so the stored bytes go out as they are;
// the text outputs' character sets do not apply.
TEST_F(DbaseTest, TextStaysInCodePage437) {
    const std::vector<FieldSpec> fields = {{"T", 'C', 7}};
    for (OutputFormat format : {OutputFormat::DBASE3, OutputFormat::DBASE2}) {
        ASSERT_EQ(convert(format, fields, {{"Caf\x82 \x9b\xc9"}}), stateOptions);
        EXPECT_NE(output().find(" Caf\x82 \x9b\xc9"), std::string::npos);
    }
}

// With no records the record size is still 15, and dBASE II still ends with its 0x1A while dBASE
// III stops at the header's '\r'.
TEST_F(DbaseTest, NoRecordsGiveTheHeaderAlone) {
    ASSERT_EQ(convert(OutputFormat::DBASE3, nameAndAmount, {}), stateOptions);
    EXPECT_EQ(output(),
              dbase3Header(0, 15, {dbase3Descriptor("NAME", 'C', 6, 0), dbase3Descriptor("AMOUNT", 'N', 8, 2)}));
    ASSERT_EQ(convert(OutputFormat::DBASE2, nameAndAmount, {}), stateOptions);
    EXPECT_EQ(
        output(),
        dbase2Header(0, 15, {dbase2Descriptor("NAME", 'C', 6, 0), dbase2Descriptor("AMOUNT", 'N', 8, 2)}) + '\x1A');
}

// A record file whose header gives the wrong record length still gets the
// record size its fields take.
TEST_F(DbaseTest, RecordSizeIsTheSumOfTheFields) {
    std::string recordFile = recordFileBytes(nameAndAmount, {{"SMITH ", "1,234.50"}});
    recordFile[10] = 99;
    ASSERT_EQ(convert(OutputFormat::DBASE3, recordFile), stateOptions);
    // Offset 10 of the output holds the record size: 1 + 6 + 8 = 15, not the 99 put into the
    // input.
    EXPECT_EQ(output().substr(10, 2), word(15));
}

TEST_F(DbaseTest, AKeptPartOfTheRunCountsTheRecordsWritten) {
    const std::vector<FieldSpec> fields = {{"T", 'C', 1}};
    const std::vector<std::vector<std::string>> records = {{"a"}, {"b"}, {"c"}};
    // The keys have to be queued before convert, which reads them during the run. Three records go
    // in and one is kept, so the header must say 1 although the input has 3. The first conversion
    // uses the keys up, hence the second add below.
    keys.add({Key::Esc, 'Y', 'Y'});
    ASSERT_EQ(convert(OutputFormat::DBASE3, fields, records), stateOptions);
    EXPECT_EQ(output(), dbase3Header(1, 2, {dbase3Descriptor("T", 'C', 1, 0)}) + " a");

    keys.add({Key::Esc, 'Y', 'Y'});
    ASSERT_EQ(convert(OutputFormat::DBASE2, fields, records), stateOptions);
    EXPECT_EQ(output(), dbase2Header(1, 2, {dbase2Descriptor("T", 'C', 1, 0)}) + " a\x1A");
}

// One combination of field count and width, with the message expected when the format cannot hold
// it.
struct LimitCase {
    const char* what;
    OutputFormat format;
    int fields;
    int width;
    const char* message;  // nullptr: converted
};

class DbaseLimitTest : public ConversionTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(DbaseLimitTest, RefusesWhatTheFormatCannotHold) {
    const LimitCase& c = GetParam();
    std::vector<FieldSpec> fields;
    for (int i = 0; i < c.fields; ++i) fields.push_back({"F" + std::to_string(i + 1), 'C', 1});
    // Only the last field gets the tested width, so a refusal must name that one: with two fields
    // the message says "Field 2 F2". This needs at least one field in each case.
    fields.back().length = c.width;
    // Stands in for an earlier output file. Finding "kept" afterwards tells a refusal that left
    // the file alone from one that had already overwritten it.
    tp.writeFile(settings.outputFileName, "kept");
    const int result = convert(c.format, recordFileBytes(fields, {}));
    if (c.message) {
        EXPECT_EQ(result, stateFileNames);
        EXPECT_TRUE(shown(c.message));
        EXPECT_EQ(output(), "kept");  // refused before the output was created
    } else {
        EXPECT_EQ(result, stateOptions);
        EXPECT_NE(output(), "kept");
    }
}

// Each limit is tried at its last accepted value and one above: 32 and 33 fields, 128 and 129
// fields, width 255 and 256. The texts in what also name the tests, so they have to stay distinct.
INSTANTIATE_TEST_SUITE_P(
    Limits, DbaseLimitTest,
    ::testing::Values(LimitCase{"dBASE II 32 fields", OutputFormat::DBASE2, 32, 1, nullptr},
                      LimitCase{"dBASE II 33 fields", OutputFormat::DBASE2, 33, 1,
                                "dBASE II holds at most 32 fields, press any key"},
                      LimitCase{"dBASE III 128 fields", OutputFormat::DBASE3, 128, 1, nullptr},
                      LimitCase{"dBASE III 129 fields", OutputFormat::DBASE3, 129, 1,
                                "dBASE III holds at most 128 fields, press any key"},
                      LimitCase{"width 255", OutputFormat::DBASE3, 2, 255, nullptr},
                      LimitCase{"dBASE III width 256", OutputFormat::DBASE3, 2, 256,
                                "Field 2 F2 is wider than dBASE III's 255 characters, press any key"},
                      LimitCase{"dBASE II width 256", OutputFormat::DBASE2, 1, 256,
                                "Field 1 F1 is wider than dBASE II's 255 characters, press any key"}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return testNameOf(info.param.what); });

}  // namespace
