/*
 * Checks the reading and writing of record files against images built byte by byte, so the reader
 * is tested without the writer. The small structs hold header and descriptor values with usable
 * defaults, and a test names just those it wants to differ; the helpers turn them into bytes that
 * go to disk through the fixture. The same image can then be read under the conversion rules,
 * which use the shared rt.bufferedInput and log messages, and under the transfer rules, which use
 * a file of their own. An accepted conversion leaves the shared input open at the first record, so
 * it has to be closed before another file is opened in the same test.
 */
#include "common/record_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/batch_log.h"
#include "common/buffered_file.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "tests/support/test_runtime.h"

namespace {

// Low byte first, as the file stores its 16-bit numbers: 302 (0x012E) gives 2E 01. Negative values
// come out in two's complement, so -1 gives FF FF.
std::string word(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string zeros(int n) { return std::string(n, '\0'); }

// The numbers are int and go unchecked into the bytes, so a case can hold a negative length or
// count. The defaults describe a valid file with no fields and no records.
struct Head {
    int recordLength = 0;
    int recordCount = 0;
    int fieldCount = 0;
    std::string tag = "QVR";
    int version = 1;
    std::string secondTag = "Q&V";
};
// The parts add up to the 32 bytes of a header: tag 3, kind 1, zeros 6, three words 6, second tag
// 3, zeros 13. The words therefore lie at bytes 10, 12 and 14. A replacement tag must keep its
// three characters or everything after it shifts.
std::string headerBytes(const Head& h) {
    return h.tag + static_cast<char>(h.version) + zeros(6) + word(h.recordLength) + word(h.recordCount) +
           word(h.fieldCount) + h.secondTag + zeros(13);
}

// The defaults make a one-byte character field at the start of the record. Starts count from 1.
struct Desc {
    std::string name = "A";  // up to 11 bytes, zero-filled
    char type = 'C';
    int length = 1;
    int decimals = 0;
    int integerWidth = 0;
    int start = 1;
};
// Again 32 bytes: name 11, type 1, length 2, decimals 1, integerWidth 1, start 2, zeros 14. A name
// over 11 bytes would make the fill count negative, which std::string takes as a huge size and
// throws.
std::string descriptorBytes(const Desc& d) {
    return d.name + zeros(11 - static_cast<int>(d.name.size())) + d.type + word(d.length) +
           static_cast<char>(d.decimals) + static_cast<char>(d.integerWidth) + word(d.start) + zeros(14);
}

// Nothing compares h.fieldCount with the number of descriptors, or the data with recordCount, so a
// case can claim more than the file holds.
std::string recordFile(const Head& h, const std::vector<Desc>& ds, const std::string& data = "") {
    std::string s = headerBytes(h);
    for (const Desc& d : ds) s += descriptorBytes(d);
    return s + data;
}

// The next field's bytes from the input, as a conversion reads them.
std::string nextFieldText(Runtime& rt, const FieldDescriptor& d) {
    // Takes the stored length and not the output width, which can be larger for a numeric field;
    // reading by width would run into the next field.
    std::string text(d.length, '\0');
    rt.bufferedInput.readBytes(text.data(), d.length);
    return text;
}

// Messages are watched in batch mode, where each goes to the log with its
// (empty) answer.
class RecordFileTest : public RuntimeTest {
protected:
    RecordFileTest() {
        initScreen(rt);
        rt.batchMode = true;
        rt.batchLog.open(tp.files);
    }
    // Reads the whole log anew at each call. It holds everything since the log was started, so a
    // test with several cases has to look at the new tail or start a new log.
    std::string log() { return tp.readFile("QVRBATCH.MSG"); }
    // An empty list gives an empty string, which is how a case expects silence.
    static std::string logged(const std::vector<std::string>& messages) {
        std::string s;
        for (const std::string& m : messages) s += m + ", press any key\r\n";
        return s;
    }
    // Uses a file object of its own, so rt.bufferedInput stays as it was. False means either that
    // the file did not open or that its layout was refused.
    bool checkLayout(const std::string& name, RecordFileInfo& info) {
        BufferedFile file{rt};
        if (!file.openInput(name, true)) return false;
        return checkRecordFileLayout(file, info);
    }
};

// Each image goes through both rule sets, since they differ: an unknown type gets a message but
// passes conversion, while the transfer rules refuse it, and a wrong start matters to the transfer
// rules alone.
TEST_F(RecordFileTest, FailuresUnderBothRuleSets) {
    const std::string wrongFormat = "T.QVR : wrong format";
    const std::string badHeading = "Invalid heading of file T.QVR";
    const std::string badField = "Error in characteristics of field A";
    const std::string typeError = "Possible type error in field A";
    // One field in a record of 5 bytes, so a length of 6 is too long. Under the transfer rules a
    // field may end at byte 5 at most: start 4 with length 3 would end at byte 6, while start 6
    // with length 0 still fits.
    const Head one{5, 0, 1};
    // Messages are listed in the order they are logged. In the grown record case, field A goes
    // from 3 bytes to an output width of 4, which lifts the limit from 5 to 6 and lets B with
    // length 6 through. The transfer rules keep to 5 and refuse it.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> conversionMessages;
        bool conversionAccepts;
        bool transferAccepts;
    } cases[] = {
        {"shorter than 32 bytes", headerBytes({}).substr(0, 31), {wrongFormat}, false, false},
        {"wrong tag", headerBytes({.tag = "QVX"}), {wrongFormat}, false, false},
        {"kind 3", headerBytes({.version = 3}), {"T.QVR is a record file of a later kind (3)"}, false, false},
        {"wrong second tag", headerBytes({.secondTag = "Q&W"}), {wrongFormat}, false, false},
        {"negative recordLength", headerBytes({.recordLength = -1}), {badHeading, wrongFormat}, false, false},
        {"negative recordCount", headerBytes({.recordCount = -5}), {badHeading, wrongFormat}, false, false},
        {"negative fieldCount", headerBytes({.fieldCount = -32768}), {badHeading, wrongFormat}, false, false},
        {"negative length", recordFile(one, {{.length = -1}}), {badField, wrongFormat}, false, false},
        {"length over record length", recordFile(one, {{.length = 6}}), {badField, wrongFormat}, false, false},
        {"length under decimals",
         recordFile(one, {{.length = 3, .decimals = 4}}),
         {badField, wrongFormat},
         false,
         false},
        {"length under integerWidth",
         recordFile(one, {{.length = 3, .integerWidth = 4}}),
         {badField, wrongFormat},
         false,
         false},
        {"unknown type", recordFile(one, {{.type = 'D'}}), {typeError}, true, false},
        {"unknown type and bad length",
         recordFile(one, {{.type = 'D', .length = 9}}),
         {badField, typeError, wrongFormat},
         false,
         false},
        {"start 0", recordFile(one, {{.start = 0}}), {}, true, false},
        {"start past the record", recordFile(one, {{.length = 0, .start = 7}}), {}, true, false},
        {"start just after the record", recordFile(one, {{.length = 0, .start = 6}}), {}, true, true},
        {"field reaching past the record", recordFile(one, {{.length = 3, .start = 4}}), {}, true, false},
        {"ends inside a descriptor", recordFile({5, 0, 2}, {{}}) + zeros(10), {wrongFormat}, false, false},
        {"ends before the descriptors", headerBytes({5, 0, 1}), {wrongFormat}, false, false},
        // a numeric field's output width grows the length the next field is checked against
        {"length within the grown record",
         recordFile({5, 0, 2}, {{.type = 'N', .length = 3, .decimals = 2}, {.name = "B", .length = 6, .start = 4}}),
         {},
         true,
         false},
        // 32768 would not fit the 16-bit output width
        {"output width beyond 16 bits",
         recordFile({32767, 0, 1}, {{.type = 'N', .length = 32767}}),
         {badField, wrongFormat},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tp.writeFile("T.QVR", c.bytes);
        // The log goes on growing over the cases, so its length here marks where this case's
        // messages begin.
        const std::string before = log();

        RecordFileInfo transfer;
        EXPECT_EQ(checkLayout("T.QVR", transfer), c.transferAccepts);
        // A refusal must not leave a partly filled field list behind, even when the fault comes
        // after a good descriptor.
        if (!c.transferAccepts) {
            EXPECT_TRUE(transfer.fields.empty());
        }
        EXPECT_EQ(log(), before) << "the transfer rules show no message";

        RecordFileInfo conversion;
        EXPECT_EQ(openRecordFile(rt, "T.QVR", conversion), c.conversionAccepts);
        EXPECT_EQ(log().substr(before.size()), logged(c.conversionMessages));
        // On success the input stays open for the caller to read the records; on failure
        // openRecordFile has closed it itself.
        EXPECT_EQ(rt.bufferedInput.isOpen(), c.conversionAccepts);
        if (!c.conversionAccepts) {
            EXPECT_TRUE(conversion.fields.empty());
        }
        // An accepted case leaves T.QVR open, and the next turn writes that name again.
        rt.bufferedInput.closeInput();
    }
}

// The message names the file without its drive prefix.
TEST_F(RecordFileTest, MissingFileIsNotFound) {
    RecordFileInfo info;
    EXPECT_FALSE(openRecordFile(rt, "C:NOSUCHFILE.QVR", info));
    EXPECT_EQ(log(), logged({"File NOSUCHFILE.QVR not found"}));
    EXPECT_FALSE(rt.bufferedInput.isOpen());
}

// With a field count of 0 the data would begin right after the header, hence position 32.
TEST_F(RecordFileTest, HeaderAloneIsAnEmptyFile) {
    tp.writeFile("E.QVR", headerBytes({}));
    RecordFileInfo info;
    ASSERT_TRUE(openRecordFile(rt, "E.QVR", info));
    EXPECT_TRUE(info.fields.empty());
    EXPECT_EQ(rt.bufferedInput.position, 32);
    RecordFileInfo layout;
    EXPECT_TRUE(checkLayout("E.QVR", layout));
    EXPECT_EQ(log(), "");
}

// The lengths 2, 3, 3 and 4 fill the 12-byte record. The names show that the eleventh byte is
// dropped and that a name ends at its first NUL, whatever follows it.
TEST_F(RecordFileTest, ConversionRulesBuildTheFieldList) {
    tp.writeFile(
        "C.QVR",
        recordFile({12, 0, 4},
                   {
                       {.name = "ABCDEFGHIJ", .type = 'C', .length = 2},
                       {.name = "ABCDEFGHIJK", .type = 'A', .length = 3, .start = 3},
                       {.name = std::string("AB\0CD", 5),
                        .type = 'N',
                        .length = 3,
                        .decimals = 2,
                        .integerWidth = 0,
                        .start = 6},
                       {.name = "Amount", .type = 'N', .length = 4, .decimals = 1, .integerWidth = 2, .start = 9},
                   }));
    RecordFileInfo info;
    ASSERT_TRUE(openRecordFile(rt, "C.QVR", info));
    EXPECT_EQ(log(), "") << "type A is character without a message";
    EXPECT_EQ(info.header.recordLength, 12);
    EXPECT_EQ(info.header.fieldCount, 4);
    // The third field grows from 3 to 4 and the others keep their length, so 12 becomes 13. The
    // header's own recordLength stays 12, as it measures the stored records.
    EXPECT_EQ(info.workingRecordLength, 13);
    // The header and four descriptors, 32 bytes each; the first record starts here.
    EXPECT_EQ(rt.bufferedInput.position, 5 * 32);

    struct Expected {
        const char* name;
        char type;
        int length, width, decimals, integerWidth;
    } expected[] = {
        {"ABCDEFGHIJ", 'C', 2, 2, 0, 0},
        {"ABCDEFGHIJ", 'C', 3, 3, 0, 0},
        {"AB", 'N', 3, 4, 2, 0},
        {"Amount", 'N', 4, 4, 1, 2},
    };
    // Stops the test on a wrong count, since the loop below indexes four fields.
    ASSERT_EQ(info.fields.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const FieldDescriptor& d = info.fields[i];
        EXPECT_EQ(d.name, expected[i].name) << i;
        EXPECT_EQ(d.type, expected[i].type) << i;
        EXPECT_EQ(d.length, expected[i].length) << i;
        EXPECT_EQ(d.width, expected[i].width) << i;
        EXPECT_EQ(d.decimals, expected[i].decimals) << i;
        EXPECT_EQ(d.integerWidth, expected[i].integerWidth) << i;
    }
}

// Names lose leading blanks, turn to upper case and are cut or filled to exactly 10 characters, so
// an empty name becomes ten blanks. Type A stays A here, where conversion makes it C. The file
// claims three records but holds none, and the layout check still accepts it.
TEST_F(RecordFileTest, TransferRulesNormaliseNamesAndKeepTypeAndStart) {
    tp.writeFile("S.QVR", recordFile({10, 3, 3}, {
                                                     {.name = " ab", .type = 'A', .length = 2, .start = 1},
                                                     {.name = "abcdefghijk", .type = 'N', .length = 5, .start = 3},
                                                     {.name = "", .type = 'C', .length = 3, .start = 8},
                                                 }));
    RecordFileInfo info;
    ASSERT_TRUE(checkLayout("S.QVR", info));
    ASSERT_EQ(info.fields.size(), 3u);
    EXPECT_EQ(info.fields[0].name, "AB        ");
    EXPECT_EQ(info.fields[0].type, 'A');
    EXPECT_EQ(info.fields[1].name, "ABCDEFGHIJ");
    EXPECT_EQ(info.fields[2].name, "          ");
    EXPECT_EQ(info.fields[2].start, 8);
    EXPECT_EQ(info.header.recordCount, 3);

    // Records count from 1. The data starts after four 32-byte blocks, at 128, and the third
    // record lies two records of 10 bytes further on, at 148.
    EXPECT_EQ(recordOffset(info, 1), 128);
    EXPECT_EQ(recordOffset(info, 3), 148);
}

// With an integerWidth, the output needs that many places plus, when there are decimals, one for
// the separator and the decimals: 5 + 1 + 2 = 8 and 5 + 1 + 1 = 7, but just 4 without decimals.
// The rows with integerWidth 0 expect one more than the length: 3 gives 4, and 0 gives 1.
TEST_F(RecordFileTest, ANumericFieldIsAsWideAsItsOutput) {
    struct Case {
        int length, integerWidth, decimals, width;
    } cases[] = {
        {8, 5, 2, 8}, {3, 0, 2, 4}, {5, 5, 1, 7}, {4, 4, 0, 4}, {0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // The record is exactly as long as its field, so the length check passes and the width
        // alone is tested.
        tp.writeFile("N.QVR", recordFile({c.length, 0, 1}, {{.name = "N",
                                                             .type = 'N',
                                                             .length = c.length,
                                                             .decimals = c.decimals,
                                                             .integerWidth = c.integerWidth}}));
        RecordFileInfo info;
        ASSERT_TRUE(openRecordFile(rt, "N.QVR", info)) << c.length;
        rt.bufferedInput.closeInput();
        EXPECT_EQ(info.fields[0].width, c.width) << c.length << " " << c.integerWidth << " " << c.decimals;
    }
}

// Two records of 302 bytes need 604 bytes of data. One byte more is accepted, one byte less is
// refused. The claim of 32767 records comes to 9,895,634 bytes, so the needed size must be worked
// out in more than 16 bits.
TEST_F(RecordFileTest, AFileShorterThanItsHeaderSaysIsRefused) {
    // A length of 300 needs both bytes of its word, so a reader that took just the low byte would
    // see 44.
    const std::vector<Desc> fields = {{.name = "S", .length = 2}, {.name = "L", .length = 300, .start = 3}};
    const std::string records = "ab" + std::string(300, 'L') + "cd" + std::string(300, 'M');
    struct Case {
        const char* what;
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"all records", recordFile({302, 2, 2}, fields, records), true},
        {"more bytes than records", recordFile({302, 2, 2}, fields, records + "x"), true},
        {"one byte short", recordFile({302, 2, 2}, fields, records.substr(0, records.size() - 1)), false},
        {"32767 records claimed", recordFile({302, 32767, 2}, fields, records), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tp.writeFile("D.QVR", c.bytes);
        // Starting a new log for each case lets the check below compare the whole file instead of
        // its tail.
        std::filesystem::remove(tp.dir() / "QVRBATCH.MSG");
        rt.batchLog.open(tp.files);
        RecordFileInfo info;
        EXPECT_EQ(openRecordFile(rt, "D.QVR", info), c.accepted);
        rt.bufferedInput.closeInput();
        rt.batchLog.close();
        EXPECT_EQ(log(), c.accepted ? "" : logged({"D.QVR ends inside its records"}));
    }
}

// Fields lie one after the other with nothing between them or between records, so reading each by
// its length walks through the whole data.
TEST_F(RecordFileTest, FieldsReadInOrder) {
    const std::string longValue(300, 'L');
    tp.writeFile("D.QVR",
                 recordFile({302, 2, 2}, {{.name = "S", .length = 2}, {.name = "L", .length = 300, .start = 3}},
                            "ab" + longValue + "cd" + longValue.substr(0, 100) + zeros(200)));
    RecordFileInfo info;
    ASSERT_TRUE(openRecordFile(rt, "D.QVR", info));
    std::vector<std::string> values;
    for (int r = 0; r < info.header.recordCount; ++r)
        for (const FieldDescriptor& d : info.fields) {
            values.push_back(nextFieldText(rt, d));
        }
    // The zero bytes that fill the last value are expected back as stored, not trimmed.
    const std::vector<std::string> expected = {
        "ab",
        longValue,
        "cd",
        longValue.substr(0, 100) + zeros(200),
    };
    EXPECT_EQ(values, expected);
}

// The caller leaves the starts unset and gives a name with blanks around it; the expected bytes
// show the writer trimming the name and working out the starts 1 and 6 and the record length 5 + 8
// = 13.
TEST_F(RecordFileTest, WriterFillsTheReservedSpaceByteForByte) {
    FieldList fields(2);
    fields[0].name = " NAME ";
    fields[0].type = 'C';
    fields[0].length = 5;
    fields[1].name = "AMOUNT";
    fields[1].type = 'N';
    fields[1].length = 8;
    fields[1].decimals = 2;
    fields[1].integerWidth = 5;

    BufferedFile& out = rt.bufferedOutput;
    ASSERT_TRUE(out.openOutput("W.QVR", true));
    beginRecordFile(out, 2);
    // Space for the header and two descriptors, 3 * 32 bytes, is set aside first, because the
    // record count is given only at the end.
    EXPECT_EQ(out.position, 96);
    out.writeText("Smith  123.45");
    out.writeText("Jones1,000.00");
    finishRecordFile(out, fields, 2);
    out.closeOutput();

    // The literals with zero bytes carry an explicit length, as std::string would otherwise stop
    // at the first NUL.
    const std::string expected = std::string("QVR\x01", 4) + zeros(6) + std::string("\x0d\x00\x02\x00\x02\x00", 6) +
                                 "Q&V" + zeros(13) + "NAME" + zeros(7) + "C" +
                                 std::string("\x05\x00\x00\x00\x01\x00", 6) + zeros(14) + "AMOUNT" + zeros(5) + "N" +
                                 std::string("\x08\x00\x02\x05\x06\x00", 6) + zeros(14) + "Smith  123.45" +
                                 "Jones1,000.00";
    EXPECT_EQ(tp.readFile("W.QVR"), expected);
}

// Ties the writer to both readers, so a change of layout on one side alone shows up here.
TEST_F(RecordFileTest, WhatTheWriterStopsWithReadsBack) {
    FieldList fields(2);
    fields[0].name = "ID";
    fields[0].length = 3;
    fields[1].name = "VALUE";
    fields[1].type = 'N';
    fields[1].length = 6;
    fields[1].decimals = 1;
    fields[1].integerWidth = 4;

    BufferedFile& out = rt.bufferedOutput;
    ASSERT_TRUE(out.openOutput("K.QVR", true));
    beginRecordFile(out, 2);
    for (int r = 1; r <= 5; ++r) out.writeText("00" + std::to_string(r) + "  12.5");
    finishRecordFile(out, fields, 5);
    out.closeOutput();
    // Three blocks of 32 bytes and five records of 3 + 6 bytes make 141: finishing writes over the
    // reserved start and adds nothing at the end.
    EXPECT_EQ(tp.readFile("K.QVR").size(), 3u * 32 + 5 * 9);

    RecordFileInfo layout;
    ASSERT_TRUE(checkLayout("K.QVR", layout));
    EXPECT_EQ(layout.header.recordCount, 5);
    // Starts count from 1, so the field after the three bytes of ID begins at 4.
    EXPECT_EQ(layout.fields[1].start, 4);

    RecordFileInfo info;
    ASSERT_TRUE(openRecordFile(rt, "K.QVR", info));
    // Reading begins where openRecordFile left the input, at the first record, and needs no
    // positioning between records.
    for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(nextFieldText(rt, info.fields[0]), "00" + std::to_string(r));
        EXPECT_EQ(nextFieldText(rt, info.fields[1]), "  12.5");
    }
    EXPECT_EQ(log(), "");
}

}  // namespace
